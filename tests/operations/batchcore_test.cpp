// The batch core with a fake sender and scripted answers: every target ends with exactly one
// outcome, whatever arrives and in whatever order; repeats go only where the policy allows and
// a refused repeat or a silent address change is checked before it is believed.
#include "operations/batchcore.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "datagramtext.h"
#include "operations/batchpolicy.h"
#include "operations/identityrequest.h"

namespace {

constexpr char kLocal[] = "10.77.0.1";

// Records what left; the sends numbered in failAt fail.
class FakeSender : public IBatchSender {
public:
    int Send(const SockBuffer* buffer) override {
        ++attempts;
        for (int k : failAt)
            if (k == attempts) return 101;
        sent.push_back(ReadBuilt(buffer));
        return 0;
    }
    // The MACs of the requests of `command` that left, in order.
    std::vector<std::string> Macs(DeviceCommand command) const {
        std::vector<std::string> macs;
        for (const BuiltDatagram& d : sent) {
            if (d.header.command != static_cast<int>(command)) continue;
            const std::size_t at = d.body.find("\"netWorkMacAddress\":\"");
            macs.push_back(d.body.substr(at + 21, 17));
        }
        return macs;
    }
    std::vector<int> failAt;
    int attempts = 0;
    std::vector<BuiltDatagram> sent;
};

std::string Answer(const std::string& mac, int code, const std::string& pc = kLocal) {
    return "{\"pcServerIp\":\"" + pc + "\",\"errorCode\":" + std::to_string(code) +
           ",\"netWorkMacAddress\":\"" + mac + "\"}";
}

std::string Mac(int i) { return "02:5A:00:00:01:0" + std::to_string(i); }

std::vector<SVelmoraDevice> Devices(int count) {
    std::vector<SVelmoraDevice> devices(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        devices[static_cast<std::size_t>(i)].netWorkMacAddress = Mac(i);
        devices[static_cast<std::size_t>(i)].netWorkIpAddress = "10.77.1." + std::to_string(i + 5);
    }
    return devices;
}

SBatchOperation Restart(BatchRepeat repeat = BatchRepeat::Never) {
    SBatchOperation op;
    op.command = DeviceCommand::Restart;
    op.build = [](SockBuffer* b, const SVelmoraDevice& d, std::size_t, int) {
        return BuildIdentityRequest(b, DeviceCommand::Restart, {"admin", "old", kLocal},
                                    d.netWorkMacAddress);
    };
    op.repeat.repeat = repeat;
    op.repeat.mayActUnanswered = repeat != BatchRepeat::Never;
    op.repeat.retryWaitMs = 5000;
    return op;
}

// The core with every closing recorded: a second close of a target is a fault.
struct Batch {
    Batch(int count, SBatchOperation op) : core(Devices(count), std::move(op), sender, kLocal) {
        core.SetOutcome([this](std::size_t i, const SBatchTargetState& s) {
            ++closings[i];
            EXPECT_NE(BatchOutcome::Open, s.outcome);
        });
    }
    void ExpectEachClosedOnce() {
        ASSERT_TRUE(core.Done());
        for (std::size_t i = 0; i < core.Size(); ++i) EXPECT_EQ(1, closings[i]) << i;
    }
    FakeSender sender;
    CBatchCore core;
    std::map<std::size_t, int> closings;
};

TEST(BatchCore, EveryTargetEndsWithItsOwnOutcome) {
    Batch run(7, Restart());
    run.sender.failAt = {4};  // the fourth request cannot be sent
    std::vector<std::size_t> progress;
    run.core.SetProgress([&](std::size_t sent, std::size_t closed, std::size_t total) {
        EXPECT_EQ(7u, total);
        EXPECT_LE(closed, total);
        progress.push_back(sent);
    });
    EXPECT_EQ(6u, run.core.SendAll());
    EXPECT_EQ(BatchOutcome::SendFailed, run.core.State(3).outcome) << "closed at once";
    EXPECT_EQ("发送失败", run.core.State(3).status);
    EXPECT_EQ(6u, progress.back());

    EXPECT_TRUE(run.core.OnReply(Answer(Mac(0), 0)));
    EXPECT_TRUE(run.core.OnReply(Answer(Mac(1), 2)));
    EXPECT_FALSE(run.core.OnReply(Answer(Mac(2), 0, "10.77.0.9"))) << "another PC's answer";
    EXPECT_FALSE(run.core.OnReply(Answer("02:5A:00:00:09:09", 0))) << "no target of ours";
    EXPECT_FALSE(run.core.OnReply(Answer(Mac(0), 7))) << "a second answer";
    EXPECT_FALSE(run.core.OnReply(Answer(Mac(3), 0))) << "its request never left";
    EXPECT_FALSE(run.core.OnReply("not json"));
    EXPECT_FALSE(run.core.OnReply(DeviceCommand::Timing, Answer(Mac(4), 0))) << "other command";
    EXPECT_TRUE(run.core.OnReply(Answer(Mac(5), 12)));
    EXPECT_TRUE(run.core.OnReply(Answer(Mac(6), 0)));
    EXPECT_EQ(0u, run.core.Retry()) << "a policy without repeats asks nothing again";
    EXPECT_EQ((std::vector<std::size_t>{2, 4}), run.core.OpenTargets());
    run.core.CloseUnanswered();
    run.ExpectEachClosedOnce();

    const struct {
        BatchOutcome outcome;
        int code;
        const char* status;
    } expected[] = {
        {BatchOutcome::Success, 0, "成功"},      {BatchOutcome::DeviceError, 2, "密码错误"},
        {BatchOutcome::NoAnswer, 0, "无响应"},   {BatchOutcome::SendFailed, 0, "发送失败"},
        {BatchOutcome::NoAnswer, 0, "无响应"},   {BatchOutcome::DeviceError, 12, "错误码12"},
        {BatchOutcome::Success, 0, "成功"},
    };
    for (std::size_t i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(expected[i].outcome, run.core.State(i).outcome);
        EXPECT_EQ(expected[i].code, run.core.State(i).errorCode);
        EXPECT_EQ(expected[i].status, run.core.State(i).status);
        EXPECT_FALSE(run.core.State(i).possiblyDelivered);
    }
    EXPECT_EQ(2u, run.core.Count(BatchOutcome::Success));
    EXPECT_EQ(2u, run.core.Count(BatchOutcome::NoAnswer));
    EXPECT_EQ(1u, run.core.Count(BatchOutcome::SendFailed));
    EXPECT_EQ(6u, run.core.Sent());
}

TEST(BatchCore, StopClosesWhatIsOpenAndLaterAnswersChangeNothing) {
    Batch run(3, Restart(BatchRepeat::Safe));
    run.core.SetRetries(2);
    run.core.SendAll();
    run.core.OnReply(Answer(Mac(1), 0));
    run.core.Stop();
    EXPECT_FALSE(run.core.OnReply(Answer(Mac(0), 0)));
    EXPECT_EQ(0u, run.core.Retry());
    run.core.CloseUnanswered();
    run.ExpectEachClosedOnce();
    EXPECT_EQ("已停止", run.core.State(0).status);
    EXPECT_EQ(BatchOutcome::Success, run.core.State(1).outcome);
    EXPECT_EQ(BatchOutcome::Stopped, run.core.State(2).outcome);
}

TEST(BatchCore, SafeRepeatsStopAtTheLimitAndSaySentNoAnswer) {
    Batch run(4, Restart(BatchRepeat::Safe));
    run.core.SetRetries(2);
    run.core.SetUnseen(3);  // named by its MAC, never answered the search
    EXPECT_EQ(4u, run.core.SendAll());
    run.core.OnReply(Answer(Mac(0), 0));
    EXPECT_EQ(5000, run.core.RetryWaitMs(1500));
    EXPECT_EQ(8000, run.core.RetryWaitMs(8000));
    // First repeat: the three silent ones; then the first request's answer of target 1 comes
    // late, and the repeat's answer after it is a duplicate.
    EXPECT_EQ(3u, run.core.Retry());
    EXPECT_TRUE(run.core.OnReply(Answer(Mac(1), 0)));
    EXPECT_FALSE(run.core.OnReply(Answer(Mac(1), 0)));
    EXPECT_EQ(2u, run.core.Retry());
    EXPECT_EQ(0u, run.core.Retry()) << "two repeats at most";
    run.core.CloseUnanswered();
    run.ExpectEachClosedOnce();
    EXPECT_EQ((std::vector<std::string>{Mac(0), Mac(1), Mac(2), Mac(3), Mac(1), Mac(2), Mac(3),
                                        Mac(2), Mac(3)}),
              run.sender.Macs(DeviceCommand::Restart));
    EXPECT_EQ(BatchOutcome::Success, run.core.State(1).outcome);
    const SBatchTargetState& silent = run.core.State(2);
    EXPECT_EQ(BatchOutcome::NoAnswer, silent.outcome);
    EXPECT_TRUE(silent.possiblyDelivered);
    EXPECT_EQ(3, silent.tries);
    EXPECT_EQ("已发送，设备未应答", silent.status);
    EXPECT_EQ("no answer to 3 requests", silent.detail);
    EXPECT_EQ("无响应", run.core.State(3).status) << "a device never seen may not exist";
    EXPECT_EQ(9u, run.core.Requests());
}

// A restart repeated twice could restart a device three times: its policy bounds the repeats
// below what the driver allows.
TEST(BatchCore, AnOperationsOwnBoundOnRepeatsHolds) {
    SBatchOperation op = Restart(BatchRepeat::Safe);
    op.repeat.maxRepeats = 1;
    Batch run(2, std::move(op));
    run.core.SetRetries(2);
    run.core.SendAll();
    EXPECT_EQ(2u, run.core.Repeatable(2));
    EXPECT_EQ(2u, run.core.Retry());
    EXPECT_EQ(0u, run.core.Repeatable(2)) << "nothing left to offer";
    EXPECT_EQ(0u, run.core.Retry()) << "one repeat at most";
    run.core.CloseUnanswered();
    run.ExpectEachClosedOnce();
    EXPECT_EQ(4u, run.core.Requests());
    EXPECT_EQ("已发送，设备未应答", run.core.State(0).status);
}

// The password's repeat carries the old password: refused, it may mean that the first change
// landed, so the new password is tried by a harmless request before anything is reported.
SBatchOperation PasswordChange() {
    SBatchOperation op = Restart(BatchRepeat::VerifyByRequest);
    op.command = DeviceCommand::ResetPassword;
    op.verify.command = DeviceCommand::ExportConfig;
    op.verify.build = [](SockBuffer* b, const SVelmoraDevice& d, std::size_t, int) {
        return BuildIdentityRequest(b, DeviceCommand::ExportConfig, {"admin", "new", kLocal},
                                    d.netWorkMacAddress);
    };
    op.verify.needed = [](const SBatchAnswer& a, int attempt) {
        return attempt > 0 && a.errorCode == 2;
    };
    op.verify.verifiedDetail = "verified";
    op.verify.refusedDetail = "refused";
    op.verify.unansweredDetail = "unconfirmed";
    return op;
}

TEST(BatchCore, ARefusedRepeatIsCheckedWithTheNewPassword) {
    Batch run(5, PasswordChange());
    run.core.SetRetries(2);
    run.core.SendAll();
    // Target 0's first answer is a plain refusal: the old password was wrong from the start.
    EXPECT_TRUE(run.core.OnReply(Answer(Mac(0), 2)));
    EXPECT_EQ(4u, run.core.Retry());
    // 1: the repeat refused, the new password accepted. 2: refused both ways. 3: the check
    // unanswered. 4: the repeat answered 0.
    for (int i : {1, 2, 3}) EXPECT_TRUE(run.core.OnReply(Answer(Mac(i), 2)));
    EXPECT_TRUE(run.core.OnReply(Answer(Mac(4), 0)));
    EXPECT_EQ((std::vector<std::string>{Mac(1), Mac(2), Mac(3)}),
              run.sender.Macs(DeviceCommand::ExportConfig));
    EXPECT_FALSE(run.core.OnReply(DeviceCommand::ExportConfig, Answer(Mac(4), 0)))
        << "no check was asked of it";
    EXPECT_TRUE(run.core.OnReply(DeviceCommand::ExportConfig, Answer(Mac(1), 0)));
    EXPECT_TRUE(run.core.OnReply(DeviceCommand::ExportConfig, Answer(Mac(2), 2)));
    // The unanswered check is asked again, the change is not sent a third time.
    const std::size_t changes = run.sender.Macs(DeviceCommand::ResetPassword).size();
    EXPECT_EQ(1u, run.core.Retry());
    EXPECT_EQ(changes, run.sender.Macs(DeviceCommand::ResetPassword).size());
    EXPECT_EQ(4u, run.sender.Macs(DeviceCommand::ExportConfig).size());
    EXPECT_EQ(1u, run.core.Retry());
    EXPECT_EQ(0u, run.core.Retry());
    run.core.CloseUnanswered();
    run.ExpectEachClosedOnce();

    EXPECT_EQ(BatchOutcome::DeviceError, run.core.State(0).outcome);
    EXPECT_EQ(BatchOutcome::SuccessVerified, run.core.State(1).outcome);
    EXPECT_EQ("验证成功", run.core.State(1).status);
    EXPECT_EQ("verified", run.core.State(1).detail);
    EXPECT_EQ(BatchOutcome::DeviceError, run.core.State(2).outcome);
    EXPECT_EQ(2, run.core.State(2).errorCode);
    EXPECT_EQ("refused", run.core.State(2).detail);
    EXPECT_EQ(BatchOutcome::NoAnswer, run.core.State(3).outcome);
    EXPECT_EQ("已发送，设备未应答", run.core.State(3).status);
    EXPECT_EQ("unconfirmed", run.core.State(3).detail);
    EXPECT_EQ(BatchOutcome::Success, run.core.State(4).outcome);
}

TEST(BatchCore, ASilentAddressChangeIsLookedForBySearch) {
    SBatchOperation op = Restart(BatchRepeat::VerifyBySearch);
    op.searchCheck = [](const SVelmoraDevice&, std::size_t index, const SVelmoraDevice& found) {
        return found.netWorkIpAddress == "10.77.2." + std::to_string(index);
    };
    Batch run(3, op);
    run.core.SetRetries(1);
    run.core.SendAll();
    ASSERT_TRUE(run.core.WantsSearch());
    SVelmoraDevice moved, unmoved;
    moved.netWorkMacAddress = Mac(0);
    moved.netWorkIpAddress = "10.77.2.0";
    unmoved.netWorkMacAddress = Mac(1);
    unmoved.netWorkIpAddress = "10.77.1.6";
    EXPECT_TRUE(run.core.OnSearchFound(moved));
    EXPECT_FALSE(run.core.OnSearchFound(unmoved)) << "still at its old address: asked again";
    EXPECT_FALSE(run.core.OnSearchFound(moved)) << "closed already";
    EXPECT_EQ(2u, run.core.Retry());
    EXPECT_EQ((std::vector<std::string>{Mac(0), Mac(1), Mac(2), Mac(1), Mac(2)}),
              run.sender.Macs(DeviceCommand::Restart));
    run.core.OnReply(Answer(Mac(1), 0));
    run.core.CloseUnanswered();
    run.ExpectEachClosedOnce();
    EXPECT_EQ(BatchOutcome::SuccessVerified, run.core.State(0).outcome);
    EXPECT_EQ("no answer; the search found it at 10.77.2.0", run.core.State(0).detail);
    EXPECT_EQ(BatchOutcome::Success, run.core.State(1).outcome);
    EXPECT_EQ("已发送，设备未应答", run.core.State(2).status);
}

// An answer the operation's own step turns into a failure here (a file not written).
TEST(BatchCore, TheAcceptStepCanTurnAnAnswerIntoAFailure) {
    SBatchOperation op = Restart();
    op.accept = [](std::size_t index, std::string_view, SBatchAnswer* a) {
        if (index == 1) a->failure = "写入失败";
        a->detail = "file " + std::to_string(index);
    };
    Batch run(2, op);
    run.core.SendAll();
    run.core.OnReply(Answer(Mac(0), 0));
    run.core.OnReply(Answer(Mac(1), 0));
    run.ExpectEachClosedOnce();
    EXPECT_EQ(BatchOutcome::Success, run.core.State(0).outcome);
    EXPECT_EQ("file 0", run.core.State(0).detail);
    EXPECT_EQ(BatchOutcome::Failed, run.core.State(1).outcome);
    EXPECT_EQ("写入失败", run.core.State(1).status);
}

// An exchange of several datagrams: the go-ahead keeps its target open, the steps leave through
// the core, the end closes it once; a target that was sent a step and then fell silent may have
// acted, one whose download its driver ends is closed by Finish.
TEST(BatchCore, ALongerExchangeStaysOpenUntilItsEnd) {
    SBatchOperation op = Restart(BatchRepeat::Safe);  // a read: silence alone acts on nothing
    op.repeat.mayActUnanswered = false;
    std::map<std::size_t, int> answers;
    op.accept = [&](std::size_t index, std::string_view, SBatchAnswer* a) {
        if (a->errorCode == 0 && answers[index]++ == 0) a->more = true;  // the go-ahead
    };
    const BatchRequestBuilder chunk = [](SockBuffer* b, const SVelmoraDevice& d, std::size_t,
                                         int) {
        return BuildIdentityRequest(b, DeviceCommand::UploadAudio, {"admin", "old", kLocal},
                                    d.netWorkMacAddress);
    };
    Batch run(5, op);
    run.core.SetRetries(1);
    run.core.SetUnseen(2);
    EXPECT_EQ(5u, run.core.SendAll());
    for (int i : {0, 1, 2, 3}) EXPECT_TRUE(run.core.OnReply(Answer(Mac(i), 0)));
    EXPECT_EQ(0u, run.core.Count(BatchOutcome::Success)) << "a go-ahead closes nothing";
    EXPECT_EQ(1, run.core.State(0).answers);
    run.sender.failAt = {8};  // the third step below
    for (std::size_t i : {0, 2}) EXPECT_TRUE(run.core.SendStep(i, chunk));
    EXPECT_FALSE(run.core.SendStep(1, chunk)) << "the step that cannot leave closes its target";
    EXPECT_EQ(BatchOutcome::SendFailed, run.core.State(1).outcome);
    EXPECT_FALSE(run.core.SendStep(1, chunk)) << "closed";
    EXPECT_TRUE(run.core.OnReply(Answer(Mac(0), 0))) << "the end";
    EXPECT_FALSE(run.core.OnReply(Answer(Mac(0), 0)));
    SBatchAnswer written;
    written.detail = "panel.log";
    EXPECT_TRUE(run.core.Finish(3, written));
    EXPECT_FALSE(run.core.Finish(3, written)) << "closed already";
    EXPECT_EQ(2u, run.core.Requests() - 5) << "the steps that left";
    EXPECT_EQ(2u, run.core.Retry()) << "2 and 4 asked again, 2 from its start";
    run.core.CloseUnanswered();
    run.ExpectEachClosedOnce();
    EXPECT_EQ(BatchOutcome::Success, run.core.State(0).outcome);
    EXPECT_EQ(BatchOutcome::Success, run.core.State(3).outcome);
    EXPECT_EQ("panel.log", run.core.State(3).detail);
    // 2 was not found by the search, yet it answered and was sent a step: it exists and may
    // have acted. 4 never answered a read.
    EXPECT_EQ("已发送，设备未应答", run.core.State(2).status);
    EXPECT_EQ("无响应", run.core.State(4).status);
    EXPECT_FALSE(run.core.State(4).possiblyDelivered);
}

}  // namespace

