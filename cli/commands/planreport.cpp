// zobatch plan: the report of a plan against the site (table, CSV, JSON), the as-built record
// and the texts of the changes.
#include "commands/planreport.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "batchoutput.h"
#include "inventory/device.h"
#include "messagetext.h"

namespace {

std::string English(const char* chinese) { return EnglishMessage(chinese); }

std::string StateName(PlanRowState s) {
    switch (s) {
        case PlanRowState::Missing: return "missing";
        case PlanRowState::AsPlanned: return "as-planned";
        case PlanRowState::Differs: return "differs";
        case PlanRowState::DhcpUnconfirmed: return "dhcp-unconfirmed";
        case PlanRowState::Mismatch: return "mismatch";
    }
    return "";
}

std::string ColumnName(PlanColumn c) {
    switch (c) {
        case PlanColumn::Ip: return "ip";
        case PlanColumn::Mask: return "mask";
        case PlanColumn::Gateway: return "gateway";
        case PlanColumn::Dns1: return "dns1";
        case PlanColumn::Dns2: return "dns2";
        default: return "";
    }
}

struct SReportLine {
    std::string line, label, sn, mac, ip, state, changes;
};

std::vector<SReportLine> ReportLines(const SitePlanCheck& check) {
    std::vector<SReportLine> lines;
    for (const PlanRowCheck& r : check.rows) {
        SReportLine l;
        l.line = std::to_string(r.row->line);
        l.label = r.row->label;
        l.sn = r.device ? r.device->deviceId : r.row->sn;
        l.mac = r.device ? r.device->netWorkMacAddress : r.row->mac;
        l.ip = r.device ? r.device->netWorkIpAddress : "-";
        l.state = PlanRowStateText(r.state, kEnglish);
        l.changes = r.state == PlanRowState::Mismatch       ? r.why
                    : r.state == PlanRowState::DhcpUnconfirmed ? std::string("dhcp")
                                                               : PlanChangesText(r.changes, kEnglish);
        lines.push_back(std::move(l));
    }
    for (const SVelmoraDevice* d : check.extras)
        lines.push_back({"-", "", d->deviceId, d->netWorkMacAddress, d->netWorkIpAddress,
                         "Not in the plan", ""});
    return lines;
}

}  // namespace

const AddressTextForm kEnglish = English;

std::string CheckJson(const SitePlanCheck& check) {
    std::string text = "{\"rows\":[";
    for (std::size_t i = 0; i < check.rows.size(); ++i) {
        const PlanRowCheck& r = check.rows[i];
        text += std::string(i ? "," : "") + "\n{\"line\":" + std::to_string(r.row->line) +
                ",\"label\":" + JsonQuoted(r.row->label) + ",\"sn\":" + JsonQuoted(r.row->sn) +
                ",\"mac\":" + JsonQuoted(r.row->mac) + ",\"state\":" + JsonQuoted(StateName(r.state));
        if (r.device != nullptr)
            text += ",\"found\":{\"sn\":" + JsonQuoted(r.device->deviceId) + ",\"mac\":" +
                    JsonQuoted(r.device->netWorkMacAddress) + ",\"ip\":" +
                    JsonQuoted(r.device->netWorkIpAddress) + "}";
        text += ",\"changes\":[";
        for (std::size_t k = 0; k < r.changes.size(); ++k)
            text += std::string(k ? "," : "") + "{\"field\":" +
                    JsonQuoted(ColumnName(r.changes[k].field)) + ",\"current\":" +
                    JsonQuoted(r.changes[k].current) + ",\"planned\":" +
                    JsonQuoted(r.changes[k].planned) + "}";
        text += "]";
        if (!r.why.empty()) text += ",\"why\":" + JsonQuoted(r.why);
        text += "}";
    }
    text += "],\n\"notInPlan\":[";
    for (std::size_t i = 0; i < check.extras.size(); ++i) {
        const SVelmoraDevice* d = check.extras[i];
        text += std::string(i ? "," : "") + "\n{\"sn\":" + JsonQuoted(d->deviceId) + ",\"mac\":" +
                JsonQuoted(d->netWorkMacAddress) + ",\"ip\":" + JsonQuoted(d->netWorkIpAddress) + "}";
    }
    text += "],\n\"matches\":" + std::string(check.Matches() ? "true" : "false") + "}";
    return text;
}

void PrintLines(const std::vector<std::vector<std::string>>& rows, BatchFormat format) {
    if (format == BatchFormat::Csv) {
        for (const auto& row : rows) {
            for (std::size_t i = 0; i < row.size(); ++i)
                std::printf("%s%s", i ? "," : "", CsvField(row[i]).c_str());
            std::printf("\r\n");
        }
        return;
    }
    std::vector<std::size_t> widths;
    for (const auto& row : rows) {
        widths.resize(std::max(widths.size(), row.size()));
        for (std::size_t i = 0; i < row.size(); ++i)
            widths[i] = std::max(widths[i], DisplayWidth(TerminalText(row[i])));
    }
    for (const auto& row : rows) {
        std::string text;
        for (std::size_t i = 0; i < row.size(); ++i) {
            const std::string cell = TerminalText(row[i]);
            text += cell;
            if (i + 1 < row.size()) text += std::string(widths[i] - DisplayWidth(cell) + 2, ' ');
        }
        while (!text.empty() && text.back() == ' ') text.pop_back();
        std::printf("%s\n", text.c_str());
    }
}

void PrintCheckTable(const SitePlanCheck& check, BatchFormat format) {
    std::vector<std::vector<std::string>> rows = {
        {"LINE", "LABEL", "SN", "MAC", "IP", "STATE", "CHANGES"}};
    for (const SReportLine& l : ReportLines(check))
        rows.push_back({l.line, l.label, l.sn, l.mac, l.ip, l.state, l.changes});
    PrintLines(rows, format);
    if (format != BatchFormat::Table) return;
    std::printf("as planned: %zu, differs: %zu, missing: %zu, dhcp unconfirmed: %zu, "
                "mismatched: %zu, not in the plan: %zu\n",
                check.Count(PlanRowState::AsPlanned), check.Count(PlanRowState::Differs),
                check.Count(PlanRowState::Missing), check.Count(PlanRowState::DhcpUnconfirmed),
                check.Count(PlanRowState::Mismatch), check.extras.size());
    std::printf("%s\n", check.Matches() ? "The site matches the plan."
                                        : "The site does not match the plan.");
}

int WriteAsBuilt(const SBatchOptions& o, const SitePlanCheck& check,
                 const std::vector<std::string>& outcomes) {
    if (o.asBuiltFile.empty()) return 0;
    const int written =
        WriteAsBuiltFile(o.asBuiltFile, AsBuiltEntries(check, outcomes, "Not in the plan"));
    if (written != 0) {
        std::fprintf(stderr, "zobatch: cannot write the as-built record %s: %s\n",
                     o.asBuiltFile.c_str(), std::strerror(written));
        return kExitDeviceError;
    }
    if (o.verbosity >= 0)
        std::fprintf(stderr, "zobatch: as-built record written to %s\n", o.asBuiltFile.c_str());
    return 0;
}

std::vector<std::string> CheckOutcomes(const SitePlanCheck& check) {
    std::vector<std::string> outcomes;
    for (const PlanRowCheck& r : check.rows) outcomes.push_back(PlanRowStateText(r.state, kEnglish));
    return outcomes;
}

std::string SettingText(const AddressSetting& s) {
    if (s.dhcp != 0) return "dhcp";
    return s.start.Text() + "/" + s.mask.Text() + " gw " + s.gateway.Text();
}

