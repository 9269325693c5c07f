// The upgrade stream: chunking, request bytes, pacing, stop on a device's error, sends that
// fail, refusals, the sizing of the streams, and each target's outcome.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <vector>

#include "link/base64.h"
#include "operations/upgradestream.h"
#include "transfertestutil.h"

namespace {

using transfertest::CapturingSender;
using transfertest::TempDir;

const OperationIdentity kIdentity{"admin", "123456", "10.77.0.1"};

struct StreamRun {
    CapturingSender sender;
    std::atomic<bool> enabled{true};
    std::vector<int> pauses;
    std::vector<float> progress;  // read at every pause after a chunk
    int result = 0;
    UpgradeEnd end = UpgradeEnd::NotRun;
    UpgradeFailure failure = UpgradeFailure::None;
};

void RunStream(StreamRun& run, const std::string& path, const std::vector<std::string>& macs) {
    CUpgradeStream* self = nullptr;
    UpgradeStreamOptions options;
    options.sleep = [&](int ms) {
        run.pauses.push_back(ms);
        if (ms == kUpgradeChunkPauseMs) run.progress.push_back(self->Progress());
    };
    CUpgradeStream stream(run.sender, run.enabled, options);
    self = &stream;
    run.result = stream.Run(path, kIdentity, macs);
    run.end = stream.End();
    run.failure = stream.Failure();
}

TEST(UpgradeStream, ChunksOfEachFileSize) {
    struct Case {
        std::size_t size;
        std::vector<std::size_t> chunks;
        std::vector<double> progress;
    };
    const Case cases[] = {
        {1, {1}, {100}},
        {32767, {32767}, {100}},
        {32768, {32768}, {100}},  // a full last chunk carries isEnd 1: no empty chunk follows
        {65536, {32768, 32768}, {50, 100}},
        {70000, {32768, 32768, 4464}, {46.811428, 93.622857, 100}},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const std::string bytes = transfertest::Pattern(c.size);
        transfertest::WriteFile(dir.File("pkg.bin"), bytes);
        StreamRun run;
        RunStream(run, dir.File("pkg.bin"), {"AA:01", "AA:02", "AA:03"});
        ASSERT_EQ(run.result, 0);
        EXPECT_EQ(run.end, UpgradeEnd::Completed);
        ASSERT_EQ(run.sender.sent.size(), c.chunks.size() + 1);

        std::string joined;
        for (std::size_t k = 0; k < c.chunks.size(); ++k) {
            const transfertest::Datagram& d = run.sender.sent[k + 1];
            EXPECT_EQ(d.header.command, 4);
            EXPECT_EQ(d.header.isFinal, 1);
            EXPECT_EQ(d.header.direction, 2);
            EXPECT_EQ(d.header.bodyLength, d.body.size());
            ASSERT_TRUE(d.json.isObject()) << d.body.substr(0, 80);
            EXPECT_EQ(d.json["number"].asInt(), static_cast<int>(k));
            EXPECT_EQ(d.json["isEnd"].asInt(), k + 1 == c.chunks.size() ? 1 : 0);
            EXPECT_EQ(d.json["netWorkMacAddress"].size(), 3u);
            std::string chunk;
            ASSERT_EQ(base64_decode(d.json["data"].asCString(), chunk), 0);
            EXPECT_EQ(chunk.size(), c.chunks[k]);
            joined += chunk;
        }
        EXPECT_EQ(joined, bytes);

        ASSERT_EQ(run.progress.size(), c.progress.size());
        for (std::size_t k = 0; k < c.progress.size(); ++k)
            EXPECT_NEAR(run.progress[k], c.progress[k], 1e-4) << k;
        // The start pause, then one pause behind every chunk.
        std::vector<int> pauses(c.chunks.size() + 1, kUpgradeChunkPauseMs);
        pauses[0] = kUpgradeStartPauseMs;
        EXPECT_EQ(run.pauses, pauses);
    }
}

TEST(UpgradeStream, EmptyFileIsRefusedBeforeAnythingIsSent) {
    TempDir dir;
    transfertest::WriteFile(dir.File("empty.bin"), "");
    StreamRun run;
    RunStream(run, dir.File("empty.bin"), {"AA:01"});
    EXPECT_EQ(run.result, -2);
    EXPECT_EQ(run.end, UpgradeEnd::WorkerError);
    EXPECT_EQ(run.failure, UpgradeFailure::EmptyFile);
    EXPECT_TRUE(run.sender.sent.empty());
    EXPECT_NE(UpgradeFailureMessage(run.failure), nullptr);
}

TEST(UpgradeStream, WorkerFailuresSendNothingFurther) {
    TempDir dir;
    transfertest::WriteFile(dir.File("pkg.bin"), transfertest::Pattern(100));
    {
        StreamRun run;
        RunStream(run, dir.File("missing.bin"), {"AA:01"});
        EXPECT_EQ(run.result, ENOENT);
        EXPECT_EQ(run.failure, UpgradeFailure::OpenFile);
        EXPECT_TRUE(run.sender.sent.empty());
    }
    {
        StreamRun run;
        RunStream(run, dir.File("pkg.bin"), {});
        EXPECT_EQ(run.failure, UpgradeFailure::NoTargets);
        EXPECT_TRUE(run.sender.sent.empty());
    }
    {
        // So many targets that a full chunk and its MAC list do not fit one datagram.
        std::vector<std::string> macs(1500, "AA:BB:CC:DD:EE:FF");
        transfertest::WriteFile(dir.File("big.bin"), transfertest::Pattern(40000));
        StreamRun run;
        RunStream(run, dir.File("big.bin"), macs);
        EXPECT_EQ(run.failure, UpgradeFailure::TooManyTargets);
        EXPECT_TRUE(run.sender.sent.empty());
    }
}

// A datagram that cannot leave ends the stream there: nothing after it, the bytes counted are
// those that left, and the end is a send failure with the system's error as the result.
TEST(UpgradeStream, FailedSendStopsTheStream) {
    struct Case {
        const char* name;
        std::size_t failingSend;  // 0: the start request, k: chunk k - 1
        UpgradeFailure failure;
        std::uint64_t bytesSent;
        bool lastReleased;
    };
    const Case cases[] = {
        {"start request", 0, UpgradeFailure::SendStart, 0, false},
        {"first chunk", 1, UpgradeFailure::SendChunk, 0, false},
        {"middle chunk", 3, UpgradeFailure::SendChunk, 2 * 32768, false},
        {"last chunk", 5, UpgradeFailure::SendChunk, 4 * 32768, true},
    };
    TempDir dir;
    transfertest::WriteFile(dir.File("pkg.bin"), transfertest::Pattern(4 * 32768 + 100));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StreamRun run;
        run.sender.onSend = [&](const transfertest::Datagram&) {
            run.sender.result = run.sender.sent.size() - 1 == c.failingSend ? EMSGSIZE : 0;
        };
        CUpgradeStream* self = nullptr;
        UpgradeStreamOptions options;
        options.sleep = [](int) {};
        CUpgradeStream stream(run.sender, run.enabled, options);
        self = &stream;
        EXPECT_EQ(stream.Run(dir.File("pkg.bin"), kIdentity, {"AA:01", "AA:02"}), EMSGSIZE);
        EXPECT_EQ(self->End(), UpgradeEnd::SendFailed);
        EXPECT_EQ(self->Failure(), c.failure);
        EXPECT_EQ(run.sender.sent.size(), c.failingSend + 1);
        EXPECT_EQ(self->BytesSent(), c.bytesSent);
        EXPECT_EQ(self->LastChunkReleased(), c.lastReleased);
        EXPECT_NE(UpgradeFailureMessage(self->Failure()), nullptr);

        // Whatever the devices said before, none of them is upgraded.
        CUpgradeTracker tracker({{0, "AA:01"}, {1, "AA:02"}}, "10.77.0.1");
        if (self->LastChunkReleased()) tracker.MarkLastChunkReleased(0);
        tracker.OnReply(R"({"pcServerIp":"10.77.0.1","errorCode":0,"netWorkMacAddress":"AA:01"})",
                        nullptr);
        const UpgradeSummary summary = tracker.Summarize(self->End());
        EXPECT_EQ(summary.sendFailed, 2);
        EXPECT_EQ(summary.succeeded, 0);
        EXPECT_EQ(summary.targets[0].status, "发送失败");
        EXPECT_EQ(FormatUpgradeCounts(summary), "成功:0, 失败:0, 未应答:0, 发送失败:2");
    }
}

