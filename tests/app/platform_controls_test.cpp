// Every control kind the dialog base builds from a table, in one dialog, with the behaviour the
// dialogs and pages rely on: the address entry, the password eye, pages inside a frame, skins,
// lists, sliders, pickers, number edits, accessible names, tab order, and PostCall.
#include <QAccessible>
#include <QClipboard>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QRadioButton>
#include <QTabBar>
#include <QtTest>
#include <algorithm>
#include <atomic>
#include <thread>
#include <typeinfo>

#include "platform/childpage.h"
#include "platform/dialog.h"
#include "platform/ipaddress.h"
#include "platform/skin.h"
#include "platform/threadcall.h"
#include "platform/uiseam.h"

using namespace zo;

namespace {

enum : int {
    IDC_ADDRESS = 101,
    IDC_MASK = 103,
    IDC_PASSWORD = 105,
    IDC_EYE = 106,
    IDC_LEVEL = 108,
    IDC_START = 110,
    IDC_END = 111,
    IDC_DATE = 112,
    IDC_VOLUME = 113,
    IDC_PROGRESS = 114,
    IDC_TIPS = 116,
    IDC_TABS = 117,
    IDC_FRAME = 118,
    IDC_DHCP = 119,
    IDC_STATIC_MODE = 120,
    IDC_THRESHOLD = 122,
    IDC_OK = 123,
    IDC_BROWSE = 124,
    IDC_REFRESH = 125,
    IDC_BRIGHTNESS = 126,
    kEyeTimer = 7,
};

// clang-format off
const ControlSpec kControls[] = {
    {100, Ctl::Text, "起始地址:", 4, 4, 40, 10},
    {IDC_ADDRESS, Ctl::IpAddress, "", 48, 4, 80, 12},
    {102, Ctl::Text, "子网掩码:", 4, 20, 40, 10},
    {IDC_MASK, Ctl::IpAddress, "255.255.255.0", 48, 20, 80, 12, CS_DISABLED},
    {104, Ctl::Text, "密码:", 4, 36, 40, 10},
    {IDC_PASSWORD, Ctl::Edit, "", 48, 36, 80, 12, CS_PASSWORD},
    {IDC_EYE, Ctl::OwnerDrawButton, "查看", 130, 36, 12, 12},
    {107, Ctl::Text, "活体检测等级:", 4, 52, 40, 10},
    {IDC_LEVEL, Ctl::ComboDropList, "", 48, 52, 80, 60},
    {109, Ctl::Text, "活体检测时间段:", 4, 68, 40, 10},
    {IDC_START, Ctl::DateTime, "", 48, 68, 40, 12, CS_TIME},
    {IDC_STATIC, Ctl::Text, "~", 90, 68, 6, 10},
    {IDC_END, Ctl::DateTime, "", 98, 68, 40, 12, CS_TIME},
    {127, Ctl::Text, "设置时间:", 140, 68, 10, 10},
    {IDC_DATE, Ctl::DateTime, "", 150, 68, 50, 12},
    {IDC_VOLUME, Ctl::Slider, "", 48, 84, 80, 12},
    {IDC_PROGRESS, Ctl::Progress, "", 150, 84, 80, 12},
    {115, Ctl::Text, "比对成功", 4, 100, 40, 10},
    {IDC_TIPS, Ctl::ListBox, "", 4, 112, 80, 40},
    {IDC_TABS, Ctl::Tab, "", 150, 100, 100, 14},
    {IDC_FRAME, Ctl::Frame, "", 150, 116, 100, 50},
    {IDC_DHCP, Ctl::Radio, "动态", 4, 156, 30, 10},
    {IDC_STATIC_MODE, Ctl::Radio, "静态", 40, 156, 30, 10},
    {121, Ctl::Text, "测温补偿", 4, 170, 40, 10},
    {IDC_THRESHOLD, Ctl::Edit, "", 48, 170, 40, 12, CS_FLOAT},
    {IDC_OK, Ctl::OwnerDrawButton, "确认", 4, 186, 40, 14},
    {IDC_BROWSE, Ctl::OwnerDrawButton, "...", 48, 186, 14, 14},
    {IDC_REFRESH, Ctl::OwnerDrawButton, "刷新", 66, 186, 60, 14},
    {IDC_BRIGHTNESS, Ctl::Slider, "", 150, 186, 80, 12},
};

const ControlSkin kSkins[] = {
    ColorButtonSkin(IDC_OK, Rgb(1, 189, 209)),
    PictureButtonSkin(IDC_BROWSE, ".\\res\\no-such-image.png", Caption::WithoutImage,
                      Rgb(0xF0, 0xF0, 0xF0)),
    PictureButtonSkin(IDC_REFRESH, ".\\res\\refresh.png"),
    PictureButtonSkin(IDC_EYE, ".\\res\\see.png", Caption::Hidden, Rgb(240, 240, 240)),
    SliderSkin(IDC_BRIGHTNESS),
};
// clang-format on

const DialogTemplate kTemplate =
    MakeTemplate(300, "控件", 260, 204, "MS Shell Dlg", 9, DS_NONE, kControls);

const ControlSpec kPageControls[] = {
    {200, Ctl::Text, "休眠时间", 4, 4, 40, 10},
    {201, Ctl::Edit, "", 48, 4, 40, 12},
};
const DialogTemplate kPageTemplate =
    MakeTemplate(301, "", 100, 50, "MS Shell Dlg", 9, DS_NONE, kPageControls);

class AllControls : public ZoDialog {
public:
    AllControls() : ZoDialog(kTemplate) {
        SetSkins(kSkins, [this](const ControlSkin& skin) { failedImages << skin.image; });
    }
    QStringList failedImages;
    QList<int> timers;
    QList<std::pair<int, Notify>> commands;

