// The root of a displayed tree; the Director runs one at a time. Sized to the window.
#pragma once

#include "2d/Node.h"

namespace cocos2d {

class Scene : public Node {
public:
    static Scene* create();
    static Scene* createWithSize(const Size& size);

    bool init() override;
    bool initWithSize(const Size& size);
    std::string getDescription() const override;
    Scene* getScene() const override { return const_cast<Scene*>(this); }

protected:
    Scene();
};

}  // namespace cocos2d
