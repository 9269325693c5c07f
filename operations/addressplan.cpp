// Whole-batch checks of a static address change: overflow refusal and the conflict list.
#include "operations/addressplan.h"

#include <set>
#include <string_view>
#include <unordered_map>

#include "inventory/device.h"

namespace {

// A row without a device yields an empty name, so a message can be built without testing the
// pointer first.
std::string Name(const AddressBatchRow& row) {
    return row.device != nullptr ? row.device->netWorkMacAddress : std::string();
}

// A netmask a panel on a LAN can use: contiguous and leaving at least two host addresses beside
// the network and broadcast ones (/30 at most: /31 and /32 have none of their own).
bool IsUsableMask(std::uint32_t mask) {
    // The inverted mask is the highest host number of the subnet: 3 for /30, which passes, 1 for
    // /31 and 0 for /32, which do not.
    return IsContiguousMask(mask) && ~mask >= 3;
}

// The network or broadcast address of its own subnet under a usable mask; nullptr otherwise.
const char* SubnetEdgeReason(std::uint32_t value, std::uint32_t mask) {
    // Without this test a /31 would make each address an edge of its subnet, and a bad netmask
    // would be reported again for each row on top of its own line.
    if (!IsUsableMask(mask)) return nullptr;
    const std::uint32_t hosts = ~mask;
    if ((value & hosts) == 0) return "子网的网络地址";
    if ((value & hosts) == hosts) return "子网的广播地址";
    return nullptr;
}

// The line of template (translated by form when given) with its values.
std::string Line(const AddressTextForm& form, const char* chinese,
                 const std::vector<std::string>& args) {
    // The template is translated before the values go in, so the translation lookup sees the fixed
    // Chinese text. An empty form must not be called: an empty std::function throws.
    return FillAddressText(form ? form(chinese) : std::string(chinese), args);
}

}  // namespace

bool IsContiguousMask(std::uint32_t mask) {
    // Zero needs its own test: its inverse is all ones, adding 1 wraps to 0, and the bit test
    // below would accept it.
    if (mask == 0) return false;
    const std::uint32_t hosts = ~mask;
    return (hosts & (hosts + 1)) == 0;
}

// Why no host can have this address whatever the netmask (a Chinese text), nullptr when one can.
const char* ReservedAddressReason(std::uint32_t value) {
    const std::uint32_t first = value >> 24;
    // Tested before the ranges, because its first octet, 255, would otherwise match the 240/4
    // case.
    if (value == 0xFFFFFFFFu) return "受限广播地址";
    if (first == 0) return "本网络地址（0/8）";
    if (first == 127) return "回环地址";
    if (first >= 224 && first <= 239) return "组播地址";
    if (first >= 240) return "保留地址（240/4）";
    return nullptr;
}


