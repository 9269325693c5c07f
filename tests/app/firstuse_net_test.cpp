// What a first-time operator meets on the network, inside the harness's namespaces: the address
// list without a loopback address beside a real one, and a refresh that says it is listening
// and when the answers ended (or never came).
#include <QComboBox>
#include <QtTest>
#include <cstdlib>
#include <string>
#include <vector>

#include "appfixture.h"
#include "platform/sysinfo.h"
#include "simprocess.h"

using zo::UiSeam;

namespace {

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

}  // namespace

class FirstUseNetTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void loopbackOnlyWhenAlone();
    void refreshSaysWhenItListensAndEnds();
};

void FirstUseNetTest::loopbackOnlyWhenAlone() {
    // In the devices' pair the tool's host has its veth address and loopback; alone in a
    // namespace it has loopback only.
    const std::string tool = Env("ZO_TOOL_ADDR");
    const std::vector<std::string> expected{tool.empty() ? std::string("127.0.0.1") : tool};
    QCOMPARE(zo::LocalIPv4Addresses(), expected);
    AppFixture fx;
    CVelmora w;
    w.Create();
    auto* combo = w.Item<QComboBox>(IDC_LOCAL_ADDRESS);
    QCOMPARE(combo->count(), 1);
    QCOMPARE(combo->currentText().toStdString(), expected.front());
}

void FirstUseNetTest::refreshSaysWhenItListensAndEnds() {
    if (Env("ZO_NETNS_DEV").empty()) QSKIP("needs the pair topology");
    AppFixture fx;
    panelsim::SimProcess sim;
    QCOMPARE(sim.Start({"--count", "12", "--ip-base", "10.77.1.1/16", "--add-addresses",
                        Env("ZO_DEV_IFACE")},
                       Env("ZO_NETNS_DEV")),
             0);
    CVelmora w;
    w.Create();
    QCOMPARE(w.GetDlgItemText(IDC_LISTEN_STATUS), QString());
    QVERIFY(w.ClickDlgItem(IDC_REFRESH));
    QCOMPARE(w.GetDlgItemText(IDC_LISTEN_STATUS), QString::fromUtf8("正在接收设备应答…"));
    QTRY_COMPARE_WITH_TIMEOUT(w.GetDlgItemText(IDC_LISTEN_STATUS),
                              QString::fromUtf8("设备应答已结束"), 15000);
    // The total keeps its own text; the status sits beside it.
    QCOMPARE(w.GetDlgItemText(IDC_TOTAL), QString::fromUtf8("设备总数:12"));
    QVERIFY(UiSeam::MessageTexts().isEmpty());

    // Nobody answers any more: said after the quiet period, in the list area, not in a box.
    QCOMPARE(sim.Stop(), 0);
    UiSeam::QueueAnswer(zo::IDYES);
    QVERIFY(w.ClickDlgItem(IDC_REFRESH));
    QCOMPARE(w.GetDlgItemText(IDC_LISTEN_STATUS), QString::fromUtf8("正在接收设备应答…"));
    QTRY_COMPARE_WITH_TIMEOUT(w.GetDlgItemText(IDC_LISTEN_STATUS),
                              QString::fromUtf8("3秒内无设备应答"), 10000);
    QCOMPARE(w.GetDlgItemText(IDC_TOTAL), QString::fromUtf8("设备总数:0"));
    QCOMPARE(UiSeam::MessageTexts(), QStringList{QString::fromUtf8("刷新设备列表")});
}

QTEST_MAIN(FirstUseNetTest)
#include "firstuse_net_test.moc"
