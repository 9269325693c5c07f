// The device operations through the real main window and its dialogs, with the operator's
// answers scripted and no network: no socket is open, so every request the window tries to send
// fails and marks its row "发送失败" — which rows changed tells exactly what was sent.
#include <QComboBox>
#include <QFile>
#include <QTreeWidget>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

#include "appfixture.h"
#include "operations/addresswnd.h"
#include "operations/deviceinfo.h"
#include "operations/deviceopswnd.h"
#include "operations/passwordwnd.h"
#include "operations/plancheckwnd.h"
#include "operations/timingwnd.h"
#include "platform/ipaddress.h"

using zo::UiSeam;
using zo::ZoDialog;

// Checks inside a dialog script, which returns the dialog's code: they record a failure and go on.
#define SCRIPT_COMPARE(actual, expected) \
    QTest::qCompare(actual, expected, #actual, #expected, __FILE__, __LINE__)
// QVERIFY leaves its function with a bare return, which a lambda that must return an int cannot
// compile. Here the result is dropped, so the lines after a failed check still run and must not
// count on it.
#define SCRIPT_VERIFY(condition) \
    QTest::qVerify(static_cast<bool>(condition), #condition, "", __FILE__, __LINE__)

namespace {

// The text FailedRows takes for an untouched row. The conflict test also writes it back into the
// rows to clear the marks of an earlier batch.
const QString kOnline = QString::fromUtf8("在线");
const QString kSendFailed = QString::fromUtf8("发送失败");

// A window with credentials, a local address and `count` devices, `checked` rows ticked.
void Prepare(CVelmora& w, int count, std::initializer_list<int> checked) {
    // Create comes first because the lines below fill the window's controls.
    w.Create();
    auto* combo = w.Item<QComboBox>(IDC_LOCAL_ADDRESS);
    // The combo is emptied so that the tests don't depend on the addresses of the PC they run on;
    // the one entry added next becomes the chosen local address.
    combo->clear();
    combo->addItem(QStringLiteral("10.9.0.1"));
    combo->setCurrentIndex(0);
    w.SetDlgItemText(IDC_EDIT_USER, QStringLiteral("admin"));
    w.SetDlgItemText(IDC_EDIT_PASSWORD, QStringLiteral("123456"));
    for (int i = 0; i < count; ++i) AppendDevice(w, MakeDevice(i));
    for (int row : checked) w.List()->SetItemCheck(row, true);
    // Called once by hand after all the ticks are set, so the window's handler sees the final
    // selection.
    w.OnItemCheck(1, 0);
}

// Rows marked "发送失败", as row numbers.
QList<int> FailedRows(const CVelmora& w) {
    // Rows are read from the top, so the result is ascending and can be compared with a plain list
    // such as {0, 2, 3}.
    QList<int> rows;
    const QStringList status = Column(w, kColumnStatus);
    for (int i = 0; i < status.size(); ++i) {
        // A text that is neither of the two is only printed and its row is left out of the result,
        // so the caller's comparison fails just where it expected that row to have been sent.
        if (status[i] == kSendFailed)
            rows << i;
        else if (status[i] != kOnline)
            qWarning("row %d shows %s", i, qPrintable(status[i]));
    }
    return rows;
}

// Replaces the whole file, so a corrected plan can be written over a faulty one at the same path.
// The file is closed on return, so the data is there before a dialog reads it. The return type is
// void because QVERIFY needs it.
void WriteFile(const QString& path, const char* utf8) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(utf8);
}

// The newest message text, or a null string when nothing has been shown, since last() must not be
// called on an empty list.
QString Last() {
    return UiSeam::MessageTexts().isEmpty() ? QString() : UiSeam::MessageTexts().last();
}

}  // namespace

// Each test makes its AppFixture before the window or dialog, so that these are destroyed first.
// UiSeam is static state shared by the scripts: dialogs, answers and paths are queued ahead and
// used up when the window later opens a dialog or asks something. A handler therefore runs its
// whole script before it returns, and the checks on the rows come after it.
class OperationsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs a slot with the one of the same name plus _data: it runs the data slot first,
    // then the test once for each row added there.
    void batchConfirmations_data();
    void batchConfirmations();
    void restoreNoLeavesControlsAsSelectionAllows();
    void addressDialogModes();
    void addressPrefilledFromTheInterface();
    void addressConfirmationText_data();
    void addressConfirmationText();
    void addressOverflowAndConflictSendNothing();
    void addressNoHostCanHaveIsNeverSent();
    void addressPlanFaultsSendNothing();
    void planCheckReport();
    void passwordChecksKeepTheDialogOpen();
    void passwordEyeShowsForOneSecond();
    void timingDialogModes();
    void deviceOpsCredentials();
    void deviceOpsRefusals();
    void deviceInfoTexts();
};

void OperationsTest::batchConfirmations_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("question");
    // The cast gives the value exactly the type of the int column, which Qt Test checks. The 3 in
    // the question is the number of ticked rows, not the four devices in the list.
    QTest::newRow("restart") << int(IDC_RESTART) << QString::fromUtf8("重启选择设备（3 台设备）");
    QTest::newRow("restore") << int(IDC_RECOVE)
                             << QString::fromUtf8("恢复选择设备默认参数（3 台设备）");
}

// No sends nothing; Yes sends one request per checked row and none for the others.
void OperationsTest::batchConfirmations() {
    QFETCH(int, button);
    QFETCH(QString, question);
    AppFixture fx;
    CVelmora w;
    // Row 1 is left unticked between ticked ones, so a batch that took the first three rows
    // instead of the ticked ones would show up in FailedRows.
    Prepare(w, 4, {0, 2, 3});
    UiSeam::QueueAnswer(zo::IDNO);
    QVERIFY(w.ClickDlgItem(button));
    QCOMPARE(UiSeam::Messages().back().text, question);
    QCOMPARE(UiSeam::Messages().back().flags, unsigned(zo::MB_YESNO | zo::MB_ICONQUESTION));
    // Checked before the Yes pass, while no row can have been marked by a request yet.
    QCOMPARE(FailedRows(w), QList<int>());
    UiSeam::QueueAnswer(zo::IDYES);
    QVERIFY(w.ClickDlgItem(button));
    QCOMPARE(FailedRows(w), (QList<int>{0, 2, 3}));
    QCOMPARE(UiSeam::Messages().size(), 2);  // nothing shown after the loop
}

