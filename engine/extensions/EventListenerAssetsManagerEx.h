// Hears one manager's events.
#pragma once

#include <functional>

#include "base/EventListenerCustom.h"

namespace cocos2d {
namespace extension {

class AssetsManagerEx;
class EventAssetsManagerEx;

class EventListenerAssetsManagerEx : public EventListenerCustom {
public:
    // Autoreleased; null without a manager. The listener keeps the manager alive while it exists,
    // so an event never carries a manager that has gone.
    static EventListenerAssetsManagerEx* create(AssetsManagerEx* manager,
                                                const std::function<void(EventAssetsManagerEx*)>& callback);
    ~EventListenerAssetsManagerEx() override;

    bool checkAvailable() override;
    EventListenerAssetsManagerEx* clone() override;
    AssetsManagerEx* getAssetsManagerEx() const { return _manager; }

protected:
    EventListenerAssetsManagerEx() = default;
    bool init(AssetsManagerEx* manager, const std::function<void(EventAssetsManagerEx*)>& callback);

    std::function<void(EventAssetsManagerEx*)> _onAssetsManagerExEvent;
    AssetsManagerEx* _manager = nullptr;
};

}  // namespace extension
}  // namespace cocos2d
