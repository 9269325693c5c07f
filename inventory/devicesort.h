// The order the operator chose for the device list: by one column, ascending or descending.
// Texts compare with their digit runs as numbers ("V2.3.9" before "V2.3.10"), IP addresses by
// their four numbers, MAC addresses without regard to case; equal keys keep their store order.
// Qt-free.
#pragma once

#include <vector>

#include "inventory/device.h"
#include "inventory/devicefilter.h"

class CDeviceStore;

enum class DeviceSortKey : int {
    None = 0,  // the store's order (arrival)
    Number,    // the discovery number: the store's order again
    Serial,
    Model,
    Version,
    Mac,
    Ip,
};

struct DeviceSort {
    DeviceSortKey key = DeviceSortKey::None;
    bool descending = false;
    bool Active() const { return key != DeviceSortKey::None; }
};

// Negative, 0 or positive as a sorts before, with or after b by key (ascending).
int CompareDevices(const SVelmoraDevice& a, const SVelmoraDevice& b, DeviceSortKey key);
// Texts with their runs of digits compared as numbers, then byte by byte.
int CompareNatural(const std::string& a, const std::string& b);

// rows put in the order of sort, stably (rows without a record go last). With renumber, column
// 1's numbers are the new positions from 1 (filter results and the list of all devices).
void SortDeviceRows(std::vector<DeviceRowSpec>* rows, const DeviceSort& sort, bool renumber);

// Rows of page (1-based) when the whole store is taken in the order of sort: the same page size
// and numbers as DevicePageRows, which it equals without a sort. Takes the store's mutex.
std::vector<DeviceRowSpec> SortedDevicePageRows(const CDeviceStore& store, int page,
                                                const DeviceSort& sort);
