// The transfers end to end: the real main window and its dialogs, the operator's answers
// scripted, three simulated panels in the devices' namespace of the harness. The upgrade is
// checked against the SHA-256 the simulator took of what it received, the exports by their
// files, the import by the simulator's count, the log by its bytes; a close during a transfer
// must return within a second.
#include <json/json.h>

#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QtTest>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "appfixture.h"
#include "inventory/exportwnd.h"
#include "operations/importwnd.h"
#include "operations/logdownloadflow.h"
#include "operations/updateapkwnd.h"
#include "operations/upgrade.h"
#include "simprocess.h"

using zo::UiSeam;
using zo::ZoDialog;

namespace {

// An unset variable comes back as an empty string, since a std::string must not be built from
// null. That lets initTestCase() test for the harness with empty().
std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// Start() gives the device at index i the address 10.77.1.(20 + i), so the third one is
// 10.77.1.22. The index is also what failingDevice refers to.
const char* const kMacs[] = {"02:5A:00:00:02:01", "02:5A:00:00:02:02", "02:5A:00:00:02:03"};

// The first device's log: text of a known content.
std::string LogText() {
    // Has to give the same bytes on each call: Start() hands one copy to the simulator and
    // logDownload() compares the saved file with another.
    std::string text;
    for (int line = 0; text.size() < 150000; ++line)
        text += "2026-01-01 00:00:" + std::to_string(line % 60) + " line " + std::to_string(line) +
                "\n";
    return text;
}

// The i / 7 term makes neighbouring chunks differ. With i * 131 alone the bytes would repeat every
// 256, and 32768 is a multiple of that, so swapped chunks would give the same hash. With it, byte
// 0 is 0 while byte 32768 is 4681 & 0xFF = 73. The product stays within int up to some 16 million
// bytes; the largest package here has 6553600.
QByteArray Pattern(int size) {
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 7) & 0xFF);
    return bytes;
}

// A file that cannot be opened reads as empty, so a polling check can call this before the file
// exists and simply try again.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Queue this before the click that opens the dialog. The handler runs later, inside that click, so
// it captures the path by value.
void QueueUpgradeDialog(const QString& path) {
    UiSeam::QueueDialog([=](ZoDialog& d) {
        d.SetDlgItemText(CUpdateAPKWnd::IDC_EDIT_FILE, path);
        // Queued before OK is clicked, so that the question this click raises finds its answer,
        // ahead of the answers a test queues once the dialog is gone.
        UiSeam::QueueAnswer(zo::IDYES);
        d.ClickDlgItem(zo::IDOK);
        return zo::IDCANCEL;
    });
}

// Serves both the export and the log download, so the folder dialogs of the two must keep the same
// id for the path field.
void QueueFolderDialog(const QString& folder) {
    UiSeam::QueueDialog([=](ZoDialog& d) {
        d.SetDlgItemText(CExportWnd::IDC_EDIT_PATH, folder);
        d.ClickDlgItem(zo::IDOK);
        return zo::IDCANCEL;
    });
}

}  // namespace

// Each test builds its own fixture, simulator and window, in that order. They are destroyed in
// reverse, so the window goes while the simulator still runs and the fixture's folder outlives
// both.
class TransfersE2eTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void batchUpgradeOfThree();
    void deviceErrorStopsTheStream();
    void oneDevicesErrorStopsTheOthers();
    void exportThreeImportOneToTwo();
    void logDownload();
    void closeDuringUpgrade();
    void closeDuringDownload();

private:
    // Starts the simulator (extra options added) and a window that found the three devices,
    // the rows checked as given.
    // failingDevice: the device (0 to 2) that answers upgrade chunk 2 with an error, -1 none.
    bool Start(panelsim::SimProcess& sim, CVelmora& w, const AppFixture& fx,
               std::vector<bool> checked, const std::vector<std::string>& extra = {},
               int failingDevice = -1);
    Json::Value Device(panelsim::SimProcess& sim, const char* mac);
};

// A QSKIP in initTestCase() skips all the tests of the class, so none of them needs to look for
// the harness itself.
void TransfersE2eTest::initTestCase() {
    if (Env("ZO_NETNS_DEV").empty()) QSKIP("needs the harness's pair topology");
}