    void Watch(int id, Notify code) {
        BindCommand(id, code, [this, id, code] { commands.append({id, code}); });
    }

protected:
    bool OnInitDialog() override {
        AddPasswordEye(IDC_EYE, IDC_PASSWORD, kEyeTimer);
        return true;
    }
    void OnTimer(int id) override { timers << id; }
};

// A window that builds some controls itself and takes the skinned ones from the table, reading
// the images later (as the main window does once its log runs).
class OwnSkins : public ZoDialog {
public:
    OwnSkins() : ZoDialog(kTemplate) {}
    QStringList failedImages;
    void ReadImages() {
        LoadSkinImages(kSkins, [this](const ControlSkin& skin) { failedImages << skin.image; });
    }

protected:
    QWidget* CreateControl(const ControlSpec& spec, QWidget* parent, const QRect&) override {
        if (spec.id == IDC_TIPS) return new QListWidget(parent);
        return CreateSkinned(kSkins, spec, parent);
    }
};

class SleepPage : public ZoChildPage {
public:
    SleepPage() : ZoChildPage(kPageTemplate) {}
    int fills = 0;
    int Fill() override {
        ++fills;
        SetDlgItemInt(201, 30);
        return 0;
    }
};

CIpAddressCtrl* Ip(const ZoDialog& d, int id) {
    return d.Item<CIpAddressCtrl>(id);
}

// Types text key by key into whatever field of the window has the focus, as the operator does.
void TypeKeys(QWidget* window, const QString& text) {
    for (QChar c : text) QTest::keyClick(window->focusWidget(), c.toLatin1());
}

QString AccessibleValue(QWidget* w) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    return a ? a->text(QAccessible::Value) : QStringLiteral("<no interface>");
}

// The table control a focus-chain widget belongs to (an octet field belongs to its address).
QWidget* TableControlOf(const ZoDialog& d, QWidget* w) {
    const auto& controls = d.Controls();
    for (QWidget* c = w; c && c != &d; c = c->parentWidget()) {
        if (std::find(controls.begin(), controls.end(), c) != controls.end()) return c;
    }
    return nullptr;
}

}  // namespace

class PlatformControlsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() {
        UiSeam::SetScripted(true);
        UiSeam::Reset();
    }
    void kindsSkinsAndNamesFromTheTable();
    void addressTyping_data();
    void addressTyping();
    void addressPasteBytesAndDisabled();
    void eyeShowsThenMasksAgain();
    void pageSitsInItsFrame();
    void listsSlidersAndPickers();
    void decimalNumbers_data();
    void decimalNumbers();
    void tabOrderIsTableOrder();
    void postCallFromAnotherThread();
};

