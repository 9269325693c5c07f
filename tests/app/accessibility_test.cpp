// What a screen reader finds in every window, in both languages: each control that takes input
// has the name a sighted user reads beside it (not its value, not "..." or "<<"), radio buttons
// are radio buttons, the details dialog reads its values with their captions as labels, and the
// four fields of an address entry say which octet they are.
#include <QAbstractButton>
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QRegularExpression>
#include <QtTest>

#include "allwindows.h"
#include "appfixture.h"
#include "platform/ipaddress.h"
#include "platform/language.h"

namespace {

// Creates each window in English and in Chinese, walks its accessible tree and gathers the faults
// as text, so one run lists all that Walk finds in a window instead of stopping at the first. Walk
// asks TakesInput which roles need a name, HasChinese whether an English window still shows
// Chinese, and Describe for the text that identifies a control. Two more tests compare exact texts
// in the details dialog and the address entries. The installed language outlasts a single test, so
// each test installs its own before it creates a window.
bool HasChinese(const QString& text) {
    static const QRegularExpression han(QStringLiteral("[\\x{3400}-\\x{9fff}\\x{f900}-\\x{faff}]"));
    return han.match(text).hasMatch();
}

// Roles left out, such as static text, may go unnamed. A list or table needs a name as a whole,
// but its cells are not checked.
bool TakesInput(QAccessible::Role role) {
    switch (role) {
        case QAccessible::Button:
        case QAccessible::CheckBox:
        case QAccessible::RadioButton:
        case QAccessible::ComboBox:
        case QAccessible::EditableText:
        case QAccessible::SpinBox:
        case QAccessible::Slider:
        case QAccessible::PageTab:
        case QAccessible::PageTabList:
        case QAccessible::List:
        case QAccessible::Table:
        case QAccessible::ButtonMenu:
        case QAccessible::ButtonDropDown:
            return true;
        default:
            return false;
    }
}

QString Describe(QAccessibleInterface* iface) {
    QObject* o = iface->object();
    const QVariant id = o ? o->property("zoControlId") : QVariant();
    // One arg() call with all five texts substitutes in a single pass, so a "%1" inside a
    // control's name or value stays as it is.
    return QStringLiteral("%1 #%2 role %3 name \"%4\" value \"%5\"")
        .arg(o ? QString::fromLatin1(o->metaObject()->className()) : QStringLiteral("?"),
             id.toString(), QString::number(iface->role()), iface->text(QAccessible::Name),
             iface->text(QAccessible::Value));
}

// Everything wrong with the accessible tree below iface.
void Walk(QAccessibleInterface* iface, bool english, QStringList* faults, int depth = 0) {
    // A null interface ends its branch, and the depth limit bounds the recursion if a tree leads
    // back to itself.
    if (!iface || depth > 40) return;
    QObject* object = iface->object();
    const QString name = iface->text(QAccessible::Name).trimmed();
    const QAccessible::Role role = iface->role();
    const bool readsAWord = std::any_of(name.begin(), name.end(), [](QChar c) { return c.isLetter(); });
    // Scroll bars and the header's parts are the views' own, named by Qt.
    const bool qtsOwn = object && (object->inherits("QScrollBar") || object->inherits("QHeaderView") ||
                                   object->inherits("QAbstractSpinBox") || !object->isWidgetType());
    // Qt's own parts skip only these name checks; their children are still walked. An interface
    // without a QObject is not counted as Qt's own, so it is checked.
    if (TakesInput(role) && !qtsOwn) {
        if (!readsAWord) *faults << QStringLiteral("unnamed: ") + Describe(iface);
        if (english && HasChinese(name)) *faults << QStringLiteral("Chinese name: ") + Describe(iface);
    }
    // Goes by the widget's class, because a radio button announced as a plain button would pass
    // the name checks above.
    if (auto* radio = qobject_cast<QRadioButton*>(object); radio && role != QAccessible::RadioButton) {
        *faults << QStringLiteral("radio button not announced as one: ") + Describe(iface);
    }
    if (auto* combo = qobject_cast<QComboBox*>(object)) {
        // With an empty current text, an empty name would match it here, though the check above
        // already reports it as unnamed.
        if (!combo->currentText().isEmpty() && name == combo->currentText()) {
            *faults << QStringLiteral("drop-down list named by its value: ") + Describe(iface);
        }
        if (iface->text(QAccessible::Value) != combo->currentText()) {
            *faults << QStringLiteral("drop-down list without its value: ") + Describe(iface);
        }
    }
    // Children of a faulty control are visited too, so faults are listed parents first.
    for (int i = 0; i < iface->childCount(); ++i) Walk(iface->child(i), english, faults, depth + 1);
}

}  // namespace

