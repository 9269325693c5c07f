// The --from list against the panels found.
#include "batchselection.h"

#include <algorithm>
#include <unordered_set>

#include "batchoptions.h"
#include "inventory/device.h"
#include "inventory/devicestore.h"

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