void OperationsTest::restoreNoLeavesControlsAsSelectionAllows() {
    AppFixture fx;
    CVelmora w;
    Prepare(w, 2, {1});
    UiSeam::QueueAnswer(zo::IDNO);
    // The handler is called directly instead of through the button, as ClickDlgItem does nothing
    // on a disabled control and the second call below is made with no row ticked.
    w.OnBnClickedButton_Recove();
    QVERIFY(w.IsDlgItemEnabled(IDC_REFRESH) && w.IsDlgItemEnabled(IDC_EDIT_USER));
    QVERIFY(w.IsDlgItemEnabled(IDC_RESTART));
    w.List()->SetItemCheck(1, false);
    UiSeam::QueueAnswer(zo::IDNO);
    w.OnBnClickedButton_Recove();
    QVERIFY(w.IsDlgItemEnabled(IDC_REFRESH));
    // With nothing ticked the batch button must end up disabled, although the refresh button is
    // usable again; the handler may not simply enable everything on its way out.
    QVERIFY(!w.IsDlgItemEnabled(IDC_RESTART));
}

// Opens the dialog twice from the same window: the first script walks through the modes and ends
// with 取消, the second confirms at once. Only the second may mark rows.
void OperationsTest::addressDialogModes() {
    AppFixture fx;
    CVelmora w;
    Prepare(w, 3, {0, 2});
    UiSeam::QueueDialog([](ZoDialog& d) {
        auto text = [&](int id) { return d.GetDlgItemText(id); };
        // Opens in DHCP mode with the five fields disabled.
        SCRIPT_COMPARE(d.windowTitle(), QString::fromUtf8("修改设备IP"));
        // Two is the number of ticked rows, 0 and 2, out of three devices.
        SCRIPT_COMPARE(text(CAddressWnd::IDC_COUNT), QString::fromUtf8("选择设备数量：2"));
        SCRIPT_VERIFY(d.IsDlgButtonChecked(CAddressWnd::IDC_DHCP));
        SCRIPT_VERIFY(!d.IsDlgItemEnabled(CAddressWnd::IDC_START));
        // The netmask is filled in while the field is still disabled, and choosing 静态 below must
        // leave the same value.
        SCRIPT_COMPARE(text(CAddressWnd::IDC_MASK), QStringLiteral("255.255.255.0"));
        // 10.9.0.1 is on no interface of this PC: "静态" offers a /24 and no gateway, the start
        // address is the operator's.
        d.ClickDlgItem(CAddressWnd::IDC_STATIC_MODE);
        SCRIPT_VERIFY(d.IsDlgItemEnabled(CAddressWnd::IDC_START));
        SCRIPT_COMPARE(text(CAddressWnd::IDC_START), QStringLiteral("0.0.0.0"));
        SCRIPT_COMPARE(text(CAddressWnd::IDC_MASK), QStringLiteral("255.255.255.0"));
        SCRIPT_COMPARE(text(CAddressWnd::IDC_GATEWAY), QStringLiteral("0.0.0.0"));
        d.ClickDlgItem(CAddressWnd::IDC_DHCP);
        SCRIPT_VERIFY(!d.IsDlgItemEnabled(CAddressWnd::IDC_MASK));
        // Accessible names come from the labels; the value text is the dotted address.
        SCRIPT_COMPARE(d.GetDlgItem(CAddressWnd::IDC_GATEWAY)->accessibleName(),
                       QString::fromUtf8("网关:"));
        // No to the confirmation leaves the dialog open; 取消 closes it.
        UiSeam::QueueAnswer(zo::IDNO);
        d.ClickDlgItem(zo::IDOK);
        SCRIPT_COMPARE(Last(), QString::fromUtf8("将把 2 台设备设置为自动获取地址（DHCP）"));
        SCRIPT_VERIFY(!d.HasEnded());
        d.ClickDlgItem(zo::IDCANCEL);
        SCRIPT_VERIFY(d.HasEnded());
        return zo::IDOK;  // ignored: the dialog ended with 取消
    });
    w.OnBnClickedButton_Address();
    QCOMPARE(FailedRows(w), QList<int>());
    // The only message is the question answered with No; 取消 closed the dialog without asking
    // anything.
    QCOMPARE(UiSeam::Messages().size(), 1);

    // Yes sends one request per checked row.
    UiSeam::QueueDialog([](ZoDialog& d) {
        // No mode is chosen here: the dialog opens in DHCP mode, so 确认 at once asks about a DHCP
        // batch.
        d.ClickDlgItem(zo::IDOK);
        return zo::IDCANCEL;
    });
    // This can follow the queued script because neither is used before the handler below opens the
    // dialog.
    UiSeam::QueueAnswer(zo::IDYES);
    w.OnBnClickedButton_Address();
    QCOMPARE(FailedRows(w), (QList<int>{0, 2}));
    QVERIFY(w.IsDlgItemEnabled(IDC_REFRESH));
}

// The batch starts from the netmask and gateway of the interface that holds the chosen local
// address; the single-device change from the device's own settings.
void OperationsTest::addressPrefilledFromTheInterface() {
    AppFixture fx;
    CVelmora w;
    Prepare(w, 2, {0, 1});
    // Replaces the address set by Prepare, which no interface holds, with one that the loopback
    // interface has.
    auto* combo = w.Item<QComboBox>(IDC_LOCAL_ADDRESS);
    combo->clear();
    combo->addItem(QStringLiteral("127.0.0.1"));  // loopback: 255.0.0.0, no default route
    combo->setCurrentIndex(0);
    // The script copies the texts into these, so they can be checked with QCOMPARE in the test
    // function once the dialog has closed.
    QString mask, gateway, start;
    UiSeam::QueueDialog([&](ZoDialog& d) {
        d.ClickDlgItem(CAddressWnd::IDC_STATIC_MODE);
        start = d.GetDlgItemText(CAddressWnd::IDC_START);
        mask = d.GetDlgItemText(CAddressWnd::IDC_MASK);
        gateway = d.GetDlgItemText(CAddressWnd::IDC_GATEWAY);
        return zo::IDCANCEL;
    });
    w.OnBnClickedButton_Address();
    QCOMPARE(start, QStringLiteral("0.0.0.0"));
    QCOMPARE(mask, QStringLiteral("255.0.0.0"));
    QCOMPARE(gateway, QStringLiteral("0.0.0.0"));
    QCOMPARE(FailedRows(w), QList<int>());
}

