// A discovery burst reaches the list at a bounded rate and ends exactly where a device-by-device
// update would; outside a burst each device shows at once.
#include "inventory/discoveryview.h"

#include <QTest>
#include <memory>
#include <vector>

#include "inventory/device.h"

class DiscoveryViewTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void burstShowsAtMostEveryRefreshAndEndsComplete();
    void outsideABurstEachDeviceShowsAtOnce();
    void discardedRowsNeverShow();

private:
    std::vector<std::unique_ptr<SVelmoraDevice>> Devices(int count) {
        std::vector<std::unique_ptr<SVelmoraDevice>> devices;
        for (int i = 0; i < count; ++i) {
            auto d = std::make_unique<SVelmoraDevice>();
            d->number = i + 1;
            d->netWorkMacAddress = "00:00:00:00:00:" + std::to_string(10 + i);
            devices.push_back(std::move(d));
        }
        return devices;
    }
};

void DiscoveryViewTest::burstShowsAtMostEveryRefreshAndEndsComplete() {
    CListCtrlEx list;
    list.InsertDeviceColumns();
    int totals = 0;
    CDiscoveryView view(&list, [&totals] { ++totals; });
    auto devices = Devices(25);
    QTest::qWait(CDiscoveryView::kRefreshMs + 5);  // the last showing is long past
    view.Add({devices[0].get(), 1, true}, true);
    QCOMPARE(list.GetItemCount(), 1);  // the first of a burst shows at once
    QCOMPARE(totals, 1);
    for (int i = 1; i < 25; ++i) view.Add({devices[i].get(), i + 1, true}, true);
    QCOMPARE(list.GetItemCount(), 1);  // within the same 50 ms nothing more
    QCOMPARE(totals, 1);
    view.EndBurst();
    QCOMPARE(totals, 1);
    QTRY_COMPARE_WITH_TIMEOUT(totals, 2, 500);  // at the end of the 50 ms
    QCOMPARE(list.GetItemCount(), 10);  // the first page, in order, nothing beyond it
    for (int row = 0; row < 10; ++row) QCOMPARE(list.GetItemData(row), devices[row].get());
    QTest::qWait(3 * CDiscoveryView::kRefreshMs);
    QCOMPARE(totals, 2);  // nothing waited, nothing more shown
}

void DiscoveryViewTest::outsideABurstEachDeviceShowsAtOnce() {
    CListCtrlEx list;
    list.InsertDeviceColumns();
    int totals = 0;
    CDiscoveryView view(&list, [&totals] { ++totals; });
    auto devices = Devices(3);
    for (int i = 0; i < 3; ++i) {
        view.Add({devices[i].get(), i + 1, true}, false);
        QCOMPARE(list.GetItemCount(), i + 1);
        QCOMPARE(totals, i + 1);
    }
}

void DiscoveryViewTest::discardedRowsNeverShow() {
    CListCtrlEx list;
    list.InsertDeviceColumns();
    int totals = 0;
    CDiscoveryView view(&list, [&totals] { ++totals; });
    auto devices = Devices(3);
    QTest::qWait(CDiscoveryView::kRefreshMs + 5);
    view.Add({devices[0].get(), 1, true}, true);
    view.Add({devices[1].get(), 2, true}, true);
    view.EndBurst();
    view.Discard();  // a refresh clears the store: the waiting record is gone
    QTest::qWait(3 * CDiscoveryView::kRefreshMs);
    QCOMPARE(list.GetItemCount(), 1);
    QCOMPARE(totals, 1);
}

QTEST_MAIN(DiscoveryViewTest)
#include "discoveryview_test.moc"
