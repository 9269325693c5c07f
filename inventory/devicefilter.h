// Which records the device list shows: pages of ten in store order, filter results and the reset
// view, with the number each row shows. Qt-free.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "inventory/device.h"

class CDeviceStore;

constexpr int kDevicePageSize = 10;

// One row to show: its record, the number in column 1 and whether column 7 shows the port.
struct DeviceRowSpec {
    SVelmoraDevice* device = nullptr;
    int32_t shownNumber = 0;
    bool showPort = true;
};

// "Next" is refused ("最后一页") when the current page already reaches the end of the store,
// also before the first search (page 0, empty store).
bool IsLastDevicePage(int currentPage, std::size_t storeSize);
// "Previous" is refused ("第一页") on page 1 or before any search.
bool IsFirstDevicePage(int currentPage);

// Rows of page (1-based): store entries (page - 1) * 10 to page * 10 - 1 that exist, each showing
// its discovery number and the port. Takes the store's mutex.
std::vector<DeviceRowSpec> DevicePageRows(const CDeviceStore& store, int page);

// The five filter texts (UTF-8); an empty text does not filter.
struct DeviceFilter {
    std::string deviceId;
    std::string deviceModel;
    std::string softVersion;
    std::string netWorkMacAddress;
    std::string netWorkIpAddress;

    bool IsEmpty() const;
    // Every non-empty text occurs in its field as a case-sensitive substring.
    bool Matches(const SVelmoraDevice& device) const;
};

// Every matching record in store order, numbered by position from 1, no port; no page limit.
std::vector<DeviceRowSpec> DeviceFilterRows(const CDeviceStore& store, const DeviceFilter& filter);
// Every record in store order, numbered by position from 1, no port; no page limit.
std::vector<DeviceRowSpec> DeviceResetRows(const CDeviceStore& store);
