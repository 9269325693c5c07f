// The device operations end to end: the real main window and its dialogs, the operator's answers
// scripted, the simulated panels in the devices' namespace of the harness. Each batch runs on
// three of four listed devices and is checked in the simulator's state and in the rows.
#include <json/json.h>

#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QTreeWidget>
#include <algorithm>
#include <QtTest>
#include <cstdlib>
#include <string>
#include <vector>

#include "appfixture.h"
#include "operations/addresswnd.h"
#include "operations/deviceopswnd.h"
#include "operations/passwordwnd.h"
#include "operations/timingwnd.h"
#include "simprocess.h"

using zo::UiSeam;
using zo::ZoDialog;

#define SCRIPT_COMPARE(actual, expected) \
    QTest::qCompare(actual, expected, #actual, #expected, __FILE__, __LINE__)
#define SCRIPT_VERIFY(condition) \
    QTest::qVerify(static_cast<bool>(condition), #condition, "", __FILE__, __LINE__)

namespace {

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

const QString kOk = QString::fromUtf8("成功");
const QString kOnline = QString::fromUtf8("在线");

// A script for the address dialog: static settings (or DHCP when start is null), 确认 with
// answer to whatever it asks, then 取消 if the dialog is still open.
void QueueAddressDialog(const char* start, const char* mask, const char* gateway,
                        int answer = zo::IDYES) {
    UiSeam::QueueDialog([=](ZoDialog& d) {
        if (start != nullptr) {
            d.ClickDlgItem(CAddressWnd::IDC_STATIC_MODE);
            d.SetDlgItemText(CAddressWnd::IDC_START, QString::fromLatin1(start));
            d.SetDlgItemText(CAddressWnd::IDC_MASK, QString::fromLatin1(mask));
            d.SetDlgItemText(CAddressWnd::IDC_GATEWAY, QString::fromLatin1(gateway));
            d.SetDlgItemText(CAddressWnd::IDC_DNS1, QStringLiteral("10.77.0.53"));
            d.SetDlgItemText(CAddressWnd::IDC_DNS2, QStringLiteral("8.8.8.8"));
        }
        UiSeam::QueueAnswer(answer);
        d.ClickDlgItem(zo::IDOK);
        if (!d.HasEnded()) d.ClickDlgItem(zo::IDCANCEL);
        return zo::IDCANCEL;
    });
}

void QueuePasswordDialog(const QString& oldPassword, const QString& newPassword) {
    UiSeam::QueueDialog([=](ZoDialog& d) {
        d.SetDlgItemText(CPasswordWnd::IDC_OLD, oldPassword);
        d.SetDlgItemText(CPasswordWnd::IDC_NEW, newPassword);
        d.SetDlgItemText(CPasswordWnd::IDC_CONFIRM, newPassword);
        d.ClickDlgItem(zo::IDOK);
        return zo::IDCANCEL;
    });
    UiSeam::QueueAnswer(zo::IDYES);  // the dialog's confirmation
}

}  // namespace

class OperationsE2eTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void restartRestoreAndTime();
    void wrongPasswordInEveryRow();
    void passwordChange();
    void staticBatchThenDhcp();
    void overflowAndConflictSendNothing();
    void sortedBatchFollowsTheList();
    void addressesByPlan();
    void deviceSettingsDialog();

private:
    // Runs op, then waits until rows 0-2 show expected; row 3 (not checked) keeps 在线.
    bool RowsShow(const QString& expected);
    void ClearStatus();
    Json::Value Device(int row);
    // The requests the simulator received with this command code, in order.
    std::vector<Json::Value> Received(int command);

    AppFixture* m_fx = nullptr;
    panelsim::SimProcess* m_sim = nullptr;
    CVelmora* m_w = nullptr;
    QString m_record;
};

void OperationsE2eTest::initTestCase() {
    if (Env("ZO_NETNS_DEV").empty()) QSKIP("needs the harness's pair topology");
}

void OperationsE2eTest::init() {
    m_fx = new AppFixture;
    m_record = m_fx->Path("record.jsonl");
    m_sim = new panelsim::SimProcess;
    QCOMPARE(m_sim->Start({"--count", "4", "--ip-base", "10.77.1.1/16", "--add-addresses",
                           Env("ZO_DEV_IFACE"), "--record", m_record.toStdString()},
                          Env("ZO_NETNS_DEV")),
             0);
    m_w = new CVelmora;
    m_w->Create();
    m_w->SetDlgItemText(IDC_EDIT_USER, QStringLiteral("admin"));
    m_w->SetDlgItemText(IDC_EDIT_PASSWORD, QStringLiteral("123456"));
    QVERIFY(m_w->ClickDlgItem(IDC_REFRESH));
    QTRY_COMPARE_WITH_TIMEOUT(m_w->List()->GetItemCount(), 4, 10000);
    for (int row : {0, 1, 2}) m_w->List()->SetItemCheck(row, true);
    m_w->OnItemCheck(1, 0);
}

void OperationsE2eTest::cleanup() {
    delete m_w;
    m_w = nullptr;
    delete m_sim;
    m_sim = nullptr;
    delete m_fx;
    m_fx = nullptr;
}

void OperationsE2eTest::ClearStatus() {
    for (int row = 0; row < 4; ++row) m_w->SetStatusByRow(row, "");
}

bool OperationsE2eTest::RowsShow(const QString& expected) {
    const QStringList want{expected, expected, expected, QString()};
    QElapsedTimer clock;
    clock.start();
    while (Column(*m_w, kColumnStatus) != want && clock.elapsed() < 5000) QTest::qWait(20);
    QTest::qWait(100);  // nothing more arrives for the fourth row
    const QStringList got = Column(*m_w, kColumnStatus);
    if (got != want) qWarning("rows show %s", qPrintable(got.join(QLatin1Char('|'))));
    return got == want;
}

Json::Value OperationsE2eTest::Device(int row) {
    Json::Value state;
    if (m_sim->Snapshot() != 0 || m_sim->ReadState(state) != 0) return Json::Value();
    const std::string mac = m_w->List()->GetItemData(row)->netWorkMacAddress;
    for (const Json::Value& d : state["devices"]) {
        if (d["netWorkMacAddress"].asString() == mac) return d;
    }
    return Json::Value();
}

std::vector<Json::Value> OperationsE2eTest::Received(int command) {
    std::vector<Json::Value> out;
    QFile f(m_record);
    if (!f.open(QIODevice::ReadOnly)) return out;
    Json::CharReaderBuilder builder;
    while (!f.atEnd()) {
        const std::string line = f.readLine().toStdString();
        Json::Value v;
        std::string errors;
        std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        if (!reader->parse(line.data(), line.data() + line.size(), &v, &errors)) continue;
        if (v["header"].isObject() && v["header"]["command"].asInt() == command) out.push_back(v);
    }
    return out;
}

void OperationsE2eTest::restartRestoreAndTime() {
    ClearStatus();
    UiSeam::QueueAnswer(zo::IDYES);
    QVERIFY(m_w->ClickDlgItem(IDC_RESTART));
    QVERIFY(RowsShow(kOk));
    ClearStatus();
    UiSeam::QueueAnswer(zo::IDYES);
    QVERIFY(m_w->ClickDlgItem(IDC_RECOVE));
    QVERIFY(RowsShow(kOk));
    for (int row = 0; row < 4; ++row) {
        QCOMPARE(Device(row)["restarts"].asInt(), row < 3 ? 1 : 0);
        QCOMPARE(Device(row)["restores"].asInt(), row < 3 ? 1 : 0);
    }

    // NTP with the platform's time preferred.
    ClearStatus();
    UiSeam::QueueDialog([](ZoDialog& d) {
        d.CheckDlgButton(CTimingWnd::IDC_PLATFORM_TIME, 1);
        UiSeam::QueueAnswer(zo::IDYES);
        d.ClickDlgItem(zo::IDOK);
        return zo::IDCANCEL;
    });
    QVERIFY(m_w->ClickDlgItem(IDC_TIMING));
    QVERIFY(RowsShow(kOk));
    QCOMPARE(Device(1)["clock"]["ntp"].asInt(), 1);
    QCOMPARE(Device(1)["clock"]["synPlatformTime"].asInt(), 1);

    // Manual: only the date of the date picker and the time of the time picker are sent.
    ClearStatus();
    UiSeam::QueueDialog([](ZoDialog& d) {
        d.ClickDlgItem(CTimingWnd::IDC_MANUAL);
        d.SetDlgItemTime(CTimingWnd::IDC_DATE, QDateTime(QDate(2024, 3, 5), QTime(22, 59, 58)));
        d.SetDlgItemTime(CTimingWnd::IDC_TIME, QDateTime(QDate(2001, 1, 1), QTime(7, 8, 9)));
        UiSeam::QueueAnswer(zo::IDYES);
        d.ClickDlgItem(zo::IDOK);
        return zo::IDCANCEL;
    });
    QVERIFY(m_w->ClickDlgItem(IDC_TIMING));
    QVERIFY(RowsShow(kOk));
    for (int row : {0, 2}) {
        QCOMPARE(Device(row)["clock"]["ntp"].asInt(), 0);
        QCOMPARE(Device(row)["clock"]["synPlatformTime"].asInt(), 0);
        QCOMPARE(Device(row)["clock"]["date"].asString(), std::string("2024/03/05"));
        QCOMPARE(Device(row)["clock"]["time"].asString(), std::string("07:08:09"));
    }
    QVERIFY(!Device(3)["clock"].isMember("date"));
}

void OperationsE2eTest::wrongPasswordInEveryRow() {
    m_w->SetDlgItemText(IDC_EDIT_PASSWORD, QStringLiteral("wrong"));
    ClearStatus();
    UiSeam::QueueAnswer(zo::IDYES);
    QVERIFY(m_w->ClickDlgItem(IDC_RESTART));
    QVERIFY(RowsShow(QString::fromUtf8("密码错误")));
    QCOMPARE(Device(0)["restarts"].asInt(), 0);
}

void OperationsE2eTest::passwordChange() {
    // A quote and a backslash in the new password stay inside its JSON string.
    const QString fresh = QString::fromUtf8("n\"e\\w");
    ClearStatus();
    QueuePasswordDialog(QStringLiteral("123456"), fresh);
    QVERIFY(m_w->ClickDlgItem(IDC_PASSWORD));
    QVERIFY(RowsShow(kOk));
    for (int row = 0; row < 4; ++row) {
        QCOMPARE(Device(row)["userPassword"].asString(),
                 row < 3 ? fresh.toStdString() : std::string("123456"));
    }
    // The old one no longer opens them.
    ClearStatus();
    UiSeam::QueueAnswer(zo::IDYES);
    QVERIFY(m_w->ClickDlgItem(IDC_RESTART));
    QVERIFY(RowsShow(QString::fromUtf8("密码错误")));
}

void OperationsE2eTest::staticBatchThenDhcp() {
    // Rows 0 and 2 only: the address is counted up by the row's place, not its rank.
    m_w->List()->SetItemCheck(1, false);
    ClearStatus();
    QueueAddressDialog("10.77.2.10", "255.255.0.0", "10.77.0.1");
    QVERIFY(m_w->ClickDlgItem(IDC_ADDRESS));
    QTRY_COMPARE_WITH_TIMEOUT(Column(*m_w, kColumnStatus),
                              (QStringList{kOk, QString(), kOk, QString()}), 5000);
    QCOMPARE(Device(0)["address"]["netWorkIpAddress"].asString(), std::string("10.77.2.10"));
    QCOMPARE(Device(2)["address"]["netWorkIpAddress"].asString(), std::string("10.77.2.12"));
    QCOMPARE(Device(2)["address"]["netWorkmask"].asString(), std::string("255.255.0.0"));
    QCOMPARE(Device(2)["address"]["netWorkGateway"].asString(), std::string("10.77.0.1"));
    QCOMPARE(Device(2)["address"]["netWorkDns2"].asString(), std::string("8.8.8.8"));
    QCOMPARE(Device(1)["address"]["netWorkIpAddress"].asString(),
             m_w->List()->GetItemData(1)->netWorkIpAddress);
    // The rows that confirmed show their new address, the records hold the new settings; the
    // unticked row keeps its own.
    const QStringList ips = Column(*m_w, kColumnIp);
    QCOMPARE(ips[0], QStringLiteral("10.77.2.10"));
    QCOMPARE(ips[2], QStringLiteral("10.77.2.12"));
    QCOMPARE(ips[1].toStdString(), Device(1)["address"]["netWorkIpAddress"].asString());
    QCOMPARE(m_w->List()->GetItemData(2)->netWorkGateway, std::string("10.77.0.1"));

    m_w->List()->SetItemCheck(1, true);
    ClearStatus();
    QueueAddressDialog(nullptr, nullptr, nullptr);
    QVERIFY(m_w->ClickDlgItem(IDC_ADDRESS));
    QVERIFY(RowsShow(kOk));
    for (int row : {0, 1, 2}) QCOMPARE(Device(row)["address"]["dhcp"].asInt(), 1);
    QCOMPARE(Device(3)["address"]["dhcp"].asInt(), 0);
    // Only a new search can tell the addresses the DHCP server gave.
    QCOMPARE(m_w->GetDlgItemText(IDC_LISTEN_STATUS),
             QString::fromUtf8("已改为自动获取地址的设备请刷新以显示新地址"));
}

// Sorted by IP descending (two clicks on its header), every device ticked in one step: the
// consecutive addresses go out in the order shown, and the devices take them.
void OperationsE2eTest::sortedBatchFollowsTheList() {
    m_w->show();
    QHeaderView* header = m_w->List()->horizontalHeader();
    const QPoint ipHeader(header->sectionViewportPosition(kColumnIp) + 10, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, ipHeader);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, ipHeader);
    QCOMPARE(m_w->ListSort().key, DeviceSortKey::Ip);
    QVERIFY(m_w->ListSort().descending);
    QStringList before = Column(*m_w, kColumnIp);
    QStringList expected = before;
    std::sort(expected.begin(), expected.end(), [](const QString& a, const QString& b) {
        return SplitDottedAddress(a.toStdString()).Value() >
               SplitDottedAddress(b.toStdString()).Value();
    });
    QCOMPARE(before, expected);
    std::vector<std::string> macs;
    for (int row = 0; row < 4; ++row) macs.push_back(m_w->List()->GetItemData(row)->netWorkMacAddress);

    QVERIFY(m_w->ClickDlgItem(IDC_CHECK_ALL_DEVICES));
    QCOMPARE(m_w->GetDlgItemText(IDC_SELECTED_COUNT), QString::fromUtf8("已选 4 台"));
    ClearStatus();
    QueueAddressDialog("10.77.6.1", "255.255.0.0", "10.77.0.1");
    QVERIFY(m_w->ClickDlgItem(IDC_ADDRESS));
    QTRY_COMPARE_WITH_TIMEOUT(Column(*m_w, kColumnStatus), (QStringList{kOk, kOk, kOk, kOk}), 5000);
    QCOMPARE(UiSeam::MessageTexts().back(),
             QString::fromUtf8("将把 4 台设备设置为 10.77.6.1 – 10.77.6.4\n"
                               "子网掩码 255.255.0.0，网关 10.77.0.1"));
    // On the wire, in row order; and each device holds the address of its row.
    const std::vector<Json::Value> sent = Received(3);
    QCOMPARE(sent.size(), std::size_t{4});
    for (int row = 0; row < 4; ++row) {
        const std::string address = "10.77.6." + std::to_string(row + 1);
        const std::string body = sent[row]["body"].asString();
        QVERIFY2(body.find("\"netWorkMacAddress\":\"" + macs[row] + "\"") != std::string::npos,
                 body.c_str());
        QVERIFY2(body.find("\"wiredIpv4Address\":\"" + address + "\"") != std::string::npos,
                 body.c_str());
        QCOMPARE(Device(row)["address"]["netWorkIpAddress"].asString(), address);
        QCOMPARE(m_w->List()->GetItemText(row, kColumnIp).toStdString(), address);
    }
}

