// Site plan: the CSV reader with its row and whole-plan checks, the comparison with a search,
// and the as-built record.
#include "operations/siteplan.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <map>
#include <unordered_map>

#include "inventory/device.h"
#include "operations/safefilename.h"

namespace {

// ---- Texts ----

std::string Shown(const AddressTextForm& form, const char* chinese) {
    return form ? form(chinese) : std::string(chinese);
}

std::string Line(const AddressTextForm& form, const char* chinese,
                 const std::vector<std::string>& args) {
    return FillAddressText(Shown(form, chinese), args);
}

// ---- Column names ----

// Lower-case ASCII, without blanks, '_' and '-', full-width brackets as ASCII ones.
std::string ColumnKey(std::string_view name) {
    std::string key;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (c == ' ' || c == '\t' || c == '_' || c == '-') continue;
        if (name.compare(i, 3, "\xEF\xBC\x88") == 0) {  // （
            key += '(';
            i += 2;
        } else if (name.compare(i, 3, "\xEF\xBC\x89") == 0) {  // ）
            key += ')';
            i += 2;
        } else if (name.compare(i, 3, "\xE3\x80\x80") == 0) {  // ideographic space
            i += 2;
        } else {
            key += static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
        }
    }
    return key;
}

struct ColumnName {
    const char* name;  // compared as ColumnKey gives it
    PlanColumn column;
};

// clang-format off
const ColumnName kColumnNames[] = {
    {"sn", PlanColumn::Sn}, {"serial", PlanColumn::Sn}, {"serialnumber", PlanColumn::Sn},
    {"serialno", PlanColumn::Sn}, {"deviceid", PlanColumn::Sn}, {"序列号", PlanColumn::Sn},
    {"SN号", PlanColumn::Sn}, {"设备序列号", PlanColumn::Sn}, {"设备SN", PlanColumn::Sn},
    {"mac", PlanColumn::Mac}, {"macaddress", PlanColumn::Mac}, {"MAC地址", PlanColumn::Mac},
    {"物理地址", PlanColumn::Mac},
    {"ip", PlanColumn::Ip}, {"ipaddress", PlanColumn::Ip}, {"address", PlanColumn::Ip},
    {"IP地址", PlanColumn::Ip}, {"地址", PlanColumn::Ip},
    {"mask", PlanColumn::Mask}, {"netmask", PlanColumn::Mask}, {"subnetmask", PlanColumn::Mask},
    {"子网掩码", PlanColumn::Mask}, {"掩码", PlanColumn::Mask},
    {"gateway", PlanColumn::Gateway}, {"gw", PlanColumn::Gateway},
    {"defaultgateway", PlanColumn::Gateway}, {"网关", PlanColumn::Gateway},
    {"默认网关", PlanColumn::Gateway},
    {"dns1", PlanColumn::Dns1}, {"dns", PlanColumn::Dns1}, {"preferreddns", PlanColumn::Dns1},
    {"primarydns", PlanColumn::Dns1}, {"主DNS", PlanColumn::Dns1}, {"首选DNS", PlanColumn::Dns1},
    {"DNS地址(首选)", PlanColumn::Dns1},
    {"dns2", PlanColumn::Dns2}, {"alternatedns", PlanColumn::Dns2},
    {"secondarydns", PlanColumn::Dns2}, {"从DNS", PlanColumn::Dns2}, {"备用DNS", PlanColumn::Dns2},
    {"备选DNS", PlanColumn::Dns2}, {"DNS地址(备选)", PlanColumn::Dns2},
    {"dhcp", PlanColumn::Dhcp}, {"动态", PlanColumn::Dhcp}, {"动态地址", PlanColumn::Dhcp},
    {"自动获取", PlanColumn::Dhcp},
    {"label", PlanColumn::Label}, {"name", PlanColumn::Label}, {"door", PlanColumn::Label},
    {"room", PlanColumn::Label}, {"location", PlanColumn::Label}, {"标签", PlanColumn::Label},
    {"名称", PlanColumn::Label}, {"位置", PlanColumn::Label}, {"安装位置", PlanColumn::Label},
    {"门", PlanColumn::Label}, {"房间", PlanColumn::Label},
    // Read and ignored: the as-built record's own columns and a note.
    {"model", PlanColumn::Ignored}, {"version", PlanColumn::Ignored},
    {"outcome", PlanColumn::Ignored}, {"note", PlanColumn::Ignored},
    {"notes", PlanColumn::Ignored}, {"comment", PlanColumn::Ignored},
    {"型号", PlanColumn::Ignored}, {"版本", PlanColumn::Ignored}, {"结果", PlanColumn::Ignored},
    {"备注", PlanColumn::Ignored}, {"说明", PlanColumn::Ignored},
};
// clang-format on

