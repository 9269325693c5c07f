// Discovery and reply dispatch through the real main window against the simulated panels: the
// tool in its own network namespace, the panels in the devices' one (run by the harness).
#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QComboBox>
#include <QEventLoop>
#include <QFile>
#include <QtTest>
#include <cstdlib>
#include <string>
#include <vector>

#include "appfixture.h"
#include "inventory/listctrlex.h"
#include "link/request.h"
#include "simprocess.h"

using zo::UiSeam;

namespace {

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

std::vector<std::string> SimArgs(int count, std::vector<std::string> extra) {
    std::vector<std::string> args{"--count",      std::to_string(count), "--ip-base",
                                  "10.77.1.1/16", "--add-addresses",     Env("ZO_DEV_IFACE")};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

// Sends one datagram from a socket of its own to the tool's port, as a device would.
void SendRaw(std::uint8_t command, std::uint8_t isFinal, std::uint8_t direction,
             const std::string& body) {
    std::vector<unsigned char> d(7 + body.size());
    DatagramHeader h;
    h.command = command;
    h.isFinal = isFinal;
    h.direction = direction;
    h.bodyLength = static_cast<std::uint32_t>(body.size());
    WriteDatagramHeader(h, d.data());
    std::copy(body.begin(), body.end(), d.begin() + 7);
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(zolink::kLocalPort);
    inet_pton(AF_INET, Env("ZO_TOOL_ADDR").c_str(), &to.sin_addr);
    sendto(fd, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    close(fd);
}

std::string SearchAnswer(const std::string& mac, const std::string& pc) {
    return "{\"pcServerIp\":\"" + pc + "\",\"deviceId\":\"RAW-" + mac +
           "\",\"deviceModel\":\"X\",\"netWorkMacAddress\":\"" + mac +
           "\",\"netWorkIpAddress\":\"10.77.3.3\"}";
}

}  // namespace

// A datagram of one device result for command 2, told apart by its MAC.
std::string ResultBody(int n) {
    return "{\"pcServerIp\":\"" + Env("ZO_TOOL_ADDR") +
           "\",\"errorCode\":0,\"netWorkMacAddress\":\"m" + std::to_string(n) + "\"}";
}

class DiscoveryTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void twelveDevicesPaged();
    void repeatedAndForeignAnswers();
    void aPanelThatMissedTheFirstSearchesIsFoundOnce();
    void answersTheSystemDroppedAreSaidBesideTheTotal();
    void panelsOfTheLastSearchThatDidNotAnswerAreCounted();
    void aFullListSaysSo();
    void answerShapes_data();
    void answerShapes();
    void dispatchDropsRequestsAndUnknownCodes();
    void resultReplyReachesItsRow();
    void failedBindIsRetried();
    void nothingIsDispatchedInsideAModalHandler();
    void secondCopyOnThePortIsRefused();
    void aHandlersBodyOutlivesItsOwnSends();

private:
    // A window whose selector chose the tool's address, refreshed; waits for count devices.
    bool Refresh(CVelmora& w, std::size_t count);
    // Starts count simulated panels and the window, and refreshes it until all are listed.
    bool StartWithPanels(panelsim::SimProcess& sim, CVelmora& w, int count);
};

void DiscoveryTest::initTestCase() {
    if (Env("ZO_NETNS_DEV").empty()) QSKIP("needs the harness's pair topology");
}

bool DiscoveryTest::Refresh(CVelmora& w, std::size_t count) {
    if (!w.ClickDlgItem(IDC_REFRESH)) return false;
    QElapsedTimer clock;
    clock.start();
    while (w.deviceStore.Size() < count && clock.elapsed() < 10000) QTest::qWait(20);
    QTest::qWait(300);  // nothing more arrives
    if (w.deviceStore.Size() != count) {
        qWarning("%zu devices listed, %zu expected", w.deviceStore.Size(), count);
    }
    return w.deviceStore.Size() == count;
}

bool DiscoveryTest::StartWithPanels(panelsim::SimProcess& sim, CVelmora& w, int count) {
    if (sim.Start(SimArgs(count, {}), Env("ZO_NETNS_DEV")) != 0) return false;
    w.Create();
    return Refresh(w, static_cast<std::size_t>(count));
}

void DiscoveryTest::twelveDevicesPaged() {
    AppFixture fx;
    panelsim::SimProcess sim;
    QCOMPARE(sim.Start(SimArgs(12, {}), Env("ZO_NETNS_DEV")), 0);
    CVelmora w;
    w.Create();
    // The address list comes from this namespace: the tool's own address first.
    QCOMPARE(w.GetDlgItemText(IDC_LOCAL_ADDRESS).toStdString(), Env("ZO_TOOL_ADDR"));
    QVERIFY(Refresh(w, 12));
    QCOMPARE(w.boundAddressIndex, 0);
    QVERIFY(w.Socket().IsRunning());
    QCOMPARE(w.GetDlgItemText(IDC_TOTAL), QString::fromUtf8("设备总数:12"));
    QCOMPARE(w.GetDlgItemText(IDC_PAGE), QStringLiteral("1"));
    QCOMPARE(Column(w, kColumnNumber), Numbers(1, 10));
    QCOMPARE(Column(w, kColumnStatus), QStringList(10, QString::fromUtf8("在线")));
    for (int row = 0; row < 10; ++row) {
        QVERIFY(w.List()->GetItemText(row, kColumnIp).startsWith(QStringLiteral("10.77.1.")));
    }
    QVERIFY(w.ClickDlgItem(IDC_NEXT));
    QCOMPARE(Column(w, kColumnNumber), Numbers(11, 12));
    QCOMPARE(w.GetDlgItemText(IDC_PAGE), QStringLiteral("2"));
    QVERIFY(w.ClickDlgItem(IDC_NEXT));
    QVERIFY(w.ClickDlgItem(IDC_PREV));
    QVERIFY(w.ClickDlgItem(IDC_PREV));
    QCOMPARE(UiSeam::MessageTexts(),
             (QStringList{QString::fromUtf8("最后一页"), QString::fromUtf8("第一页")}));
    QCOMPARE(Column(w, kColumnNumber), Numbers(1, 10));

    // With rows shown, refresh asks first; No leaves everything as it was.
    UiSeam::QueueAnswer(zo::IDNO);
    QVERIFY(w.ClickDlgItem(IDC_REFRESH));
    QCOMPARE(UiSeam::MessageTexts().last(), QString::fromUtf8("刷新设备列表"));
    QCOMPARE(w.List()->GetItemCount(), 10);
    UiSeam::QueueAnswer(zo::IDYES);
    QVERIFY(Refresh(w, 12));
    QCOMPARE(Column(w, kColumnNumber), Numbers(1, 10));
    QCOMPARE(sim.Stop(), 0);
}

void DiscoveryTest::repeatedAndForeignAnswers() {
    AppFixture fx;
    panelsim::SimProcess sim;
    QCOMPARE(sim.Start(SimArgs(5, {}), Env("ZO_NETNS_DEV")), 0);
    CVelmora w;
    w.Create();
    QVERIFY(Refresh(w, 5));
    const QStringList serials = Column(w, kColumnSerial);

    // The devices answer a second search without the store being emptied: listed once each,
    // with the numbers of their first answer.
    RequestWriter again(w.Buffer());
    again.Append("{\"ip\":\"%s\"}", w.localAddress.c_str());
    QCOMPARE(again.Finish(DeviceCommand::Search), 0);
    QCOMPARE(w.Socket().SendTo(w.Buffer(), zolink::kDevicePort), 0);
    // A search for another PC: its answers carry that PC's address and are dropped.
    RequestWriter other(w.Buffer());
    other.Append("{\"ip\":\"%s\"}", "10.77.0.99");
    QCOMPARE(other.Finish(DeviceCommand::Search), 0);
    QCOMPARE(w.Socket().SendTo(w.Buffer(), zolink::kDevicePort), 0);
    // Answers without pcServerIp are another PC's as well.
    SendRaw(0, 1, 1, "{\"deviceId\":\"NOPC\",\"netWorkMacAddress\":\"AA:00:00:00:00:01\"}");
    QTest::qWait(800);
    QCOMPARE(w.deviceStore.Size(), std::size_t{5});
    QCOMPARE(Column(w, kColumnNumber), Numbers(1, 5));
    QCOMPARE(Column(w, kColumnSerial), serials);
    QCOMPARE(w.GetDlgItemText(IDC_TOTAL), QString::fromUtf8("设备总数:5"));
    QCOMPARE(sim.Stop(), 0);
}

void DiscoveryTest::aPanelThatMissedTheFirstSearchesIsFoundOnce() {
    AppFixture fx;
    // The middle panel leaves two searches unanswered, as if the request or its answer was lost;
    // the others answer every round.
    const QString devices = fx.Path(QStringLiteral("devices.json"));
    QFile file(devices);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(R"({"devices":[{},{"ignoreSearches":2},{}]})");
    file.close();
    panelsim::SimProcess sim;
    QCOMPARE(sim.Start({"--devices", devices.toStdString(), "--ip-base", "10.77.1.1/16",
                        "--add-addresses", Env("ZO_DEV_IFACE")},
                       Env("ZO_NETNS_DEV")),
             0);
    CVelmora w;
    w.Create();
    QVERIFY(Refresh(w, 3));
    // Every later round is answered by all three again: each is listed once, numbered in order.
    QTest::qWait(kRefreshQuietMs);
    QCOMPARE(w.deviceStore.Size(), std::size_t{3});
    QCOMPARE(Column(w, kColumnNumber), Numbers(1, 3));
    QCOMPARE(w.GetDlgItemText(IDC_TOTAL), QString::fromUtf8("设备总数:3"));
    QVERIFY(w.Discovery().Stats().duplicates >= 2);
    QCOMPARE(sim.Stop(), 0);
}

void DiscoveryTest::answersTheSystemDroppedAreSaidBesideTheTotal() {
    AppFixture fx;
    panelsim::SimProcess sim;
    QCOMPARE(sim.Start(SimArgs(2000, {}), Env("ZO_NETNS_DEV")), 0);
    CVelmora w;
    w.Create();
    // A receive buffer of a few datagrams: the burst of 2 000 answers overflows it while the
    // listening thread pauses between drains.
    w.Socket().SetReceiveBufferRequest(4096);
    QVERIFY(w.ClickDlgItem(IDC_REFRESH));
    QElapsedTimer clock;
    clock.start();
    while (w.GetDlgItemText(IDC_LISTEN_STATUS) == QString::fromUtf8("正在接收设备应答…") &&
           clock.elapsed() < 20000) {
        QTest::qWait(50);
    }
    const std::uint64_t drops = w.Socket().Drops().Total();
    QVERIFY2(drops > 0, "the small buffer held the whole burst: nothing to report");
    QCOMPARE(w.GetDlgItemText(IDC_LISTEN_STATUS),
             QString::fromUtf8("有 %1 个应答未能接收，建议再次刷新").arg(drops));
    QCOMPARE(sim.Stop(), 0);
}

void DiscoveryTest::panelsOfTheLastSearchThatDidNotAnswerAreCounted() {
    AppFixture fx;
    const QString devices = fx.Path(QStringLiteral("devices.json"));
    auto startWith = [&](panelsim::SimProcess& sim, const QByteArray& list) {
        QFile file(devices);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return -1;
        file.write(list);
        file.close();
        return sim.Start({"--devices", devices.toStdString(), "--ip-base", "10.77.1.1/16",
                          "--add-addresses", Env("ZO_DEV_IFACE")},
                         Env("ZO_NETNS_DEV"));
    };
    CVelmora w;
    {
        panelsim::SimProcess sim;
        QCOMPARE(startWith(sim, R"({"devices":[{},{},{},{},{}]})"), 0);
        w.Create();
        QVERIFY(Refresh(w, 5));
        QTRY_COMPARE_WITH_TIMEOUT(w.GetDlgItemText(IDC_LISTEN_STATUS),
                                  QString::fromUtf8("设备应答已结束"), 15000);
        QCOMPARE(sim.Stop(), 0);
    }
    // The same first three panels (generated alike), the last two gone.
    panelsim::SimProcess sim;
    QCOMPARE(startWith(sim, R"({"devices":[{},{},{}]})"), 0);
    UiSeam::QueueAnswer(zo::IDYES);
    QVERIFY(Refresh(w, 3));
    QTRY_COMPARE_WITH_TIMEOUT(w.GetDlgItemText(IDC_LISTEN_STATUS),
                              QString::fromUtf8("上次 5 台，本次 3 台，2 台未应答"), 15000);
    QCOMPARE(sim.Stop(), 0);
}

void DiscoveryTest::aFullListSaysSo() {
    AppFixture fx;
    panelsim::SimProcess sim;
    QCOMPARE(sim.Start(SimArgs(5, {}), Env("ZO_NETNS_DEV")), 0);
    CVelmora w;
    w.Create();
    w.deviceStore.SetMaxDevices(3);  // as 65 536 would, with five panels
    QVERIFY(Refresh(w, 3));
    QTRY_COMPARE_WITH_TIMEOUT(w.GetDlgItemText(IDC_LISTEN_STATUS),
                              QString::fromUtf8("设备列表已满（3 台），其余设备未列出"), 15000);
    QCOMPARE(w.GetDlgItemText(IDC_TOTAL), QString::fromUtf8("设备总数:3"));
    QCOMPARE(sim.Stop(), 0);
}

void DiscoveryTest::answerShapes_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("options");
    QTest::newRow("three fragments") << 6 << QStringList{"--fragment", "3"};
    QTest::newRow("broadcast") << 6 << QStringList{"--reply", "broadcast"};
    QTest::newRow("fragments broadcast")
        << 6 << QStringList{"--reply", "broadcast", "--fragment", "4"};
    QTest::newRow("20 interleaved") << 20 << QStringList{"--fragment", "3", "--interleave"};
    QTest::newRow("20 interleaved broadcast")
        << 20 << QStringList{"--fragment", "5", "--interleave", "--reply", "broadcast"};
}