// What the confirmation says: the count, the first and last address in list order, the netmask
// and gateway, and that unticked rows leave their address unused.
void OperationsTest::addressConfirmationText_data() {
    QTest::addColumn<QList<int>>("checked");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("expected");
    const QString common = QString::fromUtf8("\n子网掩码 255.255.255.0，网关 10.77.2.254");
    // Each row gets the start address plus its row number: row 0 gets .1 and row 2 gets .3.
    QTest::newRow("consecutive")
        << QList<int>{0, 1, 2} << QStringLiteral("10.77.2.1")
        << QString::fromUtf8("将把 3 台设备设置为 10.77.2.1 – 10.77.2.3") + common;
    // Row 4 gets 1 + 4 = 5. With one device there is a single address instead of a range, and no
    // line about gaps, although the four rows above it are unticked.
    QTest::newRow("one") << QList<int>{4} << QStringLiteral("10.77.2.1")
                         << QString::fromUtf8("将把 1 台设备设置为 10.77.2.5") + common;
    // Rows 1 and 3 get .2 and .4. Row 2 lies between them unticked, so .3 stays unused and the
    // extra line must say so.
    QTest::newRow("gaps") << QList<int>{1, 3} << QStringLiteral("10.77.2.1")
                          << QString::fromUtf8("将把 2 台设备设置为 10.77.2.2 – 10.77.2.4") +
                                 common +
                                 QString::fromUtf8(
                                     "\n地址按设备在列表中的位置递增，未勾选行的地址空出不用");
}

void OperationsTest::addressConfirmationText() {
    QFETCH(QList<int>, checked);
    QFETCH(QString, start);
    QFETCH(QString, expected);
    AppFixture fx;
    CVelmora w;
    Prepare(w, 5, {});
    for (int row : checked) w.List()->SetItemCheck(row, true);
    UiSeam::QueueDialog([&](ZoDialog& d) {
        d.ClickDlgItem(CAddressWnd::IDC_STATIC_MODE);
        // Filled in after 静态 is chosen, since the address fields are disabled until then.
        d.SetDlgItemText(CAddressWnd::IDC_START, start);
        d.SetDlgItemText(CAddressWnd::IDC_GATEWAY, QStringLiteral("10.77.2.254"));
        d.ClickDlgItem(zo::IDOK);
        return zo::IDCANCEL;
    });
    w.OnBnClickedButton_Address();
    // No answer was queued for this question. It is recorded all the same, and the empty row list
    // below shows that an unanswered question sends nothing.
    QCOMPARE(UiSeam::MessageTexts(), QStringList{expected});
    QCOMPARE(UiSeam::Messages().back().flags, unsigned(zo::MB_YESNO | zo::MB_ICONQUESTION));
    QCOMPARE(FailedRows(w), QList<int>());
}

// A static batch whose addresses cannot all be valid is refused before the confirmation, with the
// dialog still open to correct it; conflicts are named in the confirmation, and No sends nothing.
void OperationsTest::addressOverflowAndConflictSendNothing() {
    AppFixture fx;
    CVelmora w;
    Prepare(w, 10, {0, 4, 9});
    // 250 + row 9 passes 255: the message names that device and the dialog stays; a start the
    // batch fits is then confirmed and sent.
    UiSeam::QueueDialog([](ZoDialog& d) {
        d.ClickDlgItem(CAddressWnd::IDC_STATIC_MODE);
        // Rows 0 and 4 would still fit, with .250 and .254; row 9 would need 259, so the message
        // must carry the MAC ending in 09.
        d.SetDlgItemText(CAddressWnd::IDC_START, QStringLiteral("192.168.1.250"));
        d.SetDlgItemText(CAddressWnd::IDC_GATEWAY, QStringLiteral("192.168.1.1"));
        d.ClickDlgItem(zo::IDOK);
        SCRIPT_VERIFY(!d.HasEnded());
        // One message means that the error box came alone: the batch was refused before any
        // question was asked.
        SCRIPT_COMPARE(UiSeam::Messages().size(), std::size_t{1});
        SCRIPT_VERIFY(Last().contains(QStringLiteral("00:1A:2B:00:00:09")));
        SCRIPT_COMPARE(UiSeam::Messages().back().flags, unsigned(zo::MB_ICONERROR));
        SCRIPT_COMPARE(d.GetDlgItemText(CAddressWnd::IDC_START), QStringLiteral("192.168.1.250"));
        // The same dialog is used again. Now row 9 gets 200 + 9 = 209, which is in range and clear
        // of the devices' own addresses, .10 to .19.
        d.SetDlgItemText(CAddressWnd::IDC_START, QStringLiteral("192.168.1.200"));
        UiSeam::QueueAnswer(zo::IDYES);
        d.ClickDlgItem(zo::IDOK);
        // Only the beginning is compared, as further lines can follow the range in the
        // confirmation.
        SCRIPT_VERIFY(Last().startsWith(
            QString::fromUtf8("将把 3 台设备设置为 192.168.1.200 – 192.168.1.209")));
        return zo::IDCANCEL;
    });
    w.OnBnClickedButton_Address();
    QCOMPARE(FailedRows(w), (QList<int>{0, 4, 9}));

    // Row 4 would get the gateway's address and row 9 that of device 8 (192.168.1.18), which
    // is not in the batch: the confirmation lists both; No and 取消 send nothing.
    for (int row = 0; row < 10; ++row) w.List()->SetItemText(row, kColumnStatus, kOnline);
    // Drops the messages of the first batch so that the count below covers the next one alone. The
    // rows were set back to 在线 for the same reason: an old mark would read as a new send.
    UiSeam::Reset();
    // Queues one run of the dialog with a given answer. The inner lambda copies the answer because
    // the script runs only when the handler opens the dialog, after this call has returned.
    auto conflicting = [](int answer) {
        UiSeam::QueueDialog([answer](ZoDialog& d) {
            d.ClickDlgItem(CAddressWnd::IDC_STATIC_MODE);
            // Row 0 gets .9, row 4 gets 9 + 4 = 13, which is the gateway entered below, and row 9
            // gets 9 + 9 = 18, which device 8 holds.
            d.SetDlgItemText(CAddressWnd::IDC_START, QStringLiteral("192.168.1.9"));
            d.SetDlgItemText(CAddressWnd::IDC_GATEWAY, QStringLiteral("192.168.1.13"));
            UiSeam::QueueAnswer(answer);
            d.ClickDlgItem(zo::IDOK);
            // After No the dialog is still open and has to be closed with 取消; after Yes it has
            // ended already and must not be clicked again.
            if (!d.HasEnded()) d.ClickDlgItem(zo::IDCANCEL);
            return zo::IDOK;
        });
    };
    conflicting(zo::IDNO);
    w.OnBnClickedButton_Address();
    const QString question = Last();
    QVERIFY2(question.startsWith(QString::fromUtf8("将把 3 台设备设置为 192.168.1.9 – 192.168.1.18")),
             qPrintable(question));
    QVERIFY2(question.contains(QString::fromUtf8("与网关相同")), qPrintable(question));
    QVERIFY2(question.contains(QStringLiteral("00:1A:2B:00:00:08")), qPrintable(question));
    // Both conflicts are put into the one confirmation; there is no separate box for each.
    QCOMPARE(UiSeam::Messages().size(), std::size_t{1});
    QCOMPARE(FailedRows(w), QList<int>());
    QVERIFY(w.IsDlgItemEnabled(IDC_REFRESH));

    // Yes goes on with the whole batch.
    conflicting(zo::IDYES);
    w.OnBnClickedButton_Address();
    // The refused batch left every row at 在线, so these three marks come from the batch answered
    // with Yes.
    QCOMPARE(FailedRows(w), (QList<int>{0, 4, 9}));
}