// 1 087 MACs of 17 characters fit one datagram with a full chunk and a small chunk number;
// one more does not. Each stream is as long as it can be, and every datagram it will send fits.
TEST(UpgradeStream, StreamsAreSizedByTheLargestDatagram) {
    auto macs = [](int n) {
        std::vector<std::string> out;
        for (int i = 0; i < n; ++i) {
            char mac[32];
            std::snprintf(mac, sizeof mac, "02:5A:00:%02X:%02X:%02X", i >> 16, (i >> 8) & 0xFF,
                          i & 0xFF);
            out.push_back(mac);
        }
        return out;
    };
    SockBufferOwner owner;
    SockBuffer* buffer = owner.GetSockBuffer(zolink::kSockBufferSize);
    const std::vector<unsigned char> full(kUpgradeChunkSize, 0xA5);
    struct Case {
        int targets;
        std::uint64_t fileSize;
        std::vector<std::size_t> streams;
    };
    const Case cases[] = {
        {1087, 100000, {1087}},
        {1088, 100000, {1087, 1}},
        {2000, 100000, {1087, 913}},
        {2000, 100, {2000}},  // a small file leaves room for more MACs
        {1, 100000, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.targets) + " targets, " + std::to_string(c.fileSize));
        const std::vector<std::string> all = macs(c.targets);
        const auto streams = SplitUpgradeTargets(all, c.fileSize, kIdentity);
        std::vector<std::size_t> sizes;
        std::vector<std::string> joined;
        for (const auto& stream : streams) {
            sizes.push_back(stream.size());
            joined.insert(joined.end(), stream.begin(), stream.end());
        }
        EXPECT_EQ(sizes, c.streams);
        EXPECT_EQ(joined, all);  // every target once, in order

        const int highest = static_cast<int>((c.fileSize - 1) / kUpgradeChunkSize);
        const int data = static_cast<int>(std::min<std::uint64_t>(c.fileSize, kUpgradeChunkSize));
        for (std::size_t s = 0; s < streams.size(); ++s) {
            std::string list;
            ASSERT_EQ(BuildUpgradeMacList(streams[s], &list), 0);
            ASSERT_EQ(BuildUpgradeChunkRequest(buffer, list, highest, false, full.data(), data), 0);
            EXPECT_LE(buffer->length, 65507u);
            ASSERT_EQ(BuildUpgradeStartRequest(buffer, kIdentity, list), 0);
            if (s + 1 == streams.size()) continue;
            // The next target would not have fitted.
            std::vector<std::string> more = streams[s];
            more.push_back(streams[s + 1].front());
            ASSERT_EQ(BuildUpgradeMacList(more, &list), 0);
            EXPECT_EQ(BuildUpgradeChunkRequest(buffer, list, highest, false, full.data(), data), -1);
        }
    }
    EXPECT_TRUE(SplitUpgradeTargets({}, 100, kIdentity).empty());
}

