// Scheduler bookkeeping. Nothing is freed while update() runs: removals only mark entries, and the
// sweep at the end of the pass reclaims them, so a callback can never destroy the std::function
// that is executing.
#include "base/Scheduler.h"

#include <algorithm>

#include "base/Log.h"
#include "base/ScriptSupport.h"

namespace cocos2d {

// Read at fire time by each script entry's timer, so it can be installed after entries are
// scheduled; while it is empty, script ticks do nothing.
Scheduler::ScriptCallback Scheduler::s_scriptCallback;

namespace {
// Pre-incremented, so the first script entry gets id 1 and id 0 never names one.
unsigned int s_nextScriptEntryID = 0;
}  // namespace

// One repeating callback: the first tick only starts its clock, then it fires after `delay` and
// every `interval` (every frame for 0), repeat + 1 times in all.
struct Scheduler::Timer {
    ccSchedulerFunc callback;
    std::string key;
    float interval = 0.0f;
    float delay = 0.0f;
    unsigned int repeat = CC_REPEAT_FOREVER;
    unsigned int timesExecuted = 0;
    // A negative value means the clock is not started; setup restores it, so a timer that is set
    // up again skips one tick before it counts.
    float elapsed = -1.0f;
    bool useDelay = false;
    // Set instead of erasing the timer; findTimer no longer sees it, and sweep frees it.
    bool cancelled = false;

    void setup(float seconds, unsigned int repeatCount, float delaySeconds) {
        elapsed = -1.0f;
        interval = seconds;
        delay = delaySeconds;
        useDelay = delaySeconds > 0.0f;
        repeat = repeatCount;
        timesExecuted = 0;
    }

    // Example: with repeat 2, timesExecuted becomes 1, 2, then 3 after the third fire, and 3 > 2
    // cancels it, so the timer fires three times.
    bool exhausted() const { return repeat != CC_REPEAT_FOREVER && timesExecuted > repeat; }

    // dt is the delay or the step that was just consumed, not the frame's dt.
    void fire(float dt) {
        ++timesExecuted;  // before the call, so a callback re-scheduling the key starts afresh
        callback(dt);
        if (!cancelled && exhausted()) cancelled = true;
    }

    void update(float dt) {
        if (elapsed < 0.0f) {
            elapsed = 0.0f;
            timesExecuted = 0;
            return;
        }
        // Example: interval 0.5 and elapsed 1.2 after the delay fire twice with 0.5 each and leave
        // 0.2 for the next frame.
        elapsed += dt;
        if (useDelay) {
            if (elapsed < delay) return;
            useDelay = false;
            elapsed -= delay;
            fire(delay);
            // Stopped, or re-scheduled (clock restarted) by its own callback.
            if (cancelled || elapsed < 0.0f) return;
        }
        // With interval 0 the step is all the time that has built up, so the loop fires once with
        // it and leaves elapsed at 0.
        const float step = interval > 0.0f ? interval : elapsed;
        while (elapsed >= step && !cancelled) {
            elapsed -= step;
            fire(step);
            // Also stops the loop when a callback re-scheduled the key, since setup made elapsed
            // -1.
            if (elapsed <= 0.0f) break;
        }
    }
};

struct Scheduler::TimerTarget {
    void* target = nullptr;
    // Pauses all of this target's timers at once; a target stays listed until sweep finds it with
    // no timers.
    bool paused = false;
    std::vector<std::unique_ptr<Timer>> timers;
};

struct Scheduler::UpdateEntry {
    ccSchedulerFunc callback;
    void* target = nullptr;
    int priority = 0;
    bool paused = false;
    // The entry stays in its list until sweep; runUpdates skips it, and _updateByTarget no longer
    // points to it.
    bool markedForDeletion = false;
};

struct Scheduler::ScriptEntry {
    unsigned int id = 0;
    int handler = 0;
    bool paused = false;
    Timer timer;