void PlatformControlsTest::kindsSkinsAndNamesFromTheTable() {
    AllControls d;
    QCOMPARE(d.Create(), 0);
    struct Expected {
        int id;
        const std::type_info& type;
        const char* name;  // accessible name
    };
    const Expected expected[] = {
        {IDC_ADDRESS, typeid(CIpAddressCtrl), "起始地址:"},
        {IDC_MASK, typeid(CIpAddressCtrl), "子网掩码:"},
        {IDC_PASSWORD, typeid(QLineEdit), "密码:"},
        {IDC_EYE, typeid(CPicButton), "查看"},  // image only: named by its caption
        {IDC_LEVEL, typeid(QComboBox), "活体检测等级:"},
        {IDC_START, typeid(QTimeEdit), "活体检测时间段:"},
        {IDC_END, typeid(QTimeEdit), "活体检测时间段:"},  // "~" names nothing
        {IDC_DATE, typeid(QDateEdit), "设置时间:"},       // the nearest label of its row
        {IDC_VOLUME, typeid(QSlider), ""},
        {IDC_PROGRESS, typeid(QProgressBar), ""},
        {IDC_TIPS, typeid(QListWidget), "比对成功"},  // the label above it
        {IDC_TABS, typeid(QTabBar), ""},
        {IDC_FRAME, typeid(QFrame), ""},
        {IDC_DHCP, typeid(QRadioButton), "动态"},
        {IDC_THRESHOLD, typeid(CEditEx), "测温补偿"},
        {IDC_OK, typeid(ColorButton), "确认"},
        {IDC_BROWSE, typeid(CPicButton), "浏览"},  // dots alone say nothing
        {IDC_REFRESH, typeid(CPicButton), "刷新"},
        {IDC_BRIGHTNESS, typeid(CustomSlider), ""},
    };
    for (const Expected& e : expected) {
        QWidget* w = d.GetDlgItem(e.id);
        QVERIFY2(w && typeid(*w) == e.type, qPrintable(QString::number(e.id)));
        QCOMPARE(w->accessibleName(), QString::fromUtf8(e.name));
    }
    // Skins: colours applied; the missing image is reported and its fallback caption shows;
    // the image beside the program is read and the caption stays beside it.
    QCOMPARE(d.Item<ColorButton>(IDC_OK)->FaceColor(), QColor(1, 189, 209));
    QCOMPARE(d.failedImages, QStringList{".\\res\\no-such-image.png"});
    QVERIFY(d.Item<CPicButton>(IDC_BROWSE)->ShowsCaption());
    QVERIFY(d.Item<CPicButton>(IDC_REFRESH)->HasImage());
    QVERIFY(d.Item<CPicButton>(IDC_REFRESH)->ShowsCaption());
    QVERIFY(!d.Item<CPicButton>(IDC_EYE)->ShowsCaption());
    // The same skins taken by a window's own CreateControl; its images come when it asks.
    OwnSkins own;
    own.Create();
    QVERIFY(own.Item<ColorButton>(IDC_OK));
    QVERIFY(own.Item<CustomSlider>(IDC_BRIGHTNESS));
    QVERIFY(own.Item<CIpAddressCtrl>(IDC_ADDRESS));
    QVERIFY(own.Item<QListWidget>(IDC_TIPS));
    QVERIFY(!own.Item<CPicButton>(IDC_REFRESH)->HasImage());
    own.ReadImages();
    QVERIFY(own.Item<CPicButton>(IDC_REFRESH)->HasImage());
    QCOMPARE(own.failedImages, d.failedImages);

    // The IP control reads its value out to screen readers.
    QCOMPARE(AccessibleValue(d.GetDlgItem(IDC_MASK)), QStringLiteral("255.255.255.0"));
    // Radio groups stay the table's.
    QVERIFY(d.ClickDlgItem(IDC_DHCP));
    QVERIFY(d.ClickDlgItem(IDC_STATIC_MODE));
    QCOMPARE(d.IsDlgButtonChecked(IDC_DHCP), 0);
}