void DiscoveryTest::answerShapes() {
    QFETCH(int, count);
    QFETCH(QStringList, options);
    std::vector<std::string> extra;
    for (const QString& o : options) extra.push_back(o.toStdString());
    AppFixture fx;
    panelsim::SimProcess sim;
    QCOMPARE(sim.Start(SimArgs(count, extra), Env("ZO_NETNS_DEV")), 0);
    CVelmora w;
    w.Create();
    QVERIFY(Refresh(w, static_cast<std::size_t>(count)));
    // Every answer became a whole record: the MACs are all different and none is empty.
    QSet<QString> macs;
    for (std::size_t i = 0; i < w.deviceStore.Size(); ++i) {
        const SVelmoraDevice* d = w.deviceStore.At(i);
        QVERIFY(!d->deviceId.empty());
        QVERIFY(!d->softVersion.empty());
        macs.insert(QString::fromStdString(d->netWorkMacAddress));
        QCOMPARE(d->number, static_cast<int>(i + 1));
    }
    QCOMPARE(macs.size(), count);
    // Where the socket reads answers ahead, the window uses what it read (the preparing threads
    // may fall behind on a loaded machine, so not necessarily for every answer).
    if (w.Socket().IsPreparing()) QVERIFY(w.Discovery().Stats().readAhead > 0);
    QCOMPARE(w.Discovery().Stats().devices, static_cast<std::size_t>(count));
    QCOMPARE(sim.Stop(), 0);
}