TEST(UpgradeStream, RequestsByteForByte) {
    SockBufferOwner owner;
    SockBuffer* buffer = owner.GetSockBuffer(zolink::kSockBufferSize);
    std::string list;
    ASSERT_EQ(BuildUpgradeMacList({"AA:01", "AA:\"02", "AA:03"}, &list), 0);
    EXPECT_EQ(list, R"("AA:01","AA:\"02","AA:03")");

    ASSERT_EQ(BuildUpgradeStartRequest(buffer, {"ad\"m", "p", "10.0.0.1"}, list), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer->data) + 7, buffer->length - 7),
              R"({"userName":"ad\"m","userPassword":"p","ip":"10.0.0.1","netWorkMacAddress":["AA:01","AA:\"02","AA:03"]})");

    const unsigned char abc[] = {'a', 'b', 'c'};
    ASSERT_EQ(BuildUpgradeChunkRequest(buffer, list, 7, true, abc, 3), 0);
    const std::string body =
        R"({"netWorkMacAddress":["AA:01","AA:\"02","AA:03"],"number":7,"isEnd":1,"data":"YWJj"})";
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer->data) + 7, buffer->length - 7), body);
    const DatagramHeader header = ReadDatagramHeader(buffer->data);
    EXPECT_EQ(header.command, 4);
    EXPECT_EQ(header.bodyLength, body.size());
}

