// The platform layer the windows are built on: control tables, the operator seam, timers, the
// UI-thread hand-off, code page 936, the single-instance lock, and the skinned controls.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QAccessible>
#include <QtTest>
#include <atomic>
#include <cstring>
#include <thread>

#include "platform/dialog.h"
#include "platform/skin.h"
#include "platform/sysinfo.h"
#include "platform/text.h"
#include "platform/threadcall.h"
#include "platform/uiseam.h"

using namespace zo;

namespace {

// Columns are id, kind, caption, x, y, width, height in dialog units, then optional style flags.
// The eight rows are counted by controlsFromTable, which also relies on 104 being hidden and on
// IDC_STATIC marking a control that can't be looked up by id, so adding or moving a row means
// changing its numbers too.
const ControlSpec kControls[] = {
    {100, Ctl::Text, "名称", 4, 4, 40, 10, CS_RIGHT},
    {101, Ctl::Edit, "初值", 48, 4, 80, 12},
    {102, Ctl::ComboDropList, "", 48, 20, 80, 60},
    {103, Ctl::CheckBox, "全选", 4, 40, 40, 10},
    {IDOK, Ctl::Button, "确定", 20, 60, 40, 14, CS_DEFAULT},
    {IDCANCEL, Ctl::Button, "取消", 70, 60, 40, 14},
    {104, Ctl::Button, "隐藏", 120, 60, 40, 14, CS_HIDDEN},
    {IDC_STATIC, Ctl::StaticLine, "", 0, 56, 160, 1},
};
// 160 by 80 dialog units with a 9 pt font; controlsFromTable expects this to come out as 280 by
// 150 pixels.
const DialogTemplate kTemplate =
    MakeTemplate(200, "测试", 160, 80, "MS Shell Dlg", 9, DS_NONE, kControls);

// Two radio groups split by a label, a third split from the second by CS_GROUP alone, and a
// password edit.
// clang-format off
const ControlSpec kGroupControls[] = {
    {10, Ctl::Radio, "A1", 4, 4, 40, 10},
    {11, Ctl::Radio, "A2", 4, 16, 40, 10},
    {IDC_STATIC, Ctl::Text, "", 4, 28, 40, 10},
    {20, Ctl::Radio, "B1", 4, 40, 40, 10},
    {21, Ctl::Radio, "B2", 4, 52, 40, 10},
    {30, Ctl::Radio, "C1", 60, 4, 40, 10, CS_GROUP},
    {31, Ctl::Radio, "C2", 60, 16, 40, 10},
    {40, Ctl::Edit, "ab", 60, 40, 60, 12, CS_PASSWORD},
};
// clang-format on
const DialogTemplate kGroupTemplate =
    MakeTemplate(201, "分组", 160, 80, "MS Shell Dlg", 9, DS_NONE, kGroupControls);

// Walks the ids in table order, not in the order they were clicked, so the result can be compared
// with a fixed list such as A1, B1, C1. More than one caption from the same group shows up as
// well, which is how the tests notice a group that isn't exclusive.
QStringList CheckedRadios(const ZoDialog& d) {
    QStringList out;
    for (int id : {10, 11, 20, 21, 30, 31}) {
        if (d.IsDlgButtonChecked(id)) out << d.GetDlgItemText(id);
    }
    return out;
}

// Records what the dialog base class calls back: how often it was initialised and which timers
// fired, in order. It shows no window by itself; Create or DoModal does the work.
class TestDialog : public ZoDialog {
public:
    TestDialog() : ZoDialog(kTemplate) {}
    int inits = 0;
    QList<int> timers;

protected:
    bool OnInitDialog() override {
        ++inits;
        return true;
    }
    void OnTimer(int id) override {
        timers << id;
        // Killing the timer from its own handler makes it fire once. Otherwise a 10 ms timer could
        // add its id several times between two looks by the test, and the list would no longer
        // equal one entry.
        KillTimer(id);
    }
};

}  // namespace

class PlatformTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls this before each test function, and again for each data row. Scripted mode
    // keeps modal dialogs and message boxes from waiting for an operator, and the reset stops
    // answers, captions and messages of one test from reaching the next.
    void init() {
        UiSeam::SetScripted(true);
        UiSeam::Reset();
    }
    void controlsFromTable();
    void modalRunsThroughTheSeam();
    void messageBoxAnswers();
    void timersById();
    void blockingCallGivesUpWhenUnwanted();
    void codePage936();
    void singleInstanceLock();
    void defaultGatewayOfAnInterface();
    void resourceBesideExecutable();
    // QtTest pairs this with numericEditFilter by the _data suffix; it isn't run as a test of its
    // own, but supplies the rows that numericEditFilter fetches.
    void numericEditFilter_data();
    void numericEditFilter();
    void numericEditRefusesComposedText();
    void radioGroupsOfTheTable();
    void radioGroupsByKeyboard();
    void skinnedButtonsShowTheFocus();
    void passwordCharacter();
    void windowFontStaysOffTheControls();
    void pictureButton();
    void colourButtonAndSliderPaint();
    void sliderJumpsToClick();
};

void PlatformTest::controlsFromTable() {
    TestDialog d;
    QCOMPARE(d.GetDlgItem(101), nullptr);  // nothing before Create
    QCOMPARE(d.Create(), 0);
    // A second Create succeeds without building again: OnInitDialog has run once and there are
    // still eight controls, not sixteen.
    QCOMPARE(d.Create(), 0);
    QCOMPARE(d.inits, 1);
    QCOMPARE(d.Controls().size(), std::size_t{8});
    QCOMPARE(d.GetDlgItemText(101), QString::fromUtf8("初值"));
    QCOMPARE(d.GetDlgItemText(100), QString::fromUtf8("名称"));
    QVERIFY(d.Item<QComboBox>(102));
    QCOMPARE(d.GetDlgItem(999), nullptr);
    // The separator is among the eight controls counted above, yet its id finds nothing, because
    // IDC_STATIC is shared by controls that need no lookup.
    QCOMPARE(d.GetDlgItem(IDC_STATIC), nullptr);
    // Dialog units of a 9 pt font: 7 x 15 base units.
    QCOMPARE(d.GetDlgItem(101)->geometry(), QRect(84, 7, 140, 23));
    // Horizontally a unit is 7/4 pixel, vertically 15/8: 160 * 7 / 4 = 280 and 80 * 15 / 8 = 150.
    // For the edit above, x is 48 * 7 / 4 = 84 and the top 4 * 15 / 8 = 7.5 is cut to 7. Its
    // height of 23 equals the bottom edge, 16 * 15 / 8 = 30, less that 7.
    QCOMPARE(d.size(), QSize(280, 150));
    d.SetDlgItemInt(101, -42);
    QCOMPARE(d.GetDlgItemText(101), QStringLiteral("-42"));
    int clicks = 0;
    d.BindCommand(103, Notify::Clicked, [&] { ++clicks; });
    // ClickDlgItem acts as the operator would: it toggles the box, runs the bound command and
    // returns true. On a disabled or hidden control it returns false and the command doesn't run,
    // so the count stays at 1.
    QVERIFY(d.ClickDlgItem(103));
    QCOMPARE(d.IsDlgButtonChecked(103), 1);
    QCOMPARE(clicks, 1);
    d.EnableDlgItem(103, false);
    QVERIFY(!d.ClickDlgItem(103));  // disabled: no command
    QVERIFY(!d.ClickDlgItem(104));  // hidden
    QCOMPARE(clicks, 1);
    d.CheckDlgButton(103, 0);
    QCOMPARE(d.IsDlgButtonChecked(103), 0);
    // The handler combines both parameters, 4 * 10 + 2 = 42, so swapped or dropped arguments would
    // give another number. A message with no handler answers 0.
    d.BindMessage(0x400,
                  [](std::uintptr_t w, std::intptr_t l) { return std::intptr_t(w * 10 + l); });
    QCOMPARE(d.SendMessage(0x400, 4, 2), std::intptr_t{42});
    QCOMPARE(d.SendMessage(0x401, 4, 2), std::intptr_t{0});
}