    ~ScriptEntry() {
        // The script side kept the function alive for this entry only.
        ScriptEngineManager* manager = ScriptEngineManager::peekInstance();
        if (handler != 0 && manager && manager->getScriptEngine())
            manager->getScriptEngine()->removeScriptHandler(handler);
    }
};

void Scheduler::setScriptCallback(ScriptCallback callback) { s_scriptCallback = std::move(callback); }

Scheduler::Scheduler() = default;

// _updating is cleared, and the lookup maps are emptied before the lists that own the entries, so
// no raw pointer in a map outlives its entry.
Scheduler::~Scheduler() {
    _updating = false;
    _updateByTarget.clear();
    _timerTargetByPtr.clear();
    _updates.clear();
    _pendingUpdates.clear();
    _timerTargets.clear();
    _scriptEntries.clear();
    _pendingScriptEntries.clear();
}

Scheduler::TimerTarget* Scheduler::findTimerTarget(const void* target) const {
    auto it = _timerTargetByPtr.find(target);
    return it == _timerTargetByPtr.end() ? nullptr : it->second;
}

Scheduler::Timer* Scheduler::findTimer(const std::string& key, const void* target) const {
    TimerTarget* tt = findTimerTarget(target);
    if (!tt) return nullptr;
    for (const auto& t : tt->timers)
        if (!t->cancelled && t->key == key) return t.get();
    return nullptr;
}

Scheduler::UpdateEntry* Scheduler::findUpdate(const void* target) const {
    auto it = _updateByTarget.find(target);
    return it == _updateByTarget.end() ? nullptr : it->second;
}

void Scheduler::schedule(const ccSchedulerFunc& callback, void* target, float interval, bool paused,
                         const std::string& key) {
    schedule(callback, target, interval, CC_REPEAT_FOREVER, 0.0f, paused, key);
}

void Scheduler::schedule(const ccSchedulerFunc& callback, void* target, float interval, unsigned int repeat,
                         float delay, bool paused, const std::string& key) {
    // An empty key is rejected as well, because timers are found only by (target, key).
    if (!target || key.empty() || !callback) {
        log("CCScheduler#schedule. Argument target, key and callback must be non-nullptr");
        return;
    }
    TimerTarget* tt = findTimerTarget(target);
    if (!tt) {
        auto fresh = std::make_unique<TimerTarget>();
        fresh->target = target;
        fresh->paused = paused;
        tt = fresh.get();
        _timerTargets.push_back(std::move(fresh));
        _timerTargetByPtr[target] = tt;
    } else if (tt->paused != paused) {
        log("CCScheduler#schedule. The target is %s; the requested paused state is ignored",
            tt->paused ? "paused" : "running");
    }

    // The existing timer keeps its own callback; only its timing is set up again.
    if (Timer* existing = findTimer(key, target)) {
        log("CCScheduler#schedule. Reiniting timer with interval %.4f, repeat %u, delay %.4f", interval, repeat, delay);
        existing->setup(interval, repeat, delay);
        return;
    }
    auto timer = std::make_unique<Timer>();
    timer->callback = callback;
    timer->key = key;
    timer->setup(interval, repeat, delay);
    tt->timers.push_back(std::move(timer));
}

void Scheduler::unschedule(const std::string& key, void* target) {
    if (Timer* t = findTimer(key, target)) {
        t->cancelled = true;
        // Outside update() this frees the timer at once; during update() sweep returns at once,
        // and the frame's final sweep frees it.
        sweep();
    }
}

bool Scheduler::isScheduled(const std::string& key, const void* target) const {
    return findTimer(key, target) != nullptr;
}

bool Scheduler::isUpdateScheduled(const void* target) const { return findUpdate(target) != nullptr; }

void Scheduler::insertUpdate(std::unique_ptr<UpdateEntry> entry) {
    // After every entry of the same priority: equal priorities run in scheduling order.
    auto pos = std::upper_bound(_updates.begin(), _updates.end(), entry->priority,
                                [](int prio, const std::unique_ptr<UpdateEntry>& e) { return prio < e->priority; });
    _updates.insert(pos, std::move(entry));
}

void Scheduler::schedulePerFrame(const ccSchedulerFunc& callback, void* target, int priority, bool paused) {
    if (!target || !callback) {
        log("CCScheduler#schedulePerFrame. Argument target and callback must be non-nullptr");
        return;
    }
    // A second request at the same priority changes nothing, not even the callback or the paused
    // flag; a different priority replaces the old entry.
    if (UpdateEntry* existing = findUpdate(target)) {
        if (existing->priority == priority) {
            log("warning: don't update it again");
            return;
        }
        unscheduleUpdate(target);
    }
    auto entry = std::make_unique<UpdateEntry>();
    entry->callback = callback;
    entry->target = target;
    entry->priority = priority;
    entry->paused = paused;
    // The map points to the new entry at once, so lookups during this frame find it even though it
    // waits in _pendingUpdates until sweep.
    _updateByTarget[target] = entry.get();
    if (_updating)
        _pendingUpdates.push_back(std::move(entry));
    else
        insertUpdate(std::move(entry));
}

void Scheduler::removeUpdateEntry(UpdateEntry* entry) {
    // The map entry is erased first, so lookups stop finding the target right away, even if the
    // entry itself lives until sweep.
    _updateByTarget.erase(entry->target);
    entry->markedForDeletion = true;
    sweep();
}

void Scheduler::unscheduleUpdate(void* target) {
    if (UpdateEntry* entry = findUpdate(target)) removeUpdateEntry(entry);
}

void Scheduler::unscheduleAllForTarget(void* target) {
    if (!target) return;
    if (TimerTarget* tt = findTimerTarget(target)) {
        // Script entries are not touched; the TimerTarget is removed by sweep once all its timers
        // are cancelled.
        for (auto& t : tt->timers) t->cancelled = true;
    }
    unscheduleUpdate(target);
    sweep();
}

void Scheduler::unscheduleAll() { unscheduleAllWithMinPriority(PRIORITY_SYSTEM); }

void Scheduler::unscheduleAllWithMinPriority(int minPriority) {
    // Every timer and script entry is cancelled whatever minPriority is; only per-frame updates
    // are filtered, and with PRIORITY_SYSTEM every update matches.
    for (auto& tt : _timerTargets)
        for (auto& t : tt->timers) t->cancelled = true;
    for (auto* list : {&_updates, &_pendingUpdates})
        for (auto& e : *list)
            if (!e->markedForDeletion && e->priority >= minPriority) {
                _updateByTarget.erase(e->target);
                e->markedForDeletion = true;
            }
    for (auto* list : {&_scriptEntries, &_pendingScriptEntries})
        for (auto& e : *list) e->timer.cancelled = true;
    sweep();
}

unsigned int Scheduler::scheduleScriptFunc(unsigned int handler, float interval, bool paused) {
    auto entry = std::make_unique<ScriptEntry>();
    entry->id = ++s_nextScriptEntryID;
    // The handler is copied into the lambda by value, so the callback does not refer to the entry
    // that owns it.
    entry->handler = static_cast<int>(handler);
    entry->paused = paused;
    const int h = entry->handler;
    entry->timer.callback = [h](float dt) {
        if (s_scriptCallback) s_scriptCallback(h, dt);
    };
    entry->timer.setup(interval, CC_REPEAT_FOREVER, 0.0f);
    const unsigned int id = entry->id;
    if (_updating)
        _pendingScriptEntries.push_back(std::move(entry));
    else
        _scriptEntries.insert(_scriptEntries.begin(), std::move(entry));
    return id;
}

void Scheduler::unscheduleScriptEntry(unsigned int scheduleScriptEntryID) {
    // Both lists are searched, because an entry scheduled during this frame still waits in the
    // pending list.
    for (auto* list : {&_scriptEntries, &_pendingScriptEntries})
        for (auto& e : *list)
            if (e->id == scheduleScriptEntryID) e->timer.cancelled = true;
    sweep();
}

void Scheduler::pauseTarget(void* target) {
    if (TimerTarget* tt = findTimerTarget(target)) tt->paused = true;
    if (UpdateEntry* e = findUpdate(target)) e->paused = true;
}

void Scheduler::resumeTarget(void* target) {
    if (TimerTarget* tt = findTimerTarget(target)) tt->paused = false;
    if (UpdateEntry* e = findUpdate(target)) e->paused = false;
}

bool Scheduler::isTargetPaused(void* target) {
    // When the target has both timers and an update, the timers' paused state is the one reported.
    if (TimerTarget* tt = findTimerTarget(target)) return tt->paused;
    if (UpdateEntry* e = findUpdate(target)) return e->paused;
    return false;
}

std::set<void*> Scheduler::pauseAllTargets() { return pauseAllTargetsWithMinPriority(PRIORITY_SYSTEM); }

std::set<void*> Scheduler::pauseAllTargetsWithMinPriority(int minPriority) {
    std::set<void*> paused;
    for (auto& tt : _timerTargets) {
        // Only timer targets still indexed by pointer are paused; timer targets are paused
        // whatever minPriority is.
        if (_timerTargetByPtr.count(tt->target) == 0) continue;
        tt->paused = true;
        paused.insert(tt->target);
    }
    for (auto& kv : _updateByTarget) {
        if (kv.second->priority < minPriority) continue;
        kv.second->paused = true;
        paused.insert(kv.second->target);
    }
    // The returned set lets resumeTargets undo exactly this pause.
    return paused;
}

void Scheduler::resumeTargets(const std::set<void*>& targetsToResume) {
    for (void* t : targetsToResume) resumeTarget(t);
}

void Scheduler::performFunctionInCocosThread(std::function<void()> function) {
    {
        std::lock_guard<std::mutex> lock(_performMutex);
        _functionsToPerform.push_back(std::move(function));
    }
    // Notified after the lock is released, so the waiting thread can take the mutex at once.
    _performQueued.notify_one();
}

bool Scheduler::waitForFunctionsToPerform(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock<std::mutex> lock(_performMutex);
    // The predicate guards against spurious wakeups; it returns true at once if work is already
    // queued, and false only when the deadline passes with the queue empty.
    return _performQueued.wait_until(lock, deadline, [this] { return !_functionsToPerform.empty(); });
}

void Scheduler::runFunctionsToPerform() {
    std::vector<std::function<void()>> functions;
    {
        std::lock_guard<std::mutex> lock(_performMutex);
        // Swapped out under the lock and run outside it, so a function can queue more work without
        // deadlock; that work runs on the next call.
        functions.swap(_functionsToPerform);
    }
    // During update() these run while _updating is set, so any removals they make are deferred to
    // the final sweep as well.
    for (auto& fn : functions) fn();
}

void Scheduler::removeAllFunctionsToBePerformedInCocosThread() {
    std::lock_guard<std::mutex> lock(_performMutex);
    _functionsToPerform.clear();
}

void Scheduler::runUpdates(float dt) {
    // Entries added meanwhile wait in _pendingUpdates, so the size is fixed for this pass.
    for (size_t i = 0; i < _updates.size(); ++i) {
        UpdateEntry* e = _updates[i].get();
        if (!e->markedForDeletion && !e->paused) e->callback(dt);
    }
}

void Scheduler::runTimers(float dt) {
    // Indices, not iterators: callbacks may append targets and timers, which then tick this frame
    // too (their first tick only starts their clock).
    for (size_t i = 0; i < _timerTargets.size(); ++i) {
        // The raw pointer stays valid even if _timerTargets reallocates, because each target lives
        // on the heap behind its unique_ptr.
        TimerTarget* tt = _timerTargets[i].get();
        for (size_t j = 0; j < tt->timers.size(); ++j) {
            // Checked before each timer, so a callback that pauses its own target stops that
            // target's remaining timers for this frame.
            if (tt->paused) break;
            Timer* t = tt->timers[j].get();
            if (!t->cancelled) t->update(dt);
        }
    }
}

void Scheduler::runScriptEntries(float dt) {
    for (size_t i = 0; i < _scriptEntries.size(); ++i) {
        ScriptEntry* e = _scriptEntries[i].get();
        // Entries added during this frame wait in the pending list, so they first tick after sweep
        // merges them.
        if (!e->timer.cancelled && !e->paused) e->timer.update(dt);
    }
}

void Scheduler::update(float dt) {
    // A nested update() from a callback leaves _updating set and skips the sweep; only the
    // outermost call sweeps.
    const bool outermost = !_updating;
    _updating = true;
    // Example: a time scale of 0.5 turns a frame of 0.016 into 0.008 for every callback.
    dt *= _timeScale;

    runUpdates(dt);
    runTimers(dt);
    runScriptEntries(dt);

    runFunctionsToPerform();

    if (outermost) {
        _updating = false;
        sweep();
    }
}

void Scheduler::sweep() {
    // Called from inside a frame, this does nothing; the outermost update() calls it once
    // _updating is cleared.
    if (_updating) return;

    // Dead entries are moved out before any is destroyed: a dying callback may release an object
    // whose destructor calls back into the scheduler, which must then find consistent lists.
    std::vector<std::unique_ptr<UpdateEntry>> deadUpdates;
    std::vector<std::unique_ptr<Timer>> deadTimers;
    std::vector<std::unique_ptr<TimerTarget>> deadTargets;
    std::vector<std::unique_ptr<ScriptEntry>> deadScripts;

    // Dead elements are moved into the grave and leave null slots, which the erase then removes.
    auto takeDead = [](auto& list, auto& grave, auto isDead) {
        for (auto& e : list)
            if (isDead(*e)) grave.push_back(std::move(e));
        list.erase(std::remove(list.begin(), list.end(), nullptr), list.end());
    };
    auto updateDead = [](const UpdateEntry& e) { return e.markedForDeletion; };
    takeDead(_updates, deadUpdates, updateDead);
    takeDead(_pendingUpdates, deadUpdates, updateDead);
    // Pending updates are merged after the dead ones are removed, each through insertUpdate, so
    // the order by priority holds.
    for (auto& e : _pendingUpdates) insertUpdate(std::move(e));
    _pendingUpdates.clear();

    for (auto& tt : _timerTargets) {
        takeDead(tt->timers, deadTimers, [](const Timer& t) { return t.cancelled; });
        // A target with no live timers leaves the map here, then takeDead below removes it from
        // the list.
        if (tt->timers.empty()) _timerTargetByPtr.erase(tt->target);
    }
    takeDead(_timerTargets, deadTargets, [](const TimerTarget& tt) { return tt.timers.empty(); });

    auto scriptDead = [](const ScriptEntry& e) { return e.timer.cancelled; };
    takeDead(_scriptEntries, deadScripts, scriptDead);
    takeDead(_pendingScriptEntries, deadScripts, scriptDead);
    // Newest first.
    for (auto& e : _pendingScriptEntries) _scriptEntries.insert(_scriptEntries.begin(), std::move(e));
    // The graves are destroyed as the function returns, after every list is consistent again.
    _pendingScriptEntries.clear();
}

}  // namespace cocos2d