std::string FillAddressText(const std::string& form, const std::vector<std::string>& args) {
    std::string out;
    out.reserve(form.size() + 64);
    for (std::size_t i = 0; i < form.size(); ++i) {
        const char c = form[i];
        // One digit is read, so "%10" is %1 followed by "0". Inserted values are not scanned
        // again: a "%2" inside an argument stays as it is.
        if (c == '%' && i + 1 < form.size() && form[i + 1] >= '1' && form[i + 1] <= '9') {
            const std::size_t n = static_cast<std::size_t>(form[i + 1] - '1');
            // A placeholder without an argument falls through and is copied unchanged.
            if (n < args.size()) {
                out += args[n];
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

int PlanAddressBatch(const AddressSetting& setting, const std::vector<AddressBatchRow>& rows,
                     AddressPlan* plan) {
    if (plan == nullptr) return -1;
    *plan = AddressPlan();
    // Runs before the DHCP return, so a missing device fails a DHCP batch too. firstOverflow is
    // still npos then, which tells this -1 from an overflow.
    for (const AddressBatchRow& row : rows) {
        if (row.device == nullptr) return -1;
    }
    if (setting.dhcp != 0) return 0;
    std::vector<Ipv4Octets> addresses;
    addresses.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        Ipv4Octets a;
        if (!AddressOfRow(setting.start, rows[i].index, &a)) {
            plan->firstOverflow = i;
            return -1;
        }
        addresses.push_back(a);
    }
    // Handed over only once the loop has finished, so an overflow leaves no partial list in the
    // plan.
    plan->addresses = std::move(addresses);
    return 0;
}

std::string AddressOverflowText(const AddressSetting& setting, const AddressBatchRow& row,
                                const AddressTextForm& form) {
    return Line(form, "设备%1：地址超出范围（%2加%3超过255），未发送任何修改",
                {Name(row), setting.start.Text(), std::to_string(row.index)});
}

std::vector<std::string> FindForbiddenAddresses(const AddressSetting& setting,
                                                const std::vector<AddressBatchRow>& rows,
                                                const AddressTextForm& form) {
    std::vector<std::string> lines;
    if (setting.dhcp != 0) return lines;
    const auto shown = [&](const char* chinese) {
        return form ? form(chinese) : std::string(chinese);
    };

    const std::uint32_t mask = setting.mask.Value();
    if (!IsContiguousMask(mask)) {
        lines.push_back(Line(form, "子网掩码%1无效", {setting.mask.Text()}));
    } else if (!IsUsableMask(mask)) {
        lines.push_back(
            Line(form, "子网掩码%1过长，子网中没有可用的主机地址", {setting.mask.Text()}));
    }

    // Goes on after a bad row, unlike PlanAddressBatch, so the operator sees the faults of the
    // whole batch at once.
    for (const AddressBatchRow& row : rows) {
        if (row.device == nullptr) continue;
        const std::string who = Name(row);
        Ipv4Octets a;
        if (!AddressOfRow(setting.start, row.index, &a)) {
            lines.push_back(Line(form, "设备%1：地址超出范围（%2加%3超过255）",
                                 {who, setting.start.Text(), std::to_string(row.index)}));
            continue;
        }
        if (const char* reason = ReservedAddressReason(a.Value())) {
            // The reason is a Chinese text of its own and is translated separately before it fills
            // %3.
            lines.push_back(
                Line(form, "设备%1：地址%2是%3，不能用作设备地址", {who, a.Text(), shown(reason)}));
        } else if (SubnetEdgeReason(a.Value(), mask) != nullptr) {
            lines.push_back(
                Line(form, "设备%1：地址%2是子网的网络地址或广播地址", {who, a.Text()}));
        }
    }

    // Gateway and DNS servers: 0.0.0.0 is "none"; the subnet's own edges count only for an
    // address inside the subnet of the start address.
    const std::uint32_t network = setting.start.Value() & mask;
    // The entries refer to the members of setting and copy nothing.
    const struct {
        const char* role;
        const Ipv4Octets& address;
    } servers[] = {{"网关", setting.gateway}, {"主DNS", setting.dns1}, {"从DNS", setting.dns2}};
    for (const auto& server : servers) {
        const std::uint32_t value = server.address.Value();
        if (value == 0) continue;
        const char* reason = ReservedAddressReason(value);
        if (reason == nullptr && (value & mask) == network) reason = SubnetEdgeReason(value, mask);
        if (reason != nullptr) {
            lines.push_back(Line(form, "%1%2是%3，不能使用",
                                 {shown(server.role), server.address.Text(), shown(reason)}));
        }
    }
    return lines;
}

std::vector<std::string> FindAddressConflicts(const AddressSetting& setting,
                                              const std::vector<AddressBatchRow>& rows,
                                              const std::vector<const SVelmoraDevice*>& discovered,
                                              const AddressTextForm& form) {
    std::vector<std::string> lines;
    if (setting.dhcp != 0) return lines;

    const std::uint32_t mask = setting.mask.Value();
    const bool maskUsable = IsUsableMask(mask);
    const std::uint32_t network = setting.start.Value() & mask;
    const std::uint32_t gateway = setting.gateway.Value();
    const std::string subnet = Ipv4Octets::FromValue(network).Text() + "/" + setting.mask.Text();

    // The views point into the device records, which must stay unchanged while this function runs.
    std::set<std::string_view> batchMacs;
    for (const AddressBatchRow& row : rows) {
        if (row.device != nullptr) batchMacs.insert(row.device->netWorkMacAddress);
    }
    std::unordered_map<std::string, const SVelmoraDevice*> heldByOthers;
    for (const SVelmoraDevice* d : discovered) {
        if (d == nullptr || d->netWorkIpAddress.empty()) continue;
        // Devices of the batch give up their present addresses: moving .10 and .11 to .11 and .12
        // is no conflict over .11.
        if (batchMacs.count(d->netWorkMacAddress) != 0) continue;
        // When several devices report the same address, emplace keeps the first, and that one is
        // named in the message.
        heldByOthers.emplace(d->netWorkIpAddress, d);
    }

    std::unordered_map<std::uint32_t, std::size_t> assigned;  // address -> first row with it
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const AddressBatchRow& row = rows[i];
        if (row.device == nullptr) continue;
        const std::string who = Name(row);
        Ipv4Octets a;
        if (!AddressOfRow(setting.start, row.index, &a)) continue;  // refused as forbidden
        const std::string text = a.Text();
        const std::uint32_t value = a.Value();
        // Matched as text, so the stored address must be spelled as Text() writes it. The tests
        // from here on are independent, and one row can add several lines.
        if (auto held = heldByOthers.find(text); held != heldByOthers.end()) {
            lines.push_back(Line(form, "设备%1：地址%2已被设备%3使用",
                                 {who, text, held->second->netWorkMacAddress}));
        }
        if (auto earlier = assigned.find(value); earlier != assigned.end()) {
            lines.push_back(
                Line(form, "设备%1：地址%2与设备%3重复", {who, text, Name(rows[earlier->second])}));
        } else {
            // Only the first holder is recorded, so a third row with the same address is also
            // reported against the first.
            assigned.emplace(value, i);
        }
        if (gateway != 0 && value == gateway) {
            lines.push_back(Line(form, "设备%1：地址%2与网关相同", {who, text}));
        }
        if (maskUsable && (value & mask) != network) {
            lines.push_back(Line(form, "设备%1：地址%2不在子网%3内", {who, text, subnet}));
        }
    }
    // Does not depend on a row, so it is reported once, after the row lines.
    if (maskUsable && gateway != 0 && (gateway & mask) != network) {
        lines.push_back(Line(form, "网关%1不在子网%2内", {setting.gateway.Text(), subnet}));
    }
    return lines;
}

std::string JoinConflictLines(const std::vector<std::string>& lines, std::size_t maxLines) {
    std::string text;
    const std::size_t shown = lines.size() < maxLines ? lines.size() : maxLines;
    for (std::size_t i = 0; i < shown; ++i) {
        if (i != 0) text += '\n';
        text += lines[i];
    }
    // Twelve lines with a limit of 10 give ten lines and the mark. With a limit of 0 the mark
    // stands alone, without a leading line break.
    if (lines.size() > shown) text += shown == 0 ? "…" : "\n…";
    return text;
}