// An address no host can have is refused with an error box whatever the operator answers, in
// the batch and in the single-device change; a gateway outside the subnet is only a question.
void OperationsTest::addressNoHostCanHaveIsNeverSent() {
    AppFixture fx;
    CVelmora w;
    Prepare(w, 3, {0, 1});
    // The pointers are copied into the script and read when the dialog opens, after this call has
    // returned, so pass strings that live on, such as literals.
    auto fill = [](const char* start, const char* gateway) {
        UiSeam::QueueDialog([=](ZoDialog& d) {
            d.ClickDlgItem(CAddressWnd::IDC_STATIC_MODE);
            d.SetDlgItemText(CAddressWnd::IDC_START, QString::fromLatin1(start));
            d.SetDlgItemText(CAddressWnd::IDC_MASK, QStringLiteral("255.255.255.0"));
            d.SetDlgItemText(CAddressWnd::IDC_GATEWAY, QString::fromLatin1(gateway));
            // Yes to any question.
            for (int i = 0; i < 3; ++i) UiSeam::QueueAnswer(zo::IDYES);
            // A Yes is waiting for whatever is asked, so if no row is marked afterwards, no
            // question could have let the address through.
            d.ClickDlgItem(zo::IDOK);
            return zo::IDCANCEL;
        });
    };
    // Row 1 would get the subnet's broadcast address.
    fill("192.168.1.254", "192.168.1.1");
    // Row 0 would get .254, which is usable, and row 1 gets 254 + 1 = 255, so one bad address
    // stops the whole batch.
    w.OnBnClickedButton_Address();
    QVERIFY2(Last().contains(QString::fromUtf8("地址192.168.1.255是子网的网络地址或广播地址")),
             qPrintable(Last()));
    QCOMPARE(UiSeam::Messages().back().flags, unsigned(zo::MB_ICONERROR));
    QCOMPARE(FailedRows(w), QList<int>());
    QVERIFY(w.IsDlgItemEnabled(IDC_REFRESH));

    // The single-device change of row 2 to its subnet's network address.
    UiSeam::Reset();
    // Two dialogs open one inside the other and take their scripts in queue order: first this one
    // for the device settings, then the one queued by fill for the address dialog that IDC_ADDRESS
    // opens.
    UiSeam::QueueDialog([](ZoDialog& d) {
        d.SetDlgItemText(CDeviceOpsWnd::IDC_USER, QStringLiteral("admin"));
        d.ClickDlgItem(CDeviceOpsWnd::IDC_PUBLIC_PASSWORD);
        d.ClickDlgItem(CDeviceOpsWnd::IDC_ADDRESS);
        return zo::IDCANCEL;
    });
    fill("192.168.1.0", "192.168.1.1");
    w.SendMessage(kMsgItemDeviceOps, 2, 0);
    // The message names .0 itself, not .2: in the single-device change the address typed is used
    // as it stands and the row number is not added.
    QVERIFY2(Last().contains(QString::fromUtf8("地址192.168.1.0是子网的网络地址或广播地址")),
             qPrintable(Last()));
    QCOMPARE(UiSeam::Messages().back().flags, unsigned(zo::MB_ICONERROR));
    QCOMPARE(FailedRows(w), QList<int>());

    // A gateway on another subnet is asked about with the batch, and Yes sends it.
    UiSeam::Reset();
    fill("192.168.1.100", "192.168.7.1");
    w.OnBnClickedButton_Address();
    QVERIFY2(
        Last().contains(QString::fromUtf8("网关192.168.7.1不在子网192.168.1.0/255.255.255.0内")),
        qPrintable(Last()));
    QCOMPARE(UiSeam::Messages().back().flags, unsigned(zo::MB_YESNO | zo::MB_ICONQUESTION));
    QCOMPARE(FailedRows(w), (QList<int>{0, 1}));
}

