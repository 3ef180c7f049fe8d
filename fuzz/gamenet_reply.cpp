// Fuzzes the reply path: PkResponse parsing with a script-given length, and gzip inflation of a
// flagged payload. Each input is tried both as a raw body and as the data of a compressed reply.
#include <cstdint>
#include <cstring>
#include <string>

#include <google/protobuf/stubs/logging.h>

#include "base/Log.h"
#include "data.pb.h"
#include "gamenet/Q61NetDataReceive.h"

namespace {

void receive(const std::string& body, int length) {
    auto* reply = new Q61NetDataReceive(body, length);
    // Touch every field so that a bad copy shows up under the sanitizers.
    volatile size_t sink = reply->getData().size() + reply->getMsg().size();
    sink = sink + static_cast<unsigned>(reply->getMsgId()) + static_cast<unsigned>(reply->getCode()) +
           reply->getIsCompress();
    (void)sink;
    reply->release();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The runtime logs every reply that lacks required fields, the engine every payload that
    // does not inflate; both are expected here and would only slow the run.
    google::protobuf::SetLogHandler(nullptr);
    cocos2d::setLogToConsole(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    if (size < 4) return 0;
    // The first four bytes are the length the script claims: it may be negative or too long.
    int32_t length;
    std::memcpy(&length, bytes, sizeof length);
    const std::string rest(reinterpret_cast<const char*>(bytes) + 4, size - 4);

    receive(rest, length);
    receive(rest, static_cast<int>(rest.size()));

    PkResponse flagged;
    flagged.set_msgid(1);
    flagged.set_code(0);
    flagged.set_data(rest);
    flagged.set_iscompress(true);
    const std::string body = flagged.SerializeAsString();
    receive(body, static_cast<int>(body.size()));
    return 0;
}
