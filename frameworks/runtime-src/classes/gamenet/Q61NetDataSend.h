// One outgoing game-server message: a message id and an opaque payload, framed for the wire
// as a 4-byte big-endian body length followed by the serialised PkRequest.
#pragma once

#include <string>

#include "base/Ref.h"

class Q61NetDataSend : public cocos2d::Ref {
public:
    Q61NetDataSend(int msgId, std::string data);
    virtual ~Q61NetDataSend();

    int getMsgId() const { return _msgId; }
    const std::string& getData() const { return _data; }

    // The whole frame: prefix plus body, zero bytes of the payload kept.
    std::string convert2chars() const;

private:
    const int _msgId;
    const std::string _data;
};
