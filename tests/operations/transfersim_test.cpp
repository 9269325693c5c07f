// The transfers against the simulated panels across the pair topology of the isolated network:
// upgrade streams the devices accept whole (and one that a device's error stops), exports of two
// devices answering in interleaved fragments and the import of such a file, a log download.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <json/json.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "inventory/devicestore.h"
#include "link/broadcast.h"
#include "operations/exportconfig.h"
#include "operations/importconfig.h"
#include "operations/logdownload.h"
#include "operations/operationresult.h"
#include "operations/upgradestream.h"
#include "simprocess.h"
#include "transfertestutil.h"

namespace {

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

std::string ToolAddress() {
    std::string a = Env("ZO_TOOL_ADDR");
    return a.substr(0, a.find('/'));
}

constexpr char kMacA[] = "02:5A:00:00:01:0A";
constexpr char kMacB[] = "02:5A:00:00:01:0B";

class TransferSimTest : public ::testing::Test {
protected:
    void Start(const std::string& deviceB, const std::vector<std::string>& extra = {}) {
        const std::string file = dir.File("devices.json");
        std::ofstream(file) << R"({"devices":[{"netWorkMacAddress":")" << kMacA
                            << R"(","netWorkIpAddress":"10.77.1.5","netWorkmask":"255.255.0.0"},)"
                            << R"({"netWorkMacAddress":")" << kMacB
                            << R"(","netWorkIpAddress":"10.77.1.6","netWorkmask":"255.255.0.0")"
                            << deviceB << "}]}";
        std::vector<std::string> args{"--devices", file, "--add-addresses", Env("ZO_DEV_IFACE"),
                                      "--record", dir.File("record.jsonl")};
        args.insert(args.end(), extra.begin(), extra.end());
        ASSERT_EQ(sim.Start(args, Env("ZO_NETNS_DEV")), 0);
        ASSERT_EQ(socket.OpenSocket(inet_addr(ToolAddress().c_str()), zolink::kLocalPort), 0);
        buffer = owner.GetSockBuffer(zolink::kSockBufferSize);
        ASSERT_NE(buffer, nullptr);
    }
    void SetUp() override {
        if (Env("ZO_NETNS_DEV").empty()) GTEST_SKIP() << "needs the pair topology of netns-run";
    }
    // A failure keeps the simulator's record (what each device received and how many answers
    // it sent) and prints what each side lost: the socket's own drops, and the UDP counters of
    // both namespaces. A request lost on the way shows in the devices' counters or as a datagram
    // missing from the record; an answer lost in ours.
    void TearDown() override {
        if (!HasFailure() || Env("ZO_NETNS_DEV").empty()) return;
        dir.Keep();
        const SocketDrops drops = socket.Drops();
        std::fprintf(stderr, "kept %s (record.jsonl: every datagram the devices received)\n",
                     dir.Path().c_str());
        std::fprintf(stderr, "tool socket: %llu dropped by the system, %llu by its queue\n",
                     static_cast<unsigned long long>(drops.system),
                     static_cast<unsigned long long>(drops.queue));
        std::fflush(stderr);
        std::system("echo 'tool namespace:' >&2; grep '^Udp:' /proc/net/snmp >&2");
        std::system(("echo 'devices namespace:' >&2; ip netns exec '" + Env("ZO_NETNS_DEV") +
                     "' grep '^Udp:' /proc/net/snmp >&2")
                        .c_str());
    }

    Json::Value Device(const char* mac) {
        Json::Value state;
        if (sim.Snapshot() != 0 || sim.ReadState(state) != 0) return Json::Value();
        for (const Json::Value& d : state["devices"])
            if (d["netWorkMacAddress"].asString() == mac) return d;
        return Json::Value();
    }

    // Receives answers of `command` until `done` says so or 5 s pass.
    void Receive(DeviceCommand command,
                 const std::function<bool(const DatagramHeader&, std::string_view, const sockaddr_in&)>& done) {
        SockBufferOwner in;
        SockBuffer* b = in.GetSockBuffer(zolink::kSockBufferSize);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < until) {
            sockaddr_in from{};
            ClearSockBuffer(b);
            if (socket.RecvFrom(b, &from) != 0 || b->length < zolink::kHeaderSize) continue;
            const DatagramHeader h = ReadDatagramHeader(b->data);
            if (h.command != static_cast<std::uint8_t>(command) || h.direction == 2) continue;
            if (done(h, std::string_view(reinterpret_cast<const char*>(b->data) + 7, b->length - 7), from))
                return;
        }
        ADD_FAILURE() << "no (further) answer of command " << int(command);
    }

    transfertest::TempDir dir;
    panelsim::SimProcess sim;
    BroadcastSocket socket;
    SockBufferOwner owner;
    SockBuffer* buffer = nullptr;
    OperationIdentity identity{"admin", "123456", ToolAddress()};
};