// Test data columns store their values through Qt's meta-type system, which needs this factory
// type declared at global scope.
Q_DECLARE_METATYPE(std::function<zo::ZoDialog*()>)

class AccessibilityTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanupTestCase() { zo::InstallTranslations(zo::Language::Chinese); }

    void everyWindow_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<std::function<zo::ZoDialog*()>>("make");
        // Only the factories are stored here; the windows are made later, once the row's language
        // is installed. Row names read like "address, en".
        for (const auto& [name, make] : AllWindows()) {
            QTest::newRow(qPrintable(name + QStringLiteral(", en"))) << int(zo::Language::English) << make;
            QTest::newRow(qPrintable(name + QStringLiteral(", zh"))) << int(zo::Language::Chinese) << make;
        }
    }
    void everyWindow() {
        QFETCH(int, language);
        QFETCH(std::function<zo::ZoDialog*()>, make);
        // Has to precede make(), since the main window's factory already creates its window.
        QCOMPARE(zo::InstallTranslations(zo::Language(language)), 0);
        // Declared before the dialog, so the dialog is destroyed first, while the private working
        // folder still exists.
        AppFixture fixture;
        std::unique_ptr<zo::ZoDialog> dialog(make());
        // For the main window this is a second Create() call, which must return 0 as well.
        QVERIFY(dialog->Create() == 0);
        dialog->show();
        // Lets pending show and layout events run before the tree is read.
        QCoreApplication::processEvents();
        QStringList faults;
        Walk(QAccessible::queryAccessibleInterface(dialog.get()), language == int(zo::Language::English),
             &faults);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // A value of the details dialog is read as itself, its caption being its label.
    void detailsReadTheirValues() {
        QCOMPARE(zo::InstallTranslations(zo::Language::Chinese), 0);
        AppFixture fixture;
        // Record 7 yields the values expected below: 1000 + 7 gives SN1007 and 10 + 7 gives
        // 192.168.1.17. The dialog gets a pointer to this copy, which must outlive it.
        SVelmoraDevice device = *std::unique_ptr<SVelmoraDevice>(MakeDevice(7));
        CDeviceInfo info(&device);
        QVERIFY(info.Create() == 0);
        const struct {
            int id;
            QString value;
            QString caption;
        } cases[] = {
            {CDeviceInfo::IDC_VALUE_SN, QStringLiteral("SN1007"), QString::fromUtf8("SN号")},
            {CDeviceInfo::IDC_VALUE_IP, QStringLiteral("192.168.1.17"), QString::fromUtf8("IP地址")},
            {CDeviceInfo::IDC_VALUE_MAC, QStringLiteral("00:1A:2B:00:00:07"), QString::fromUtf8("MAC地址")},
        };
        for (const auto& c : cases) {
            QAccessibleInterface* value = QAccessible::queryAccessibleInterface(info.GetDlgItem(c.id));
            QVERIFY(value);
            QCOMPARE(value->text(QAccessible::Name), c.value);
            QCOMPARE(value->text(QAccessible::Description), c.caption);
            const auto labels = value->relations(QAccessible::Label);
            QCOMPARE(labels.size(), 1);
            // The label's text may run on past the caption, so only its start is compared.
            QVERIFY2(labels.first().first->text(QAccessible::Name).startsWith(c.caption),
                     qPrintable(labels.first().first->text(QAccessible::Name)));
        }
    }

    // The four fields of an address entry are named by the entry's label and their place.
    void addressFieldsSayWhichOctet() {
        QCOMPARE(zo::InstallTranslations(zo::Language::English), 0);
        AppFixture fixture;
        AddressSetting setting;
        CAddressWnd dialog(3, &setting);
        QVERIFY(dialog.Create() == 0);
        int controls = 0;
        for (QWidget* w : dialog.findChildren<QWidget*>()) {
            auto* ip = dynamic_cast<zo::CIpAddressCtrl*>(w);
            if (!ip) continue;
            ++controls;
            // Without this, an unnamed entry would pass the loop below as ", octet 1 of 4".
            QVERIFY(!ip->accessibleName().isEmpty());
            // Fields count from 0 but are announced from 1: Field(0) is "octet 1 of 4".
            for (int i = 0; i < 4; ++i) {
                QCOMPARE(QAccessible::queryAccessibleInterface(ip->Field(i))->text(QAccessible::Name),
                         QStringLiteral("%1, octet %2 of 4").arg(ip->accessibleName()).arg(i + 1));
            }
        }
        // Keeps the test from passing when the search finds no entries; adding or removing an
        // address entry in this dialog means changing the number.
        QCOMPARE(controls, 5);
    }
};

// Supplies main() with the application object that widgets need. The .moc include follows because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(AccessibilityTest)
#include "accessibility_test.moc"
