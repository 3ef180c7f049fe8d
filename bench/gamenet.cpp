// Game-server message throughput: request frames and gzip replies through the net data classes,
// each beside the bare protobuf-lite and zlib work on the same bytes in the same run.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <string>

#include "data.pb.h"
#include "gamenet/Q61NetDataReceive.h"
#include "gamenet/Q61NetDataSend.h"

// The tests' gzip maker, so that the bench inflates what the tests check.
#include "../tests/gamenet/WireBytes.h"

namespace {

constexpr int kMsgId = 1001;

// Game-like records with varied numbers, so that gzip has real work to do.
std::string payload(size_t size) {
    std::string text;
    uint32_t seed = 12345;
    while (text.size() < size) {
        seed = seed * 1103515245u + 12345u;
        text += "{\"uid\":" + std::to_string(seed % 1000003) + ",\"hp\":" + std::to_string(seed >> 20) + ",\"pos\":[" +
                std::to_string(seed % 977) + "," + std::to_string(seed % 613) + "]},";
    }
    text.resize(size);
    return text;
}

constexpr size_t kGzipSize = 4096;

// The payload whose gzip form is about 4 KiB, the size of the reply on the wire.
const std::string& replyPayload() {
    static const std::string plain = [] {
        size_t size = kGzipSize;
        while (wire::gzip(payload(size)).size() < kGzipSize) size += 512;
        return payload(size);
    }();
    return plain;
}

// The gzip payload in a complete PkResponse body.
const std::string& gzipReplyBody() {
    static const std::string body = [] {
        PkResponse response;
        response.set_msgid(kMsgId);
        response.set_code(0);
        response.set_data(wire::gzip(replyPayload()));
        response.set_iscompress(true);
        response.set_msg("ok");
        return response.SerializeAsString();
    }();
    return body;
}

void BM_Convert2chars256(benchmark::State& state) {
    const Q61NetDataSend send(kMsgId, payload(256));
    for (auto _ : state) benchmark::DoNotOptimize(send.convert2chars());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Convert2chars256);

void BM_BareSerialize256(benchmark::State& state) {
    const std::string data = payload(256);
    for (auto _ : state) {
        PkRequest request;
        request.set_msgid(kMsgId);
        request.set_data(data);
        benchmark::DoNotOptimize(request.SerializeAsString());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareSerialize256);

void BM_ReceiveGzipReply4K(benchmark::State& state) {
    const std::string& body = gzipReplyBody();
    for (auto _ : state) {
        const Q61NetDataReceive reply(body, static_cast<int>(body.size()));
        benchmark::DoNotOptimize(reply.getData());
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["body_bytes"] = static_cast<double>(body.size());
    state.counters["inflated_bytes"] = static_cast<double>(replyPayload().size());
}
BENCHMARK(BM_ReceiveGzipReply4K);

void BM_BareParseInflateReply4K(benchmark::State& state) {
    const std::string& body = gzipReplyBody();
    for (auto _ : state) {
        PkResponse response;
        response.ParseFromArray(body.data(), static_cast<int>(body.size()));
        const std::string& in = response.data();
        std::string out(replyPayload().size(), '\0');
        z_stream zs{};
        inflateInit2(&zs, 15 + 32);
        zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
        zs.avail_in = static_cast<uInt>(in.size());
        zs.next_out = reinterpret_cast<Bytef*>(&out[0]);
        zs.avail_out = static_cast<uInt>(out.size());
        inflate(&zs, Z_FINISH);
        out.resize(zs.total_out);
        inflateEnd(&zs);
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareParseInflateReply4K);

}  // namespace

BENCHMARK_MAIN();
