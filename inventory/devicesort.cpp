// Orders of the device list.
#include "inventory/devicesort.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>

#include "inventory/devicestore.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The dotted address as a number; texts that are no address sort after every address.
bool AddressValue(const std::string& text, std::uint64_t* value) {
    std::uint64_t v = 0;
    int parts = 0;
    std::size_t at = 0;
    while (parts < 4) {
        std::size_t digits = 0;
        unsigned part = 0;
        while (at < text.size() && IsDigit(text[at]) && digits < 4) {
            part = part * 10 + static_cast<unsigned>(text[at] - '0');
            ++at;
            ++digits;
        }
        if (digits == 0 || part > 255) return false;
        v = (v << 8) | part;
        ++parts;
        if (parts < 4) {
            if (at >= text.size() || text[at] != '.') return false;
            ++at;
        }
    }
    if (at != text.size()) return false;
    *value = v;
    return true;
}

int CompareAddresses(const std::string& a, const std::string& b) {
    std::uint64_t va = 0, vb = 0;
    const bool ha = AddressValue(a, &va), hb = AddressValue(b, &vb);
    if (ha != hb) return ha ? -1 : 1;
    if (ha) return va < vb ? -1 : (va > vb ? 1 : 0);
    return a.compare(b);
}

int CompareFolded(const std::string& a, const std::string& b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const int ca = std::tolower(static_cast<unsigned char>(a[i]));
        const int cb = std::tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

}  // namespace

int CompareNatural(const std::string& a, const std::string& b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            // Leading zeros do not count; a longer run of significant digits is the larger number.
            std::size_t si = i, sj = j;
            while (si < a.size() && a[si] == '0') ++si;
            while (sj < b.size() && b[sj] == '0') ++sj;
            std::size_t ei = si, ej = sj;
            while (ei < a.size() && IsDigit(a[ei])) ++ei;
            while (ej < b.size() && IsDigit(b[ej])) ++ej;
            if (ei - si != ej - sj) return ei - si < ej - sj ? -1 : 1;
            const int c = a.compare(si, ei - si, b, sj, ej - sj);
            if (c != 0) return c < 0 ? -1 : 1;
            i = ei;
            j = ej;
            continue;
        }
        if (a[i] != b[j]) {
            return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]) ? -1 : 1;
        }
        ++i;
        ++j;
    }
    const std::size_t ra = a.size() - i, rb = b.size() - j;
    if (ra != rb) return ra < rb ? -1 : 1;
    return a.compare(b) < 0 ? -1 : (a.compare(b) > 0 ? 1 : 0);
}

int CompareDevices(const SVelmoraDevice& a, const SVelmoraDevice& b, DeviceSortKey key) {
    switch (key) {
        case DeviceSortKey::None:
            return 0;
        case DeviceSortKey::Number:
            return a.number < b.number ? -1 : (a.number > b.number ? 1 : 0);
        case DeviceSortKey::Serial:
            return CompareNatural(a.deviceId, b.deviceId);
        case DeviceSortKey::Model:
            return CompareNatural(a.deviceModel, b.deviceModel);
        case DeviceSortKey::Version:
            return CompareNatural(a.softVersion, b.softVersion);
        case DeviceSortKey::Mac:
            return CompareFolded(a.netWorkMacAddress, b.netWorkMacAddress);
        case DeviceSortKey::Ip:
            return CompareAddresses(a.netWorkIpAddress, b.netWorkIpAddress);
    }
    return 0;
}

void SortDeviceRows(std::vector<DeviceRowSpec>* rows, const DeviceSort& sort, bool renumber) {
    if (rows == nullptr) return;
    if (sort.Active()) {
        std::stable_sort(rows->begin(), rows->end(),
                         [&sort](const DeviceRowSpec& x, const DeviceRowSpec& y) {
                             if (x.device == nullptr || y.device == nullptr) {
                                 return x.device != nullptr && y.device == nullptr;
                             }
                             const int c = CompareDevices(*x.device, *y.device, sort.key);
                             return sort.descending ? c > 0 : c < 0;
                         });
    }
    if (renumber) {
        for (std::size_t i = 0; i < rows->size(); ++i) {
            (*rows)[i].shownNumber = static_cast<int32_t>(i) + 1;
        }
    }
}

std::vector<DeviceRowSpec> SortedDevicePageRows(const CDeviceStore& store, int page,
                                                const DeviceSort& sort) {
    if (!sort.Active()) return DevicePageRows(store, page);
    std::vector<DeviceRowSpec> rows;
    if (page < 1) return rows;
    ZOSmartLock lock(&store.Mutex());
    std::vector<DeviceRowSpec> all;
    all.reserve(store.Size());
    for (std::size_t i = 0; i < store.Size(); ++i) {
        SVelmoraDevice* device = store.At(i);
        all.push_back({device, device->number, true});
    }
    SortDeviceRows(&all, sort, false);
    const std::size_t first = static_cast<std::size_t>(page - 1) * kDevicePageSize;
    for (std::size_t i = first; i < all.size() && i < first + kDevicePageSize; ++i) {
        rows.push_back(all[i]);
    }
    return rows;
}
