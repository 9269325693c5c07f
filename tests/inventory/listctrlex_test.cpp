// The device list view: row buttons and check boxes send their messages, rows are painted in the
// list's colours, and rebuilding rows leaves nothing of the old ones.
#include "inventory/listctrlex.h"

#include <QApplication>
#include <QHelpEvent>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>
#include <memory>
#include <vector>

#include "inventory/device.h"

namespace {
// Runs a real list widget with three devices and checks it from outside: mouse events go to its
// viewport, and the messages it emits are collected and compared. A fresh list is filled and shown
// before each test, so row numbers and message counts start from the same state. The rectangles
// the list reports for its buttons and check boxes serve both as click targets and as places to
// read painted pixels. The rows refer to device records owned by the test, which must outlive the
// list.
struct Message {
    unsigned message;
    quintptr wParam;
    qintptr lParam;
};

// The values follow from the index, so a check can name them directly: index 1 has number 2,
// serial "SN101" and an IP ending in 2. The records are held by pointer, so their addresses stay
// the same when the vector grows or is moved. MAC endings keep two digits up to a count of 90.
std::vector<std::unique_ptr<SVelmoraDevice>> MakeDevices(int count) {
    std::vector<std::unique_ptr<SVelmoraDevice>> devices;
    for (int i = 0; i < count; ++i) {
        auto d = std::make_unique<SVelmoraDevice>();
        d->number = i + 1;
        d->deviceId = "SN" + std::to_string(100 + i);
        d->deviceModel = "ZF-8000";
        d->softVersion = "V1.0";
        d->netWorkMacAddress = "00:00:00:00:00:" + std::to_string(10 + i);
        d->netWorkIpAddress = "192.168.1." + std::to_string(i + 1);
        devices.push_back(std::move(d));
    }
    return devices;
}
}  // namespace

class ListCtrlExTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<CListCtrlEx> list;
    std::vector<std::unique_ptr<SVelmoraDevice>> devices;
    std::vector<Message> received;

    // The rectangle must be in viewport coordinates, because the event is sent to the viewport and
    // not to the list itself.
    void Click(const QRect& rect) {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    }