// One device's error answer stops the one stream for every target.
TEST(UpgradeStream, DeviceErrorStopsTheStreamForAll) {
    TempDir dir;
    transfertest::WriteFile(dir.File("pkg.bin"), transfertest::Pattern(5 * 32768));
    StreamRun run;
    CUpgradeTracker tracker({{0, "AA:01"}, {1, "AA:02"}, {2, "AA:03"}}, "10.77.0.1");
    std::vector<UpgradeReplyAction> actions;
    run.sender.onSend = [&](const transfertest::Datagram& d) {
        UpgradeReplyAction action;
        if (!d.json.isMember("number")) {
            // Every device accepts the start.
            for (const char* mac : {"AA:01", "AA:02", "AA:03"}) {
                const std::string reply = std::string(R"({"pcServerIp":"10.77.0.1","errorCode":0,"netWorkMacAddress":")") + mac + "\"}";
                ASSERT_EQ(tracker.OnReply(reply, &action), 0);
                EXPECT_FALSE(action.stopStream);
            }
        } else if (d.json["number"].asInt() == 1) {
            ASSERT_EQ(tracker.OnReply(R"({"pcServerIp":"10.77.0.1","errorCode":5,"netWorkMacAddress":"AA:02"})", &action), 0);
            // Another PC's answer changes nothing.
            UpgradeReplyAction ignored;
            EXPECT_NE(tracker.OnReply(R"({"pcServerIp":"10.77.0.9","errorCode":5,"netWorkMacAddress":"AA:03"})", &ignored), 0);
            actions.push_back(action);
            if (action.stopStream) run.enabled = false;
        }
    };
    RunStream(run, dir.File("pkg.bin"), {"AA:01", "AA:02", "AA:03"});
    EXPECT_EQ(run.result, 0);  // stopped after a good send: no error of the worker
    EXPECT_EQ(run.end, UpgradeEnd::Stopped);
    EXPECT_EQ(run.sender.sent.size(), 3u);  // start, chunks 0 and 1, nothing after the error
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_TRUE(actions[0].stopStream);
    EXPECT_EQ(actions[0].mac, "AA:02");
    EXPECT_EQ(actions[0].status, "升级失败");

    // A later 0 does not hide the error.
    UpgradeReplyAction later;
    tracker.OnReply(R"({"pcServerIp":"10.77.0.1","errorCode":0,"netWorkMacAddress":"AA:02"})", &later);
    // The others accepted the start, but never got the package: stopped, not upgraded.
    const UpgradeSummary summary = tracker.Summarize(run.end);
    EXPECT_EQ(summary.succeeded, 0);
    EXPECT_EQ(summary.failed, 1);
    EXPECT_EQ(summary.noAnswer, 0);
    EXPECT_EQ(summary.stopped, 2);
    ASSERT_EQ(summary.targets.size(), 3u);
    EXPECT_EQ(FormatUpgradeTargetLine(summary.targets[0]), "AA:01: 已停止");
    EXPECT_EQ(FormatUpgradeTargetLine(summary.targets[1]), "AA:02: 升级失败");
    EXPECT_EQ(FormatUpgradeCounts(summary), "成功:0, 失败:1, 未应答:0, 已停止:2");
}

