// Unpacks a PkResponse body and inflates its gzip payload.
#include "gamenet/Q61NetDataReceive.h"

#include <algorithm>
#include <cstdlib>

#include "base/ZipUtils.h"
#include "data.pb.h"

namespace {

// The inflated payload, or empty when the data is not gzip or does not inflate: a flagged
// reply never hands the scripts compressed bytes as if they were the payload.
std::string inflateGzip(const std::string& data)
{
    const auto* in = reinterpret_cast<const unsigned char*>(data.data());
    const auto inLength = static_cast<ssize_t>(data.size());
    if (!cocos2d::ZipUtils::isGZipBuffer(in, inLength))
        return std::string();
    unsigned char* out = nullptr;
    const ssize_t outLength = cocos2d::ZipUtils::inflateMemory(in, inLength, &out);
    std::string inflated;
    if (out != nullptr && outLength > 0)
        inflated.assign(reinterpret_cast<const char*>(out), static_cast<size_t>(outLength));
    free(out);
    return inflated;
}

} // namespace

Q61NetDataReceive::Q61NetDataReceive(std::string body, int length)
{
    const size_t parsed = length <= 0 ? 0 : std::min(body.size(), static_cast<size_t>(length));

    // The parse result is deliberately not tested: a short or incomplete reply keeps the
    // fields it did carry and defaults for the rest.
    PkResponse response;
    response.Clear();
    response.ParseFromArray(body.data(), static_cast<int>(parsed));

    _msgId = response.msgid();
    _code = response.code();
    _data = response.data();
    _isCompress = response.iscompress();
    _msg = response.msg();

    if (_isCompress)
        _data = inflateGzip(_data);
}

Q61NetDataReceive::~Q61NetDataReceive() = default;
