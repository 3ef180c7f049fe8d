// Frame-driven callbacks: per-frame updates by priority, interval timers by (target, key), script
// entries and work posted from other threads. Any of them may change the schedule from inside a
// callback; removals take effect at once and storage is reclaimed after the frame's pass.
#pragma once

#include <climits>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/Ref.h"

namespace cocos2d {

constexpr unsigned int CC_REPEAT_FOREVER = UINT_MAX - 1;

using ccSchedulerFunc = std::function<void(float)>;

class Scheduler : public Ref {
public:
    static constexpr int PRIORITY_SYSTEM = INT_MIN;
    static constexpr int PRIORITY_NON_SYSTEM_MIN = PRIORITY_SYSTEM + 1;

    // How script entries reach the scripts; installed once by the script side.
    using ScriptCallback = std::function<void(int handler, float dt)>;
    static void setScriptCallback(ScriptCallback callback);

    Scheduler();
    ~Scheduler() override;

    float getTimeScale() const { return _timeScale; }
    // Scales every dt passed to callbacks (slow motion / fast forward).
    void setTimeScale(float timeScale) { _timeScale = timeScale; }

    // Runs one frame of everything scheduled. Called by the Director.
    void update(float dt);

    // Fires repeat + 1 times (CC_REPEAT_FOREVER: until unscheduled), first after delay, then every
    // interval (0: every frame). Re-scheduling a live key only resets interval, repeat and delay.
    void schedule(const ccSchedulerFunc& callback, void* target, float interval, unsigned int repeat, float delay,
                  bool paused, const std::string& key);
    void schedule(const ccSchedulerFunc& callback, void* target, float interval, bool paused, const std::string& key);

    // Per-frame update with a priority (lower first); one per target.
    void schedulePerFrame(const ccSchedulerFunc& callback, void* target, int priority, bool paused);
    template <class T>
    void scheduleUpdate(T* target, int priority, bool paused) {
        schedulePerFrame([target](float dt) { target->update(dt); }, target, priority, paused);
    }

    void unschedule(const std::string& key, void* target);
    void unscheduleUpdate(void* target);
    void unscheduleAllForTarget(void* target);
    void unscheduleAll();
    void unscheduleAllWithMinPriority(int minPriority);

    // Script function kept by the script side as `handler`; ids are unique and start at 1.
    unsigned int scheduleScriptFunc(unsigned int handler, float interval, bool paused);
    void unscheduleScriptEntry(unsigned int scheduleScriptEntryID);

    bool isScheduled(const std::string& key, const void* target) const;
    bool isUpdateScheduled(const void* target) const;

    void pauseTarget(void* target);
    void resumeTarget(void* target);
    bool isTargetPaused(void* target);
    std::set<void*> pauseAllTargets();
    std::set<void*> pauseAllTargetsWithMinPriority(int minPriority);
    void resumeTargets(const std::set<void*>& targetsToResume);

    // Thread-safe: queued, then run FIFO on the next update, or sooner by the main loop while it
    // waits for the next frame (see waitForFunctionsToPerform).
    void performFunctionInCocosThread(std::function<void()> function);
    void removeAllFunctionsToBePerformedInCocosThread();
    // Main thread, between frames: waits until a function is queued or the deadline passes, and
    // says whether one is queued; runFunctionsToPerform then runs what is queued, FIFO.
    bool waitForFunctionsToPerform(std::chrono::steady_clock::time_point deadline);
    void runFunctionsToPerform();

private:
    struct Timer;
    struct TimerTarget;
    struct UpdateEntry;
    struct ScriptEntry;

    TimerTarget* findTimerTarget(const void* target) const;
    Timer* findTimer(const std::string& key, const void* target) const;
    UpdateEntry* findUpdate(const void* target) const;
    void removeUpdateEntry(UpdateEntry* entry);
    void insertUpdate(std::unique_ptr<UpdateEntry> entry);
    void runTimers(float dt);
    void runUpdates(float dt);
    void runScriptEntries(float dt);
    // Frees what was cancelled while the frame ran.
    void sweep();

    float _timeScale = 1.0f;
    bool _updating = false;

    std::vector<std::unique_ptr<UpdateEntry>> _updates;         // sorted by priority, stable
    std::vector<std::unique_ptr<UpdateEntry>> _pendingUpdates;  // added during update()
    std::unordered_map<const void*, UpdateEntry*> _updateByTarget;

    std::vector<std::unique_ptr<TimerTarget>> _timerTargets;  // in order of first schedule
    std::unordered_map<const void*, TimerTarget*> _timerTargetByPtr;

    std::vector<std::unique_ptr<ScriptEntry>> _scriptEntries;  // newest first
    std::vector<std::unique_ptr<ScriptEntry>> _pendingScriptEntries;

    std::mutex _performMutex;
    std::condition_variable _performQueued;
    std::vector<std::function<void()>> _functionsToPerform;

    static ScriptCallback s_scriptCallback;
};

}  // namespace cocos2d