// Reports failure by its result because QVERIFY returns without a value and cannot be used in a
// bool function. Callers wrap the call in QVERIFY, which ends the test there.
bool TransfersE2eTest::Start(panelsim::SimProcess& sim, CVelmora& w, const AppFixture& fx,
                             std::vector<bool> checked, const std::vector<std::string>& extra,
                             int failingDevice) {
    Json::Value devices(Json::arrayValue);
    for (int i = 0; i < 3; ++i) {
        Json::Value d;
        d["netWorkMacAddress"] = kMacs[i];
        d["netWorkIpAddress"] = "10.77.1." + std::to_string(20 + i);
        d["netWorkmask"] = "255.255.0.0";
        // Makes a single device fail; the default of -1 matches no index. The simulator option
        // --upgrade-fail-at used by deviceErrorStopsTheStream() applies to all three instead.
        if (i == failingDevice) d["upgradeFailAt"] = 2;
        if (i == 0) {
            d["logText"] = LogText();
            d["logFileName"] = "panel.log";
        }
        devices.append(d);
    }
    const std::string file = fx.Path(QStringLiteral("devices.json")).toStdString();
    // The temporary stream is closed at the end of this statement, so the whole list is on disk
    // before the simulator is started on it.
    std::ofstream(file) << Json::FastWriter().write(devices);
    std::vector<std::string> args{"--devices", file, "--add-addresses", Env("ZO_DEV_IFACE")};
    args.insert(args.end(), extra.begin(), extra.end());
    if (sim.Start(args, Env("ZO_NETNS_DEV")) != 0) {
        qWarning("panelsim did not start");
        return false;
    }
    w.Create();
    w.SetDlgItemText(IDC_EDIT_USER, QStringLiteral("admin"));
    w.SetDlgItemText(IDC_EDIT_PASSWORD, QStringLiteral("123456"));
    if (!w.ClickDlgItem(IDC_REFRESH)) return false;
    // qWait() keeps the event loop running, which the window needs to take in the answers. The
    // wait ends at three rows or after 10 seconds, and the exact count is checked afterwards, so a
    // surplus row fails as well.
    QElapsedTimer clock;
    clock.start();
    while (w.List()->GetItemCount() < 3 && clock.elapsed() < 10000) QTest::qWait(20);
    if (w.List()->GetItemCount() != 3) {
        qWarning("%d devices listed", w.List()->GetItemCount());
        return false;
    }
    // The flags go by list row, not by index in kMacs, and there must be at least three of them,
    // since operator[] does not check the range.
    for (int row = 0; row < 3; ++row) w.List()->SetItemCheck(row, checked[row]);
    w.OnItemCheck(0, 0);
    return true;
}

// Takes a fresh snapshot on each call, so the counts are those of the moment. A failed snapshot or
// an unknown address gives a null value, whose fields read as "" and 0: a comparison with
// "complete" then fails instead of throwing.
Json::Value TransfersE2eTest::Device(panelsim::SimProcess& sim, const char* mac) {
    Json::Value state;
    if (sim.Snapshot() != 0 || sim.ReadState(state) != 0) return Json::Value();
    for (const Json::Value& d : state["devices"])
        if (d["netWorkMacAddress"].asString() == mac) return d;
    return Json::Value();
}

