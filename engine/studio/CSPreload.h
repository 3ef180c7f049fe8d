// Builds panels from node files ahead of time, a few per frame, and hands them out on request.
// Each record names a panel (keyName), its file (csbName), the child of the file's root used as
// the panel (panelName; empty: the root) and how many to keep ready (maxNum).
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <string>

#include "base/Ref.h"

namespace cocos2d {

class Node;

class CSPreload : public Ref {
public:
    struct PreloadCfg {
        std::string keyName;
        std::string csbName;
        std::string panelName;
        int maxNum = 0;
    };

    static CSPreload* getInstance();
    static void destroyInstance();

    // Starts building the records' panels on the following frames: progress gets the number built
    // so far after each frame that built some, finish is called once when all are ready (on the
    // next frame for an empty list). A record with a key already known replaces it.
    void initPreload(PreloadCfg* configs, int count, const std::function<void(int)>& progress,
                     const std::function<void()>& finish);
    // A ready panel, taken out of its file's root (built at once when none is ready); the pool
    // refills on later frames. Null for an unknown key or a panel that cannot be built. The panel
    // belongs to the caller (autoreleased).
    Node* getPanel(const std::string& key);
    // The whole file root a ready panel sits in.
    Node* getCsbPanel(const std::string& key);
    int getPanelMaxNum(const std::string& key) const;
    // Shrinking releases spare panels at once; growing builds more on later frames.
    void resetPanelMaxNum(const std::string& key, int maxNum);

    // The time one frame may spend building (default 4 ms); a frame builds one to three panels.
    void setFrameBudget(float seconds) { _budget = seconds; }
    // How many panels of the key are ready now.
    int getReadyCount(const std::string& key) const;
    // Builds while the budget lasts (what each frame runs).
    void step(float dt);

    ~CSPreload() override;

private:
    CSPreload();
    struct Ready {
        Node* root = nullptr;   // retained
        Node* panel = nullptr;  // inside root
    };
    struct Pool {
        PreloadCfg cfg;
        std::deque<Ready> ready;
        bool broken = false;  // its file or panel cannot be built: not retried every frame
    };
    bool build(Pool& pool, Ready* out) const;
    // A ready panel of the key (built at once when none is ready), now the caller's.
    bool take(const std::string& key, Ready* out);
    void drop(Ready& r) const;
    void ensureScheduled();
    Pool* find(const std::string& key);

    std::map<std::string, Pool> _pools;
    std::function<void(int)> _progress;
    std::function<void()> _finish;
    bool _initialising = false;
    int _built = 0;
    float _budget = 0.004f;
    bool _scheduled = false;
};

}  // namespace cocos2d
