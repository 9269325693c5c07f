// Pages of ten, filter results and the reset view: which records, in which order, numbered how.
#include "inventory/devicefilter.h"

#include <gtest/gtest.h>

#include "inventory/devicestore.h"
#include "inventorytestutil.h"

using namespace inventorytest;

namespace {
void Fill(CDeviceStore& store, int count) {
    for (int i = 0; i < count; ++i) {
        auto d = std::make_unique<SVelmoraDevice>();
        d->number = store.NextNumber();
        d->netWorkMacAddress = Mac(i);
        d->deviceId = "SN" + std::to_string(1000 + i);
        d->deviceModel = i % 3 == 0 ? "ZF-8000" : "ZF-6000";
        d->softVersion = "V1." + std::to_string(i % 4);
        d->netWorkIpAddress = (i % 2 == 0 ? "192.168.1." : "10.0.1.") + std::to_string(i + 1);
        store.Append(std::move(d));
    }
}

std::vector<int> Numbers(const std::vector<DeviceRowSpec>& rows) {
    std::vector<int> numbers;
    for (const auto& r : rows) numbers.push_back(r.shownNumber);
    return numbers;
}
}  // namespace

TEST(DevicePages, TwentyFiveDevicesMakeThreePages) {
    CDeviceStore store;
    Fill(store, 25);
    const auto p1 = DevicePageRows(store, 1);
    const auto p3 = DevicePageRows(store, 3);
    EXPECT_EQ(10u, p1.size());
    EXPECT_EQ(10u, DevicePageRows(store, 2).size());
    ASSERT_EQ(5u, p3.size());
    EXPECT_EQ((std::vector<int>{21, 22, 23, 24, 25}), Numbers(p3));
    EXPECT_EQ(store.At(20), p3[0].device);
    EXPECT_TRUE(p1[0].showPort);
    EXPECT_TRUE(DevicePageRows(store, 4).empty());
    EXPECT_TRUE(DevicePageRows(store, 0).empty());

    const struct {
        int page;
        std::size_t size;
        bool last;
        bool first;
    } edges[] = {
        {1, 25, false, true}, {2, 25, false, false}, {3, 25, true, false},
        {1, 10, true, true},  {1, 11, false, true},  {0, 0, true, true},  // before any search
        {1, 0, true, true},   {-1, 5, true, true},
    };
    for (const auto& e : edges) {
        EXPECT_EQ(e.last, IsLastDevicePage(e.page, e.size)) << e.page << "/" << e.size;
        EXPECT_EQ(e.first, IsFirstDevicePage(e.page)) << e.page;
    }
}

TEST(DeviceFilter, SubstringsOfEveryGivenFieldMustAllMatch) {
    CDeviceStore store;
    Fill(store, 30);
    DeviceFilter ip;
    ip.netWorkIpAddress = "192.168.1";
    const auto byIp = DeviceFilterRows(store, ip);
    ASSERT_EQ(15u, byIp.size());
    for (const auto& r : byIp) EXPECT_EQ(0u, r.device->netWorkIpAddress.find("192.168.1."));
    EXPECT_EQ(1, byIp[0].shownNumber);
    EXPECT_EQ(15, byIp[14].shownNumber);
    EXPECT_EQ(29, byIp[14].device->number);  // the record keeps its own number
    EXPECT_FALSE(byIp[0].showPort);

    DeviceFilter both = ip;
    both.deviceModel = "8000";  // every third device
    const auto byBoth = DeviceFilterRows(store, both);
    ASSERT_EQ(5u, byBoth.size());  // i = 0, 6, 12, 18, 24
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5}), Numbers(byBoth));
    EXPECT_EQ(store.At(6), byBoth[1].device);

    DeviceFilter middle;
    middle.netWorkMacAddress = "3C:00:1";                    // in the middle of the MAC
    EXPECT_EQ(14u, DeviceFilterRows(store, middle).size());  // 00:10 .. 00:1D
    DeviceFilter wrongCase;
    wrongCase.deviceModel = "zf";
    EXPECT_TRUE(DeviceFilterRows(store, wrongCase).empty());
    DeviceFilter none;
    none.deviceId = "SN9999";
    EXPECT_TRUE(DeviceFilterRows(store, none).empty());

    EXPECT_TRUE(DeviceFilter{}.IsEmpty());
    EXPECT_FALSE(both.IsEmpty());
}

TEST(DeviceFilter, ResetListsEveryRecordWithoutPageLimit) {
    CDeviceStore store;
    Fill(store, 14);
    const auto rows = DeviceResetRows(store);
    ASSERT_EQ(14u, rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(store.At(i), rows[i].device);
        EXPECT_EQ(int(i) + 1, rows[i].shownNumber);
        EXPECT_FALSE(rows[i].showPort);
    }
    CDeviceStore empty;
    EXPECT_TRUE(DeviceResetRows(empty).empty());
}
