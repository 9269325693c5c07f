// The window's batches through a fake host, without the main window: restart of the checked
// rows on the batch core, each row's outcome, the end of the wait and the offer to ask the
// silent devices again, answered yes and no; the password change with its check of a refused
// repeat, the static address change looked for by a search beside the list, the export and the
// import asked again.
#include <arpa/inet.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <string>
#include <vector>

#include "fakehost.h"
#include "inventory/exportwnd.h"
#include "link/datagram.h"
#include "operations/address.h"
#include "operations/addresswnd.h"
#include "operations/exportimport.h"
#include "operations/importwnd.h"
#include "operations/password.h"
#include "operations/passwordwnd.h"
#include "operations/restart.h"
#include "operations/windowbatch.h"
#include "platform/dialog.h"
#include "platform/uiseam.h"

using zo::UiSeam;

namespace {

// Records every request instead of sending it; fails them when told to.
struct RecordingSender : IBatchSender {
    std::vector<std::string> macs;    // the MAC each request named, in order ("" for a search)
    std::vector<std::string> bodies;  // and its text
    int result = 0;
    int Send(const SockBuffer* buffer) override {
        const std::string body(reinterpret_cast<const char*>(buffer->data) + zolink::kHeaderSize,
                               buffer->length - zolink::kHeaderSize);
        const std::size_t at = body.find("\"netWorkMacAddress\":\"");
        macs.push_back(at == std::string::npos ? std::string() : body.substr(at + 21, 17));
        bodies.push_back(body);
        return result;
    }
};

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A search answer of a device at ip, to this PC.
std::string SearchAnswer(const std::string& mac, const std::string& ip) {
    return "{\"pcServerIp\":\"10.77.0.1\",\"deviceId\":\"SN-" + mac +
           "\",\"deviceModel\":\"FP-200\",\"softVersion\":\"V1\",\"hardVersion\":\"H\","
           "\"arithmeticVersion\":\"A\",\"modelVersion\":\"M\",\"authorization\":\"1\","
           "\"netWorkType\":1,\"netWorkMacAddress\":\"" + mac + "\",\"netWorkIpAddress\":\"" +
           ip + "\",\"netWorkmask\":\"255.255.0.0\",\"netWorkGateway\":\"10.77.0.1\","
           "\"netWorkDns1\":\"\",\"netWorkDns2\":\"\",\"simNo\":\"\",\"productModel\":\"PM1\"}";
}

sockaddr_in Sender(int k) {
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = htonl(0x0A4D0100u + static_cast<unsigned>(k));  // 10.77.1.k
    from.sin_port = htons(9090);
    return from;
}

// An export answer with a configuration, whole.
std::string ExportAnswer(const std::string& mac) {
    return "{\"pcServerIp\":\"10.77.0.1\",\"errorCode\":0,\"netWorkMacAddress\":\"" + mac +
           "\",\"WorkModelEntity\":{\"volume\":{\"value\":\"5\",\"defaultValue\":\"\"}}}";
}

int Timer(DeviceCommand command) { return kBatchWaitTimerBase + static_cast<int>(command); }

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
    void refusedPasswordRepeatIsCheckedWithTheNewPassword_data();
    void refusedPasswordRepeatIsCheckedWithTheNewPassword();
    void staticAddressIsLookedForBeforeTheOffer_data();
    void staticAddressIsLookedForBeforeTheOffer();
    void exportAndImportAskTheSilentDeviceAgain();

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

void WindowBatchTest::refusedPasswordRepeatIsCheckedWithTheNewPassword_data() {
    QTest::addColumn<int>("check");  // the check's answer: errorCode, -1 none
    QTest::addColumn<QString>("row");
    QTest::newRow("new password accepted") << 0 << QString::fromUtf8("验证成功");
    QTest::newRow("new password refused too") << 2 << QString::fromUtf8("密码错误");
    QTest::newRow("check unanswered") << -1 << QString::fromUtf8("已发送，设备未应答");
}

void WindowBatchTest::refusedPasswordRepeatIsCheckedWithTheNewPassword() {
    QFETCH(int, check);
    QFETCH(QString, row);
    FakeOperationHost host;
    RecordingSender sender;
    host.batches.SetSender(&sender);
    host.AddRow(kMacs[0], true);
    host.AddRow(kMacs[1], true);
    UiSeam::QueueDialog([](zo::ZoDialog& d) {
        d.SetDlgItemText(CPasswordWnd::IDC_OLD, QStringLiteral("123456"));
        d.SetDlgItemText(CPasswordWnd::IDC_NEW, QStringLiteral("654321"));
        d.SetDlgItemText(CPasswordWnd::IDC_CONFIRM, QStringLiteral("654321"));
        d.ClickDlgItem(zo::IDOK);
        return zo::IDCANCEL;
    });
    UiSeam::QueueAnswer(zo::IDYES);  // the dialog's confirmation
    QCOMPARE(ChangeCheckedPasswords(host), 0);
    QCOMPARE(sender.macs, (std::vector<std::string>{kMacs[0], kMacs[1]}));
    ParseResetPasswordReply(host, Reply(kMacs[0], 0).c_str(), 1);
    QCOMPARE(host.statusByMac[kMacs[0]], std::string("成功"));

    // The second device's answer was lost; asked again with the old password, it refuses it.
    UiSeam::QueueAnswer(zo::IDYES);
    QVERIFY(host.Tick(Timer(DeviceCommand::ResetPassword)));
    QCOMPARE(sender.macs.size(), std::size_t(3));
    QVERIFY(Has(sender.bodies[2], "\"userPassword\":\"123456\""));
    ParseResetPasswordReply(host, Reply(kMacs[1], 2).c_str(), 1);
    // Not believed yet: a configuration export with the new password checks it.
    QCOMPARE(host.statusByMac.count(kMacs[1]), std::size_t(0));
    QCOMPARE(sender.macs.size(), std::size_t(4));
    QCOMPARE(sender.macs[3], std::string(kMacs[1]));
    QVERIFY(Has(sender.bodies[3], "\"userPassword\":\"654321\""));
    QVERIFY(!Has(sender.bodies[3], "newPassword"));

    // The check's answer comes through the export handler, which hands it to the batch first
    // and writes no file.
    CExportImport exports(host);
    if (check >= 0) {
        exports.OnExportReply(Reply(kMacs[1], check).c_str(), 1, Sender(2));
    } else {
        UiSeam::QueueAnswer(zo::IDNO);
        QVERIFY(host.Tick(Timer(DeviceCommand::ResetPassword)));
        QCOMPARE(sender.macs.size(), std::size_t(4));  // the change is not sent a third time
    }
    QCOMPARE(QString::fromStdString(host.statusByMac[kMacs[1]]), row);
    QCOMPARE(host.statusByMac[kMacs[0]], std::string("成功"));
    QVERIFY(host.batches.Running(DeviceCommand::ResetPassword) == nullptr);
    QVERIFY(host.timers.empty());
}

void WindowBatchTest::staticAddressIsLookedForBeforeTheOffer_data() {
    QTest::addColumn<QString>("foundAt");  // where the search finds the silent device, "" nowhere
    QTest::addColumn<QString>("row");
    QTest::addColumn<bool>("offered");
    // Row 1 of the page: the start address plus one.
    QTest::newRow("at its new address") << "10.77.5.11" << QString::fromUtf8("验证成功") << false;
    QTest::newRow("at its old address") << "10.77.3.6" << QString::fromUtf8("未应答") << true;
    QTest::newRow("not found") << "" << QString::fromUtf8("未应答") << true;
}

void WindowBatchTest::staticAddressIsLookedForBeforeTheOffer() {
    QFETCH(QString, foundAt);
    QFETCH(QString, row);
    QFETCH(bool, offered);
    FakeOperationHost host;
    RecordingSender sender;
    host.batches.SetSender(&sender);
    host.batches.SetSearchWaitMs(0);
    host.AddRow(kMacs[0], true)->netWorkIpAddress = "10.77.3.5";
    host.AddRow(kMacs[1], true)->netWorkIpAddress = "10.77.3.6";
    UiSeam::QueueDialog([](zo::ZoDialog& d) {
        d.ClickDlgItem(CAddressWnd::IDC_STATIC_MODE);
        d.SetDlgItemText(CAddressWnd::IDC_START, QStringLiteral("10.77.5.10"));
        d.SetDlgItemText(CAddressWnd::IDC_MASK, QStringLiteral("255.255.0.0"));
        d.SetDlgItemText(CAddressWnd::IDC_GATEWAY, QStringLiteral("10.77.0.1"));
        d.ClickDlgItem(zo::IDOK);
        return zo::IDCANCEL;
    });
    UiSeam::QueueAnswer(zo::IDYES);  // the dialog's confirmation
    QCOMPARE(ChangeCheckedAddresses(host), 0);
    QCOMPARE(sender.macs, (std::vector<std::string>{kMacs[0], kMacs[1]}));
    ParseResetAddrReply(host, Reply(kMacs[0], 0).c_str(), 1);
    const int messages = UiSeam::MessageTexts().size();

    // The wait ends with a search, not with the offer.
    QVERIFY(host.Tick(Timer(DeviceCommand::ResetAddress)));
    QCOMPARE(UiSeam::MessageTexts().size(), messages);
    QVERIFY(host.batches.Searching());
    QCOMPARE(sender.bodies.back(), std::string("{\"ip\":\"10.77.0.1\"}"));
    const int searchTimer = kBatchSearchTimerBase + static_cast<int>(DeviceCommand::ResetAddress);
    QVERIFY(host.timers.count(searchTimer) == 1);
    // The device that answered, at its new address, is not asked about again.
    const std::string answered = SearchAnswer(kMacs[0], "10.77.5.10");
    host.batches.OnSearchDatagram(1, 9090, answered, true, nullptr);
    if (!foundAt.isEmpty()) {
        const std::string silent = SearchAnswer(kMacs[1], foundAt.toStdString());
        host.batches.OnSearchDatagram(2, 9090, silent, true, nullptr);
    }
    UiSeam::QueueAnswer(zo::IDNO);
    QVERIFY(host.Tick(searchTimer));
    QCOMPARE(UiSeam::MessageTexts().size(), messages + (offered ? 1 : 0));
    QCOMPARE(QString::fromStdString(host.statusByMac[kMacs[1]]), row);
    QCOMPARE(host.statusByMac[kMacs[0]], std::string("成功"));
    QVERIFY(host.batches.Running(DeviceCommand::ResetAddress) == nullptr);
    QVERIFY(!host.batches.Searching());
    QVERIFY(host.timers.empty());
    // The search adds nothing to the list and changes no record itself; a change it confirmed
    // is handed to the host to show, as an answered one is.
    QCOMPARE(host.store.Size(), std::size_t(0));
    QCOMPARE(host.rows[1]->netWorkIpAddress, std::string("10.77.3.6"));
    QCOMPARE(host.confirmed, offered ? std::vector<std::string>{}
                                     : std::vector<std::string>{kMacs[1]});
}

void WindowBatchTest::exportAndImportAskTheSilentDeviceAgain() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    FakeOperationHost host;
    RecordingSender sender;
    host.batches.SetSender(&sender);
    host.AddRow(kMacs[0], true);
    host.AddRow(kMacs[1], true);
    CExportImport flows(host);
    UiSeam::QueueDialog([&folder](zo::ZoDialog& d) {
        d.SetDlgItemText(CExportWnd::IDC_EDIT_PATH, folder.path());
        d.ClickDlgItem(zo::IDOK);
        return zo::IDCANCEL;
    });
    QCOMPARE(flows.Export(), 0);
    QCOMPARE(sender.macs, (std::vector<std::string>{kMacs[0], kMacs[1]}));
    flows.OnExportReply(ExportAnswer(kMacs[0]).c_str(), 1, Sender(1));
    QCOMPARE(host.statusByMac[kMacs[0]], std::string("成功"));
    UiSeam::QueueAnswer(zo::IDYES);
    QVERIFY(host.Tick(Timer(DeviceCommand::ExportConfig)));
    QCOMPARE(UiSeam::MessageTexts().last(), QString::fromUtf8("1台设备未应答，是否重试？"));
    QCOMPARE(sender.macs.size(), std::size_t(3));
    QCOMPARE(sender.bodies[2], sender.bodies[1]);  // the same request again
    flows.OnExportReply(ExportAnswer(kMacs[1]).c_str(), 1, Sender(2));
    QCOMPARE(host.statusByMac[kMacs[1]], std::string("成功"));
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files).size(), 2);
    QVERIFY(host.batches.Running(DeviceCommand::ExportConfig) == nullptr);

    // The import: the silent device is sent the same file again; still silent, it may have
    // taken it, and its row says so.
    const QString file = folder.filePath(QStringLiteral("config.json"));
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write("{\"volume\":5}");
    out.close();
    UiSeam::QueuePath(file);
    UiSeam::QueueDialog([](zo::ZoDialog& d) {
        d.ClickDlgItem(CImportWnd::IDC_BROWSE);
        d.ClickDlgItem(zo::IDOK);
        return zo::IDCANCEL;
    });
    QCOMPARE(ImportCheckedDevices(host), 0);
    QCOMPARE(sender.macs.size(), std::size_t(5));
    ParseImportThresholdReply(host, Reply(kMacs[0], 0).c_str(), 1);
    UiSeam::QueueAnswer(zo::IDYES);
    QVERIFY(host.Tick(Timer(DeviceCommand::ImportConfig)));
    QCOMPARE(sender.macs.size(), std::size_t(6));
    QCOMPARE(sender.macs[5], std::string(kMacs[1]));
    QCOMPARE(sender.bodies[5], sender.bodies[4]);
    UiSeam::QueueAnswer(zo::IDNO);
    QVERIFY(host.Tick(Timer(DeviceCommand::ImportConfig)));
    QCOMPARE(host.statusByMac[kMacs[1]], std::string("已发送，设备未应答"));
    QCOMPARE(host.statusByMac[kMacs[0]], std::string("成功"));
}

QTEST_MAIN(WindowBatchTest)
#include "windowbatch_test.moc"