void TransfersE2eTest::batchUpgradeOfThree() {
    AppFixture fx;
    panelsim::SimProcess sim;
    CVelmora w;
    QVERIFY(Start(sim, w, fx, {true, true, true}));
    const QString package = fx.Path(QStringLiteral("package.bin"));
    // 99304 bytes: three full chunks and a short last one of 1000, so the hash also covers a
    // package that does not end on a chunk boundary.
    const QByteArray bytes = Pattern(3 * 32768 + 1000);
    QFile out(package);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    // QFile buffers its writes; without the close the upgrade could read a package that is cut
    // short.
    out.close();
    QueueUpgradeDialog(package);
    QVERIFY(w.ClickDlgItem(IDC_UPDATEAPK));
    // There is still time to queue these after the click, because the upgrade goes on from the
    // event loop, which has not run since. Answers are used in order, so the summary's must
    // precede the version check's.
    UiSeam::QueueAnswer(zo::IDOK);   // the summary
    UiSeam::QueueAnswer(zo::IDYES);  // the version check
    QVERIFY(!w.IsDlgItemEnabled(IDC_REFRESH));
    QVERIFY(w.IsTimerRunning(kUpgradeTimer));
    // The rows show the common percentage while it runs.
    QTRY_VERIFY(w.List()->GetItemText(0, kColumnStatus).startsWith(QString::fromUtf8("升级[")));
    QTRY_VERIFY_WITH_TIMEOUT(!w.upgradeJob->Running(), 10000);
    QTRY_VERIFY(!w.IsTimerRunning(kUpgradeTimer));
    QVERIFY(w.IsDlgItemEnabled(IDC_REFRESH));
    // Lower-case hex, the form in which the simulator's hash is compared.
    const QString sha = QString::fromLatin1(
        QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    for (const char* mac : kMacs) {
        const Json::Value upgrade = Device(sim, mac)["upgrade"];
        QCOMPARE(QString::fromStdString(upgrade["state"].asString()), QStringLiteral("complete"));
        QCOMPARE(QString::fromStdString(upgrade["sha256"].asString()), sha);
    }
    // Every device's verdict on the whole package, and the summary says the same.
    QCOMPARE(Column(w, kColumnStatus), QStringList(3, QString::fromUtf8("成功")));
    // Only the last two messages matter here; the confirmation that started the upgrade comes
    // before them.
    const QStringList messages = UiSeam::MessageTexts();
    QCOMPARE(messages.mid(messages.size() - 2),
             (QStringList{QString::fromUtf8("升级结束\n成功:3, 失败:0, 未应答:0"),
                          QString::fromUtf8("是否搜索设备，核对升级后的版本？")}));
    // The check: a search beside the list. The simulator keeps the version it had, so the
    // rows say so rather than pass the devices' word on; the list keeps its rows.
    QVERIFY(w.upgradeJob->Checking());
    QTRY_VERIFY_WITH_TIMEOUT(!w.upgradeJob->Checking(), 10000);
    QCOMPARE(Column(w, kColumnStatus), QStringList(3, QString::fromUtf8("版本未变")));
    QCOMPARE(w.List()->GetItemCount(), 3);
    QCOMPARE(sim.Stop(), 0);
}

void TransfersE2eTest::deviceErrorStopsTheStream() {
    AppFixture fx;
    panelsim::SimProcess sim;
    CVelmora w;
    QVERIFY(Start(sim, w, fx, {true, true, true}, {"--upgrade-fail-at", "2"}));
    const QString package = fx.Path(QStringLiteral("package.bin"));
    QFile out(package);
    QVERIFY(out.open(QIODevice::WriteOnly));
    // Twenty chunks, far more than the two the devices take, so a stream that ignored the error
    // would show in the counts below.
    out.write(Pattern(20 * 32768));
    out.close();
    QueueUpgradeDialog(package);
    QVERIFY(w.ClickDlgItem(IDC_UPDATEAPK));
    QTRY_VERIFY_WITH_TIMEOUT(!w.upgradeJob->Running(), 5000);
    QVERIFY(!w.IsTimerRunning(kUpgradeTimer));
    QVERIFY(w.IsDlgItemEnabled(IDC_REFRESH));
    QVERIFY(w.upgradeJob->Progress() < 100.0f);
    QTRY_COMPARE(Column(w, kColumnStatus), QStringList(3, QString::fromUtf8("升级失败")));
    for (const char* mac : kMacs) {
        const Json::Value upgrade = Device(sim, mac)["upgrade"];
        QCOMPARE(QString::fromStdString(upgrade["state"].asString()), QStringLiteral("failed"));
        // The count stays at 2 of 20: nothing sent after the error was added to it.
        QCOMPARE(upgrade["chunks"].asInt(), 2);
    }
    QVERIFY(UiSeam::MessageTexts().last().contains(QString::fromUtf8("失败:3")));
    QCOMPARE(sim.Stop(), 0);
}

// One device's error stops the stream it shares with the others: their rows say stopped, not
// upgraded, and the summary counts the same.
void TransfersE2eTest::oneDevicesErrorStopsTheOthers() {
    AppFixture fx;
    panelsim::SimProcess sim;
    CVelmora w;
    QVERIFY(Start(sim, w, fx, {true, true, true}, {}, 1));
    const QString package = fx.Path(QStringLiteral("package.bin"));
    QFile out(package);
    QVERIFY(out.open(QIODevice::WriteOnly));
    // Long enough, at 1310720 bytes, for one device's error to arrive before the other two have
    // the whole package.
    out.write(Pattern(40 * 32768));
    out.close();
    QueueUpgradeDialog(package);
    QVERIFY(w.ClickDlgItem(IDC_UPDATEAPK));
    QTRY_VERIFY_WITH_TIMEOUT(!w.upgradeJob->Running(), 10000);
    QStringList expected;
    for (int row = 0; row < 3; ++row) {
        // The failing device is recognised by its address, so the expected column holds in
        // whatever order the rows were listed.
        expected << QString::fromUtf8(w.List()->GetItemData(row)->netWorkMacAddress == kMacs[1]
                                          ? "升级失败"
                                          : "已停止");
    }
    QCOMPARE(Column(w, kColumnStatus), expected);
    QCOMPARE(UiSeam::MessageTexts().last(),
             QString::fromUtf8("升级结束\n成功:0, 失败:1, 未应答:0, 已停止:2"));
    // How far these two got depends on timing, so the checks only require that they did not
    // complete and received less than the whole package.
    for (const char* mac : {kMacs[0], kMacs[2]}) {
        const Json::Value upgrade = Device(sim, mac)["upgrade"];
        QVERIFY(upgrade["state"].asString() != "complete");
        QVERIFY(upgrade["size"].asInt() < 40 * 32768);
    }
    QCOMPARE(sim.Stop(), 0);
}

void TransfersE2eTest::exportThreeImportOneToTwo() {
    AppFixture fx;
    panelsim::SimProcess sim;
    CVelmora w;
    QVERIFY(Start(sim, w, fx, {true, true, true}, {"--fragment", "3", "--interleave"}));
    const QString folder = fx.Path(QStringLiteral("export"));
    QVERIFY(QDir().mkpath(folder));
    QueueFolderDialog(folder);
    QVERIFY(w.ClickDlgItem(IDC_EXPORT));
    QStringList expected;
    for (int row = 0; row < 3; ++row) {
        const SVelmoraDevice* d = w.List()->GetItemData(row);
        expected << QString::fromStdString(d->deviceModel + "_" + d->deviceId + ".json");
    }
    // entryList() returns the names sorted, so the expected ones must be sorted too.
    expected.sort();
    QTRY_COMPARE(QDir(folder).entryList(QDir::Files, QDir::Name), expected);
    // First by file name, so it can belong to any of the three devices.
    const QString first = folder + QLatin1Char('/') + expected.first();
    // The name can appear in the folder before the content is written; waiting for the closing
    // brace keeps the parser from a partial file.
    QTRY_VERIFY(ReadAll(first).endsWith('}'));
    Json::Value file;
    QVERIFY(Json::Reader().parse(ReadAll(first).toStdString(), file));
    QVERIFY(!file.isMember("pcServerIp"));

    // That file back to the second and third devices.
    for (int row = 0; row < 3; ++row) w.List()->SetItemCheck(row, row > 0);
    w.OnItemCheck(1, 0);
    // Answers the file chooser that Browse opens inside the dialog handler, so it must be queued
    // before IDC_IMPORT is clicked.
    UiSeam::QueuePath(first);
    UiSeam::QueueDialog([](ZoDialog& d) {
        d.ClickDlgItem(CImportWnd::IDC_BROWSE);
        d.ClickDlgItem(zo::IDOK);
        return zo::IDCANCEL;
    });
    QVERIFY(w.ClickDlgItem(IDC_IMPORT));
    QTRY_COMPARE(w.List()->GetItemText(1, kColumnStatus), QString::fromUtf8("成功"));
    QTRY_COMPARE(w.List()->GetItemText(2, kColumnStatus), QString::fromUtf8("成功"));
    QCOMPARE(Device(sim, kMacs[0])["imports"].asInt(), 0);
    QCOMPARE(Device(sim, kMacs[1])["imports"].asInt(), 1);
    QCOMPARE(Device(sim, kMacs[2])["imports"].asInt(), 1);
    QCOMPARE(sim.Stop(), 0);
}

void TransfersE2eTest::logDownload() {
    AppFixture fx;
    panelsim::SimProcess sim;
    CVelmora w;
    // No row is checked: the download takes its device from the row number sent with the message.
    QVERIFY(Start(sim, w, fx, {false, false, false}));
    const QString folder = fx.Path(QStringLiteral("logs"));
    QVERIFY(QDir().mkpath(folder));
    // Only the device with kMacs[0] was given a log, so its row has to be found first.
    int row = 0;
    while (w.List()->GetItemData(row)->netWorkMacAddress != kMacs[0]) ++row;
    QueueFolderDialog(folder);
    w.SendMessage(kMsgItemDownloadLogger, static_cast<std::uintptr_t>(row), 0);
    // Running() is also false if nothing ever started; the percentage and the file's hash below
    // show that the download took place.
    QTRY_VERIFY_WITH_TIMEOUT(!w.logJob->Running(), 10000);
    QCOMPARE(w.List()->GetItemText(row, kColumnStatus), QString::fromUtf8("下载:100.00"));
    const std::string text = LogText();
    QCOMPARE(QCryptographicHash::hash(ReadAll(folder + QStringLiteral("/panel.log")),
                                      QCryptographicHash::Sha256),
             QCryptographicHash::hash(QByteArray::fromStdString(text),
                                      QCryptographicHash::Sha256));
    QVERIFY(w.IsDlgItemEnabled(IDC_REFRESH));
    QCOMPARE(sim.Stop(), 0);
}

void TransfersE2eTest::closeDuringUpgrade() {
    AppFixture fx;
    panelsim::SimProcess sim;
    QElapsedTimer clock;
    {
        CVelmora w;
        QVERIFY(Start(sim, w, fx, {true, true, true}));
        const QString package = fx.Path(QStringLiteral("package.bin"));
        QFile out(package);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(Pattern(200 * 32768));  // some six seconds of chunks
        out.close();
        QueueUpgradeDialog(package);
        QVERIFY(w.ClickDlgItem(IDC_UPDATEAPK));
        // Waits until something was sent, so that the close falls inside the stream and not before
        // it.
        QTRY_VERIFY(w.upgradeJob->Progress() > 0.0f);
        // Started just before the close and read after the block, so the one-second limit covers
        // the window's destruction as well as close().
        clock.start();
        w.close();
    }
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    // At about 30 ms a chunk, a stream still alive would have moved on by some three chunks; the
    // pause also lets the simulator take in what was under way.
    QTest::qWait(100);
    const Json::Value upgrade = Device(sim, kMacs[0])["upgrade"];
    QVERIFY(upgrade["chunks"].asInt() < 200);
    QCOMPARE(sim.Stop(), 0);
}

void TransfersE2eTest::closeDuringDownload() {
    AppFixture fx;
    panelsim::SimProcess sim;
    QElapsedTimer clock;
    {
        CVelmora w;
        // Pieces far apart: the download is still running when the window closes.
        QVERIFY(Start(sim, w, fx, {false, false, false}, {"--piece-gap-ms", "300"}));
        int row = 0;
        while (w.List()->GetItemData(row)->netWorkMacAddress != kMacs[0]) ++row;
        QueueFolderDialog(fx.Path(QString()));
        w.SendMessage(kMsgItemDownloadLogger, static_cast<std::uintptr_t>(row), 0);
        QTRY_VERIFY(w.List()->GetItemText(row, kColumnStatus).startsWith(QString::fromUtf8("下载:")));
        // Makes sure the close really interrupts a download; one that had already finished would
        // pass the time limit without proving anything.
        QVERIFY(w.logJob->Running());
        clock.start();
        w.close();
    }
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(sim.Stop(), 0);
}

QTEST_MAIN(TransfersE2eTest)
#include "transfers_e2e_test.moc"