void DiscoveryTest::dispatchDropsRequestsAndUnknownCodes() {
    AppFixture fx;
    CVelmora w;
    w.Create();
    QVERIFY(w.ClickDlgItem(IDC_REFRESH));  // opens the socket; nobody answers
    QVERIFY(w.Socket().IsRunning());
    const std::string pc = w.localAddress;
    SendRaw(12, 1, 1, SearchAnswer("CC:00:00:00:00:01", pc));
    SendRaw(0, 1, 2, SearchAnswer("CC:00:00:00:00:02", pc));  // a request, not an answer
    SendRaw(0, 1, 1, "{\"pcServerIp\":\"" + pc + "\",\"deviceId\":[1]}");  // wrong type
    SendRaw(0, 1, 1, "{\"pcServerIp\":\"" + pc + "\",\"netWorkType\":\"abc\",\"deviceId\":\"Z\"}");
    SendRaw(0, 1, 1, std::string(3, '{'));
    SendRaw(0, 1, 1, SearchAnswer("CC:00:00:00:00:03", pc));
    QTRY_COMPARE(w.deviceStore.Size(), std::size_t{1});
    QTest::qWait(200);
    QCOMPARE(w.deviceStore.Size(), std::size_t{1});
    QCOMPARE(w.deviceStore.At(0)->netWorkMacAddress, std::string("CC:00:00:00:00:03"));
}

