// The upgrade stream: chunking, request bytes, pacing, stop on a device's error, refusals, and
// the per-target summary.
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
    {
        StreamRun run;
        run.sender.result = ENETUNREACH;
        RunStream(run, dir.File("pkg.bin"), {"AA:01"});
        EXPECT_EQ(run.result, ENETUNREACH);
        EXPECT_EQ(run.failure, UpgradeFailure::SendStart);
        EXPECT_EQ(run.sender.sent.size(), 1u);  // the start request only
    }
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
    const UpgradeSummary summary = tracker.Summarize(run.end);
    EXPECT_EQ(summary.outcome, UpgradeOutcome::DeviceError);
    EXPECT_EQ(summary.succeeded, 2);
    EXPECT_EQ(summary.failed, 1);
    EXPECT_EQ(summary.noAnswer, 0);
    ASSERT_EQ(summary.targets.size(), 3u);
    EXPECT_EQ(FormatUpgradeTargetLine(summary.targets[1]), "AA:02: 升级失败");
    EXPECT_EQ(FormatUpgradeCounts(summary), "成功:2, 失败:1, 未应答:0");
}

TEST(UpgradeTracker, SummaryOfEveryEnding) {
    struct Case {
        UpgradeEnd end;
        const char* reply;  // from AA:01, or none
        UpgradeOutcome outcome;
        int succeeded, failed, noAnswer;
        const char* firstStatus;
    };
    const Case cases[] = {
        {UpgradeEnd::Completed, R"({"pcServerIp":"10.0.0.1","errorCode":0,"netWorkMacAddress":"AA:01"})",
         UpgradeOutcome::Completed, 1, 0, 1, "成功"},
        {UpgradeEnd::WorkerError, nullptr, UpgradeOutcome::WorkerError, 0, 0, 2, "未应答"},
        {UpgradeEnd::Stopped, nullptr, UpgradeOutcome::Stopped, 0, 0, 2, "未应答"},
        {UpgradeEnd::Stopped, R"({"pcServerIp":"10.0.0.1","errorCode":42,"netWorkMacAddress":"AA:01"})",
         UpgradeOutcome::DeviceError, 0, 1, 1, "errorCode 42"},
    };
    for (const Case& c : cases) {
        CUpgradeTracker tracker({{0, "AA:01"}, {1, "AA:02"}}, "10.0.0.1");
        if (c.reply) {
            UpgradeReplyAction action;
            ASSERT_EQ(tracker.OnReply(c.reply, &action), 0);
        }
        const UpgradeSummary s = tracker.Summarize(c.end);
        EXPECT_EQ(s.outcome, c.outcome);
        EXPECT_EQ(s.succeeded, c.succeeded);
        EXPECT_EQ(s.failed, c.failed);
        EXPECT_EQ(s.noAnswer, c.noAnswer);
        EXPECT_EQ(s.targets[0].status, c.firstStatus);
        EXPECT_EQ(s.targets[1].status, "未应答");
    }
}

}  // namespace