void OperationsE2eTest::overflowAndConflictSendNothing() {
    // Row 2 would get .256.
    QueueAddressDialog("10.77.2.254", "255.255.0.0", "10.77.0.1");
    QVERIFY(m_w->ClickDlgItem(IDC_ADDRESS));
    QCOMPARE(UiSeam::Messages().back().flags, unsigned(zo::MB_ICONERROR));
    // Row 2 would take the address of the fourth device, which is not in the batch: No.
    Ipv4Octets held = SplitDottedAddress(m_w->List()->GetItemData(3)->netWorkIpAddress);
    held.o4 = static_cast<std::uint8_t>(held.o4 - 2);
    const std::string start = held.Text();
    QueueAddressDialog(start.c_str(), "255.255.0.0", "10.77.0.1", zo::IDNO);
    QVERIFY(m_w->ClickDlgItem(IDC_ADDRESS));
    const QString conflicts = UiSeam::MessageTexts().back();
    QVERIFY2(
        conflicts.contains(QString::fromStdString(m_w->List()->GetItemData(3)->netWorkMacAddress)),
        qPrintable(conflicts));
    // A restart afterwards: once its answers are in, anything sent before would be too.
    ClearStatus();
    UiSeam::QueueAnswer(zo::IDYES);
    QVERIFY(m_w->ClickDlgItem(IDC_RESTART));
    QVERIFY(RowsShow(kOk));
    QTRY_COMPARE(Received(2).size(), std::size_t{3});
    QCOMPARE(Received(3).size(), std::size_t{0});
    for (int row = 0; row < 4; ++row) QCOMPARE(Device(row)["address"]["dhcp"].asInt(), 0);
}

