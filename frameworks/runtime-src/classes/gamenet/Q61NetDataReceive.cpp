// Unpacks a PkResponse body and inflates its gzip payload.
#include "gamenet/Q61NetDataReceive.h"

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/wire_format_lite.h>

#include <algorithm>
#include <cstdlib>

#include "base/ZipUtils.h"
#include "data.pb.h"

namespace {

// The inflated payload, or empty when the data is not gzip or does not inflate: a flagged
// reply never hands the scripts compressed bytes as if they were the payload.
std::string inflateGzip(const std::string& data) {
    const auto* in = reinterpret_cast<const unsigned char*>(data.data());
    const auto inLength = static_cast<ssize_t>(data.size());
    if (!cocos2d::ZipUtils::isGZipBuffer(in, inLength)) return std::string();
    unsigned char* out = nullptr;
    const ssize_t outLength = cocos2d::ZipUtils::inflateMemory(in, inLength, &out);
    std::string inflated;
    if (out != nullptr && outLength > 0)
        inflated.assign(reinterpret_cast<const char*>(out), static_cast<size_t>(outLength));
    free(out);
    return inflated;
}

// How many leading bytes hold whole fields. The runtime's parser stores what it has read of a
// value that the input cuts off (part of a varint, the first bytes of a string), so a cut reply
// is parsed only up to the end of its last whole field.
int wholeFieldsLength(const uint8_t* data, int length) {
    using google::protobuf::internal::WireFormatLite;
    google::protobuf::io::CodedInputStream input(data, length);
    int end = 0;
    for (;;) {
        const uint32_t tag = input.ReadTag();
        // A zero tag (or the input's end) and an end-group tag both stop the parser at once.
        if (tag == 0 || WireFormatLite::GetTagWireType(tag) == WireFormatLite::WIRETYPE_END_GROUP) return end;
        if (!WireFormatLite::SkipField(&input, tag)) return end;
        end = input.CurrentPosition();
    }
}

}  // namespace

Q61NetDataReceive::Q61NetDataReceive(std::string body, int length) {
    const size_t given = length <= 0 ? 0 : std::min(body.size(), static_cast<size_t>(length));
    const auto* bytes = reinterpret_cast<const uint8_t*>(body.data());
    const int parsed = wholeFieldsLength(bytes, static_cast<int>(given));

    // The parse result is deliberately not tested: a short or incomplete reply keeps the
    // fields it did carry and defaults for the rest.
    PkResponse response;
    response.Clear();
    response.ParseFromArray(bytes, parsed);

    _msgId = response.msgid();
    _code = response.code();
    _data = response.data();
    _isCompress = response.iscompress();
    _msg = response.msg();

    if (_isCompress) _data = inflateGzip(_data);
}

Q61NetDataReceive::~Q61NetDataReceive() = default;