// A plan with faults shows each with its line and sends nothing, 确认 refused with the dialog left
// open; the corrected file chosen again goes out to the devices it names, and only to them.
void OperationsTest::addressPlanFaultsSendNothing() {
    AppFixture fx;
    CVelmora w;
    Prepare(w, 4, {0, 1, 2});
    const QString path = fx.Path("plan.csv");
    WriteFile(path,
              "sn,ip,mask,gateway\n"
              "SN1000,192.168.1.50,255.255.255.0,192.168.1.1\n"
              "SN1001,192.168.1.50,255.255.255.0,192.168.1.1\n"
              "SN1002,192.168.1.60,255.255.255.0,10.0.0.1\n");
    // Queued before the dialog because the first choice of 按计划 asks for the file at once.
    UiSeam::QueuePath(path);
    UiSeam::QueueDialog([&](ZoDialog& d) {
        d.ClickDlgItem(CAddressWnd::IDC_PLAN_MODE);
        const QString notes = d.GetDlgItemText(CAddressWnd::IDC_PLAN_NOTES);
        SCRIPT_VERIFY(notes.contains(QString::fromUtf8("第3行：地址192.168.1.50与第2行重复")));
        SCRIPT_VERIFY(notes.contains(QString::fromUtf8("第4行：网关10.0.0.1不在子网")));
        if (!notes.contains(QString::fromUtf8("第4行："))) qWarning("%s", qPrintable(notes));
        SCRIPT_COMPARE(d.Item<QTreeWidget>(CAddressWnd::IDC_PLAN_ROWS)->topLevelItemCount(), 0);
        UiSeam::QueueAnswer(zo::IDYES);  // nothing may ask
        d.ClickDlgItem(zo::IDOK);
        SCRIPT_VERIFY(!d.HasEnded());
        // The faults found on loading went into the notes; the only message box is the one that
        // refuses 确认.
        SCRIPT_COMPARE(UiSeam::Messages().size(), std::size_t{1});
        SCRIPT_COMPARE(UiSeam::Messages().back().flags, unsigned(zo::MB_ICONERROR));
        SCRIPT_VERIFY(Last().startsWith(QString::fromUtf8("计划文件有错误，未发送任何修改：\n第3行：")));
        d.ClickDlgItem(zo::IDCANCEL);
        return zo::IDOK;
    });
    w.OnBnClickedButton_Address();
    QCOMPARE(FailedRows(w), QList<int>());

    // Corrected: rows 0 and 2 planned, row 1 ticked but not in the plan, row 3 not ticked.
    UiSeam::Reset();
    WriteFile(path,
              "sn,ip,mask,gateway\n"
              "SN1000,192.168.1.50,255.255.255.0,192.168.1.1\n"
              "SN1002,192.168.1.60,255.255.255.0,192.168.1.1\n"
              "SN1003,192.168.1.70,255.255.255.0,192.168.1.1\n");
    // Two paths for two requests: choosing 按计划 takes the missing file, and the browse button then
    // takes the corrected plan.
    UiSeam::QueuePath(fx.Path("missing.csv"));
    UiSeam::QueuePath(path);
    UiSeam::QueueDialog([&](ZoDialog& d) {
        d.ClickDlgItem(CAddressWnd::IDC_PLAN_MODE);
        SCRIPT_VERIFY(d.GetDlgItemText(CAddressWnd::IDC_PLAN_NOTES)
                          .startsWith(QString::fromUtf8("计划文件有错误，不能按它修改：\n无法读取计划文件")));
        d.ClickDlgItem(CAddressWnd::IDC_PLAN_BROWSE);
        SCRIPT_COMPARE(d.Item<QTreeWidget>(CAddressWnd::IDC_PLAN_ROWS)->topLevelItemCount(), 2);
        UiSeam::QueueAnswer(zo::IDYES);
        d.ClickDlgItem(zo::IDOK);
        SCRIPT_VERIFY(d.HasEnded());
        return zo::IDCANCEL;
    });
    w.OnBnClickedButton_Address();
    // The whole list is compared, so this also shows that the unreadable file was reported in the
    // notes and not in a message box.
    QCOMPARE(UiSeam::MessageTexts(),
             QStringList{QString::fromUtf8("将把 2 台设备设置为 192.168.1.50 – 192.168.1.60\n"
                                           "每台设备按计划文件 plan.csv 中它的一行设置")});
    QCOMPARE(FailedRows(w), (QList<int>{0, 2}));
    QVERIFY(w.IsDlgItemEnabled(IDC_REFRESH));
}