void PlatformControlsTest::addressTyping_data() {
    QTest::addColumn<QString>("start");  // what the fields show before, "" for blank
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("filled");
    QTest::newRow("dots between short fields") << "" << "10.7.0.1"
                                               << "10.7.0.1" << 4;
    QTest::newRow("full fields move on, the dot after them is no skip")
        << "" << "192.168.100.200"
        << "192.168.100.200" << 4;
    QTest::newRow("digits straight on") << "" << "192168001010"
                                        << "192.168.1.10" << 4;
    QTest::newRow("a digit passing 255 is refused") << "" << "300.256.1.999"
                                                    << "30.25.1.99" << 4;
    QTest::newRow("letters and signs refused") << "" << "1a.-2.b3.4x"
                                               << "1.2.3.4" << 4;
    QTest::newRow("a dot in an empty field stays") << "" << "1..2"
                                                   << "1.2.0.0" << 2;
    QTest::newRow("dot in the last field is ignored") << "" << "1.2.3.4.5"
                                                      << "1.2.3.45" << 4;
    // Fields pre-filled with 0, as a dialog opens them: the dot after an automatic move must not
    // move again because the next field shows a value.
    QTest::newRow("mask over zeros") << "0.0.0.0" << "255.255.0.0"
                                     << "255.255.0.0" << 4;
    QTest::newRow("short fields over zeros") << "0.0.0.0" << "10.77.0.1"
                                             << "10.77.0.1" << 4;
    QTest::newRow("full fields over an address") << "10.1.2.3" << "192.168.100.200"
                                                 << "192.168.100.200" << 4;
    QTest::newRow("a second dot after a move moves on") << "0.0.0.0" << "255..7"
                                                        << "255.0.7.0" << 4;
}

void PlatformControlsTest::addressTyping() {
    QFETCH(QString, start);
    QFETCH(QString, keys);
    QFETCH(QString, address);
    QFETCH(int, filled);
    AllControls d;
    d.Create();
    int edits = 0;
    d.BindCommand(IDC_ADDRESS, Notify::EditChange, [&] { ++edits; });
    CIpAddressCtrl* ip = Ip(d, IDC_ADDRESS);
    if (!start.isEmpty()) QCOMPARE(ip->SetAddress(start), 0);
    ip->Field(0)->setFocus();
    ip->Field(0)->selectAll();  // as Tab into the field selects it
    QCOMPARE(d.focusWidget(), ip->Field(0));
    TypeKeys(&d, keys);
    QCOMPARE(ip->Address(), address);
    QCOMPARE(d.GetDlgItemText(IDC_ADDRESS), address);
    QCOMPARE(AccessibleValue(ip), address);
    std::uint8_t octets[4];
    QCOMPARE(ip->GetAddress(octets), filled);
    QVERIFY(edits > 0);
}

void PlatformControlsTest::addressPasteBytesAndDisabled() {
    AllControls d;
    d.Create();
    CIpAddressCtrl* ip = Ip(d, IDC_ADDRESS);
    QVERIFY(ip->IsBlank());
    QCOMPARE(ip->Address(), QStringLiteral("0.0.0.0"));
    // A whole address pasted into any field fills all four.
    QApplication::clipboard()->setText(QStringLiteral(" 172.16.5.9 "));
    QTest::keySequence(ip->Field(2), QKeySequence::Paste);
    QCOMPARE(ip->Address(), QStringLiteral("172.16.5.9"));
    // A part of one fills on from the field it goes into; text that is no address is refused.
    QApplication::clipboard()->setText(QStringLiteral("8.30"));
    QTest::keySequence(ip->Field(2), QKeySequence::Paste);
    QCOMPARE(ip->Address(), QStringLiteral("172.16.8.30"));
    for (const char* refused : {"a.b", "8.300", "300"}) {
        QApplication::clipboard()->setText(QString::fromLatin1(refused));
        QTest::keySequence(ip->Field(2), QKeySequence::Paste);
        QCOMPARE(ip->Address(), QStringLiteral("172.16.8.30"));
    }
    // A whole address committed by an input method as one piece.
    ip->Field(0)->setFocus();
    QInputMethodEvent commit(QString(), {});
    commit.setCommitString(QStringLiteral("10.0.0.254"));
    QApplication::sendEvent(ip->Field(0), &commit);
    QCOMPARE(ip->Address(), QStringLiteral("10.0.0.254"));

    // Bytes and dotted text both ways; a malformed text changes nothing.
    const std::uint8_t in[4] = {192, 168, 1, 100};
    ip->SetAddress(in);
    std::uint8_t out[4] = {};
    QCOMPARE(ip->GetAddress(out), 4);
    QVERIFY(std::equal(in, in + 4, out));
    for (const char* bad : {"1.2.3", "1.2.3.256", "1.2.3.4.5", "a.b.c.d", "1.2.3.-4"}) {
        QCOMPARE(ip->SetAddress(QString::fromLatin1(bad)), -1);
    }
    QCOMPARE(ip->Address(), QStringLiteral("192.168.1.100"));
    d.SetDlgItemText(IDC_ADDRESS, QStringLiteral("10.1.2.3"));
    QCOMPARE(ip->Address(), QStringLiteral("10.1.2.3"));
    ip->ClearAddress();
    QCOMPARE(ip->GetAddress(out), 0);

    // Disabled from the table: no field takes input; enabling it frees all four.
    CIpAddressCtrl* mask = Ip(d, IDC_MASK);
    QVERIFY(!d.IsDlgItemEnabled(IDC_MASK));
    for (int i = 0; i < 4; ++i) QVERIFY(!mask->Field(i)->isEnabled());
    QTest::keyClicks(mask->Field(3), "7");
    QCOMPARE(mask->Address(), QStringLiteral("255.255.255.0"));
    d.EnableDlgItem(IDC_MASK, true);
    mask->Field(3)->setFocus();
    mask->Field(3)->selectAll();
    TypeKeys(&d, QStringLiteral("128"));
    QCOMPARE(mask->Address(), QStringLiteral("255.255.255.128"));
}