// Each target's outcome from how its stream ended and what it answered, before or after the
// stream released its last chunk.
TEST(UpgradeTracker, OutcomeOfEveryEnding) {
    const std::string ok = R"({"pcServerIp":"10.0.0.1","errorCode":0,"netWorkMacAddress":"AA:01"})";
    const std::string bad = R"({"pcServerIp":"10.0.0.1","errorCode":5,"netWorkMacAddress":"AA:01"})";
    const std::string odd = R"({"pcServerIp":"10.0.0.1","errorCode":42,"netWorkMacAddress":"AA:01"})";
    struct Case {
        const char* name;
        UpgradeEnd end;
        std::vector<std::string> before, after;  // AA:01's answers around the release
        UpgradeTargetState state;
        const char* status;
        const char* counts;  // with AA:02, which never answers
    };
    const Case cases[] = {
        {"success", UpgradeEnd::Completed, {ok}, {ok}, UpgradeTargetState::Succeeded, "成功",
         "成功:1, 失败:0, 未应答:1"},
        {"start accepted only", UpgradeEnd::Completed, {ok}, {}, UpgradeTargetState::NoAnswer,
         "未应答", "成功:0, 失败:0, 未应答:2"},
        {"device error", UpgradeEnd::Stopped, {bad}, {}, UpgradeTargetState::Failed, "升级失败",
         "成功:0, 失败:1, 未应答:0, 已停止:1"},
        {"error then 0", UpgradeEnd::Completed, {bad}, {ok}, UpgradeTargetState::Failed,
         "升级失败", "成功:0, 失败:1, 未应答:1"},
        {"unknown code", UpgradeEnd::Completed, {}, {odd}, UpgradeTargetState::Failed,
         "errorCode 42", "成功:0, 失败:1, 未应答:1"},
        {"send failed", UpgradeEnd::SendFailed, {ok}, {}, UpgradeTargetState::SendFailed,
         "发送失败", "成功:0, 失败:0, 未应答:0, 发送失败:2"},
        {"stopped", UpgradeEnd::Stopped, {ok}, {}, UpgradeTargetState::Stopped, "已停止",
         "成功:0, 失败:0, 未应答:0, 已停止:2"},
        {"never ran", UpgradeEnd::NotRun, {}, {}, UpgradeTargetState::Stopped, "已停止",
         "成功:0, 失败:0, 未应答:0, 已停止:2"},
        {"our error", UpgradeEnd::WorkerError, {}, {}, UpgradeTargetState::Error, "错误",
         "成功:0, 失败:2, 未应答:0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CUpgradeTracker tracker({{0, "AA:01"}, {1, "AA:02"}}, "10.0.0.1");
        UpgradeReplyAction action;
        for (const std::string& reply : c.before) {
            ASSERT_EQ(tracker.OnReply(reply, &action), 0);
            EXPECT_EQ(action.stopStream, reply != ok);  // an error stops the stream while it sends
        }
        tracker.MarkLastChunkReleased(0);
        for (const std::string& reply : c.after) {
            ASSERT_EQ(tracker.OnReply(reply, &action), 0);
            EXPECT_FALSE(action.stopStream);  // too late to stop anything
        }
        const UpgradeSummary s = tracker.Summarize(c.end);
        EXPECT_EQ(s.targets[0].state, c.state);
        EXPECT_EQ(s.targets[0].status, c.status);
        EXPECT_EQ(FormatUpgradeCounts(s), c.counts);
    }
}

// With several streams each target follows its own stream: a verdict counts once its own
// stream has released its last chunk, and an error stops only that stream.
TEST(UpgradeTracker, TargetsFollowTheirOwnStream) {
    CUpgradeTracker tracker({{0, "AA:01", 0}, {1, "AA:02", 1}, {2, "AA:03", 1}}, "10.0.0.1");
    UpgradeReplyAction action;
    tracker.MarkLastChunkReleased(0);
    ASSERT_EQ(tracker.OnReply(R"({"pcServerIp":"10.0.0.1","errorCode":0,"netWorkMacAddress":"AA:01"})", &action), 0);
    EXPECT_EQ(action.stream, 0);
    ASSERT_EQ(tracker.OnReply(R"({"pcServerIp":"10.0.0.1","errorCode":0,"netWorkMacAddress":"AA:02"})", &action), 0);
    ASSERT_EQ(tracker.OnReply(R"({"pcServerIp":"10.0.0.1","errorCode":7,"netWorkMacAddress":"AA:03"})", &action), 0);
    EXPECT_EQ(action.stream, 1);
    EXPECT_TRUE(action.stopStream);
    // Not a target: nothing to stop.
    ASSERT_EQ(tracker.OnReply(R"({"pcServerIp":"10.0.0.1","errorCode":5,"netWorkMacAddress":"BB:01"})", &action), 0);
    EXPECT_EQ(action.stream, -1);
    EXPECT_FALSE(action.stopStream);

    const std::vector<UpgradeEnd> ends{UpgradeEnd::Completed, UpgradeEnd::Stopped};
    EXPECT_FALSE(tracker.AwaitsVerdicts(ends));
    const UpgradeSummary s = tracker.Summarize(ends);
    EXPECT_EQ(s.targets[0].status, "成功");
    EXPECT_EQ(s.targets[1].status, "已停止");
    EXPECT_EQ(s.targets[2].status, "参数错误");
    // A completed stream whose device has not answered yet is still awaited.
    CUpgradeTracker waiting({{0, "AA:01", 0}, {1, "AA:02", 1}}, "10.0.0.1");
    EXPECT_TRUE(waiting.AwaitsVerdicts({UpgradeEnd::Completed, UpgradeEnd::Completed}));
    EXPECT_FALSE(waiting.AwaitsVerdicts({UpgradeEnd::Stopped, UpgradeEnd::SendFailed}));
}

}  // namespace