TEST_F(TransferSimTest, UpgradeStreamsAreTakenWhole) {
    Start("");
    for (std::size_t size : {70000u, 65536u}) {
        SCOPED_TRACE(size);
        transfertest::WriteFile(dir.File("pkg.bin"), transfertest::Pattern(size));
        CSocketSender sender(socket);
        std::atomic<bool> enabled{true};
        CUpgradeStream stream(sender, enabled);
        ASSERT_EQ(stream.Run(dir.File("pkg.bin"), identity, {kMacA, kMacB}), 0);
        EXPECT_EQ(stream.End(), UpgradeEnd::Completed);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        for (const char* mac : {kMacA, kMacB}) {
            const Json::Value upgrade = Device(mac)["upgrade"];
            EXPECT_EQ(upgrade["state"].asString(), "complete") << mac;
            EXPECT_EQ(upgrade["size"].asUInt64(), size) << mac;
            EXPECT_EQ(upgrade["chunks"].asInt(), stream.ChunksSent()) << mac;
        }
    }
}

TEST_F(TransferSimTest, OneDevicesErrorStopsTheStream) {
    Start(R"(,"upgradeFailAt":1)");
    // Long enough (64 chunks at 30 ms) that the device's error is handled well before the end,
    // however loaded the machine that runs the test.
    constexpr int kChunks = 64;
    transfertest::WriteFile(dir.File("pkg.bin"), transfertest::Pattern(kChunks * 32768));
    CSocketSender sender(socket);
    std::atomic<bool> enabled{true};
    CUpgradeStream stream(sender, enabled);
    std::thread worker([&] { stream.Run(dir.File("pkg.bin"), identity, {kMacA, kMacB}); });
    CUpgradeTracker tracker({{0, kMacA}, {1, kMacB}}, identity.localAddress);
    Receive(DeviceCommand::UpgradeApk, [&](const DatagramHeader&, std::string_view body, const sockaddr_in&) {
        UpgradeReplyAction action;
        if (tracker.OnReply(body, &action) == 0 && action.stopStream) {
            enabled = false;
            EXPECT_EQ(action.mac, kMacB);
            EXPECT_EQ(action.status, "升级失败");
            return true;
        }
        return false;
    });
    worker.join();
    EXPECT_EQ(stream.End(), UpgradeEnd::Stopped);
    EXPECT_LT(stream.ChunksSent(), kChunks);
    const UpgradeSummary summary = tracker.Summarize(stream.End());
    EXPECT_EQ(summary.failed, 1);
    EXPECT_EQ(summary.stopped, 1);  // the other device's package was cut with the stream
    EXPECT_NE(Device(kMacA)["upgrade"]["state"].asString(), "complete");
}

