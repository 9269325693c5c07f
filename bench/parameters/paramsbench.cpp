// Readers plus writer for one full parameters reply: parse, the eleven readers, the set request
// into the socket buffer. The reference is JsonCpp parsing the same reply alone, the floor any
// tree reader pays. Prints the best and median time per document of several rounds and the
// ratio to the reference; the target is 1 ms per document.
//
//   params_bench [reply.json] [rounds]
#include <json/json.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "parameters/panelparamsreader.h"
#include "parameters/panelparamswriter.h"

namespace {

using Clock = std::chrono::steady_clock;

// Per-document times (µs) of `rounds` rounds of `count` documents each, sorted.
template <typename Work>
std::vector<double> Measure(int rounds, int count, Work work) {
    std::vector<double> times;
    for (int r = 0; r < rounds; ++r) {
        const auto start = Clock::now();
        for (int i = 0; i < count; ++i) work();
        times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count() /
                        count);
    }
    std::sort(times.begin(), times.end());
    return times;
}

}  // namespace

int main(int argc, char** argv) {
    const char* path = argc > 1 ? argv[1] : ZO_PARAMS_REPLY;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 15;
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const std::string reply = text.str();
    if (reply.empty()) {
        std::fprintf(stderr, "cannot read %s\n", path);
        return 1;
    }

    SockBufferOwner owner;
    SockBuffer* buffer = owner.GetSockBuffer(zolink::kSockBufferSize);
    const ParameterRequestIdentity identity{"admin", "123456", "10.77.0.1", "02:5A:4F:00:00:01"};
    std::size_t sink = 0;

    const auto full = [&] {
        PanelParams params;
        if (ReadPanelParamsReply(reply, &params) != 0) std::abort();
        if (BuildSetParamsRequest(buffer, identity, params) != 0) std::abort();
        sink += buffer->length;
    };
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    const auto parseOnly = [&] {
        Json::Value root;
        if (!reader->parse(reply.data(), reply.data() + reply.size(), &root, nullptr))
            std::abort();
        sink += root.size();
    };

    constexpr int kCount = 2000;
    Measure(1, 200, full);  // warm up
    const std::vector<double> ours = Measure(rounds, kCount, full);
    const std::vector<double> reference = Measure(rounds, kCount, parseOnly);
    const double best = ours.front(), median = ours[ours.size() / 2];
    const double refMedian = reference[reference.size() / 2];
    std::printf("reply: %zu bytes, set request: %u bytes\n", reply.size(), buffer->length);
    std::printf("readers + writer : best %8.1f us, median %8.1f us per document\n", best, median);
    std::printf("JsonCpp parse    : best %8.1f us, median %8.1f us per document\n",
                reference.front(), refMedian);
    std::printf("ratio (median)   : %.2fx the parse alone; target 1000 us: %s\n",
                median / refMedian, median <= 1000.0 ? "met" : "NOT met");
    return sink == 0 ? 1 : 0;
}