// "按计划" with a plan written as a spreadsheet saves it (byte order mark, semicolons, Chinese
// headers, a MAC in dashes and lower case, no second DNS column): each ticked device the plan
// names gets its own address, the ticked device outside the plan and the rows outside the batch
// get nothing and are said.
void OperationsE2eTest::addressesByPlan() {
    const SVelmoraDevice* d0 = m_w->List()->GetItemData(0);
    const SVelmoraDevice* d1 = m_w->List()->GetItemData(1);
    const SVelmoraDevice* d2 = m_w->List()->GetItemData(2);
    const SVelmoraDevice* d3 = m_w->List()->GetItemData(3);
    const Json::Value before2 = Device(2);
    const Json::Value before3 = Device(3);
    QString mac2 = QString::fromStdString(d2->netWorkMacAddress).toLower();
    mac2.replace(QLatin1Char(':'), QLatin1Char('-'));
    const QString path = m_fx->Path("plan.csv");
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        const QString text =
            QString::fromUtf8("\xEF\xBB\xBF安装位置;序列号;MAC地址;IP地址;子网掩码;网关;首选DNS\r\n") +
            QString::fromUtf8("东门;%1;;10.77.7.20;255.255.0.0;10.77.0.1;10.77.0.53\r\n")
                .arg(QString::fromStdString(d0->deviceId)) +
            QStringLiteral("Store room;;%1;10.77.7.5;255.255.0.0;10.77.0.1;10.77.0.53\r\n").arg(mac2) +
            QString::fromUtf8("门厅 3;%1;;10.77.7.30;255.255.0.0;10.77.0.1;\r\n")
                .arg(QString::fromStdString(d3->deviceId)) +
            QStringLiteral("Gone;PF0000000000;;10.77.7.40;255.255.0.0;10.77.0.1;\r\n");
        f.write(text.toUtf8());
    }
    ClearStatus();
    UiSeam::QueuePath(path);
    UiSeam::QueueDialog([&](ZoDialog& d) {
        // The first choice of 按计划 asks for the file.
        d.ClickDlgItem(CAddressWnd::IDC_PLAN_MODE);
        SCRIPT_COMPARE(d.GetDlgItemText(CAddressWnd::IDC_PLAN_FILE), path);
        auto* rows = d.Item<QTreeWidget>(CAddressWnd::IDC_PLAN_ROWS);
        SCRIPT_COMPARE(rows->topLevelItemCount(), 2);
        const auto row = [&](int i) {
            QStringList cells;
            for (int c = 0; c < 5; ++c) cells << rows->topLevelItem(i)->text(c);
            return cells;
        };
        SCRIPT_COMPARE(row(0), (QStringList{QString::fromUtf8("东门"),
                                            QString::fromStdString(d0->deviceId),
                                            QString::fromStdString(d0->netWorkMacAddress),
                                            QString::fromStdString(d0->netWorkIpAddress),
                                            QStringLiteral("10.77.7.20")}));
        SCRIPT_COMPARE(row(1), (QStringList{QStringLiteral("Store room"),
                                            QString::fromStdString(d2->deviceId),
                                            QString::fromStdString(d2->netWorkMacAddress),
                                            QString::fromStdString(d2->netWorkIpAddress),
                                            QStringLiteral("10.77.7.5")}));
        SCRIPT_VERIFY(rows->topLevelItem(1)->text(5).startsWith(
            QString::fromUtf8("将修改：IP地址 %1 → 10.77.7.5")
                .arg(QString::fromStdString(d2->netWorkIpAddress))));
        const QString notes = d.GetDlgItemText(CAddressWnd::IDC_PLAN_NOTES);
        for (const QString& said :
             {QString::fromUtf8("勾选的 3 台设备中，2 台在计划中，2 台将修改"),
              QString::fromUtf8("不在计划中的勾选设备（不修改）：1 台\n  %1 (%2)")
                  .arg(QString::fromStdString(d1->deviceId),
                       QString::fromStdString(d1->netWorkMacAddress)),
              QString::fromUtf8("第4行 %1（已发现，未勾选）").arg(QString::fromStdString(d3->deviceId)),
              QString::fromUtf8("第5行 PF0000000000（未发现）")}) {
            SCRIPT_VERIFY(notes.contains(said));
            if (!notes.contains(said)) qWarning("notes: %s", qPrintable(notes));
        }
        UiSeam::QueueAnswer(zo::IDYES);
        d.ClickDlgItem(zo::IDOK);
        SCRIPT_VERIFY(d.HasEnded());
        return zo::IDCANCEL;
    });
    QVERIFY(m_w->ClickDlgItem(IDC_ADDRESS));
    QCOMPARE(UiSeam::MessageTexts(),
             QStringList{QString::fromUtf8("将把 2 台设备设置为 10.77.7.5 – 10.77.7.20\n"
                                           "每台设备按计划文件 plan.csv 中它的一行设置")});
    QTRY_COMPARE_WITH_TIMEOUT(Column(*m_w, kColumnStatus),
                              (QStringList{kOk, QString(), kOk, QString()}), 5000);
    // Each its own single-device change: its MAC, its planned address, the plan's netmask,
    // gateway and first DNS, the second DNS it had (the plan has no such column).
    const std::vector<Json::Value> sent = Received(3);
    QCOMPARE(sent.size(), std::size_t{2});
    const struct {
        const SVelmoraDevice* device;
        int row;
        const char* address;
    } planned[] = {{d0, 0, "10.77.7.20"}, {d2, 2, "10.77.7.5"}};
    for (const auto& p : planned) {
        const auto it = std::find_if(sent.begin(), sent.end(), [&](const Json::Value& v) {
            return v["body"].asString().find(p.device->netWorkMacAddress) != std::string::npos;
        });
        QVERIFY2(it != sent.end(), p.device->netWorkMacAddress.c_str());
        const std::string body = (*it)["body"].asString();
        QVERIFY2(body.find(std::string("\"wiredIpv4Address\":\"") + p.address + "\"") !=
                     std::string::npos,
                 body.c_str());
        const Json::Value now = Device(p.row)["address"];
        QCOMPARE(now["netWorkIpAddress"].asString(), std::string(p.address));
        QCOMPARE(now["netWorkmask"].asString(), std::string("255.255.0.0"));
        QCOMPARE(now["netWorkGateway"].asString(), std::string("10.77.0.1"));
        QCOMPARE(now["netWorkDns1"].asString(), std::string("10.77.0.53"));
        QCOMPARE(m_w->List()->GetItemText(p.row, kColumnIp).toStdString(), std::string(p.address));
    }
    QCOMPARE(Device(2)["address"]["netWorkDns2"], before2["address"]["netWorkDns2"]);
    QCOMPARE(Device(3)["address"], before3["address"]);
}