private Q_SLOTS:
    void init() {
        list = std::make_unique<CListCtrlEx>();
        list->InsertDeviceColumns();
        list->SetRowHeight(25);
        list->resize(1400, 400);
        devices = MakeDevices(3);
        for (auto& d : devices) list->AppendDeviceRow({d.get(), d->number, true});
        received.clear();
        // The slot only records the three values, so a test can make several clicks and check the
        // messages in order afterwards.
        connect(list.get(), &CListCtrlEx::itemMessage, this,
                [this](unsigned m, quintptr w, qintptr l) {
                    received.push_back({m, w, l});
                });
        list->show();
        // Layout and painting must have happened before a test reads rectangles or pixels.
        QVERIFY(QTest::qWaitForWindowExposed(list.get()));
    }
    // The list goes first, while the records its rows point to still exist; init replaces them
    // only after this.
    void cleanup() { list.reset(); }

    void columnsAndRowTexts() {
        const char* titles[] = {"",    "编号", "SN号",   "设备型号", "软件版本",
                                "MAC", "IP",   "端口号", "操作",     "状态"};
        const int widths[] = {18, 50, 150, 180, 230, 180, 130, 70, 170, 110};
        QCOMPARE(list->GetColumnCount(), 10);
        for (int c = 0; c < 10; ++c) {
            QCOMPARE(list->GetColumnTitle(c), QString::fromUtf8(titles[c]));
            QCOMPARE(list->horizontalHeader()->sectionSize(c), widths[c]);
        }
        // The header refuses resizing; its clicks ask for an order.
        QVERIFY(list->horizontalHeader()->sectionsClickable());
        QCOMPARE(list->horizontalHeader()->sectionResizeMode(3), QHeaderView::Fixed);
        QCOMPARE(list->rowHeight(0), 25);
        list->SetRowHeight(31);  // rows already there are measured again
        QCOMPARE(list->rowHeight(2), 31);
        list->SetRowHeight(25);

        QCOMPARE(list->GetItemText(1, kColumnNumber), QStringLiteral("2"));
        QCOMPARE(list->GetItemText(1, kColumnSerial), QStringLiteral("SN101"));
        QCOMPARE(list->GetItemText(1, kColumnIp), QStringLiteral("192.168.1.2"));
        // The rows were appended with true as their third value, which shows the port; with false
        // the cell stays empty, as the rebuilt rows show.
        QCOMPARE(list->GetItemText(1, kColumnPort), QStringLiteral("9090"));
        QCOMPARE(list->GetItemText(1, kColumnStatus), QStringLiteral("在线"));
        QCOMPARE(list->GetItemData(1), devices[1].get());
        // Row 3 is one past the last: the answer is null.
        QCOMPARE(list->GetItemData(3), nullptr);
    }

    void rowButtonsSendTheirMessageWithRowAndColumn() {
        // Two rows with five buttons each give ten messages, in the order of the clicks.
        for (int row : {0, 2}) {
            for (int b = 0; b < 5; ++b) Click(list->ItemButtonRect(row, b));
        }
        QCOMPARE(received.size(), size_t(10));
        for (int i = 0; i < 10; ++i) {
            // The message number is 0x464 plus the button index. For i = 7 that is button 2 of row
            // 2: message 0x466, wParam 2, and lParam 8 for the operations column.
            QCOMPARE(received[i].message, 0x464u + unsigned(i % 5));
            QCOMPARE(received[i].wParam, quintptr(i < 5 ? 0 : 2));
            QCOMPARE(received[i].lParam, qintptr(8));
        }
        // Buttons of one row: 30 pixels wide, 3 apart, inside the shrunk cell.
        const int left = list->columnViewportPosition(kColumnOperations);
        const int top = list->rowViewportPosition(0);
        // Five buttons of 30 and four gaps of 3 take 162 pixels, just what the 170 pixel column
        // leaves after 4 on each side. Changing the column width or button count upsets this fit.
        QCOMPARE(list->ItemButtonRect(0, 0), QRect(left + 4, top + 4, 30, 25 - 8));
        QCOMPARE(list->ItemButtonRect(0, 1).left(), left + 4 + 33);
        // The rectangle is wider than the 18 pixel column, but its centre lies at x = 14, so Click
        // still lands in the first column.
        QCOMPARE(list->ItemCheckRect(0), QRect(2, top + 2, 26, 25 - 4));
        // Valid button indexes are 0 to 4; the next one gives an empty rectangle.
        QCOMPARE(list->ItemButtonRect(0, 5), QRect());
    }

    // A click counts only if press and release hit the same target. The first pair goes from one
    // button to its neighbour, the second from a check box to a button of the same row; neither
    // may send a message or change the box.
    void pressThenReleaseElsewhereIsNoClick() {
        QTest::mousePress(list->viewport(), Qt::LeftButton, {},
                          list->ItemButtonRect(0, 0).center());
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {},
                            list->ItemButtonRect(0, 1).center());
        QTest::mousePress(list->viewport(), Qt::LeftButton, {}, list->ItemCheckRect(1).center());
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {},
                            list->ItemButtonRect(1, 0).center());
        QVERIFY(received.empty());
        QVERIFY(!list->GetItemCheck(1));
    }

    void checkBoxSendsNewStateAndSelectAllSendsNothing() {
        Click(list->ItemCheckRect(1));
        QVERIFY(list->GetItemCheck(1));
        Click(list->ItemCheckRect(1));
        QVERIFY(!list->GetItemCheck(1));
        QCOMPARE(received.size(), size_t(2));
        // 0x469 follows the five button messages. wParam holds the new state, 1 and then 0, and
        // lParam is 0 although row 1 was clicked, so a receiver cannot learn the row from the
        // message.
        QCOMPARE(received[0].message, 0x469u);
        QCOMPARE(received[0].wParam, quintptr(1));
        QCOMPARE(received[0].lParam, qintptr(0));
        QCOMPARE(received[1].wParam, quintptr(0));

        // Boxes set from code change state without a message, so the count stays at the two from
        // the clicks.
        for (int row = 0; row < list->GetItemCount(); ++row) QVERIFY(list->SetItemCheck(row, true));
        QCOMPARE(received.size(), size_t(2));
        QVERIFY(list->AnyItemChecked());
        QCOMPARE(list->GetCheckedDevices().size(), size_t(3));
        // Rows outside the list, on either side, read as unchecked, and setting one reports
        // failure.
        QVERIFY(!list->GetItemCheck(3));
        QVERIFY(!list->GetItemCheck(-1));
        QVERIFY(!list->SetItemCheck(7, true));
    }

    void rowWithoutCheckBoxOrRecord() {
        // A row inserted this way has neither check box nor record. Checking it fails until
        // SetItemCheckBox gives it a box together with the message that box will send.
        const int row = list->InsertItem(list->GetItemCount(), QString());
        QCOMPARE(row, 3);
        QVERIFY(!list->SetItemCheck(row, true));
        QVERIFY(!list->GetItemCheck(row));
        QVERIFY(list->SetItemCheckBox(row, 0, 0x500));
        QVERIFY(list->SetItemCheck(row, true));
        QCOMPARE(list->GetCheckedDevices().size(), size_t(0));  // checked, but no record
        // Labels and messages are paired by position, so the second button sends 0x502.
        const unsigned messages[] = {0x501, 0x502};
        QVERIFY(list->SetItemButtons(row, kColumnOperations,
                                     {QStringLiteral("a"), QStringLiteral("b")}, messages, 2));
        Click(list->ItemButtonRect(row, 1));
        // The box was already checked from code, so this click clears it and the message carries
        // 0.
        Click(list->ItemCheckRect(row));
        QCOMPARE(received.size(), size_t(2));
        QCOMPARE(received[0].message, 0x502u);
        QCOMPARE(received[0].wParam, quintptr(3));
        QCOMPARE(received[1].message, 0x500u);
        QCOMPARE(received[1].wParam, quintptr(0));
    }

    void rebuiltRowsKeepNothingOfTheOldOnes() {
        // Row 0 gets a check and a changed status first, so that anything left behind would show
        // in the new row at the same position.
        list->SetItemCheck(0, true);
        list->SetItemText(0, kColumnStatus, QStringLiteral("成功"));
        list->DeleteAllItems();
        QCOMPARE(list->GetItemCount(), 0);
        QCOMPARE(list->FindDeviceByMac(devices[0]->netWorkMacAddress), nullptr);
        // A filter view: positions from 1, no port.
        list->SetDeviceRows({{devices[2].get(), 1, false}, {devices[0].get(), 2, false}});
        QCOMPARE(list->GetItemCount(), 2);
        QVERIFY(!list->GetItemCheck(0) && !list->GetItemCheck(1));
        QCOMPARE(list->GetItemText(0, kColumnNumber), QStringLiteral("1"));
        QCOMPARE(list->GetItemText(0, kColumnSerial), QStringLiteral("SN102"));
        QCOMPARE(list->GetItemText(0, kColumnPort), QString());
        QCOMPARE(list->GetItemText(1, kColumnStatus), QStringLiteral("在线"));
        QCOMPARE(list->FindRowByMac(devices[0]->netWorkMacAddress), 1);
        QCOMPARE(list->FindDeviceByMac(devices[2]->netWorkMacAddress), devices[2].get());
        QCOMPARE(list->FindRowByMac("00:00:00:00:00:1"), -1);  // exact, not a prefix
        QVERIFY(list->SetStatusByMac(devices[0]->netWorkMacAddress, QStringLiteral("密码错误")));
        QCOMPARE(list->GetItemText(1, kColumnStatus), QStringLiteral("密码错误"));
        // This device exists but has no row in the filtered view, so there is nothing to update.
        QVERIFY(!list->SetStatusByMac(devices[1]->netWorkMacAddress, QStringLiteral("x")));
        Click(list->ItemButtonRect(1, 4));
        QCOMPARE(received.size(), size_t(1));
        QCOMPARE(received[0].wParam, quintptr(1));
    }

    void rowsArePaintedInTheListColours() {
        // A selected row is painted in the highlight colour, which would hide the alternating
        // backgrounds checked first.
        list->clearSelection();
        list->setCurrentIndex(QModelIndex());
        const QImage image = list->viewport()->grab().toImage();
        // The grabbed image is in device pixels while the rectangles are in logical ones: with a
        // ratio of 2, point (3, 3) is read at (6, 6).
        auto pixel = [&](QPoint p) { return QColor(image.pixel(p * image.devicePixelRatio())); };
        const QRect even = list->visualRect(list->model()->index(0, kColumnStatus));
        const QRect odd = list->visualRect(list->model()->index(1, kColumnStatus));
        QCOMPARE(pixel(even.topLeft() + QPoint(3, 3)), QColor(Qt::white));
        QCOMPARE(pixel(odd.topLeft() + QPoint(3, 3)), QColor(245, 245, 245));
        const QRect button = list->ItemButtonRect(0, 2);
        QCOMPARE(pixel(button.topLeft() + QPoint(2, 2)), QColor(1, 185, 209));
        // The corner pixel belongs to the grey border; two pixels further in lies the button's
        // fill.
        QCOMPARE(pixel(button.topLeft()), QColor(192, 192, 192));
        // The header: light sections 1.2 times the standard height, a gap at each section's left.
        auto* header = list->horizontalHeader();
        // A plain header with the same font and model gives the height to compare with, so the
        // check does not depend on the platform's style. The product is cut to a whole number: 24
        // would give 28.
        QHeaderView standard(Qt::Horizontal);
        standard.setFont(header->font());
        standard.setModel(list->model());
        QCOMPARE(header->height(), int(standard.sizeHint().height() * 1.2));
        const QImage head = header->grab().toImage();
        const int section = header->sectionViewportPosition(kColumnModel);
        auto headPixel = [&](int x) {
            return QColor(head.pixel(QPoint(x, 3) * head.devicePixelRatio()));
        };
        QCOMPARE(headPixel(section + 3), QColor(242, 245, 252));
        QVERIFY(headPixel(section) != QColor(242, 245, 252));
        // The selected row takes the highlight colour.
        list->selectRow(1);
        // A new grab is needed, as the first image was taken before the selection. Row 1 was grey
        // there, so the highlight must replace the alternating colour.
        const QImage selected = list->viewport()->grab().toImage();
        QCOMPARE(
            QColor(selected.pixel((odd.topLeft() + QPoint(3, 3)) * selected.devicePixelRatio())),
            QColor(242, 245, 252));
    }

    void longValuesKeepTheirStartAndShowWholeAsTooltip() {
        const QString full = QString::fromUtf8("升级失败：设备存储空间不足，请清理后重试");
        QVERIFY(list->SetItemText(0, kColumnStatus, full));
        QVERIFY(list->SetItemText(1, kColumnStatus, QString::fromUtf8("在线")));
        const QString shown = list->ShownText(0, kColumnStatus);
        // More than two characters means that at least two of the value remain before the
        // ellipsis.
        QVERIFY2(shown.endsWith(QChar(0x2026)) && shown.size() > 2, qPrintable(shown));
        QVERIFY(full.startsWith(shown.chopped(1)));
        QCOMPARE(list->ItemToolTip(0, kColumnStatus), full);
        QCOMPARE(list->ShownText(1, kColumnStatus), QString::fromUtf8("在线"));
        // A value that fits has no tooltip, and neither has the buttons' column.
        QCOMPARE(list->ItemToolTip(1, kColumnStatus), QString());
        QCOMPARE(list->ItemToolTip(0, kColumnOperations), QString());

        // Hovering over the cut value shows it whole.
        const QRect cell = list->visualRect(list->model()->index(0, kColumnStatus));
        QHelpEvent help(QEvent::ToolTip, cell.center(),
                        list->viewport()->mapToGlobal(cell.center()));
        QApplication::sendEvent(list->viewport(), &help);
        // Polls for the text, since the tooltip need not be up as soon as the event returns.
        QTRY_COMPARE(QToolTip::text(), full);
    }
};

QTEST_MAIN(ListCtrlExTest)
#include "listctrlex_test.moc"
