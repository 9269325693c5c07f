// The parameter document against a simulated panel: get it, change one item, set it back, and
// get the changed document again.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <json/json.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>

#include "link/broadcast.h"
#include "link/replyjson.h"
#include "parameters/panelparamsjson.h"
#include "parameters/panelparamsreader.h"
#include "parameters/panelparamswriter.h"
#include "parameters/parameterrequest.h"
#include "simprocess.h"

namespace {

// An unset variable reads as an empty string, so callers can test it with empty(); building a
// std::string from the null that getenv returns would be undefined.
std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

constexpr char kMac[] = "02:5A:00:00:00:0C";

class ParamsSimTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (Env("ZO_NETNS_DEV").empty()) GTEST_SKIP() << "needs the pair topology of netns-run";
        const std::string tool = Env("ZO_TOOL_ADDR");
        identity = {"admin", "p\"w", tool.substr(0, tool.find('/')), kMac};
        const std::string file =
            ::testing::TempDir() + "params_devices_" + std::to_string(::getpid()) + ".json";
        // The stream is a temporary that closes at the semicolon, so the file is complete before
        // the simulator starts. The raw string keeps the backslash in the password, which JSON
        // decodes to the same p"w the identity holds.
        std::ofstream(file) << R"({"devices":[{"netWorkMacAddress":")" << kMac
                            << R"(","userName":"admin","userPassword":"p\"w",)"
                            << R"("netWorkIpAddress":"10.77.1.7","netWorkmask":"255.255.0.0"}]})";
        ASSERT_EQ(sim.Start({"--devices", file, "--add-addresses", Env("ZO_DEV_IFACE"), "--record",
                             ::testing::TempDir() + "params_record_" + std::to_string(::getpid()) +
                                 ".jsonl"},
                            Env("ZO_NETNS_DEV")),
                  0);
        ASSERT_EQ(socket.OpenSocket(inet_addr(identity.localAddress.c_str()), zolink::kLocalPort),
                  0);
        buffer = owner.GetSockBuffer(zolink::kSockBufferSize);
        ASSERT_NE(buffer, nullptr);
    }

    // Sends the buffer and gathers the command-9 answer, piece by piece up to its last one.
    std::string Exchange() {
        if (socket.SendTo(buffer, zolink::kDevicePort) != 0) return "";
        std::string text;
        // One deadline of five seconds covers the whole answer, not each piece.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < until) {
            SockBuffer* in = owner.GetSockBuffer(zolink::kSockBufferSize);
            // The length check has to come before the header read and before the length - 7 below.
            if (socket.RecvFrom(in) != 0 || in->length < zolink::kHeaderSize) continue;
            const DatagramHeader h = ReadDatagramHeader(in->data);
            if (h.command != 9 || h.direction == 2) continue;
            // The text starts at byte 7: a datagram of 107 bytes adds 100. Pieces are joined in
            // the order they arrive.
            text.append(reinterpret_cast<const char*>(in->data) + 7, in->length - 7);
            if (h.isFinal != 0) return text;
        }
        // A timeout drops the pieces gathered so far, so callers see an empty text and not a
        // partial one.
        return "";
    }

    int Get(PanelParams* params) {
        if (BuildGetParamsRequest(buffer, identity) != 0) return -1;
        return ReadPanelParamsReply(Exchange(), params);
    }

    panelsim::SimProcess sim;
    BroadcastSocket socket;
    SockBufferOwner owner;
    SockBuffer* buffer = nullptr;
    ParameterRequestIdentity identity;
};

TEST_F(ParamsSimTest, GetChangeOneItemSetAndGetAgain) {
    PanelParams params;
    ASSERT_EQ(Get(&params), 0);
    ASSERT_TRUE(params.algoParams.threshold.present);
    ASSERT_TRUE(params.videoAudio.audioVolumeSuccessTips.present);
    ASSERT_FALSE(params.videoAudio.audioVolumeSuccessTips.range.empty());
    // The prompt names come as UTF-8 and are held in code page 936: 识别成功.
    EXPECT_EQ(params.videoAudio.audioVolumeSuccessTips.defaultValue.fileName,
              "\xca\xb6\xb1\xf0\xb3\xc9\xb9\xa6");

    // The new value lies on the other side of 0.5, so it differs from the old one whatever the
    // device held: 0.75 becomes 0.25, and 0.5 becomes 0.75. Both are exact in binary floating
    // point.
    params.algoParams.threshold.value = params.algoParams.threshold.value > 0.5f ? 0.25f : 0.75f;
    ASSERT_EQ(BuildSetParamsRequest(buffer, identity, params), 0);
    Json::Value result;
    ASSERT_TRUE(ParseJsonObject(Exchange(), &result)) << sim.TempDir();
    int code = -1;
    ASSERT_TRUE(JsonMemberInt(JsonMember(result, "errorCode"), &code));
    EXPECT_EQ(code, 0) << "see the record in " << ::testing::TempDir() << "params_record.jsonl";

    // The device kept what was sent, code page 936 names included, and answers it back.
    PanelParams again;
    ASSERT_EQ(Get(&again), 0);
    EXPECT_EQ(PanelParamsToJson(again), PanelParamsToJson(params));
}

}  // namespace