// 按计划核对: the plan against every device found, in its report, and the as-built record saved
// from it; without a refresh, or with a plan that has faults, no report.
void OperationsTest::planCheckReport() {
    AppFixture fx;
    CVelmora w;
    // Prepare is not used: the check works without credentials, a chosen address or ticked rows,
    // and the list must be empty for the first click.
    w.Create();
    QVERIFY(w.ClickDlgItem(IDC_PLAN_CHECK));
    QCOMPARE(Last(), QString::fromUtf8("还没有发现设备：请先刷新设备列表，再按计划核对"));
    // No caption recorded means that no dialog was opened.
    QCOMPARE(UiSeam::ModalCaptions(), QStringList());
    for (int i = 0; i < 4; ++i) {
        SVelmoraDevice* d = MakeDevice(i);
        d->netWorkmask = "255.255.255.0";
        d->netWorkGateway = "192.168.1.1";
        d->netWorkDns1 = d->netWorkDns2 = "0.0.0.0";
        AppendDevice(w, d);
    }
    const QString plan = fx.Path("site.csv");
    WriteFile(plan, "label,sn,ip,mask\nLobby,SN1000,192.168.1.10,255.255.255.0\nGate,SN1001,x,y\n");
    UiSeam::Reset();
    UiSeam::QueuePath(plan);
    QVERIFY(w.ClickDlgItem(IDC_PLAN_CHECK));
    QCOMPARE(UiSeam::Messages().back().flags, unsigned(zo::MB_ICONERROR));
    QVERIFY2(Last().contains(QString::fromUtf8("\n第3行：")), qPrintable(Last()));
    QCOMPARE(UiSeam::ModalCaptions(), QStringList());

    // Each line tests one way to match: Lobby by its serial number, Gate by its MAC alone, written
    // with dashes in lower case, and Roof by a serial number that no device has. The quoted label
    // contains a comma that must not split the cell.
    WriteFile(plan,
              "label,sn,mac,ip,mask,gateway,dns1,dns2\n"
              "Lobby,SN1000,,192.168.1.10,255.255.255.0,192.168.1.1,,\n"
              "\"Gate, north\",,00-1a-2b-00-00-01,192.168.1.50,255.255.255.0,192.168.1.1,,\n"
              "Roof,SN9999,,192.168.1.60,255.255.255.0,192.168.1.1,,\n");
    UiSeam::Reset();
    UiSeam::QueuePath(plan);
    QStringList summary;
    QList<QStringList> rows;
    // Both start at -1, so the comparisons after the dialog fail if the script did not run.
    int saved = -1, refused = -1;
    UiSeam::QueueDialog([&](ZoDialog& d) {
        summary = d.GetDlgItemText(CPlanCheckWnd::IDC_SUMMARY).split(QLatin1Char('\n'));
        auto* list = d.Item<QTreeWidget>(CPlanCheckWnd::IDC_ROWS);
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            QStringList cells;
            for (int c = 0; c < CPlanCheckWnd::kColumnCount; ++c) cells << list->topLevelItem(i)->text(c);
            rows << cells;
        }
        // The seam hands over the base class. The cast holds because this script is the only one
        // queued and the click below opens the report.
        auto& report = static_cast<CPlanCheckWnd&>(d);
        // The folder does not exist, so this save has to fail; its error code and its message are
        // checked after the dialog.
        UiSeam::QueuePath(fx.Path("no/such/folder/as-built.csv"));
        refused = report.SaveAsBuilt();
        // Given without an extension; the message and the file read below show that .csv is added.
        UiSeam::QueuePath(fx.Path("as-built"));
        d.ClickDlgItem(CPlanCheckWnd::IDC_SAVE);
        saved = 0;
        return zo::IDOK;
    });
    QVERIFY(w.ClickDlgItem(IDC_PLAN_CHECK));
    QCOMPARE(UiSeam::ModalCaptions(), QStringList{QString::fromUtf8("按计划核对")});
    // The three plan lines split into 1 + 1 + 1 + 0 + 0, and of the four devices two are matched
    // by the plan, which leaves 2 outside it.
    QCOMPARE(summary, (QStringList{QString::fromUtf8("计划文件：") + plan,
                                   QString::fromUtf8("计划 3 行：符合计划 1，与计划不同 1，未发现 1，DHCP未确认 0，"
                                                     "序列号与MAC不符 0；不在计划中的设备 2 台"),
                                   QString::fromUtf8("现场与计划不一致。")}));
    const QString notIn = QString::fromUtf8("不在计划中");
    QCOMPARE(rows, (QList<QStringList>{
                       {"2", "Lobby", "SN1000", "00:1A:2B:00:00:00", "192.168.1.10",
                        QString::fromUtf8("符合计划"), ""},
                       {"3", "Gate, north", "SN1001", "00:1A:2B:00:00:01", "192.168.1.11",
                        QString::fromUtf8("与计划不同"),
                        QString::fromUtf8("IP地址 192.168.1.11 → 192.168.1.50")},
                       {"4", "Roof", "SN9999", "", "-", QString::fromUtf8("未发现"), ""},
                       {"-", "", "SN1002", "00:1A:2B:00:00:02", "192.168.1.12", notIn, ""},
                       {"-", "", "SN1003", "00:1A:2B:00:00:03", "192.168.1.13", notIn, ""}}));
    QCOMPARE(saved, 0);
    QCOMPARE(refused, ENOENT);
    const QStringList said = UiSeam::MessageTexts();
    // One message for each save, the refused one first; the earlier ones were dropped by Reset.
    QCOMPARE(said.size(), 2);
    QVERIFY2(said[0].contains(QString::fromUtf8("文件夹不存在")), qPrintable(said[0]));
    QCOMPARE(said[1], QString::fromUtf8("竣工记录已保存：\n") + fx.Path("as-built.csv"));
    QFile record(fx.Path("as-built.csv"));
    QVERIFY(record.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(record.readAll()),
             QString::fromUtf8(
                 "\xEF\xBB\xBFlabel,sn,mac,model,version,ip,mask,gateway,dns1,dns2,outcome\r\n"
                 "Lobby,SN1000,00:1A:2B:00:00:00,FP-200,V2.3.0,192.168.1.10,255.255.255.0,"
                 "192.168.1.1,0.0.0.0,0.0.0.0,符合计划\r\n"
                 "\"Gate, north\",SN1001,00:1A:2B:00:00:01,FP-200,V2.3.1,192.168.1.11,255.255.255.0,"
                 "192.168.1.1,0.0.0.0,0.0.0.0,与计划不同\r\n"
                 "Roof,SN9999,,,,,,,,,未发现\r\n"
                 ",SN1002,00:1A:2B:00:00:02,FP-200,V2.3.2,192.168.1.12,255.255.255.0,192.168.1.1,"
                 "0.0.0.0,0.0.0.0,不在计划中\r\n"
                 ",SN1003,00:1A:2B:00:00:03,FP-200,V2.3.3,192.168.1.13,255.255.255.0,192.168.1.1,"
                 "0.0.0.0,0.0.0.0,不在计划中\r\n"));
}

