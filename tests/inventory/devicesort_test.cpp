// The orders of the device list: natural text order, addresses by their numbers, MACs without
// case, stable for equal keys, and pages that are parts of the sorted store.
#include "inventory/devicesort.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "inventory/devicestore.h"

namespace {

int Sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

TEST(DeviceSort, NaturalTextOrder) {
    struct Case {
        const char* a;
        const char* b;
        int order;
    } const cases[] = {
        {"V2.3.9", "V2.3.10", -1},   {"V2.3.10", "V2.3.9", 1},   {"V2.3.9", "V2.3.9", 0},
        {"SN0099", "SN100", -1},     {"SN007", "SN7", -1},  // equal numbers: the text decides        {"FP-200", "FP-300", -1},
        {"", "A", -1},               {"A1", "A1b", -1},          {"99999999999999999999", "1", 1},
        {"ZF-6000", "ZF-600", 1},    {"a", "B", 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Sign(CompareNatural(c.a, c.b)), c.order) << c.a << " vs " << c.b;
        EXPECT_EQ(Sign(CompareNatural(c.b, c.a)), -c.order) << c.b << " vs " << c.a;
    }
}

TEST(DeviceSort, AddressesByNumberAndMacsWithoutCase) {
    auto device = [](const char* ip, const char* mac) {
        SVelmoraDevice d;
        d.netWorkIpAddress = ip;
        d.netWorkMacAddress = mac;
        return d;
    };
    const SVelmoraDevice a = device("10.0.0.9", "aa:01"), b = device("10.0.0.100", "AA:02"),
                         c = device("9.255.255.255", "AA:01"), bad = device("10.0.0", "aa:00");
    EXPECT_LT(CompareDevices(a, b, DeviceSortKey::Ip), 0);
    EXPECT_LT(CompareDevices(c, a, DeviceSortKey::Ip), 0);
    // A text that is no address goes after every address.
    EXPECT_GT(CompareDevices(bad, b, DeviceSortKey::Ip), 0);
    EXPECT_EQ(CompareDevices(a, c, DeviceSortKey::Mac), 0);
    EXPECT_LT(CompareDevices(a, b, DeviceSortKey::Mac), 0);
}

TEST(DeviceSort, PagesArePartsOfTheSortedStore) {
    CDeviceStore store;
    for (int i = 0; i < 23; ++i) {
        auto d = std::make_unique<SVelmoraDevice>();
        d->number = store.NextNumber();
        d->netWorkMacAddress = "AA:" + std::to_string(i);
        // Every model twice or more: equal keys keep their arrival order.
        d->deviceModel = "M" + std::to_string((i * 7) % 5);
        store.Append(std::move(d));
    }
    const DeviceSort sort{DeviceSortKey::Model, true};
    std::vector<DeviceRowSpec> all;
    std::set<const SVelmoraDevice*> seen;
    for (int page = 1; page <= 3; ++page) {
        const std::vector<DeviceRowSpec> rows = SortedDevicePageRows(store, page, sort);
        EXPECT_EQ(rows.size(), page < 3 ? 10u : 3u);
        for (const DeviceRowSpec& r : rows) {
            EXPECT_TRUE(seen.insert(r.device).second) << "on two pages: " << r.device->number;
            EXPECT_EQ(r.shownNumber, r.device->number);
            all.push_back(r);
        }
    }
    for (std::size_t i = 1; i < all.size(); ++i) {
        const SVelmoraDevice& x = *all[i - 1].device;
        const SVelmoraDevice& y = *all[i].device;
        ASSERT_GE(x.deviceModel, y.deviceModel);
        if (x.deviceModel == y.deviceModel) EXPECT_LT(x.number, y.number);
    }
    // Without an order the pages are the store's.
    EXPECT_EQ(SortedDevicePageRows(store, 2, DeviceSort{}).front().device, store.At(10));
    // Renumbered rows count from 1 in their new order.
    SortDeviceRows(&all, DeviceSort{DeviceSortKey::Number, false}, true);
    EXPECT_EQ(all.front().device, store.At(0));
    EXPECT_EQ(all.back().shownNumber, 23);
}

}  // namespace