void DiscoveryTest::resultReplyReachesItsRow() {
    AppFixture fx;
    panelsim::SimProcess sim;
    QCOMPARE(sim.Start(SimArgs(2, {}), Env("ZO_NETNS_DEV")), 0);
    CVelmora w;
    w.Create();
    QVERIFY(Refresh(w, 2));
    // A restart with a wrong password for the first device, a right one for the second.
    const std::string mac0 = w.deviceStore.At(0)->netWorkMacAddress;
    const std::string mac1 = w.deviceStore.At(1)->netWorkMacAddress;
    for (const auto& [mac, password] : {std::pair{mac0, "wrong"}, std::pair{mac1, "123456"}}) {
        RequestWriter r(w.Buffer());
        r.Append("{\"userName\":\"%s\",", "admin");
        r.Append("\"userPassword\":\"%s\",", password);
        r.Append("\"ip\":\"%s\",", w.localAddress.c_str());
        r.Append("\"netWorkMacAddress\":\"%s\"}", mac.c_str());
        QCOMPARE(r.Finish(DeviceCommand::Restart), 0);
        QCOMPARE(w.Socket().SendTo(w.Buffer(), zolink::kDevicePort), 0);
    }
    QTRY_COMPARE_WITH_TIMEOUT(
        Column(w, kColumnStatus),
        (QStringList{QString::fromUtf8("密码错误"), QString::fromUtf8("成功")}), 5000);
    QCOMPARE(sim.Stop(), 0);
}

