// The selection of a zobatch command.
#include "batchselect.h"

#include <algorithm>

#include "inventory/devicefilter.h"

std::unordered_set<std::string> FoundMacs(const CDeviceStore& store) {
    std::unordered_set<std::string> found;
    for (std::size_t i = 0; i < store.Size(); ++i) found.insert(MacKey(store.At(i)->netWorkMacAddress));
    return found;
}

std::vector<std::string> MissingFromInventory(const SBatchOptions& o,
                                              const std::vector<std::string>& inventory,
                                              const CDeviceStore& store) {
    std::vector<std::string> missing;
    const std::unordered_set<std::string> found = FoundMacs(store);
    for (const std::string& mac : inventory) {
        if (found.count(mac) != 0) continue;
        if (o.all || std::find(o.macs.begin(), o.macs.end(), mac) != o.macs.end())
            missing.push_back(mac);
    }
    return missing;
}

std::vector<SVelmoraDevice> Select(const SBatchOptions& o, const std::vector<std::string>& inventory,
                                   const CDeviceStore& store) {
    DeviceFilter filter;
    filter.deviceId = o.sn;
    filter.deviceModel = o.model;
    filter.softVersion = o.softVersion;
    std::vector<SVelmoraDevice> chosen;
    auto listed = [](const std::vector<std::string>& list, const std::string& value) {
        return std::find(list.begin(), list.end(), value) != list.end();
    };
    for (std::size_t i = 0; i < store.Size(); ++i) {
        const SVelmoraDevice& d = *store.At(i);
        if (!filter.Matches(d)) continue;
        const std::string key = MacKey(d.netWorkMacAddress);
        // With an inventory, --all means its panels, and nothing outside it is acted on.
        if (!inventory.empty() && !listed(inventory, key)) continue;
        if (!o.macs.empty() && !listed(o.macs, key)) continue;
        if (!o.ips.empty() && !listed(o.ips, d.netWorkIpAddress)) continue;
        chosen.push_back(d);
    }
    // A MAC named on its own is acted on even when it did not answer the search: it then shows
    // as unanswered instead of vanishing from the results.
    if (o.ips.empty() && filter.IsEmpty()) {
        const std::unordered_set<std::string> found = FoundMacs(store);
        for (const std::string& mac : o.macs) {
            if (found.count(mac) != 0) continue;
            if (listed(inventory, mac)) continue;  // reported as not found instead
            SVelmoraDevice d;
            d.netWorkMacAddress = mac;
            chosen.push_back(d);
        }
    }
    return chosen;
}
