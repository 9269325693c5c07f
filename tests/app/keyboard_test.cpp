// The main window without a mouse: the row menu of the device list (right click, the Menu key,
// Shift+F10) and Enter on a row, and the program's log opened from the window.
#include <QAction>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

#include "appfixture.h"
#include "inventory/listctrlex.h"
#include "operations/deviceinfo.h"

using zo::UiSeam;

namespace {

struct Sent {
    unsigned message;
    quintptr row;
    qintptr column;
};

// A window with three rows, and what its list sends.
struct Window {
    AppFixture fixture;
    CVelmora w;
    std::vector<Sent> sent;
    Window() {
        w.Create();
        for (int i = 1; i <= 3; ++i) AppendDevice(w, MakeDevice(i));
        QObject::connect(w.List(), &CListCtrlEx::itemMessage,
                         [this](unsigned m, quintptr r, qintptr c) { sent.push_back({m, r, c}); });
        w.show();
    }
    CListCtrlEx* List() { return w.List(); }
};

QStringList ActionTexts(const QMenu* menu) {
    QStringList out;
    for (QAction* a : menu->actions()) out << a->text();
    return out;
}

}  // namespace

class KeyboardTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The log button's menu hands today's file and its folder to the desktop; a file that is
    // gone is said, not opened. First: the log library keeps the file of the first window of
    // the process.
    void programLog() {
        Window win;
        auto* button = win.w.Item<QPushButton>(IDC_PROGRAM_LOG);
        QVERIFY(button && button->isEnabled() && button->menu() == win.w.ProgramLogMenu());
        const QString today = QFileInfo(win.fixture.Path(QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) +
                                                         QStringLiteral(".log")))
                                  .absoluteFilePath();
        QTRY_VERIFY(QFileInfo::exists(today));
        // Still there while an operation keeps the other controls disabled.
        win.w.EnableControls(false);
        QVERIFY(button->isEnabled());
        win.w.ProgramLogMenu()->actions().at(0)->trigger();
        win.w.ProgramLogMenu()->actions().at(1)->trigger();
        QCOMPARE(UiSeam::OpenedPaths(),
                 (QStringList{today, QFileInfo(today).absolutePath()}));
        QVERIFY(UiSeam::Messages().empty());
        QVERIFY(QFile::remove(today));
        QCOMPARE(win.w.OpenProgramLog(), -1);
        QCOMPARE(UiSeam::OpenedPaths().size(), 2);
        QCOMPARE(UiSeam::Messages().size(), std::size_t(1));
        QVERIFY(UiSeam::Messages().front().text.contains(today));
    }
    // Each way of opening the menu finds the row it is meant for, and each of the five entries
    // sends what the row's button of that name sends.
    void rowMenu_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("row");
        QTest::newRow("right click on row 2") << QStringLiteral("mouse") << 1;
        QTest::newRow("Menu key on row 3") << QStringLiteral("menu") << 2;
        QTest::newRow("Shift+F10 on row 1") << QStringLiteral("shift-f10") << 0;
    }
    void rowMenu() {
        QFETCH(QString, how);
        QFETCH(int, row);
        for (int entry = 0; entry < 5; ++entry) {
            Window win;
            CListCtrlEx* list = win.List();
            list->setFocus();
            if (how == QLatin1String("mouse")) {
                const QPoint at = list->visualRect(list->model()->index(row, kColumnSerial)).center();
                QContextMenuEvent click(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
                QApplication::sendEvent(list->viewport(), &click);
            } else {
                list->setCurrentIndex(list->model()->index(row, kColumnSerial));
                if (how == QLatin1String("menu")) {
                    QTest::keyClick(list, Qt::Key_Menu);
                } else {
                    QTest::keyClick(list, Qt::Key_F10, Qt::ShiftModifier);
                }
            }
            QMenu* menu = list->RowMenu();
            QVERIFY(menu);
            QTRY_VERIFY(menu->isVisible());
            QCOMPARE(ActionTexts(menu), (QStringList{QString::fromUtf8("设置"), QString::fromUtf8("详情"),
                                                     QString::fromUtf8("升级"), QString::fromUtf8("参数"),
                                                     QString::fromUtf8("日志")}));
            // The entry's click on the row's own button, for comparison.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->ItemButtonRect(row, entry).center());
            QCOMPARE(win.sent.size(), std::size_t(1));
            const Sent button = win.sent.front();
            win.sent.clear();
            menu->actions().at(entry)->trigger();
            QCOMPARE(win.sent.size(), std::size_t(1));
            QCOMPARE(win.sent.front().message, button.message);
            QCOMPARE(win.sent.front().row, quintptr(row));
            QCOMPARE(win.sent.front().column, button.column);
            menu->close();
        }
    }

    // No row, no menu; Enter on a row opens its details; Space still ticks it.
    void enterOpensDetails() {
        Window win;
        CListCtrlEx* list = win.List();
        list->setFocus();
        list->clearSelection();
        list->setCurrentIndex(QModelIndex());
        QTest::keyClick(list, Qt::Key_Menu);
        QVERIFY(!list->RowMenu());
        list->setCurrentIndex(list->model()->index(1, kColumnSerial));
        UiSeam::QueueDialog([](zo::ZoDialog& d) {
            return d.GetDlgItemText(CDeviceInfo::IDC_VALUE_SN) == QLatin1String("SN1002") ? zo::IDOK
                                                                                            : zo::IDABORT;
        });
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(UiSeam::ModalCaptions(), QStringList{QString::fromUtf8("设备信息")});
        QTest::keyClick(list, Qt::Key_Space);
        QVERIFY(list->GetItemCheck(1));
        QVERIFY(win.w.IsDlgItemEnabled(IDC_RESTART));
    }

};

QTEST_MAIN(KeyboardTest)
#include "keyboard_test.moc"
