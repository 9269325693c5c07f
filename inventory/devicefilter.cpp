// Pages, filter results and the reset view of the device list.
#include "inventory/devicefilter.h"

#include <algorithm>

#include "inventory/devicestore.h"

bool IsLastDevicePage(int currentPage, std::size_t storeSize) {
    if (currentPage < 0) return true;
    return static_cast<std::size_t>(currentPage) * kDevicePageSize >= storeSize;
}

bool IsFirstDevicePage(int currentPage) {
    return currentPage <= 1;
}

std::vector<DeviceRowSpec> DevicePageRows(const CDeviceStore& store, int page) {
    std::vector<DeviceRowSpec> rows;
    if (page < 1) return rows;
    ZOSmartLock lock(&store.Mutex());
    const std::size_t size = store.Size();
    const std::size_t first = static_cast<std::size_t>(page - 1) * kDevicePageSize;
    const std::size_t last = std::min(first + kDevicePageSize, size);
    for (std::size_t i = first; i < last; ++i) {
        SVelmoraDevice* device = store.At(i);
        rows.push_back({device, device->number, true});
    }
    return rows;
}

bool DeviceFilter::IsEmpty() const {
    return deviceId.empty() && deviceModel.empty() && softVersion.empty() &&
           netWorkMacAddress.empty() && netWorkIpAddress.empty();
}

bool DeviceFilter::Matches(const SVelmoraDevice& device) const {
    const std::pair<const std::string*, const std::string*> tests[] = {
        {&deviceId, &device.deviceId},
        {&deviceModel, &device.deviceModel},
        {&softVersion, &device.softVersion},
        {&netWorkMacAddress, &device.netWorkMacAddress},
        {&netWorkIpAddress, &device.netWorkIpAddress},
    };
    for (const auto& [wanted, field] : tests) {
        if (!wanted->empty() && field->find(*wanted) == std::string::npos) return false;
    }
    return true;
}

namespace {
template <typename Keep>
std::vector<DeviceRowSpec> PositionRows(const CDeviceStore& store, Keep keep) {
    std::vector<DeviceRowSpec> rows;
    ZOSmartLock lock(&store.Mutex());
    const std::size_t size = store.Size();
    for (std::size_t i = 0; i < size; ++i) {
        SVelmoraDevice* device = store.At(i);
        if (keep(*device)) {
            rows.push_back({device, static_cast<int32_t>(rows.size()) + 1, false});
        }
    }
    return rows;
}
}  // namespace

std::vector<DeviceRowSpec> DeviceFilterRows(const CDeviceStore& store, const DeviceFilter& filter) {
    return PositionRows(store, [&filter](const SVelmoraDevice& d) { return filter.Matches(d); });
}

std::vector<DeviceRowSpec> DeviceResetRows(const CDeviceStore& store) {
    return PositionRows(store, [](const SVelmoraDevice&) { return true; });
}