void PlatformControlsTest::eyeShowsThenMasksAgain() {
    AllControls d;
    d.Create();
    auto* edit = d.Item<QLineEdit>(IDC_PASSWORD);
    edit->setText(QStringLiteral("pw1"));
    QCOMPARE(edit->displayText(), QStringLiteral("***"));
    QVERIFY(d.ClickDlgItem(IDC_EYE));
    QCOMPARE(edit->displayText(), QStringLiteral("pw1"));
    QVERIFY(d.IsPasswordShown(IDC_PASSWORD));
    QVERIFY(d.IsTimerRunning(kEyeTimer));
    QVERIFY(d.ClickDlgItem(IDC_EYE));  // while it shows: nothing changes
    QTRY_COMPARE_WITH_TIMEOUT(edit->displayText(), QStringLiteral("***"), 3000);
    QVERIFY(!d.IsPasswordShown(IDC_PASSWORD));
    QVERIFY(!d.IsTimerRunning(kEyeTimer));
    QCOMPARE(edit->text(), QStringLiteral("pw1"));
    QVERIFY(d.timers.isEmpty());  // the eye's timer is the helper's own
    // The dialog's other timers still reach it.
    d.SetTimer(9, 1);
    QTRY_VERIFY(d.timers.contains(9));
}

void PlatformControlsTest::pageSitsInItsFrame() {
    AllControls d;
    d.Create();
    SleepPage page;
    QCOMPARE(page.CreateInFrame(d, 999), -1);  // no such frame
    QCOMPARE(page.CreateInFrame(d, IDC_FRAME), 0);
    QWidget* frame = d.GetDlgItem(IDC_FRAME);
    QCOMPARE(page.parentWidget(), &d);
    QVERIFY(!page.isWindow());
    QCOMPARE(page.geometry(), frame->geometry());
    QCOMPARE(page.fills, 1);
    QCOMPARE(page.GetDlgItemText(201), QStringLiteral("30"));
    QVERIFY(page.isHidden());  // the host shows it
    d.show();
    page.show();
    QVERIFY(page.isVisible());
    QCOMPARE(page.GetDlgItem(201)->accessibleName(), QStringLiteral("休眠时间"));
    // The host scales its controls; the page follows its frame.
    frame->setGeometry(frame->geometry().adjusted(10, 5, 40, 20));
    QCOMPARE(page.geometry(), frame->geometry());
    // Enter in a page is the host's (its default button): the page itself never ends.
    QTest::keyClick(page.GetDlgItem(201), Qt::Key_Return);
    QVERIFY(!page.isHidden());
    QVERIFY(!page.HasEnded());
    QVERIFY(d.HasEnded());
}

