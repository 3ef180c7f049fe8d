// Frames a PkRequest for the game server.
#include "gamenet/Q61NetDataSend.h"

#include <cstdint>

#include "data.pb.h"

Q61NetDataSend::Q61NetDataSend(int msgId, std::string data) : _msgId(msgId), _data(std::move(data)) {}

Q61NetDataSend::~Q61NetDataSend() = default;

std::string Q61NetDataSend::convert2chars() const {
    // Both fields are set, so both are written even when 0 or empty: the server expects them.
    PkRequest request;
    request.set_msgid(_msgId);
    request.set_data(_data);

    const size_t bodySize = request.ByteSizeLong();
    const auto n = static_cast<uint32_t>(bodySize);
    std::string frame(bodySize + 4, '\0');
    frame[0] = static_cast<char>((n >> 24) & 0xFF);
    frame[1] = static_cast<char>((n >> 16) & 0xFF);
    frame[2] = static_cast<char>((n >> 8) & 0xFF);
    frame[3] = static_cast<char>(n & 0xFF);
    request.SerializeToArray(&frame[4], static_cast<int>(bodySize));
    return frame;
}
