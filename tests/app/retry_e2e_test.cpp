// The retry offer of the real main window against simulated panels, one of which loses its
// answers after acting on the requests: offered once the wait has passed, answered no (the row
// says the device did not answer; the simulator shows it did act) and yes (only that device is
// asked again, and its answer to the repeat ends the batch).
#include <json/json.h>

#include <QtTest>
#include <cstdlib>
#include <fstream>
#include <string>

#include "appfixture.h"
#include "operations/windowbatch.h"
#include "simprocess.h"

using zo::UiSeam;

namespace {

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

const char* const kMacs[] = {"5C:3A:7D:10:00:01", "5C:3A:7D:10:00:02"};

}  // namespace

class RetryE2eTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        if (Env("ZO_NETNS_DEV").empty()) QSKIP("needs the harness's pair topology");
    }
    void restartOfferedAgainAnsweredNoThenYes();

private:
    int Restarts(panelsim::SimProcess& sim, const char* mac) {
        Json::Value state;
        if (sim.Snapshot() != 0 || sim.ReadState(state) != 0) return -1;
        for (const Json::Value& d : state["devices"])
            if (d["netWorkMacAddress"].asString() == mac) return d["restarts"].asInt();
        return -1;
    }
};

void RetryE2eTest::restartOfferedAgainAnsweredNoThenYes() {
    AppFixture fx;
    Json::Value devices(Json::arrayValue);
    for (int i = 0; i < 2; ++i) {
        Json::Value d;
        d["netWorkMacAddress"] = kMacs[i];
        d["netWorkIpAddress"] = "10.77.1." + std::to_string(30 + i);
        d["netWorkmask"] = "255.255.0.0";
        // The second panel loses its answers to the first request of each batch below.
        if (i == 1) d["dropAnswers"] = 2;
        devices.append(d);
    }
    const std::string file = fx.Path(QStringLiteral("devices.json")).toStdString();
    std::ofstream(file) << Json::FastWriter().write(devices);
    panelsim::SimProcess sim;
    QCOMPARE(sim.Start({"--devices", file, "--add-addresses", Env("ZO_DEV_IFACE")},
                       Env("ZO_NETNS_DEV")),
             0);
    CVelmora w;
    w.Create();
    w.SetDlgItemText(IDC_EDIT_USER, QStringLiteral("admin"));
    w.SetDlgItemText(IDC_EDIT_PASSWORD, QStringLiteral("123456"));
    QVERIFY(w.ClickDlgItem(IDC_REFRESH));
    QTRY_COMPARE_WITH_TIMEOUT(w.List()->GetItemCount(), 2, 10000);
    for (int row = 0; row < 2; ++row) w.List()->SetItemCheck(row, true);
    w.OnItemCheck(1, 0);
    const int silent = w.List()->FindRowByMac(kMacs[1]);
    const int answering = 1 - silent;
    const QString offer = QString::fromUtf8("1台设备未应答，是否重试？");

    // No: the batch ends as it always did, the silent row saying so. The panel did restart:
    // only its answer was lost.
    UiSeam::QueueAnswer(zo::IDYES);  // 重启选择设备
    QVERIFY(w.ClickDlgItem(IDC_RESTART));
    UiSeam::QueueAnswer(zo::IDNO);
    QTRY_COMPARE(w.List()->GetItemText(answering, kColumnStatus), QString::fromUtf8("成功"));
    QTRY_COMPARE_WITH_TIMEOUT(w.List()->GetItemText(silent, kColumnStatus),
                              QString::fromUtf8("未应答"), kBatchWaitMs + 5000);
    QCOMPARE(UiSeam::MessageTexts().last(), offer);
    QCOMPARE(Restarts(sim, kMacs[1]), 1);
    QCOMPARE(Restarts(sim, kMacs[0]), 1);

    // Yes: only the silent panel is asked again; it answers the repeat.
    UiSeam::Reset();
    UiSeam::QueueAnswer(zo::IDYES);  // 重启选择设备
    QVERIFY(w.ClickDlgItem(IDC_RESTART));
    UiSeam::QueueAnswer(zo::IDYES);
    QTRY_COMPARE_WITH_TIMEOUT(UiSeam::MessageTexts().size(), 2, kBatchWaitMs + 5000);
    QCOMPARE(UiSeam::MessageTexts().last(), offer);
    QTRY_COMPARE_WITH_TIMEOUT(w.List()->GetItemText(silent, kColumnStatus),
                              QString::fromUtf8("成功"), 5000);
    QCOMPARE(Restarts(sim, kMacs[1]), 3);  // the first of this batch, then its repeat
    QCOMPARE(Restarts(sim, kMacs[0]), 2);  // not asked again
    QTRY_VERIFY(!w.IsTimerRunning(kBatchWaitTimerBase + static_cast<int>(DeviceCommand::Restart)));
    QCOMPARE(UiSeam::MessageTexts().size(), 2);  // no further offer
    QCOMPARE(sim.Stop(), 0);
}

QTEST_MAIN(RetryE2eTest)
#include "retry_e2e_test.moc"
