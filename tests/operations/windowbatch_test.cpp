// The window's batches through a fake host, without the main window: restart of the checked
// rows on the batch core, each row's outcome, the end of the wait and the offer to ask the
// silent devices again, answered yes and no.
#include <QTest>
#include <string>
#include <vector>

#include "fakehost.h"
#include "link/datagram.h"
#include "operations/restart.h"
#include "operations/windowbatch.h"
#include "platform/dialog.h"
#include "platform/uiseam.h"

using zo::UiSeam;

namespace {

// Records every request instead of sending it; fails them when told to.
struct RecordingSender : IBatchSender {
    std::vector<std::string> macs;  // the MAC each request named, in order
    int result = 0;
    int Send(const SockBuffer* buffer) override {
        const std::string body(reinterpret_cast<const char*>(buffer->data) + zolink::kHeaderSize,
                               buffer->length - zolink::kHeaderSize);
        const std::size_t at = body.find("\"netWorkMacAddress\":\"");
        macs.push_back(at == std::string::npos ? std::string() : body.substr(at + 21, 17));
        return result;
    }
};

std::string Reply(const std::string& mac, int code) {
    return "{\"pcServerIp\":\"10.77.0.1\",\"errorCode\":" + std::to_string(code) +
           ",\"netWorkMacAddress\":\"" + mac + "\"}";
}

const char* const kMacs[] = {"00:1A:2B:00:00:01", "00:1A:2B:00:00:02", "00:1A:2B:00:00:03"};
constexpr int kRestartTimer = kBatchWaitTimerBase + static_cast<int>(DeviceCommand::Restart);

}  // namespace

class WindowBatchTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() {
        UiSeam::SetScripted(true);
        UiSeam::Reset();
    }
    void offerAnsweredNoLeavesTheSilentRowsUnanswered();
    void offerAnsweredYesAsksOnlyTheSilentDevicesAgain();
    void failedSendsEndTheBatchWithoutAWait();

private:
    // Restart of the three rows (the last unchecked but for its own case): one success, one
    // refusal, and the third silent.
    void StartRestart(FakeOperationHost& host, RecordingSender& sender) {
        host.batches.SetSender(&sender);
        for (const char* mac : kMacs) host.AddRow(mac, true);
        UiSeam::QueueAnswer(zo::IDYES);  // 重启选择设备
        QCOMPARE(RestartCheckedDevices(host), 0);
        QCOMPARE(sender.macs, std::vector<std::string>(std::begin(kMacs), std::end(kMacs)));
        QVERIFY(host.timers.count(kRestartTimer) == 1);
        ParseReStartReply(host, Reply(kMacs[0], 0).c_str(), 1);
        ParseReStartReply(host, Reply(kMacs[1], 2).c_str(), 1);
        QCOMPARE(host.statusByMac[kMacs[0]], std::string("成功"));
        QCOMPARE(host.statusByMac[kMacs[1]], std::string("密码错误"));
        QCOMPARE(host.statusByMac.count(kMacs[2]), std::size_t(0));
    }
};

void WindowBatchTest::offerAnsweredNoLeavesTheSilentRowsUnanswered() {
    FakeOperationHost host;
    RecordingSender sender;
    StartRestart(host, sender);
    UiSeam::QueueAnswer(zo::IDNO);
    QVERIFY(host.Tick(kRestartTimer));
    QCOMPARE(UiSeam::MessageTexts().last(), QString::fromUtf8("1台设备未应答，是否重试？"));
    QCOMPARE(host.statusByMac[kMacs[2]], std::string("未应答"));
    QCOMPARE(sender.macs.size(), std::size_t(3));  // nothing asked again
    QVERIFY(host.batches.Running(DeviceCommand::Restart) == nullptr);
    QVERIFY(host.timers.empty());
    // An answer after the end still reaches its row, as it always did.
    ParseReStartReply(host, Reply(kMacs[2], 0).c_str(), 1);
    QCOMPARE(host.statusByMac[kMacs[2]], std::string("成功"));
}

void WindowBatchTest::offerAnsweredYesAsksOnlyTheSilentDevicesAgain() {
    FakeOperationHost host;
    RecordingSender sender;
    StartRestart(host, sender);
    UiSeam::QueueAnswer(zo::IDYES);
    QVERIFY(host.Tick(kRestartTimer));
    QCOMPARE(sender.macs.size(), std::size_t(4));
    QCOMPARE(sender.macs.back(), std::string(kMacs[2]));
    // A restarting device is given longer to answer a repeat.
    QVERIFY(host.timers.at(kRestartTimer) > kBatchWaitMs);
    // Still silent: a restart is repeated once at most (a lost answer may hide a restart that
    // happened), so nothing more is offered, and the row says the request may have acted.
    const int asked = UiSeam::MessageTexts().size();
    QVERIFY(host.Tick(kRestartTimer));
    QCOMPARE(UiSeam::MessageTexts().size(), asked);
    QCOMPARE(sender.macs.size(), std::size_t(4));
    QCOMPARE(host.statusByMac[kMacs[2]], std::string("已发送，设备未应答"));
    QCOMPARE(host.statusByMac[kMacs[1]], std::string("密码错误"));

    // Answered after the repeat: the batch ends with the answer, without another wait.
    FakeOperationHost again;
    RecordingSender second;
    StartRestart(again, second);
    UiSeam::QueueAnswer(zo::IDYES);
    QVERIFY(again.Tick(kRestartTimer));
    ParseReStartReply(again, Reply(kMacs[2], 0).c_str(), 1);
    QCOMPARE(again.statusByMac[kMacs[2]], std::string("成功"));
    QVERIFY(again.batches.Running(DeviceCommand::Restart) == nullptr);
    QVERIFY(again.timers.empty());
}

void WindowBatchTest::failedSendsEndTheBatchWithoutAWait() {
    FakeOperationHost host;
    RecordingSender sender;
    sender.result = 101;  // ENETUNREACH
    host.batches.SetSender(&sender);
    host.AddRow(kMacs[0], true);
    host.AddRow(kMacs[1], false);
    UiSeam::QueueAnswer(zo::IDYES);
    QCOMPARE(RestartCheckedDevices(host), 101);
    QCOMPARE(host.statusByMac[kMacs[0]], std::string("发送失败"));
    QCOMPARE(host.statusByMac.count(kMacs[1]), std::size_t(0));  // not checked: not sent
    QVERIFY(host.timers.empty());
    QCOMPARE(UiSeam::MessageTexts().size(), 1);  // the confirmation alone, no offer
}

QTEST_MAIN(WindowBatchTest)
#include "windowbatch_test.moc"
