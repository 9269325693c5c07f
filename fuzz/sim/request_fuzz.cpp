// libFuzzer target: the simulator's reading of requests. Each record is one received datagram
// (header and body, as the tool sends it) handed to three simulated panels in turn, so that a
// request may change what the next one meets (an address, a password, an upgrade under way).
// Every answer is a whole reply datagram: direction 1, a known command, a body length that
// matches, within one UDP payload. The raw JSON readers are also given each body on its own.
// Seeds: fuzz/sim/corpus/sim_request_fuzz/; dictionary: fuzz/sim/request.dict.
#include <cstdint>
#include <string>
#include <vector>

#include "../common/fuzzsupport.h"
#include "device.h"
#include "params.h"
#include "simulator.h"
#include "wire.h"

using namespace panelsim;

namespace {

const std::vector<Device>& Panels() {
    static const std::vector<Device> panels = [] {
        Json::Value params;
        std::string why;
        if (LoadDocument(DefaultDocumentText(), params, why) != 0) __builtin_trap();
        GenerateOptions g;
        g.ipBase = "10.77.1.1";
        g.prefix = 16;
        g.logSize = 3000;
        // Known MACs, so that the seeds' requests name them.
        std::vector<Device> devices;
        if (LoadDevices(R"([{"netWorkMacAddress":"02:5A:4F:00:00:01"},
                            {"netWorkMacAddress":"02:5A:4F:00:00:02"},
                            {"netWorkMacAddress":"02:5A:4F:00:00:03","userPassword":"654321"}])",
                        g, params, devices, why) != 0) {
            __builtin_trap();
        }
        return devices;
    }();
    return panels;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    SimConfig config;
    config.logPiece = 1000;
    config.fragments = size > 0 ? 1 + data[0] % 3 : 1;
    Simulator sim(config, Panels());
    const Peer from{(10u << 24) | (77u << 16) | 1u, 9999, 2};
    long long now = 0;
    for (std::string_view record : fuzzsupport::Records(data, size)) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(record.data());
        std::vector<Outgoing> out;
        Verdict verdict;
        sim.Handle(bytes, record.size(), from, now, out, verdict);
        now += 250;
        if (!verdict.valid && !out.empty()) __builtin_trap();
        for (const Outgoing& o : out) {
            Header h;
            const auto* reply = reinterpret_cast<const std::uint8_t*>(o.bytes.data());
            if (!ReadHeader(reply, o.bytes.size(), h) || h.direction != kReplyDirection ||
                h.command > kLastCommand || h.bodyLength != o.bytes.size() - kHeaderSize ||
                o.bytes.size() > kMaxDatagram) {
                __builtin_trap();
            }
        }

        // The readers the requests go through, on the raw body.
        if (record.size() < kHeaderSize) continue;
        const std::string_view body = record.substr(kHeaderSize);
        Json::Value value;
        ParseValue(body, value);
        // The upgrade's and the audio's data, and the texts the panels keep.
        std::string decoded;
        if (Base64Decode(body, decoded) == 0 && Base64Encode(decoded).size() < decoded.size())
            __builtin_trap();
        IsUtf8(body);
        HasSpaceOutsideStrings(body);
        IsIntegerToken(body);
        IsTwoDecimalToken(body);
        Json::Value root;
        std::string error;
        if (ParseStrictObject(body, root, false, error) == 0) {
            for (const auto& member : TopLevelMembers(body)) {
                if (!member.second.empty() && member.second.front() == '[')
                    ArrayElements(member.second);
            }
            CheckMemberOrder(body, {"userName", "userPassword", "netWorkMacAddress", "ip"}, error);
        }
    }
    return 0;
}