void PlatformTest::modalRunsThroughTheSeam() {
    {
        TestDialog d;
        // Nothing is queued yet, so this run takes no script. It still adds a caption to the list
        // checked at the end of the test.
        QCOMPARE(d.DoModal(), IDCANCEL);  // unscripted: ends at once
    }
    // Queued scripts are used in order, one for each DoModal: the first goes to dialog a, the
    // second to b.
    UiSeam::QueueDialog([](ZoDialog& d) {
        d.SetDlgItemText(101, QStringLiteral("typed"));
        d.ClickDlgItem(IDOK);  // the default OnOK ends with IDOK
        // This value loses: the click on IDOK has already ended the dialog, so DoModal returns
        // IDOK. The second script ends nothing itself, and there its return value 7 becomes the
        // result.
        return IDCANCEL;
    });
    UiSeam::QueueDialog([](ZoDialog&) { return 7; });
    TestDialog a;
    QCOMPARE(a.DoModal(), IDOK);
    // The controls can still be read after the modal run has ended, so callers may fetch the input
    // then.
    QCOMPARE(a.GetDlgItemText(101), QStringLiteral("typed"));
    TestDialog b;
    QCOMPARE(b.DoModal(), 7);
    QCOMPARE(UiSeam::ModalCaptions(), (QStringList{"测试", "测试", "测试"}));
}

void PlatformTest::messageBoxAnswers() {
    // With no answer queued, the reply is the cautious button of the set: OK when it stands alone,
    // No for yes/no, Cancel for OK/cancel.
    QCOMPARE(MessageBox(nullptr, "a", QString(), MB_OK), IDOK);
    QCOMPARE(MessageBox(nullptr, "b", QString(), MB_YESNO | MB_ICONQUESTION), IDNO);
    // Serves one message box only: the next one, "d", falls back to the unscripted reply.
    UiSeam::QueueAnswer(IDYES);
    QCOMPARE(MessageBox(nullptr, "c", QStringLiteral("标题"), MB_YESNO), IDYES);
    QCOMPARE(MessageBox(nullptr, "d", QString(), MB_OKCANCEL), IDCANCEL);
    QCOMPARE(UiSeam::MessageTexts(), (QStringList{"a", "b", "c", "d"}));
    // An empty caption is recorded as the default title, a given one as it stands. The flags are
    // kept whole, icon bits included.
    QCOMPARE(UiSeam::Messages()[0].caption, QString::fromUtf8("提示"));
    QCOMPARE(UiSeam::Messages()[2].caption, QString::fromUtf8("标题"));
    QCOMPARE(UiSeam::Messages()[1].flags, unsigned(MB_YESNO | MB_ICONQUESTION));
    // One queued path answers one chooser. The file chooser after it finds the queue empty and
    // returns an empty string, as a cancelled choice.
    UiSeam::QueuePath(QStringLiteral("/tmp/x"));
    QCOMPARE(BrowseForFolder(nullptr, "t"), QStringLiteral("/tmp/x"));
    QCOMPARE(ChooseOpenFile(nullptr, "t"), QString());
}

void PlatformTest::timersById() {
    TestDialog d;
    d.Create();
    // Killing a timer that isn't running gives -1, killing a running one gives 0.
    QCOMPARE(d.KillTimer(5), -1);
    QCOMPARE(d.SetTimer(5, 10), 0);
    // A second, slow timer shows that ids are independent: when 5 has fired and been killed, 6
    // must still be running.
    QCOMPARE(d.SetTimer(6, 1000), 0);
    QVERIFY(d.IsTimerRunning(5));
    // The retrying compare runs the event loop while it waits; timers need that to be delivered.
    QTRY_COMPARE(d.timers, QList<int>{5});
    QVERIFY(!d.IsTimerRunning(5));
    QVERIFY(d.IsTimerRunning(6));
    QCOMPARE(d.KillTimer(6), 0);
    QVERIFY(!d.IsTimerRunning(6));
}

void PlatformTest::blockingCallGivesUpWhenUnwanted() {
    // Created on the test's thread, so work handed to this context has to run there.
    QObject context;
    // Runs and waits while wanted.
    std::atomic<bool> ran{false};
    std::atomic<bool> result{false};
    std::thread t1([&] {
        result = BlockingCall(
            &context, [&] { ran = true; }, [] { return true; });
    });
    // Keeps the event loop turning until the handed-over work has run. Joining first would block
    // the very thread the work needs.
    QTRY_VERIFY(ran.load());
    t1.join();
    QVERIFY(result.load());

    // The UI thread is busy joining the caller (as a closing socket joins its listener): the
    // call gives up instead of deadlocking, and the work never runs afterwards.
    std::atomic<bool> wanted{true};
    std::atomic<bool> late{false};
    std::atomic<bool> started{false};
    // The variable result still holds true from the first call, so finding false later proves that
    // this call wrote it.
    std::thread t2([&] {
        started = true;
        result = BlockingCall(
            &context, [&] { late = true; }, [&] { return wanted.load(); });
    });
    while (!started) std::this_thread::yield();
    // Gives the caller time to get from setting started into its wait, so that the wish is
    // withdrawn during the wait and not before it.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Must come before the join: this thread runs no events while it joins, so the caller can
    // leave its wait only by seeing that the call is no longer wanted.
    wanted = false;
    t2.join();  // without processing events
    QVERIFY(!result.load());
    // Delivers whatever the abandoned call may have left in the queue; the work must not run even
    // now.
    QCoreApplication::processEvents();
    QVERIFY(!late.load());

    // On the context's own thread it runs at once.
    bool here = false;
    // The missing predicate is accepted here, since a call on the context's own thread has nothing
    // to wait for.
    QVERIFY(BlockingCall(
        &context, [&] { here = true; }, nullptr));
    QVERIFY(here);
}