// ---- CSV ----

struct Record {
    int line = 0;  // where it starts
    std::vector<std::string> fields;
    bool unterminated = false;
};

// Splits text into records: quoted fields may hold the separator, "" and line breaks.
std::vector<Record> SplitRecords(std::string_view text, char separator) {
    std::vector<Record> records;
    int line = 1;
    std::size_t i = 0;
    while (i < text.size()) {
        Record r;
        r.line = line;
        std::string field;
        bool quoted = false;
        bool end = false;
        while (!end) {
            if (i >= text.size()) {
                if (quoted) r.unterminated = true;
                end = true;
                break;
            }
            const char c = text[i];
            if (quoted) {
                if (c == '"') {
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        field += '"';
                        i += 2;
                    } else {
                        quoted = false;
                        ++i;
                    }
                } else {
                    if (c == '\n') ++line;
                    field += c;
                    ++i;
                }
            } else if (c == '"' && field.find_first_not_of(" \t") == std::string::npos) {
                field.clear();
                quoted = true;
                ++i;
            } else if (c == separator) {
                r.fields.push_back(std::move(field));
                field.clear();
                ++i;
            } else if (c == '\r' || c == '\n') {
                if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
                ++i;
                ++line;
                end = true;
            } else {
                field += c;
                ++i;
            }
        }
        r.fields.push_back(std::move(field));
        records.push_back(std::move(r));
    }
    return records;
}