TEST_F(TransferSimTest, InterleavedExportsGiveTwoFilesAndOneImportsBack) {
    Start("", {"--fragment", "3", "--interleave"});
    CDeviceStore store;
    std::vector<CExportPlan::Target> targets;
    for (const char* mac : {kMacA, kMacB}) {
        const Json::Value d = Device(mac);
        auto record = std::make_unique<SVelmoraDevice>();
        record->netWorkMacAddress = mac;
        record->deviceModel = d["deviceModel"].asString();
        record->deviceId = d["deviceId"].asString();
        record->productModel = d["productModel"].asString();
        targets.push_back({mac, record->deviceModel, record->deviceId});
        store.Append(std::move(record));
    }
    const CExportPlan plan(dir.Path(), targets);
    for (const char* mac : {kMacA, kMacB}) {
        ASSERT_EQ(BuildExportRequest(buffer, identity, mac, store.FindByMac(mac)->productModel), 0);
        ASSERT_EQ(socket.SendTo(buffer, zolink::kDevicePort), 0);
    }
    CExportReplyCollector collector;
    int written = 0, fragments = 0;
    Receive(DeviceCommand::ExportConfig, [&](const DatagramHeader& h, std::string_view body, const sockaddr_in& from) {
        ++fragments;
        std::string answer;
        if (collector.Append(from.sin_addr.s_addr, from.sin_port, body, h.isFinal != 0, &answer) ==
            CExportReplyCollector::kComplete) {
            EXPECT_EQ(HandleExportAnswer(answer, identity.localAddress, plan, nullptr), kExportWritten);
            ++written;
        }
        return written == 2;
    });
    EXPECT_EQ(fragments, 6);
    for (const char* mac : {kMacA, kMacB}) {
        const SVelmoraDevice* d = store.FindByMac(mac);
        std::string path;
        ASSERT_EQ(ExportFilePath(dir.Path(), d->deviceModel, d->deviceId, &path), 0);
        Json::Value file;
        std::ifstream in(path);
        ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &file, nullptr)) << path;
        EXPECT_EQ(file["netWorkMacAddress"].asString(), mac);
        EXPECT_FALSE(file.isMember("pcServerIp"));
        EXPECT_EQ(transfertest::Mode(path), 0600u);
    }

    // A's file goes back to A.
    const SVelmoraDevice* a = store.FindByMac(kMacA);
    std::string path, text;
    ASSERT_EQ(ExportFilePath(dir.Path(), a->deviceModel, a->deviceId, &path), 0);
    ASSERT_EQ(LoadImportFile(path, &text), 0);
    ASSERT_EQ(BuildImportRequest(buffer, identity, {kMacA, a->productModel}, text), 0);
    ASSERT_EQ(socket.SendTo(buffer, zolink::kDevicePort), 0);
    Receive(DeviceCommand::ImportConfig, [&](const DatagramHeader&, std::string_view body, const sockaddr_in&) {
        OperationReply reply;
        if (ReadOperationReply(body, identity.localAddress, &reply) != 0) return false;
        EXPECT_EQ(reply.statusText, "成功");
        return true;
    });
    EXPECT_EQ(Device(kMacA)["imports"].asInt(), 1);
}

TEST_F(TransferSimTest, LogDownloadAssemblesTheWholeLog) {
    Start("");
    CLogQueue queue;
    std::atomic<bool> enabled{true};
    std::vector<std::string> statuses;
    LogDownloadOptions options;
    options.folder = dir.Path();
    options.localAddress = identity.localAddress;
    options.status = [&](const std::string& text) { statuses.push_back(text); };
    CLogDownload download(queue, enabled, options);
    ASSERT_EQ(BuildLogRequest(buffer, identity, kMacA), 0);
    ASSERT_EQ(socket.SendTo(buffer, zolink::kDevicePort), 0);
    std::thread worker([&] { EXPECT_EQ(download.Run(), 0); });
    int pieces = 0;
    Receive(DeviceCommand::DownloadLog, [&](const DatagramHeader&, std::string_view body, const sockaddr_in&) {
        queue.Push(std::string(body));
        return ++pieces == 4;  // 100000 bytes in pieces of 30000
    });
    worker.join();
    EXPECT_EQ(download.End(), LogDownloadEnd::Completed);
    EXPECT_EQ(download.Received(), 100000u);
    EXPECT_EQ(transfertest::ReadFile(download.FilePath()).size(), 100000u);
    ASSERT_FALSE(statuses.empty());
    EXPECT_EQ(statuses.back(), "下载:100.00");
}

}  // namespace