void PlatformTest::codePage936() {
    const QString zh = QString::fromUtf8("设备批量配置");
    const std::string ansi = ToAnsi(zh);
    // Six Chinese characters take two bytes each in code page 936, hence 12. AnsiLength counts
    // bytes in the same way, so two ASCII letters give 2.
    QCOMPARE(ansi.size(), std::size_t{12});
    QCOMPARE(QByteArray::fromStdString(ToAnsi(QString::fromUtf8("张"))), QByteArray("\xD5\xC5"));
    QCOMPARE(FromAnsi(ansi), zh);
    QCOMPARE(AnsiLength(QStringLiteral("ab")), std::size_t{2});
    // A character the code page lacks becomes '?'; broken input becomes U+FFFD.
    QCOMPARE(QByteArray::fromStdString(ToAnsi(QString::fromUtf8("a😀b"))), QByteArray("a?b"));
    // 0xD5 opens a two-byte character whose second byte is missing. The three bytes expected after
    // the "a" are U+FFFD in UTF-8.
    QCOMPARE(FromAnsi(std::string("a\xD5")), QString::fromUtf8("a\xEF\xBF\xBD"));
    char* narrow = CTSTR2STR(zh);
    QVERIFY(narrow);
    QCOMPARE(std::strlen(narrow), std::size_t{12});
    QCOMPARE(CSTR2TSTR(narrow), zh);
    // CTSTR2STR hands over a zero-terminated buffer that the caller owns and must release with
    // delete[].
    delete[] narrow;
    QCOMPARE(CSTR2TSTR(nullptr), QString());
}

void PlatformTest::singleInstanceLock() {
    QTemporaryDir dir;
    // The lock file goes under this directory, so it has to be set before the first SingleInstance
    // is made. The temporary directory keeps the test apart from locks held by programs of the
    // user.
    qputenv("XDG_RUNTIME_DIR", dir.path().toLocal8Bit());
    // Held by pointer so that it can be destroyed in the middle of the test, while the other
    // instances live on.
    auto first = std::make_unique<SingleInstance>(QStringLiteral("LockTest"));
    QVERIFY(!first->AlreadyRunning());
    QCOMPARE(first->Path(), dir.filePath("LockTest.lock"));
    SingleInstance second(QStringLiteral("LockTest"));
    QVERIFY(second.AlreadyRunning());
    SingleInstance other(QStringLiteral("Other"));
    QVERIFY(!other.AlreadyRunning());
    first.reset();  // released with its holder
    // The refused second instance still exists at this point, so this also shows that a failed
    // attempt holds nothing that would block a later one.
    SingleInstance third(QStringLiteral("LockTest"));
    QVERIFY(!third.AlreadyRunning());
}