void DiscoveryTest::failedBindIsRetried() {
    AppFixture fx;
    panelsim::SimProcess sim;
    QCOMPARE(sim.Start(SimArgs(3, {}), Env("ZO_NETNS_DEV")), 0);
    CVelmora w;
    w.Create();
    // Another program holds the port: the socket cannot be bound and nothing is found.
    const int blocker = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(zolink::kLocalPort);
    inet_pton(AF_INET, Env("ZO_TOOL_ADDR").c_str(), &local.sin_addr);
    QCOMPARE(bind(blocker, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
    QVERIFY(w.ClickDlgItem(IDC_REFRESH));
    QVERIFY(!w.Socket().IsRunning());
    QTest::qWait(300);
    QCOMPARE(w.deviceStore.Size(), std::size_t{0});
    // Once the port is free the same selection binds on the next refresh.
    close(blocker);
    QVERIFY(Refresh(w, 3));
    QVERIFY(w.Socket().IsRunning());
    QCOMPARE(sim.Stop(), 0);
}


void DiscoveryTest::nothingIsDispatchedInsideAModalHandler() {
    AppFixture fx;
    panelsim::SimProcess sim;
    CVelmora w;
    QVERIFY(StartWithPanels(sim, w, 1));
    // The first handler runs an event loop of its own, as a modal window does; the other
    // datagrams arrive meanwhile.
    std::vector<std::string> handled;
    bool inside = false;
    bool dispatchedInside = false;
    w.Dispatcher().Bind(DeviceCommand::Restart, [&](const ReplyDatagram& reply) {
        dispatchedInside = dispatchedInside || inside;
        handled.emplace_back(reply.body);
        if (handled.size() != 1) return;
        inside = true;
        for (int n = 1; n <= 5; ++n) SendRaw(2, 1, 1, ResultBody(n));
        QEventLoop modal;
        QTimer::singleShot(400, &modal, &QEventLoop::quit);
        modal.exec();
        inside = false;
    });
    SendRaw(2, 1, 1, ResultBody(0));
    QElapsedTimer clock;
    clock.start();
    while (handled.size() < 6 && clock.elapsed() < 5000) QTest::qWait(20);
    QVERIFY(!dispatchedInside);
    std::vector<std::string> expected;
    for (int n = 0; n <= 5; ++n) expected.push_back(ResultBody(n));
    QCOMPARE(handled, expected);
    QCOMPARE(sim.Stop(), 0);
}

void DiscoveryTest::secondCopyOnThePortIsRefused() {
    AppFixture fx;
    panelsim::SimProcess sim;
    CVelmora first;
    QVERIFY(StartWithPanels(sim, first, 2));
    // Another copy binding beside it would take the unicast answers: it is refused, and says why.
    CVelmora second;
    second.Create();
    QVERIFY(second.ClickDlgItem(IDC_REFRESH));
    QVERIFY(!second.Socket().IsRunning());
    QVERIFY2(UiSeam::MessageTexts().last().contains(QStringLiteral("9999")),
             qPrintable(UiSeam::MessageTexts().join('|')));
    QCOMPARE(second.deviceStore.Size(), std::size_t{0});
    // The first copy goes on receiving.
    UiSeam::QueueAnswer(zo::IDYES);
    QVERIFY(Refresh(first, 2));
    QCOMPARE(sim.Stop(), 0);
}

void DiscoveryTest::aHandlersBodyOutlivesItsOwnSends() {
    AppFixture fx;
    panelsim::SimProcess sim;
    CVelmora w;
    QVERIFY(StartWithPanels(sim, w, 1));
    // A handler that builds and sends requests in the window's buffer, as the parameter window
    // does while it runs inside the parameter reply's handler, still reads its own body.
    std::string before;
    std::string after;
    w.Dispatcher().Bind(DeviceCommand::Restart, [&](const ReplyDatagram& reply) {
        before = reply.body;
        RequestWriter writer(w.Buffer());
        writer.Append("{\"ip\":\"%s\"}", Env("ZO_TOOL_ADDR").c_str());
        QCOMPARE(writer.Finish(DeviceCommand::Search), 0);
        QCOMPARE(w.Socket().SendTo(w.Buffer(), zolink::kDevicePort), 0);
        after = reply.body;
    });
    SendRaw(2, 1, 1, ResultBody(7));
    QTRY_VERIFY_WITH_TIMEOUT(!after.empty(), 5000);
    QCOMPARE(before, ResultBody(7));
    QCOMPARE(after, before);
    QCOMPARE(sim.Stop(), 0);
}

QTEST_MAIN(DiscoveryTest)
#include "discovery_test.moc"