void OperationsTest::passwordChecksKeepTheDialogOpen() {
    AppFixture fx;
    CVelmora w;
    Prepare(w, 3, {1, 2});
    struct Case {
        const char* old;
        const char* fresh;
        const char* confirm;
        const char* message;
    };
    // The first case differs in the confirmation; in the second the new password equals the old
    // one. Three empty fields count as equal too, so they get the second message and need no check
    // of their own.
    const Case refused[] = {
        {"a", "b", "c", "新密码不一致"},
        {"same", "same", "same", "新旧密码不能一致"},
        {"", "", "", "新旧密码不能一致"},
    };
    for (const Case& c : refused) {
        // The case can be captured by reference because the handler below runs the script within
        // the same pass of the loop.
        UiSeam::QueueDialog([&](ZoDialog& d) {
            SCRIPT_COMPARE(d.GetDlgItemText(CPasswordWnd::IDC_COUNT),
                           QString::fromUtf8("已选设备数：2"));
            d.SetDlgItemText(CPasswordWnd::IDC_OLD, QString::fromUtf8(c.old));
            d.SetDlgItemText(CPasswordWnd::IDC_NEW, QString::fromUtf8(c.fresh));
            d.SetDlgItemText(CPasswordWnd::IDC_CONFIRM, QString::fromUtf8(c.confirm));
            // A Yes is ready in case the dialog asks, so a missed check would show up as marked
            // rows below.
            UiSeam::QueueAnswer(zo::IDYES);
            d.ClickDlgItem(zo::IDOK);
            const bool open = !d.HasEnded();
            SCRIPT_COMPARE(Last(), QString::fromUtf8(c.message));
            // Still open, the three fields as typed.
            SCRIPT_VERIFY(open);
            SCRIPT_COMPARE(d.GetDlgItemText(CPasswordWnd::IDC_OLD), QString::fromUtf8(c.old));
            SCRIPT_COMPARE(d.GetDlgItemText(CPasswordWnd::IDC_NEW), QString::fromUtf8(c.fresh));
            SCRIPT_COMPARE(d.GetDlgItemText(CPasswordWnd::IDC_CONFIRM),
                           QString::fromUtf8(c.confirm));
            return zo::IDCANCEL;
        });
        w.OnBnClickedButton_Password();
        QCOMPARE(FailedRows(w), QList<int>());
    }
    // No to "确认修改密码！" sends nothing.
    UiSeam::QueueDialog([](ZoDialog& d) {
        d.SetDlgItemText(CPasswordWnd::IDC_NEW, QStringLiteral("n"));
        d.SetDlgItemText(CPasswordWnd::IDC_CONFIRM, QStringLiteral("n"));
        UiSeam::QueueAnswer(zo::IDNO);
        d.ClickDlgItem(zo::IDOK);
        return zo::IDOK;
    });
    w.OnBnClickedButton_Password();
    QCOMPARE(Last(), QString::fromUtf8("确认修改密码！"));
    QCOMPARE(FailedRows(w), QList<int>());
    // An empty old password with a confirmed new one is accepted.
    UiSeam::QueueDialog([](ZoDialog& d) {
        // The old password field is left as it opened, so the checks compare an empty text with
        // the new password and find them different.
        d.SetDlgItemText(CPasswordWnd::IDC_NEW, QStringLiteral("n"));
        d.SetDlgItemText(CPasswordWnd::IDC_CONFIRM, QStringLiteral("n"));
        UiSeam::QueueAnswer(zo::IDYES);
        d.ClickDlgItem(zo::IDOK);
        return zo::IDCANCEL;
    });
    w.OnBnClickedButton_Password();
    QCOMPARE(FailedRows(w), (QList<int>{1, 2}));
}

void OperationsTest::passwordEyeShowsForOneSecond() {
    AppFixture fx;
    QString oldPassword, newPassword;
    // The dialog is created on its own and not run as a modal one, so the test can look at its
    // controls between the steps while its timer runs.
    CPasswordWnd d(&oldPassword, &newPassword, 1);
    QCOMPARE(d.Create(), 0);
    auto* edit = d.Item<QLineEdit>(CPasswordWnd::IDC_NEW);
    edit->setText(QStringLiteral("secret"));
    QCOMPARE(edit->displayText(), QStringLiteral("******"));
    QCOMPARE(d.GetDlgItem(CPasswordWnd::IDC_SEE_NEW)->accessibleName(), QString::fromUtf8("查看"));
    QCOMPARE(edit->accessibleName(), QString::fromUtf8("新密码:"));
    QVERIFY(d.ClickDlgItem(CPasswordWnd::IDC_SEE_NEW));
    QCOMPARE(edit->displayText(), QStringLiteral("secret"));
    // Each field is shown separately: looking at the new password leaves the old one masked.
    QCOMPARE(d.Item<QLineEdit>(CPasswordWnd::IDC_OLD)->echoMode(), QLineEdit::Password);
    QVERIFY(d.IsTimerRunning(CPasswordWnd::kTimerNew));
    // The wait keeps the event loop running, without which the timer could not fire, and its limit
    // of 3 seconds leaves room beyond the one second.
    QTRY_COMPARE_WITH_TIMEOUT(edit->displayText(), QStringLiteral("******"), 3000);
    // The timer must stop after it has fired once.
    QVERIFY(!d.IsTimerRunning(CPasswordWnd::kTimerNew));
}

void OperationsTest::timingDialogModes() {
    AppFixture fx;
    CVelmora w;
    Prepare(w, 2, {0, 1});
    UiSeam::QueueDialog([](ZoDialog& d) {
        SCRIPT_COMPARE(d.windowTitle(), QString::fromUtf8("设备校时"));
        SCRIPT_VERIFY(d.IsDlgButtonChecked(CTimingWnd::IDC_NTP));
        // The same three controls are checked in both modes: disabled under NTP here, enabled once
        // manual mode is chosen.
        for (int id : {1018, 1044, 1054}) SCRIPT_VERIFY(!d.IsDlgItemEnabled(id));
        // ClickDlgItem returns false on a disabled control, so this click must have no effect.
        SCRIPT_VERIFY(!d.ClickDlgItem(CTimingWnd::IDC_PC_TIME));  // disabled in NTP mode
        d.ClickDlgItem(CTimingWnd::IDC_MANUAL);
        SCRIPT_VERIFY(!d.IsDlgButtonChecked(CTimingWnd::IDC_NTP));
        for (int id : {1018, 1044, 1054}) SCRIPT_VERIFY(d.IsDlgItemEnabled(id));
        d.ClickDlgItem(CTimingWnd::IDC_NTP);
        SCRIPT_VERIFY(!d.IsDlgItemEnabled(CTimingWnd::IDC_DATE));
        UiSeam::QueueAnswer(zo::IDNO);
        d.ClickDlgItem(zo::IDOK);
        return zo::IDOK;
    });
    w.OnBnClickedButton_Timing();
    QCOMPARE(Last(), QString::fromUtf8("是否同步当前时间（2 台设备）"));
    QCOMPARE(FailedRows(w), QList<int>());
    QVERIFY(w.IsDlgItemEnabled(IDC_REFRESH));
}