// What a search after an upgrade says of a device, from what it answered and what it shows.
TEST(UpgradeCheck, VersionAfterAgainstBefore) {
    SVelmoraDevice upgraded;
    upgraded.softVersion = "V2";
    SVelmoraDevice same;
    same.softVersion = "V1";
    struct Case {
        bool answered;
        const char* before;
        const SVelmoraDevice* now;
        UpgradeCheck check;
    };
    const Case cases[] = {
        {true, "V1", &upgraded, UpgradeCheck::Verified},
        {true, "V1", &same, UpgradeCheck::Unchanged},
        {true, "V1", nullptr, UpgradeCheck::NotFound},
        // Its answer lost: the version decides either way; not found, nothing is known.
        {false, "V1", &upgraded, UpgradeCheck::Verified},
        {false, "V1", &same, UpgradeCheck::Unchanged},
        {false, "V1", nullptr, UpgradeCheck::Unknown},
        // No version known before: a silent device cannot be judged by the one it shows.
        {false, "", &upgraded, UpgradeCheck::Unknown},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.check, CheckUpgradedVersion(c.answered, c.before, c.now))
            << c.answered << " " << c.before << " " << (c.now ? c.now->softVersion : "-");
    }
    EXPECT_STREQ("验证成功", UpgradeCheckText(UpgradeCheck::Verified));
    EXPECT_STREQ("版本未变", UpgradeCheckText(UpgradeCheck::Unchanged));
    EXPECT_STREQ("升级后未找到", UpgradeCheckText(UpgradeCheck::NotFound));
}
