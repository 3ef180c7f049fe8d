// The panel pools and the per-frame building that fills them.
#include "studio/CSPreload.h"

#include <algorithm>
#include <chrono>

#include "2d/Node.h"
#include "base/Director.h"
#include "base/Log.h"
#include "base/Scheduler.h"
#include "studio/CSLoader.h"

namespace cocos2d {

namespace {

// The single instance: getInstance creates it on first call and destroyInstance releases it and
// sets it back to null.
CSPreload* s_preload = nullptr;
// Together with this, the key names the per-frame callback that ensureScheduled registers and that
// step and the destructor remove.
const char kStepKey[] = "CSPreload.step";
// A frame builds at most this many panels, however fast they build.
constexpr int kMaxPerFrame = 3;

// The named node anywhere under root (root itself for an empty name).
Node* findPanel(Node* root, const std::string& name) {
    // An empty name matches at once, so the root itself is the panel; otherwise the search is
    // depth-first and the first match wins.
    if (name.empty() || root->getName() == name) return root;
    for (Node* child : root->getChildren())
        if (Node* found = findPanel(child, name)) return found;
    return nullptr;
}

}  // namespace

CSPreload::CSPreload() = default;

CSPreload::~CSPreload() {
    // Removes the callback first so the scheduler cannot call step on this object, then releases
    // every root still waiting in the pools.
    Director::getInstance()->getScheduler()->unschedule(kStepKey, this);
    for (auto& kv : _pools)
        for (Ready& r : kv.second.ready) drop(r);
}

CSPreload* CSPreload::getInstance() {
    if (s_preload == nullptr) s_preload = new CSPreload();
    return s_preload;
}

void CSPreload::destroyInstance() { CC_SAFE_RELEASE_NULL(s_preload); }

// Null for a key no record gave; unlike operator[], it never adds a pool.
CSPreload::Pool* CSPreload::find(const std::string& key) {
    auto it = _pools.find(key);
    return it == _pools.end() ? nullptr : &it->second;
}

// Releasing the root also lets go of the panel inside it, since the panel is not retained on its
// own.
void CSPreload::drop(Ready& r) const {
    CC_SAFE_RELEASE_NULL(r.root);
    r.panel = nullptr;
}

bool CSPreload::build(Pool& pool, Ready* out) const {
    Node* root = CSLoader::createNode(pool.cfg.csbName, true);
    // A file that does not load fails without a log line; only a missing panel is logged.
    if (root == nullptr) return false;
    Node* panel = findPanel(root, pool.cfg.panelName);
    if (panel == nullptr) {
        log("CSPreload: '%s' has no node '%s'", pool.cfg.csbName.c_str(), pool.cfg.panelName.c_str());
        return false;
    }
    // Keeps the root alive while it waits in a pool outside any scene.
    root->retain();
    out->root = root;
    out->panel = panel;
    return true;
}

void CSPreload::ensureScheduled() {
    if (_scheduled) return;
    _scheduled = true;
    // An interval of 0 runs step every frame until step unschedules it.
    Director::getInstance()->getScheduler()->schedule([this](float dt) { step(dt); }, this, 0.0f, false, kStepKey);
}

void CSPreload::initPreload(PreloadCfg* configs, int count, const std::function<void(int)>& progress,
                            const std::function<void()>& finish) {
    for (int i = 0; configs != nullptr && i < count; ++i) {
        // operator[] adds a pool for a new key; for a known key, the ready panels are released
        // first and broken is cleared, so the new file gets a fresh try.
        Pool& pool = _pools[configs[i].keyName];
        for (Ready& r : pool.ready) drop(r);
        pool.ready.clear();
        pool.cfg = configs[i];
        pool.broken = false;
    }
    _progress = progress;
    _finish = finish;
    _initialising = true;
    // _built counts what every pool builds from now on, not only this call's records.
    _built = 0;
    ensureScheduled();
}

void CSPreload::step(float) {
    const auto start = std::chrono::steady_clock::now();
    int builtNow = 0;
    bool missing = false;
    for (auto& kv : _pools) {
        Pool& pool = kv.second;
        while (!pool.broken && static_cast<int>(pool.ready.size()) < pool.cfg.maxNum) {
            const double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            // The first build of a frame always runs. With a 4 ms budget and 3 ms per panel, the
            // second starts at 3 ms, and at 6 ms the loop stops with two built.
            if (builtNow >= kMaxPerFrame || (builtNow > 0 && spent >= _budget)) {
                missing = true;
                break;
            }
            Ready r;
            if (!build(pool, &r)) {
                // A file that cannot be built will not build on the next frame either.
                pool.broken = true;
                break;
            }
            pool.ready.push_back(r);
            ++builtNow;
        }
        // Later pools wait for the next frame; pools fill in key order.
        if (missing) break;
    }
    if (_initialising) {
        _built += builtNow;
        if (builtNow > 0 && _progress) _progress(_built);
        // Nothing was cut short, so every pool is full or broken; finish still runs when some are
        // broken.
        if (!missing) {
            _initialising = false;
            // Cleared before the call: the finish function may start another preload.
            auto finish = std::move(_finish);
            _finish = nullptr;
            if (finish) finish();
        }
    }
    // The callback stays while any pool is short or a preload is still pending.
    if (!missing && !_initialising) {
        Director::getInstance()->getScheduler()->unschedule(kStepKey, this);
        _scheduled = false;
    }
}

bool CSPreload::take(const std::string& key, Ready* out) {
    Pool* pool = find(key);
    if (pool == nullptr) return false;
    if (!pool->ready.empty()) {
        *out = pool->ready.front();
        pool->ready.pop_front();
    } else if (!build(*pool, out)) {
        return false;
    }
    ensureScheduled();  // refill on later frames
    return true;
}

Node* CSPreload::getPanel(const std::string& key) {
    Ready r;
    if (!take(key, &r)) return nullptr;
    Node* panel = r.panel;
    // This retain keeps the panel alive after it leaves its root and the root is released.
    panel->retain();
    if (panel != r.root) panel->removeFromParentAndCleanup(false);  // nothing was scheduled on it yet
    r.root->release();
    // Hands over the retain taken above, so the caller owns an autoreleased panel.
    panel->autorelease();
    return panel;
}

Node* CSPreload::getCsbPanel(const std::string& key) {
    Ready r;
    if (!take(key, &r)) return nullptr;
    // The pool's retain moves to the autorelease pool; the caller must retain the root to keep it
    // past this frame.
    r.root->autorelease();
    return r.root;
}

int CSPreload::getPanelMaxNum(const std::string& key) const {
    auto it = _pools.find(key);
    return it == _pools.end() ? 0 : it->second.cfg.maxNum;
}

void CSPreload::resetPanelMaxNum(const std::string& key, int maxNum) {
    Pool* pool = find(key);
    if (pool == nullptr) return;
    pool->cfg.maxNum = maxNum;
    // Cleared so the next step tries the file again.
    pool->broken = false;
    // Drops the newest first: with 5 ready and maxNum 2, three are released. A negative maxNum
    // empties the pool.
    while (static_cast<int>(pool->ready.size()) > std::max(0, maxNum)) {
        drop(pool->ready.back());
        pool->ready.pop_back();
    }
    ensureScheduled();
}

int CSPreload::getReadyCount(const std::string& key) const {
    auto it = _pools.find(key);
    return it == _pools.end() ? 0 : static_cast<int>(it->second.ready.size());
}

}  // namespace cocos2d