// The account typed in the settings dialog (or the main window's password for "使用公用密码"
// and for a typed "1") runs the operation and is handed over once.
void OperationsTest::deviceOpsCredentials() {
    struct Case {
        const char* name;
        bool tick;
        const char* typed;
        const char* expected;
    };
    // The first two cases end with the password Prepare typed into the main window. The third has
    // a quote in it, which must be handed over unchanged.
    const Case cases[] = {
        {"ticked", true, "", "123456"},
        {"typed 1", false, "1", "123456"},
        {"own", false, "p\"w", "p\"w"},
    };
    for (const Case& c : cases) {
        // A new fixture and window for each case, so the credentials left in the window by one
        // case cannot satisfy the checks of the next.
        AppFixture fx;
        CVelmora w;
        Prepare(w, 3, {});
        // The dialog offers this account, not the admin of the main window; the script then types
        // another one, and that is the one expected in opsUserName.
        w.savedAccount = "saved";
        UiSeam::QueueDialog([&](ZoDialog& d) {
            SCRIPT_COMPARE(d.windowTitle(), QString::fromUtf8("设备设置"));
            SCRIPT_COMPARE(d.GetDlgItemText(CDeviceOpsWnd::IDC_USER), QStringLiteral("saved"));
            d.SetDlgItemText(CDeviceOpsWnd::IDC_USER, QStringLiteral("op"));
            d.SetDlgItemText(CDeviceOpsWnd::IDC_PASSWORD, QString::fromUtf8(c.typed));
            if (c.tick) {
                d.ClickDlgItem(CDeviceOpsWnd::IDC_PUBLIC_PASSWORD);
                SCRIPT_VERIFY(!d.IsDlgItemEnabled(CDeviceOpsWnd::IDC_PASSWORD));
            }
            d.ClickDlgItem(CDeviceOpsWnd::IDC_RESTART);
            return zo::IDCANCEL;
        });
        w.SendMessage(kMsgItemDeviceOps, 1, 0);
        QVERIFY2(w.useOpsCredentials, c.name);
        QCOMPARE(w.opsUserName, std::string("op"));
        QCOMPARE(w.opsPassword, std::string(c.expected));
        // Row 1 is not ticked, so the operation goes by the row given in the message and not by
        // the selection.
        QCOMPARE(FailedRows(w), QList<int>{1});
        QVERIFY(w.IsDlgItemEnabled(IDC_REFRESH));
    }
}

void OperationsTest::deviceOpsRefusals() {
    AppFixture fx;
    CVelmora w;
    Prepare(w, 2, {});
    // Empty account or password: said in the dialog, which stays open.
    UiSeam::QueueDialog([](ZoDialog& d) {
        d.SetDlgItemText(CDeviceOpsWnd::IDC_USER, QString());
        d.ClickDlgItem(CDeviceOpsWnd::IDC_RESTART);
        SCRIPT_COMPARE(Last(), QString::fromUtf8("请输入设备用户名"));
        // With the user name filled in, the next click gets past the first check and stops at the
        // password.
        d.SetDlgItemText(CDeviceOpsWnd::IDC_USER, QStringLiteral("op"));
        d.ClickDlgItem(CDeviceOpsWnd::IDC_RESTART);
        SCRIPT_COMPARE(Last(), QString::fromUtf8("请输入设备密码"));
        SCRIPT_VERIFY(!d.HasEnded());
        return zo::IDCANCEL;
    });
    w.SendMessage(kMsgItemDeviceOps, 0, 0);
    // The public password chosen while the main window's is empty.
    w.SetDlgItemText(IDC_EDIT_PASSWORD, QString());
    UiSeam::QueueDialog([](ZoDialog& d) {
        d.SetDlgItemText(CDeviceOpsWnd::IDC_USER, QStringLiteral("op"));
        d.ClickDlgItem(CDeviceOpsWnd::IDC_PUBLIC_PASSWORD);
        d.ClickDlgItem(CDeviceOpsWnd::IDC_RECOVE);
        return zo::IDCANCEL;
    });
    w.SendMessage(kMsgItemDeviceOps, 0, 0);
    QCOMPARE(Last(), QString::fromUtf8("设备操作密码错误"));
    // A refused operation must not leave credentials marked for use.
    QVERIFY(!w.useOpsCredentials);
    // A row without a device.
    w.SendMessage(kMsgItemDeviceOps, 7, 0);
    // The list has two rows, so row 7 has no device; the window says so itself.
    QCOMPARE(Last(), QString::fromUtf8("找不到设备信息"));
    QCOMPARE(FailedRows(w), QList<int>());
    QVERIFY(w.IsDlgItemEnabled(IDC_REFRESH));
}

void OperationsTest::deviceInfoTexts() {
    AppFixture fx;
    CVelmora w;
    // Starts with no devices, because the two used here are changed before they are added.
    Prepare(w, 0, {});
    SVelmoraDevice* licensed = MakeDevice(0);
    licensed->authorization = "1";
    // A SIM number is set on this device, yet the script expects the 4G value to be empty for both
    // rows.
    licensed->simNo = "8986001";
    SVelmoraDevice* temporary = MakeDevice(1);
    // An empty authorization has to be shown as 临时授权, and the value 1 of the other device as 授权.
    temporary->authorization = "";
    AppendDevice(w, licensed);
    AppendDevice(w, temporary);
    QStringList shown;
    for (int row : {0, 1}) {
        UiSeam::QueueDialog([&](ZoDialog& d) {
            SCRIPT_COMPARE(d.windowTitle(), QString::fromUtf8("设备信息"));
            SCRIPT_COMPARE(d.palette().color(QPalette::Window), QColor(Qt::white));
            SCRIPT_COMPARE(d.GetDlgItemText(CDeviceInfo::IDC_VALUE_NAME),
                           QString::fromUtf8("人脸识别终端"));
            SCRIPT_COMPARE(d.GetDlgItemText(CDeviceInfo::IDC_VALUE_MAC),
                           QString::fromStdString(w.List()->GetItemData(row)->netWorkMacAddress));
            SCRIPT_COMPARE(d.GetDlgItemText(CDeviceInfo::IDC_VALUE_4G), QString());
            // Read as its value, described by its caption.
            SCRIPT_COMPARE(d.GetDlgItem(CDeviceInfo::IDC_VALUE_SN)->accessibleDescription(),
                           QString::fromUtf8("SN号"));
            // Collected in row order and compared after the loop, the licensed device first.
            shown << d.GetDlgItemText(CDeviceInfo::IDC_VALUE_AUTHORIZATION);
            return zo::IDCANCEL;
        });
        w.SendMessage(kMsgItemDeviceInfo, row, 0);
    }
    QCOMPARE(shown, (QStringList{QString::fromUtf8("授权"), QString::fromUtf8("临时授权")}));
    // No record: nothing opens.
    w.SendMessage(kMsgItemDeviceInfo, 5, 0);
    // The two captions belong to the dialogs of rows 0 and 1; the request for row 5 added none.
    QCOMPARE(UiSeam::ModalCaptions().size(), 2);
}

// Supplies main, which creates the application object and runs the slots. The moc output is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(OperationsTest)
#include "operations_test.moc"