std::string Trim(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return std::string();
    const std::size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

bool AllEmpty(const Record& r) {
    for (const std::string& f : r.fields)
        if (!Trim(f).empty()) return false;
    return true;
}

// The separator of the header line: ';' when it has more of them than commas outside quotes.
char SeparatorOf(std::string_view text) {
    std::size_t commas = 0, semicolons = 0;
    bool quoted = false;
    for (char c : text) {
        if (c == '"') quoted = !quoted;
        if (!quoted && (c == '\n' || c == '\r')) break;
        if (!quoted && c == ',') ++commas;
        if (!quoted && c == ';') ++semicolons;
    }
    return semicolons > commas ? ';' : ',';
}

// First line (1-based) holding a byte sequence that is not UTF-8; 0 when all of it is.
int FirstNonUtf8Line(std::string_view text) {
    int line = 1;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\n') ++line;
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t n = 0;
        std::uint32_t cp = 0;
        if (c >= 0xC2 && c <= 0xDF) {
            n = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            n = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            n = 3;
            cp = c & 0x07;
        } else {
            return line;
        }
        for (std::size_t k = 1; k <= n; ++k) {
            if (i + k >= text.size()) return line;
            const unsigned char t = static_cast<unsigned char>(text[i + k]);
            if ((t & 0xC0) != 0x80) return line;
            cp = (cp << 6) | (t & 0x3F);
        }
        if ((n == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
            (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
            return line;
        i += n + 1;
    }
    return 0;
}

// ---- Values ----

// Strict dotted quad: four decimal numbers 0..255, no sign, no blanks, at most three digits.
bool ParseDottedQuad(const std::string& text, Ipv4Octets* out) {
    std::uint8_t octets[4] = {};
    std::size_t i = 0;
    for (int k = 0; k < 4; ++k) {
        if (k > 0) {
            if (i >= text.size() || text[i] != '.') return false;
            ++i;
        }
        std::size_t digits = 0;
        int value = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9' && digits < 4) {
            value = value * 10 + (text[i] - '0');
            ++i;
            ++digits;
        }
        if (digits == 0 || digits > 3 || value > 255) return false;
        octets[k] = static_cast<std::uint8_t>(value);
    }
    if (i != text.size()) return false;
    *out = Ipv4Octets{octets[0], octets[1], octets[2], octets[3]};
    return true;
}

bool ParseDhcp(const std::string& text, PlanDhcp* dhcp) {
    std::string key = ColumnKey(text);
    static const char* const yes[] = {"yes", "y", "true", "1", "on", "是", "动态", "开"};
    static const char* const no[] = {"no", "n", "false", "0", "off", "否", "静态", "关"};
    for (const char* y : yes) {
        if (key == y) {
            *dhcp = PlanDhcp::Yes;
            return true;
        }
    }
    for (const char* n : no) {
        if (key == n) {
            *dhcp = PlanDhcp::No;
            return true;
        }
    }
    return false;
}

std::string SubnetText(std::uint32_t address, std::uint32_t mask) {
    return Ipv4Octets::FromValue(address & mask).Text() + "/" + Ipv4Octets::FromValue(mask).Text();
}

const char* ColumnChinese(PlanColumn c) {
    switch (c) {
        case PlanColumn::Sn: return "序列号";
        case PlanColumn::Mac: return "MAC地址";
        case PlanColumn::Ip: return "IP地址";
        case PlanColumn::Mask: return "子网掩码";
        case PlanColumn::Gateway: return "网关";
        case PlanColumn::Dns1: return "主DNS";
        case PlanColumn::Dns2: return "从DNS";
        case PlanColumn::Dhcp: return "DHCP";
        case PlanColumn::Label: return "标签";
        case PlanColumn::Ignored: break;
    }
    return "";
}

// One row's own checks of its static settings; errors appended.
void CheckRowAddresses(const SitePlanRow& row, const AddressTextForm& form,
                       std::vector<SitePlanError>* errors) {
    const auto error = [&](std::string text) { errors->push_back({row.line, std::move(text)}); };
    const std::uint32_t mask = row.mask.Value();
    if (!IsContiguousMask(mask)) {
        error(Line(form, "子网掩码%1无效", {row.mask.Text()}));
        return;
    }
    if (~mask < 3) {
        error(Line(form, "子网掩码%1过长，子网中没有可用的主机地址", {row.mask.Text()}));
        return;
    }
    const std::uint32_t ip = row.ip.Value();
    const std::uint32_t hosts = ~mask;
    if (const char* reason = ReservedAddressReason(ip)) {
        error(Line(form, "地址%1是%2，不能用作设备地址", {row.ip.Text(), Shown(form, reason)}));
    } else if ((ip & hosts) == 0) {
        error(Line(form, "地址%1是%2，不能用作设备地址",
                   {row.ip.Text(), Shown(form, "子网的网络地址")}));
    } else if ((ip & hosts) == hosts) {
        error(Line(form, "地址%1是%2，不能用作设备地址",
                   {row.ip.Text(), Shown(form, "子网的广播地址")}));
    }
    const struct {
        PlanColumn column;
        const Ipv4Octets& value;
    } servers[] = {{PlanColumn::Gateway, row.gateway},
                   {PlanColumn::Dns1, row.dns1},
                   {PlanColumn::Dns2, row.dns2}};
    for (const auto& s : servers) {
        const std::uint32_t v = s.value.Value();
        if (v == 0) continue;  // none
        const std::string role = Shown(form, ColumnChinese(s.column));
        const char* reason = ReservedAddressReason(v);
        const bool inSubnet = (v & mask) == (ip & mask);
        if (reason == nullptr && inSubnet && (v & hosts) == 0) reason = "子网的网络地址";
        if (reason == nullptr && inSubnet && (v & hosts) == hosts) reason = "子网的广播地址";
        if (reason != nullptr) {
            error(Line(form, "%1%2是%3，不能使用", {role, s.value.Text(), Shown(form, reason)}));
        } else if (s.column == PlanColumn::Gateway && !inSubnet) {
            error(Line(form, "网关%1不在子网%2内", {s.value.Text(), SubnetText(ip, mask)}));
        } else if (s.column == PlanColumn::Gateway && v == ip) {
            error(Line(form, "地址%1与网关相同", {row.ip.Text()}));
        }
    }
}

// The panel the row names among those found: by MAC, else by SN. *why is set when the row
// gives both and they do not name one panel.
const SVelmoraDevice* FindPanel(const SitePlanRow& row,
                                const std::unordered_map<std::string, const SVelmoraDevice*>& byMac,
                                const std::unordered_map<std::string, const SVelmoraDevice*>& bySn,
                                const AddressTextForm& form, std::string* why) {
    const SVelmoraDevice* mac = nullptr;
    const SVelmoraDevice* sn = nullptr;
    if (!row.mac.empty()) {
        auto it = byMac.find(row.mac);
        if (it != byMac.end()) mac = it->second;
    }
    if (!row.sn.empty()) {
        auto it = bySn.find(row.sn);
        if (it != bySn.end()) sn = it->second;
    }
    if (row.mac.empty()) return sn;
    if (row.sn.empty()) return mac;
    if (mac == nullptr && sn == nullptr) return nullptr;
    if (mac == sn) return mac;
    // Both given, and they do not name one panel.
    if (mac != nullptr) {
        *why = Line(form, "MAC为%1的设备序列号是%2，不是计划的%3",
                    {row.mac, mac->deviceId, row.sn});
    } else {
        *why = Line(form, "序列号为%1的设备MAC是%2，不是计划的%3",
                    {row.sn, NormalizeMacAddress(sn->netWorkMacAddress), row.mac});
    }
    return nullptr;
}

std::string Cell(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string out = "\"";
    for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

}  // namespace

std::string SitePlanRow::Name() const {
    if (!sn.empty() && !mac.empty()) return sn + " (" + mac + ")";
    return sn.empty() ? mac : sn;
}

bool PlanColumnOfName(std::string_view name, PlanColumn* column) {
    // The table's names as ColumnKey gives them, made once.
    static const std::vector<std::pair<std::string, PlanColumn>> keys = [] {
        std::vector<std::pair<std::string, PlanColumn>> made;
        for (const ColumnName& c : kColumnNames) made.emplace_back(ColumnKey(c.name), c.column);
        return made;
    }();
    const std::string key = ColumnKey(name);
    for (const auto& [known, c] : keys) {
        if (key == known) {
            if (column != nullptr) *column = c;
            return true;
        }
    }
    return false;
}

int ReadSitePlan(std::string_view text, SitePlan* plan, std::vector<SitePlanError>* errors,
                 const AddressTextForm& form) {
    std::vector<SitePlanError> found;
    SitePlan result;
    const auto finish = [&]() {
        std::stable_sort(found.begin(), found.end(),
                         [](const SitePlanError& a, const SitePlanError& b) { return a.line < b.line; });
        if (errors != nullptr) *errors = found;
        if (plan != nullptr) *plan = found.empty() ? std::move(result) : SitePlan();
        return found.empty() ? 0 : -1;
    };
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    if (const int bad = FirstNonUtf8Line(text); bad != 0) {
        found.push_back({bad, Shown(form, "文件不是UTF-8文本（请在表格程序中另存为“CSV UTF-8”）")});
        return finish();
    }
    result.separator = SeparatorOf(text);
    std::vector<Record> records = SplitRecords(text, result.separator);
    std::size_t first = 0;
    while (first < records.size() && AllEmpty(records[first])) ++first;
    if (first == records.size()) {
        found.push_back({1, Shown(form, "计划文件为空：没有标题行")});
        return finish();
    }

    // The header.
    const Record& header = records[first];
    std::vector<PlanColumn> columns;
    std::map<PlanColumn, int> seen;
    bool headerOk = true;
    for (std::size_t i = 0; i < header.fields.size(); ++i) {
        const std::string name = Trim(header.fields[i]);
        PlanColumn c = PlanColumn::Ignored;
        if (name.empty() && i + 1 == header.fields.size() && i > 0) {
            columns.push_back(PlanColumn::Ignored);  // a separator at the end of the line
            continue;
        }
        if (!PlanColumnOfName(name, &c)) {
            found.push_back({header.line, Line(form, "未知的列“%1”", {name})});
            headerOk = false;
        } else if (c != PlanColumn::Ignored && seen.count(c) != 0) {
            found.push_back({header.line, Line(form, "列“%1”重复", {name})});
            headerOk = false;
        }
        seen.emplace(c, static_cast<int>(i));
        columns.push_back(c);
    }
    if (seen.count(PlanColumn::Sn) == 0 && seen.count(PlanColumn::Mac) == 0) {
        found.push_back({header.line, Shown(form, "缺少序列号（sn）或MAC地址（mac）列")});
        headerOk = false;
    }
    if (!headerOk) return finish();

    // The rows, each on its own.
    for (std::size_t r = first + 1; r < records.size(); ++r) {
        const Record& rec = records[r];
        if (AllEmpty(rec)) continue;
        const auto error = [&](std::string why) { found.push_back({rec.line, std::move(why)}); };
        if (rec.unterminated) {
            error(Shown(form, "引号没有结束"));
            continue;
        }
        std::size_t used = rec.fields.size();
        while (used > columns.size() && Trim(rec.fields[used - 1]).empty()) --used;
        if (used > columns.size()) {
            error(Line(form, "有%1个字段，标题只有%2列",
                       {std::to_string(used), std::to_string(columns.size())}));
            continue;
        }
        SitePlanRow row;
        row.line = rec.line;
        std::map<PlanColumn, std::string> cells;
        for (std::size_t i = 0; i < used; ++i) {
            if (columns[i] != PlanColumn::Ignored) cells[columns[i]] = Trim(rec.fields[i]);
        }
        const std::size_t before = found.size();
        row.sn = cells[PlanColumn::Sn];
        row.label = cells[PlanColumn::Label];
        if (const std::string& mac = cells[PlanColumn::Mac]; !mac.empty()) {
            row.mac = NormalizeMacAddress(mac);
            if (row.mac.empty()) error(Line(form, "MAC地址“%1”无效", {mac}));
        }
        if (row.sn.empty() && cells[PlanColumn::Mac].empty()) error(Shown(form, "没有序列号也没有MAC地址"));
        if (const std::string& dhcp = cells[PlanColumn::Dhcp];
            !dhcp.empty() && !ParseDhcp(dhcp, &row.dhcp))
            error(Line(form, "DHCP的值“%1”无效（应为yes或no）", {dhcp}));
        const struct {
            PlanColumn column;
            Ipv4Octets* into;
        } addresses[] = {{PlanColumn::Ip, &row.ip},           {PlanColumn::Mask, &row.mask},
                         {PlanColumn::Gateway, &row.gateway}, {PlanColumn::Dns1, &row.dns1},
                         {PlanColumn::Dns2, &row.dns2}};
        bool anyAddress = false;
        for (const auto& a : addresses) {
            const std::string& cell = cells[a.column];
            if (cell.empty()) continue;
            anyAddress = true;
            if (!ParseDottedQuad(cell, a.into))
                error(Line(form, "%1“%2”不是IPv4地址", {Shown(form, ColumnChinese(a.column)), cell}));
        }
        row.hasAddress = !cells[PlanColumn::Ip].empty();
        row.keepGateway = seen.count(PlanColumn::Gateway) == 0;
        row.keepDns1 = seen.count(PlanColumn::Dns1) == 0;
        row.keepDns2 = seen.count(PlanColumn::Dns2) == 0;
        if (row.dhcp == PlanDhcp::Yes && anyAddress) {
            error(Shown(form, "DHCP的行不能同时给出地址"));
        } else if (row.hasAddress && cells[PlanColumn::Mask].empty()) {
            error(Shown(form, "有IP地址但没有子网掩码"));
        } else if (!row.hasAddress && anyAddress) {
            error(Shown(form, "有子网掩码、网关或DNS但没有IP地址"));
        } else if (row.dhcp == PlanDhcp::No && !row.hasAddress) {
            error(Shown(form, "DHCP为no但没有IP地址"));
        }
        if (found.size() == before && row.hasAddress) CheckRowAddresses(row, form, &found);
        if (found.size() == before) result.rows.push_back(std::move(row));
    }

    // The plan as a whole, over the rows that were read.
    std::unordered_map<std::string, int> snLine, macLine;
    std::unordered_map<std::uint32_t, int> ipLine;
    const SitePlanRow* subnetRow = nullptr;
    for (const SitePlanRow& row : result.rows) {
        if (!row.sn.empty()) {
            if (auto [it, fresh] = snLine.emplace(row.sn, row.line); !fresh)
                found.push_back({row.line, Line(form, "序列号%1与第%2行重复",
                                                {row.sn, std::to_string(it->second)})});
        }
        if (!row.mac.empty()) {
            if (auto [it, fresh] = macLine.emplace(row.mac, row.line); !fresh)
                found.push_back({row.line, Line(form, "MAC地址%1与第%2行重复",
                                                {row.mac, std::to_string(it->second)})});
        }
        if (!row.IsStatic()) continue;
        if (auto [it, fresh] = ipLine.emplace(row.ip.Value(), row.line); !fresh)
            found.push_back({row.line, Line(form, "地址%1与第%2行重复",
                                            {row.ip.Text(), std::to_string(it->second)})});
        if (subnetRow == nullptr) {
            subnetRow = &row;
        } else {
            const std::uint32_t mask = subnetRow->mask.Value();
            const std::uint32_t network = subnetRow->ip.Value() & mask;
            if ((row.ip.Value() & mask) != network || row.mask != subnetRow->mask)
                found.push_back(
                    {row.line, Line(form, "地址%1/%2不在计划的子网%3内（第%4行）",
                                    {row.ip.Text(), row.mask.Text(),
                                     SubnetText(subnetRow->ip.Value(), mask),
                                     std::to_string(subnetRow->line)})});
        }
    }
    if (found.empty() && result.rows.empty())
        found.push_back({header.line, Shown(form, "计划中没有设备")});
    return finish();
}

AddressSetting PlannedSetting(const SitePlanRow& row, const SVelmoraDevice& device) {
    AddressSetting s;
    s.dhcp = row.IsDhcp() ? 1 : 0;
    if (!row.IsDhcp()) {
        s.start = row.ip;
        s.mask = row.mask;
        s.gateway = row.keepGateway ? SplitDottedAddress(device.netWorkGateway) : row.gateway;
        s.dns1 = row.keepDns1 ? SplitDottedAddress(device.netWorkDns1) : row.dns1;
        s.dns2 = row.keepDns2 ? SplitDottedAddress(device.netWorkDns2) : row.dns2;
    }
    return s;
}

std::string PlannedSettingFault(const SitePlanRow& row, const AddressSetting& setting,
                                const AddressTextForm& form) {
    if (setting.dhcp != 0 || !row.keepGateway) return std::string();
    const std::uint32_t mask = setting.mask.Value();
    const std::uint32_t gateway = setting.gateway.Value();
    if (gateway == 0 || (gateway & mask) == (setting.start.Value() & mask)) return std::string();
    return Line(form, "设备的网关%1不在计划的子网%2内，计划中没有网关列",
                {setting.gateway.Text(), SubnetText(setting.start.Value(), mask)});
}

namespace {

// The static fields of the row beside the panel's, in the plan's terms.
std::vector<PlanFieldChange> Changes(const SitePlanRow& row, const SVelmoraDevice& d) {
    std::vector<PlanFieldChange> changes;
    const struct {
        PlanColumn column;
        const std::string& current;
        const Ipv4Octets& planned;
    } fields[] = {{PlanColumn::Ip, d.netWorkIpAddress, row.ip},
                  {PlanColumn::Mask, d.netWorkmask, row.mask},
                  {PlanColumn::Gateway, d.netWorkGateway, row.gateway},
                  {PlanColumn::Dns1, d.netWorkDns1, row.dns1},
                  {PlanColumn::Dns2, d.netWorkDns2, row.dns2}};
    for (const auto& f : fields) {
        if ((f.column == PlanColumn::Gateway && row.keepGateway) ||
            (f.column == PlanColumn::Dns1 && row.keepDns1) ||
            (f.column == PlanColumn::Dns2 && row.keepDns2))
            continue;  // not the plan's
        Ipv4Octets current;
        // An empty or unreadable field of the answer is "none" only when it says 0.0.0.0.
        const bool readable = ParseDottedQuad(f.current, &current);
        if (!readable || current != f.planned)
            changes.push_back({f.column, f.current, f.planned.Text()});
    }
    return changes;
}

}  // namespace

bool DeviceShowsPlan(const SitePlanRow& row, const SVelmoraDevice& device) {
    return row.IsStatic() && Changes(row, device).empty();
}

bool SitePlanCheck::Matches() const {
    if (!extras.empty()) return false;
    for (const PlanRowCheck& r : rows)
        if (r.state != PlanRowState::AsPlanned) return false;
    return true;
}

std::size_t SitePlanCheck::Count(PlanRowState state) const {
    return static_cast<std::size_t>(std::count_if(
        rows.begin(), rows.end(), [&](const PlanRowCheck& r) { return r.state == state; }));
}

SitePlanCheck CheckSitePlan(const SitePlan& plan, const std::vector<const SVelmoraDevice*>& found,
                            const AddressTextForm& form) {
    SitePlanCheck check;
    std::unordered_map<std::string, const SVelmoraDevice*> byMac, bySn;
    for (const SVelmoraDevice* d : found) {
        if (d == nullptr) continue;
        const std::string mac = NormalizeMacAddress(d->netWorkMacAddress);
        byMac.emplace(mac.empty() ? d->netWorkMacAddress : mac, d);
        if (!d->deviceId.empty()) bySn.emplace(d->deviceId, d);
    }
    std::unordered_map<const SVelmoraDevice*, std::size_t> rowOf;
    for (const SitePlanRow& row : plan.rows) {
        PlanRowCheck r;
        r.row = &row;
        r.device = FindPanel(row, byMac, bySn, form, &r.why);
        if (!r.why.empty()) {
            r.state = PlanRowState::Mismatch;
        } else if (r.device == nullptr) {
            r.state = PlanRowState::Missing;
        } else if (row.IsDhcp()) {
            r.state = PlanRowState::DhcpUnconfirmed;
        } else if (row.IsStatic()) {
            r.changes = Changes(row, *r.device);
            r.state = r.changes.empty() ? PlanRowState::AsPlanned : PlanRowState::Differs;
        } else {
            r.state = PlanRowState::AsPlanned;  // only named: found is all it asks
        }
        if (r.device != nullptr) rowOf.emplace(r.device, check.rows.size());
        check.rows.push_back(std::move(r));
    }
    for (const SVelmoraDevice* d : found) {
        if (d != nullptr && rowOf.count(d) == 0) check.extras.push_back(d);
    }
    // A planned address held by a found panel that keeps it.
    std::unordered_map<std::string, const SVelmoraDevice*> holder;
    for (const SVelmoraDevice* d : found) {
        if (d != nullptr && !d->netWorkIpAddress.empty()) holder.emplace(d->netWorkIpAddress, d);
    }
    for (const PlanRowCheck& r : check.rows) {
        if (r.state != PlanRowState::Differs) continue;
        auto it = holder.find(r.row->ip.Text());
        if (it == holder.end() || it->second == r.device) continue;
        const SVelmoraDevice* other = it->second;
        auto planned = rowOf.find(other);
        const bool movesAway = planned != rowOf.end() &&
                               check.rows[planned->second].row->SetsAddress() &&
                               (check.rows[planned->second].row->IsDhcp() ||
                                check.rows[planned->second].row->ip.Text() != r.row->ip.Text());
        if (movesAway) continue;
        check.conflicts.push_back(
            Line(form, "第%1行：地址%2现在属于设备%3（%4），它不会改变地址",
                 {std::to_string(r.row->line), r.row->ip.Text(),
                  NormalizeMacAddress(other->netWorkMacAddress), other->deviceId}));
    }
    return check;
}

std::string PlanColumnText(PlanColumn column, const AddressTextForm& form) {
    return Shown(form, ColumnChinese(column));
}

std::string PlanRowStateText(PlanRowState state, const AddressTextForm& form) {
    switch (state) {
        case PlanRowState::Missing: return Shown(form, "未发现");
        case PlanRowState::AsPlanned: return Shown(form, "符合计划");
        case PlanRowState::Differs: return Shown(form, "与计划不同");
        case PlanRowState::DhcpUnconfirmed: return Shown(form, "DHCP（搜索无法确认）");
        case PlanRowState::Mismatch: return Shown(form, "序列号与MAC不符");
    }
    return std::string();
}

std::string PlanChangesText(const std::vector<PlanFieldChange>& changes,
                            const AddressTextForm& form) {
    std::string text;
    for (const PlanFieldChange& c : changes) {
        if (!text.empty()) text += "; ";
        text += PlanColumnText(c.field, form) + " " + (c.current.empty() ? "-" : c.current) +
                " \xE2\x86\x92 " + c.planned;  // →
    }
    return text;
}

std::vector<AsBuiltEntry> AsBuiltEntries(const SitePlanCheck& check,
                                         const std::vector<std::string>& outcomes,
                                         const std::string& extraOutcome) {
    std::vector<AsBuiltEntry> entries;
    const auto fromDevice = [](const SVelmoraDevice& d, AsBuiltEntry* e) {
        e->sn = d.deviceId;
        e->mac = d.netWorkMacAddress;
        e->model = d.deviceModel;
        e->version = d.softVersion;
        e->ip = d.netWorkIpAddress;
        e->mask = d.netWorkmask;
        e->gateway = d.netWorkGateway;
        e->dns1 = d.netWorkDns1;
        e->dns2 = d.netWorkDns2;
    };
    for (std::size_t i = 0; i < check.rows.size(); ++i) {
        const PlanRowCheck& r = check.rows[i];
        AsBuiltEntry e;
        if (r.device != nullptr) {
            fromDevice(*r.device, &e);
        } else {
            e.sn = r.row->sn;
            e.mac = r.row->mac;
        }
        e.label = r.row->label;
        e.outcome = i < outcomes.size() ? outcomes[i] : std::string();
        entries.push_back(std::move(e));
    }
    for (const SVelmoraDevice* d : check.extras) {
        AsBuiltEntry e;
        fromDevice(*d, &e);
        e.outcome = extraOutcome;
        entries.push_back(std::move(e));
    }
    return entries;
}

std::string AsBuiltCsv(const std::vector<AsBuiltEntry>& entries) {
    std::string text = "\xEF\xBB\xBFlabel,sn,mac,model,version,ip,mask,gateway,dns1,dns2,outcome\r\n";
    for (const AsBuiltEntry& e : entries) {
        const std::string* fields[] = {&e.label,   &e.sn, &e.mac,  &e.model,   &e.version, &e.ip,
                                       &e.mask,    &e.gateway, &e.dns1, &e.dns2, &e.outcome};
        bool first = true;
        for (const std::string* f : fields) {
            if (!first) text += ',';
            first = false;
            text += Cell(*f);
        }
        text += "\r\n";
    }
    return text;
}

int WriteAsBuiltFile(const std::string& path, const std::vector<AsBuiltEntry>& entries) {
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "."
                               : slash == 0                ? "/"
                                                           : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty()) return EISDIR;
    return WriteDeviceFile(folder, name, AsBuiltCsv(entries));
}

std::vector<std::size_t> PlanApplyOrder(const SitePlanCheck& check) {
    std::vector<std::size_t> free, waiting;
    std::unordered_map<std::string, bool> heldByPlanned;
    for (const PlanRowCheck& r : check.rows) {
        if (r.device != nullptr && !r.device->netWorkIpAddress.empty())
            heldByPlanned[r.device->netWorkIpAddress] = true;
    }
    for (std::size_t i = 0; i < check.rows.size(); ++i) {
        const PlanRowCheck& r = check.rows[i];
        const bool send = r.device != nullptr && r.row->SetsAddress() &&
                          (r.state == PlanRowState::Differs ||
                           r.state == PlanRowState::DhcpUnconfirmed);
        if (!send) continue;
        const bool held = r.row->IsStatic() && heldByPlanned.count(r.row->ip.Text()) != 0;
        (held ? waiting : free).push_back(i);
    }
    free.insert(free.end(), waiting.begin(), waiting.end());
    return free;
}
