// One game-server reply: the fields of a PkResponse body, its payload inflated when the reply
// flags it as gzip data.
#pragma once

#include <string>

#include "base/Ref.h"

class Q61NetDataReceive : public cocos2d::Ref {
public:
    // Reads at most the first `length` bytes of `body`; a length beyond the body or below zero
    // is held to the body, so the parse never reads outside it.
    Q61NetDataReceive(std::string body, int length);
    virtual ~Q61NetDataReceive();

    int getMsgId() const { return _msgId; }
    int getCode() const { return _code; }
    std::string getData() const { return _data; }
    bool getIsCompress() const { return _isCompress; }
    std::string getMsg() const { return _msg; }

private:
    int _msgId = 0;
    int _code = 0;
    std::string _data;
    bool _isCompress = false;
    std::string _msg;
};