void PlatformTest::resourceBesideExecutable() {
    QTemporaryDir dir;
    // The working folder belongs to the whole process and later tests share it, so it's put back
    // at the end.
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    // Not below the working folder: found beside the executable (copied there by the build).
    const QString beside = ResourcePath(QStringLiteral(".\\res\\refresh.png"));
    QCOMPARE(beside, QDir::cleanPath(QCoreApplication::applicationDirPath() +
                                     QStringLiteral("/res/refresh.png")));
    QDir().mkpath(QStringLiteral("res"));
    // An empty file is enough, as the lookup goes by existence. Once it's there, the same request
    // resolves to the working folder, which takes precedence over the executable's folder.
    QFile f(QStringLiteral("res/refresh.png"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    QCOMPARE(ResourcePath(QStringLiteral(".\\res\\refresh.png")),
             QDir(dir.path()).filePath(QStringLiteral("res/refresh.png")));
    QDir::setCurrent(previous);
}

void PlatformTest::numericEditFilter_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<bool>("selectAll");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("result");
    // The second point is dropped but the digit after it is kept: 1, point, 2, 3 gives 1.23.
    // Filtering goes key by key and doesn't reject the whole input.
    QTest::newRow("one point only") << "" << false << "1.2.3"
                                    << "1.23";
    QTest::newRow("minus after digit") << "5" << false << "-"
                                       << "5";
    // The selected 5 is about to be replaced, so the minus would stand first and is allowed.
    // Judging by the old text alone would refuse it.
    QTest::newRow("minus over selection") << "5" << true << "-"
                                          << "-";
    QTest::newRow("minus first") << "" << false << "-7"
                                 << "-7";
    // Letters, the plus sign and the space are all dropped, leaving the digits 1 and 2.
    QTest::newRow("letters") << "" << false << "a1b+2 "
                             << "12";
}

void PlatformTest::numericEditFilter() {
    QFETCH(QString, start);
    QFETCH(bool, selectAll);
    QFETCH(QString, typed);
    QFETCH(QString, result);
    CEditEx edit;
    edit.setText(start);
    // Either everything is selected, so typing replaces it, or the cursor goes to the end with
    // nothing selected.
    if (selectAll)
        edit.selectAll();
    else
        edit.end(false);
    QTest::keyClicks(&edit, typed);
    QCOMPARE(edit.text(), result);
    // Editing keys have to get through the character filter: each result must lose exactly its
    // last character, for example 1.23 becomes 1.2.
    QTest::keyClick(&edit, Qt::Key_Backspace);
    QCOMPARE(edit.text(), result.left(result.size() - 1));
}

void PlatformTest::numericEditRefusesComposedText() {
    CEditEx edit;
    edit.setText(QStringLiteral("1"));
    edit.end(false);
    // A character outside the basic plane arrives as one key press of two UTF-16 units.
    QKeyEvent emoji(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUtf8("😀"));
    QApplication::sendEvent(&edit, &emoji);
    // Text from an input method arrives as a commit string and not as key presses, so it needs the
    // same filtering on a second path. The Chinese character is refused while the 7 is taken,
    // which shows that the path isn't simply closed.
    QInputMethodEvent chinese(QString(), {});
    chinese.setCommitString(QString::fromUtf8("中"));
    QApplication::sendEvent(&edit, &chinese);
    QInputMethodEvent digit(QString(), {});
    digit.setCommitString(QStringLiteral("7"));
    QApplication::sendEvent(&edit, &digit);
    QCOMPARE(edit.text(), QStringLiteral("17"));
}

void PlatformTest::radioGroupsOfTheTable() {
    ZoDialog d(kGroupTemplate);
    d.Create();
    int commands = 0;
    QStringList seen;
    // Taking the snapshot inside the handler checks the order: A1 must already be cleared when the
    // command for A2 runs, or seen would list both.
    d.BindCommand(11, Notify::Clicked, [&] {
        ++commands;
        seen = CheckedRadios(d);  // the group as the click left it
    });
    QVERIFY(d.ClickDlgItem(10));
    QVERIFY(d.ClickDlgItem(20));
    QVERIFY(d.ClickDlgItem(30));
    // One radio in each of three groups can be checked at once, so both ways of separating groups
    // in the table work.
    QCOMPARE(CheckedRadios(d), (QStringList{"A1", "B1", "C1"}));
    QVERIFY(d.ClickDlgItem(11));
    QCOMPARE(commands, 1);
    QCOMPARE(seen, (QStringList{"A2", "B1", "C1"}));
    QVERIFY(d.ClickDlgItem(31));
    QCOMPARE(CheckedRadios(d), (QStringList{"A2", "B1", "C2"}));
    QVERIFY(d.ClickDlgItem(31));  // a checked radio stays checked
    QCOMPARE(CheckedRadios(d), (QStringList{"A2", "B1", "C2"}));
    // The program sets single radios; CheckRadioButton sets a range.
    d.CheckDlgButton(21, 1);
    QCOMPARE(CheckedRadios(d), (QStringList{"A2", "B1", "B2", "C2"}));
    d.CheckDlgButton(21, 0);
    d.CheckDlgButton(20, 0);
    QCOMPARE(CheckedRadios(d), (QStringList{"A2", "C2"}));
    // The arguments are the first and last id of the range and the id to check. Radios outside 20
    // to 21 keep their state.
    d.CheckRadioButton(20, 21, 21);
    QCOMPARE(CheckedRadios(d), (QStringList{"A2", "B2", "C2"}));
}

// A radio group is one Tab stop (its checked radio, else its first), the arrows move inside it,
// round at the ends, and check what they reach; screen readers hear radio buttons.
void PlatformTest::radioGroupsByKeyboard() {
    ZoDialog d(kGroupTemplate);
    d.Create();
    d.show();
    // Without an active window no widget has the keyboard focus, and focusWidget would return null
    // below.
    QApplication::setActiveWindow(&d);
    QVERIFY(QTest::qWaitForWindowActive(&d));
    // Leaves the groups in different states: the first is checked on its first radio, the second
    // has none checked, the third is checked on its last. That's why the stops are 10, 20 and 31,
    // followed by the edit 40.
    QVERIFY(d.ClickDlgItem(10));
    QVERIFY(d.ClickDlgItem(31));
    QStringList stops;
    d.GetDlgItem(10)->setFocus();
    for (int i = 0; i < 4; ++i) {
        // The control id is read back from a property on the widget. The stop is noted before Tab
        // is pressed, so the list begins with the radio focused above.
        stops << QString::number(QApplication::focusWidget()->property("zoControlId").toInt());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(stops, (QStringList{"10", "20", "31", "40"}));
    int commands = 0;
    d.BindCommand(30, Notify::Clicked, [&] { ++commands; });
    d.GetDlgItem(31)->setFocus();
    QTest::keyClick(d.GetDlgItem(31), Qt::Key_Up);
    QCOMPARE(QApplication::focusWidget(), d.GetDlgItem(30));
    QCOMPARE(CheckedRadios(d), (QStringList{"A1", "C1"}));
    QCOMPARE(commands, 1);  // an arrow's check is the operator's, as a click
    QTest::keyClick(d.GetDlgItem(30), Qt::Key_Up);  // round to the group's end
    QCOMPARE(QApplication::focusWidget(), d.GetDlgItem(31));
    QCOMPARE(CheckedRadios(d), (QStringList{"A1", "C2"}));
    // A disabled radio is passed over; the group's Tab stop follows the check.
    d.EnableDlgItem(21, false);
    d.GetDlgItem(20)->setFocus();
    QTest::keyClick(d.GetDlgItem(20), Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), d.GetDlgItem(20));
    QVERIFY(d.GetDlgItem(20)->focusPolicy() & Qt::TabFocus);
    // 30 gave up its Tab stop when the arrow moved the check on to 31.
    QVERIFY(!(d.GetDlgItem(30)->focusPolicy() & Qt::TabFocus));
    QCOMPARE(QAccessible::queryAccessibleInterface(d.GetDlgItem(20))->role(), QAccessible::RadioButton);
}

// The keyboard focus of a skinned button shows in the highlight colour, apart from hovering.
void PlatformTest::skinnedButtonsShowTheFocus() {
    QWidget window;
    auto* color = new ColorButton(QStringLiteral("OK"), &window);
    color->setGeometry(10, 10, 100, 30);
    auto* picture = new CPicButton(QStringLiteral("Refresh"), &window);
    picture->setGeometry(10, 50, 150, 30);
    auto* elsewhere = new QPushButton(QStringLiteral("x"), &window);
    elsewhere->setGeometry(10, 90, 40, 20);
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // As an opaque RGB value this can be compared directly with pixels of the RGB32 image made
    // below.
    const QRgb highlight = window.palette().color(QPalette::Highlight).rgb();
    const auto highlighted = [highlight](QPushButton* b) {
        const QImage image = b->grab().toImage().convertToFormat(QImage::Format_RGB32);
        int n = 0;
        for (int y = 0; y < image.height(); ++y) {
            // Adds 1 for each pixel that has exactly the highlight colour; blended edge pixels
            // don't count.
            for (int x = 0; x < image.width(); ++x) n += image.pixel(x, y) == highlight;
        }
        return n;
    };
    for (QPushButton* b : {static_cast<QPushButton*>(color), static_cast<QPushButton*>(picture)}) {
        // Takes the focus away from the button under test first, so its count without focus must
        // be 0.
        elsewhere->setFocus(Qt::TabFocusReason);
        QCOMPARE(highlighted(b), 0);
        b->setFocus(Qt::TabFocusReason);
        // For the 100 pixel wide button more than 200 pixels must match, for the 150 pixel one
        // more than 300. A single line along the top and bottom isn't enough; the mark has to be
        // plainer than that.
        QVERIFY2(highlighted(b) > 2 * b->width(), qPrintable(b->text()));
    }
}

void PlatformTest::passwordCharacter() {
    ZoDialog d(kGroupTemplate);
    d.Create();
    auto* edit = d.Item<QLineEdit>(40);
    // CS_PASSWORD in the table masks the two letters from the start.
    QCOMPARE(edit->displayText(), QStringLiteral("**"));
    // A null character turns the masking off. Only the display changes; text() goes on returning
    // what was entered.
    SetPasswordChar(edit, QChar());
    QCOMPARE(edit->displayText(), QStringLiteral("ab"));
    SetPasswordChar(edit, QLatin1Char('*'));
    QCOMPARE(edit->displayText(), QStringLiteral("**"));
    QCOMPARE(edit->text(), QStringLiteral("ab"));
    QLineEdit other(QStringLiteral("xyz"));
    SetPasswordChar(&other, QLatin1Char('#'));
    QCOMPARE(other.displayText(), QStringLiteral("###"));
    // The mask character belongs to each edit: giving the other one '#' must not change this one.
    QCOMPARE(edit->displayText(), QStringLiteral("**"));
}

void PlatformTest::windowFontStaysOffTheControls() {
    TestDialog d;
    d.Create();
    const QFont templateFont = d.font();
    QFont big = templateFont;
    big.setPointSize(23);
    d.setFont(big);
    QCOMPARE(d.font().pointSize(), 23);
    // Qt normally passes a window's font on to its children. Here the controls have to keep the
    // template's size, since their geometry was worked out from that font.
    for (QWidget* c : d.Controls()) QCOMPARE(c->font().pointSize(), templateFont.pointSize());
    // A font given to a control is its own.
    d.GetDlgItem(100)->setFont(big);
    QCOMPARE(d.GetDlgItem(100)->font().pointSize(), 23);
    QCOMPARE(d.GetDlgItem(101)->font().pointSize(), templateFont.pointSize());
    bool ok = false;
    // Spaces around the number are ignored.
    d.SetDlgItemText(101, QStringLiteral(" -42 "));
    QCOMPARE(d.GetDlgItemInt(101, &ok), -42);
    QVERIFY(ok);
    // The number has to fill the whole text: 4x gives 0 and false, not 4. As 0 is also a valid
    // value, callers must look at the flag to tell the two apart.
    d.SetDlgItemText(101, QStringLiteral("4x"));
    QCOMPARE(d.GetDlgItemInt(101, &ok), 0);
    QVERIFY(!ok);
}

void PlatformTest::pictureButton() {
    CPicButton b(QString::fromUtf8("刷新"));
    b.resize(147, 30);
    // A file that can't be loaded is reported as -1, and the button goes on working without an
    // image.
    QCOMPARE(b.SetImage(QStringLiteral("/no/such/file.png")), -1);
    QVERIFY(!b.HasImage());
    // Without an image only the frame and caption are drawn: the pixels beside the caption
    // are the background colour.
    b.SetBackColor(QColor(10, 20, 30));
    const QImage plain = b.grab().toImage();
    QCOMPARE(plain.pixelColor(20, 15), QColor(10, 20, 30));
    QImage red(8, 8, QImage::Format_RGB32);
    // One flat colour, so a sampled pixel tells whether the image was drawn there, however it was
    // scaled.
    red.fill(Qt::red);
    b.SetImage(red);
    QCOMPARE(b.grab().toImage().pixelColor(15, 15), QColor(Qt::red));

    int clicks = 0;
    QObject::connect(&b, &QPushButton::clicked, [&] { ++clicks; });
    b.show();
    QVERIFY(QTest::qWaitForWindowExposed(&b));
    QTest::mouseClick(&b, Qt::LeftButton);
    QCOMPARE(clicks, 1);
    // Two quick clicks arrive as press, release, double click, release: two commands.
    const QPointF at(70, 15);
    // The double click event stands in for the second press. If it were not handled as a press,
    // the last release would have nothing to complete and the count would end at 2 instead of 3.
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                              QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
        QMouseEvent e(type, at, b.mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
        QApplication::sendEvent(&b, &e);
    }
    QCOMPARE(clicks, 3);
}

void PlatformTest::colourButtonAndSliderPaint() {
    ColorButton b(QString::fromUtf8("筛选"));
    b.resize(84, 24);
    b.SetFaceColor(QColor(186, 181, 184));
    QCOMPARE(b.grab().toImage().pixelColor(12, 12), QColor(186, 181, 184));

    CustomSlider s;
    s.setRange(0, 100);
    // Half of the range puts the thumb near the middle of the 200 pixels, so the samples at x = 20
    // and x = 180 lie clearly on either side of it.
    s.setValue(50);
    s.resize(200, 24);
    const QImage img = s.grab().toImage();
    QCOMPARE(img.pixelColor(0, 1), QColor(201, 227, 253));  // beside the track
    QCOMPARE(img.pixelColor(20, 1), QColor(148, 40, 255));  // done: left of the thumb
    QCOMPARE(img.pixelColor(img.width() - 20, 1), QColor(192, 192, 192));  // still to go
}

void PlatformTest::sliderJumpsToClick() {
    CustomSlider s;
    s.setRange(0, 100);
    s.resize(208, 24);
    s.show();
    const int x = 150;
    QTest::mouseClick(&s, Qt::LeftButton, {}, QPoint(x, 12));
    // Compares with the slider's own mapping, then with a fixed range so that a wrong mapping
    // can't confirm itself: 150 of 208 pixels is about 72 percent.
    QCOMPARE(s.value(), s.PositionForX(x));
    QVERIFY(s.value() > 60 && s.value() < 80);
    // A click at the extreme left has to give the minimum exactly.
    QTest::mouseClick(&s, Qt::LeftButton, {}, QPoint(1, 12));
    QCOMPARE(s.value(), 0);
}

// The routing table as the system lists it: only an interface's own default route through a
// gateway counts (the addresses are the 32-bit number in memory order, in hexadecimal).
void PlatformTest::defaultGatewayOfAnInterface() {
    // A default route has destination 00000000. In the flags, 1 means up and 2 means through a
    // gateway, so 0003 is needed: eth1's default has only 1 and eth2's only 2.
    const std::string table =
        "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
        "eth1\t00004D0A\t00000000\t0001\t0\t0\t0\t0000FFFF\t0\t0\t0\n"
        "eth0\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
        "eth1\t00000000\t00000000\t0001\t0\t0\t0\t00000000\t0\t0\t0\n"
        "eth2\t00000000\t0201A8C0\t0002\t0\t0\t0\t00000000\t0\t0\t0\n"
        "eth3\t00000000\t01004D0A\t0003\t0\t0\t0\t00000000\t0\t0\t0";
    // 0101A8C0 is read from its last byte to its first: C0, A8, 01, 01 is 192.168.1.1. In the same
    // way 01004D0A gives 10.77.0.1.
    QCOMPARE(zo::DefaultGatewayIn(table, "eth0"), std::string("192.168.1.1"));
    QCOMPARE(zo::DefaultGatewayIn(table, "eth1"), std::string());  // on-link routes only
    QCOMPARE(zo::DefaultGatewayIn(table, "eth2"), std::string());  // a route that is down
    QCOMPARE(zo::DefaultGatewayIn(table, "eth3"), std::string("10.77.0.1"));  // last line, no newline
    // The name must match in full; a prefix of eth0 finds nothing.
    QCOMPARE(zo::DefaultGatewayIn(table, "eth"), std::string());
    std::string mask, gateway;
    // Loopback is used because it's an address a machine normally has, with a known mask. The
    // gateway isn't compared.
    QVERIFY(zo::LocalAddressNetwork("127.0.0.1", &mask, &gateway));
    QCOMPARE(mask, std::string("255.0.0.0"));
    // Fails for an address that no local interface carries, and likewise for text that isn't an
    // address.
    QVERIFY(!zo::LocalAddressNetwork("203.0.113.77", &mask, &gateway));
    QVERIFY(!zo::LocalAddressNetwork("no address", &mask, &gateway));
}

// Supplies main with the application object that widgets need, then runs the slots. The moc file
// has to be included here because the Q_OBJECT class is declared in a source file and not in a
// header.
QTEST_MAIN(PlatformTest)
#include "platform_test.moc"