void OperationsE2eTest::deviceSettingsDialog() {
    // Restart with the account typed for this device while the main window's password is wrong.
    m_w->SetDlgItemText(IDC_EDIT_PASSWORD, QStringLiteral("wrong"));
    ClearStatus();
    UiSeam::QueueDialog([](ZoDialog& d) {
        d.SetDlgItemText(CDeviceOpsWnd::IDC_USER, QStringLiteral("admin"));
        d.SetDlgItemText(CDeviceOpsWnd::IDC_PASSWORD, QStringLiteral("123456"));
        d.ClickDlgItem(CDeviceOpsWnd::IDC_RESTART);
        return zo::IDCANCEL;
    });
    m_w->SendMessage(kMsgItemDeviceOps, 3, 0);
    QTRY_COMPARE_WITH_TIMEOUT(m_w->List()->GetItemText(3, kColumnStatus), kOk, 5000);
    QCOMPARE(Device(3)["restarts"].asInt(), 1);

    // "修改密码" logs in with the main window's user name and the old password typed in the
    // password dialog; the account typed in the settings dialog is not used.
    m_w->SetDlgItemText(IDC_EDIT_PASSWORD, QStringLiteral("123456"));
    ClearStatus();
    UiSeam::QueueDialog([](ZoDialog& d) {
        d.SetDlgItemText(CDeviceOpsWnd::IDC_USER, QStringLiteral("nobody"));
        d.SetDlgItemText(CDeviceOpsWnd::IDC_PASSWORD, QStringLiteral("x"));
        d.ClickDlgItem(CDeviceOpsWnd::IDC_CHANGE_PASSWORD);
        return zo::IDCANCEL;
    });
    QueuePasswordDialog(QStringLiteral("123456"), QStringLiteral("fresh"));
    m_w->SendMessage(kMsgItemDeviceOps, 1, 0);
    QTRY_COMPARE_WITH_TIMEOUT(m_w->List()->GetItemText(1, kColumnStatus), kOk, 5000);
    QCOMPARE(Device(1)["userPassword"].asString(), std::string("fresh"));
    QCOMPARE(UiSeam::ModalCaptions().back(), QString::fromUtf8("修改密码"));

    // "修改IP" opens in DHCP mode; "静态" shows the device's current settings.
    const SVelmoraDevice* device = m_w->List()->GetItemData(2);
    ClearStatus();
    UiSeam::QueueDialog([](ZoDialog& d) {
        d.SetDlgItemText(CDeviceOpsWnd::IDC_USER, QStringLiteral("admin"));
        d.ClickDlgItem(CDeviceOpsWnd::IDC_PUBLIC_PASSWORD);
        d.ClickDlgItem(CDeviceOpsWnd::IDC_ADDRESS);
        return zo::IDCANCEL;
    });
    UiSeam::QueueDialog([device](ZoDialog& d) {
        SCRIPT_COMPARE(d.GetDlgItemText(CAddressWnd::IDC_COUNT),
                       QString::fromUtf8("选择设备数量：1"));
        SCRIPT_COMPARE(d.IsDlgButtonChecked(CAddressWnd::IDC_DHCP), 1);
        d.ClickDlgItem(CAddressWnd::IDC_STATIC_MODE);
        SCRIPT_COMPARE(d.GetDlgItemText(CAddressWnd::IDC_START),
                       QString::fromStdString(device->netWorkIpAddress));
        SCRIPT_COMPARE(d.GetDlgItemText(CAddressWnd::IDC_MASK),
                       QString::fromStdString(device->netWorkmask));
        d.SetDlgItemText(CAddressWnd::IDC_START, QStringLiteral("10.77.3.33"));
        UiSeam::QueueAnswer(zo::IDYES);
        d.ClickDlgItem(zo::IDOK);
        return zo::IDCANCEL;
    });
    m_w->SendMessage(kMsgItemDeviceOps, 2, 0);
    QTRY_COMPARE_WITH_TIMEOUT(m_w->List()->GetItemText(2, kColumnStatus), kOk, 5000);
    QCOMPARE(Device(2)["address"]["netWorkIpAddress"].asString(), std::string("10.77.3.33"));
    QVERIFY(m_w->useOpsCredentials);
    QCOMPARE(m_w->opsPassword, std::string("123456"));

    // "参数配置" reads the device's parameters with the account typed for it (the main
    // window's password is wrong); the configuration window opens on the answer.
    m_w->SetDlgItemText(IDC_EDIT_PASSWORD, QStringLiteral("wrong"));
    UiSeam::QueueDialog([](ZoDialog& d) {
        d.SetDlgItemText(CDeviceOpsWnd::IDC_USER, QStringLiteral("admin"));
        d.SetDlgItemText(CDeviceOpsWnd::IDC_PASSWORD, QStringLiteral("123456"));
        d.ClickDlgItem(CDeviceOpsWnd::IDC_PARAMETERS);
        return zo::IDCANCEL;
    });
    m_w->SendMessage(kMsgItemDeviceOps, 0, 0);
    QTRY_COMPARE_WITH_TIMEOUT(UiSeam::ModalCaptions().size(), 7, 5000);
    QCOMPARE(Device(0)["parameterReads"].asInt(), 1);
}

QTEST_MAIN(OperationsE2eTest)
#include "operations_e2e_test.moc"
