// The selection of a zobatch command.
#include "batchselect.h"

#include <algorithm>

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
                                   const SPanelList& from, const CDeviceStore& store) {
    // Substrings as the window's filter, or with "=" the whole text.
    struct {
        std::string deviceId, deviceModel, softVersion;
        bool IsEmpty() const { return deviceId.empty() && deviceModel.empty() && softVersion.empty(); }
        bool Matches(const SVelmoraDevice& d) const {
            return TextFilterMatches(deviceId, d.deviceId) &&
                   TextFilterMatches(deviceModel, d.deviceModel) &&
                   TextFilterMatches(softVersion, d.softVersion);
        }
    } filter{o.sn, o.model, o.softVersion};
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
        if (!o.fromFile.empty() && !PanelListNames(from, d)) continue;
        chosen.push_back(d);
    }
    // A MAC named on its own is acted on even when it did not answer the search: it then shows
    // as unanswered instead of vanishing from the results.
    if (o.ips.empty() && filter.IsEmpty() && o.fromFile.empty()) {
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

namespace {

bool Listed(const std::vector<std::string>& list, const std::string& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

bool PanelListNames(const SPanelList& list, const SVelmoraDevice& d) {
    return Listed(list.macs, MacKey(d.netWorkMacAddress)) || Listed(list.ips, d.netWorkIpAddress) ||
           Listed(list.sns, d.deviceId);
}

std::vector<SBatchRow> UnfoundListRows(const SPanelList& list, const CDeviceStore& store,
                                       const std::vector<std::string>& skip) {
    std::unordered_set<std::string> macs, ips, sns;
    for (std::size_t i = 0; i < store.Size(); ++i) {
        const SVelmoraDevice& d = *store.At(i);
        macs.insert(MacKey(d.netWorkMacAddress));
        ips.insert(d.netWorkIpAddress);
        sns.insert(d.deviceId);
    }
    std::vector<SBatchRow> rows;
    auto add = [&](SBatchRow row) {
        SetRowFailure(&row, kNotFoundText);
        row.detail = "listed by --from, did not answer the search";
        rows.push_back(std::move(row));
    };
    for (const std::string& mac : list.macs) {
        if (macs.count(mac) != 0 || Listed(skip, mac)) continue;
        SBatchRow row;
        row.mac = mac;
        add(std::move(row));
    }
    for (const std::string& ip : list.ips) {
        if (ips.count(ip) != 0) continue;
        SBatchRow row;
        row.ip = ip;
        add(std::move(row));
    }
    for (const std::string& sn : list.sns) {
        if (sns.count(sn) != 0) continue;
        SBatchRow row;
        row.sn = sn;
        add(std::move(row));
    }
    return rows;
}
