// The simulator library's application event: a custom event with a type and a data string,
// raised for menu clicks ("APP.EVENT") and dropped files ("APP.EVENT.DROP").
#pragma once

#include <string>

#include "base/EventCustom.h"

#define kAppEventName "APP.EVENT"
#define kAppEventDropName "APP.EVENT.DROP"

enum {
    APP_EVENT_MENU = 1,
    APP_EVENT_DROP = 2,
};

class AppEvent : public cocos2d::EventCustom {
public:
    AppEvent(const std::string& eventName, int type) : cocos2d::EventCustom(eventName), _eventType(type) {}

    void setEventType(int type) { _eventType = type; }
    int getEventType() const { return _eventType; }
    void setDataString(const std::string& data) { _dataString = data; }
    const std::string& getDataString() const { return _dataString; }

private:
    int _eventType;
    std::string _dataString;
};