void PlatformControlsTest::listsSlidersAndPickers() {
    AllControls d;
    d.Create();
    for (int id : {IDC_LEVEL, IDC_TIPS, IDC_TABS}) d.Watch(id, Notify::SelChange);
    d.Watch(IDC_START, Notify::DateChange);

    // Drop-list of fixed choices.
    d.SetChoices(IDC_LEVEL, {"高", "中", "低"});
    QVERIFY(!d.Item<QComboBox>(IDC_LEVEL)->isEditable());
    QCOMPARE(d.SetCurSel(IDC_LEVEL, 2), 2);
    QCOMPARE(d.GetCurSel(IDC_LEVEL), 2);
    QCOMPARE(d.GetDlgItemText(IDC_LEVEL), QString::fromUtf8("低"));
    QCOMPARE(d.SetCurSel(IDC_LEVEL, 3), -1);
    QCOMPARE(d.GetCurSel(IDC_LEVEL), 2);

    // List box: add, remove, select.
    for (const char* tip : {"请通行", "验证成功", "欢迎光临"}) d.AddString(IDC_TIPS, tip);
    QCOMPARE(d.GetCurSel(IDC_TIPS), -1);
    QCOMPARE(d.DeleteString(IDC_TIPS, 1), 2);
    QCOMPARE(d.DeleteString(IDC_TIPS, 2), -1);
    QCOMPARE(d.GetItemText(IDC_TIPS, 1), QString::fromUtf8("欢迎光临"));
    QCOMPARE(d.SetCurSel(IDC_TIPS, 1), 1);
    QCOMPARE(d.GetCurSel(IDC_TIPS), 1);

    // Tabs: inserted in place; a program's own selection sends no command, the operator's does.
    d.AddString(IDC_TABS, QString::fromUtf8("输入"));
    QCOMPARE(d.InsertTab(IDC_TABS, 0, QString::fromUtf8("输出")), 0);
    QCOMPARE(d.GetItemText(IDC_TABS, 1), QString::fromUtf8("输入"));
    QCOMPARE(d.SetCurSel(IDC_TABS, 1), 1);
    QVERIFY(d.commands.isEmpty());
    auto* tabs = d.Item<QTabBar>(IDC_TABS);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    QCOMPARE(d.GetCurSel(IDC_TABS), 0);
    QCOMPARE(d.commands, (QList<std::pair<int, Notify>>{{IDC_TABS, Notify::SelChange}}));

    // Track bar and progress bar.
    d.SetRange(IDC_VOLUME, 0, 15);
    d.SetTicFreq(IDC_VOLUME, 1);
    d.SetPos(IDC_VOLUME, 7);
    QCOMPARE(d.GetPos(IDC_VOLUME), 7);
    d.SetPos(IDC_VOLUME, 99);
    QCOMPARE(d.GetPos(IDC_VOLUME), 15);
    QCOMPARE(d.Item<QSlider>(IDC_VOLUME)->tickPosition(), QSlider::TicksBelow);
    d.SetPos(IDC_PROGRESS, 40);
    QCOMPARE(d.GetPos(IDC_PROGRESS), 40);  // 0 to 100 unless told
    d.SetPos(IDC_PROGRESS, 140);
    QCOMPARE(d.GetPos(IDC_PROGRESS), 100);
    d.SetRange(IDC_PROGRESS, 0, 3);
    d.SetPos(IDC_PROGRESS, 2);
    QCOMPARE(d.GetPos(IDC_PROGRESS), 2);

    // Pickers: a period that crosses midnight is kept as given; a short date.
    const TimeRange night{22, 30, 6, 15};
    d.SetTimeRange(IDC_START, IDC_END, night);
    QCOMPARE(d.GetTimeRange(IDC_START, IDC_END), night);
    QCOMPARE(d.GetDlgItemTime(IDC_START).time().second(), 0);
    QCOMPARE(FormatTimeRange(night), QStringLiteral("22:30-06:15"));
    TimeRange parsed;
    QCOMPARE(ParseTimeRange(QStringLiteral("7:05 - 23:59"), &parsed), 0);
    QCOMPARE(parsed, (TimeRange{7, 5, 23, 59}));
    for (const char* bad : {"24:00-01:00", "07:60-08:00", "0700-0800", "07:00"}) {
        QCOMPARE(ParseTimeRange(QString::fromLatin1(bad), &parsed), -1);
    }
    const QDateTime march(QDate(2024, 3, 5), QTime(7, 8, 9));
    d.SetDlgItemTime(IDC_DATE, march);
    QCOMPARE(d.GetDlgItemTime(IDC_DATE).date(), march.date());
    QCOMPARE(d.GetDlgItemText(IDC_DATE), QStringLiteral("2024/3/5"));
    QCOMPARE(d.commands.size(), 1);  // none of the program's own settings sent a command
}

void PlatformControlsTest::decimalNumbers_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("ok");
    QTest::newRow("plain") << "0.85" << 0.85 << true;
    QTest::newRow("signed") << "-12.5" << -12.5 << true;
    QTest::newRow("number then junk") << "1.5x" << 1.5 << true;
    QTest::newRow("blanks first") << "  3" << 3.0 << true;
    QTest::newRow("point first") << ".5" << 0.5 << true;
    QTest::newRow("not a number") << "abc" << 0.0 << false;
    QTest::newRow("empty") << "" << 0.0 << false;
    QTest::newRow("comma is no point") << "1,5" << 1.0 << true;
}

void PlatformControlsTest::decimalNumbers() {
    QFETCH(QString, text);
    QFETCH(double, value);
    QFETCH(bool, ok);
    AllControls d;
    d.Create();
    d.SetDlgItemText(IDC_PASSWORD, text);  // any edit reads the same
    bool parsed = !ok;
    QCOMPARE(d.GetDlgItemFloat(IDC_PASSWORD, &parsed), value);
    QCOMPARE(parsed, ok);
    // Shown with the format given; the filtered edit takes one point and digits only.
    d.SetDlgItemFloat(IDC_THRESHOLD, 36.456, 2);
    QCOMPARE(d.GetDlgItemText(IDC_THRESHOLD), QStringLiteral("36.46"));
    d.SetDlgItemFloat(IDC_THRESHOLD, 0.5, 1);
    QCOMPARE(d.GetDlgItemText(IDC_THRESHOLD), QStringLiteral("0.5"));
    auto* filtered = d.Item<QLineEdit>(IDC_THRESHOLD);
    filtered->clear();
    QTest::keyClicks(filtered, "1.2.3a");
    QCOMPARE(filtered->text(), QStringLiteral("1.23"));
}

void PlatformControlsTest::tabOrderIsTableOrder() {
    AllControls d;
    d.Create();
    d.EnableDlgItem(IDC_MASK, true);
    QList<QWidget*> expected;
    for (QWidget* c : d.Controls()) {
        if (c->focusPolicy() & Qt::TabFocus) expected << c;
    }
    QVERIFY(expected.size() > 15);
    // Walk the focus chain once round from the first control, one entry per control.
    QList<QWidget*> seen;
    QWidget* w = expected.first()->focusProxy() ? expected.first()->focusProxy() : expected.first();
    for (int steps = 0; steps < 200 && seen.size() < expected.size(); ++steps) {
        QWidget* c = TableControlOf(d, w);
        if (c && (c->focusPolicy() & Qt::TabFocus) && !seen.contains(c)) seen << c;
        w = w->nextInFocusChain();
    }
    QCOMPARE(seen, expected);
}

void PlatformControlsTest::postCallFromAnotherThread() {
    QObject context;
    std::atomic<bool> posted{false};
    QThread* ranOn = nullptr;
    std::thread worker([&] {
        PostCall(&context, [&] { ranOn = QThread::currentThread(); });
        posted = true;  // returned at once: nothing waits for the UI thread
    });
    worker.join();  // while the UI thread runs no events
    QVERIFY(posted.load());
    QCOMPARE(ranOn, nullptr);
    QTRY_COMPARE(ranOn, QThread::currentThread());

    // A call queued for an object that is gone before it runs is dropped.
    bool late = false;
    auto* gone = new QObject;
    std::thread second([&] { PostCall(gone, [&] { late = true; }); });
    second.join();
    delete gone;
    QCoreApplication::processEvents();
    QVERIFY(!late);
}

QTEST_MAIN(PlatformControlsTest)
#include "platform_controls_test.moc"
