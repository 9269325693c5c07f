// Printing zobatch's results.
#include "batchoutput.h"
#include "batchlanguage.h"
#include "statustext.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "inventory/device.h"
#include "inventory/deviceresult.h"

namespace {

// Whole bytes, NULs included (a %s would end the line at the first one).
void Put(const std::string& text, std::FILE* out) {
    if (!text.empty()) std::fwrite(text.data(), 1, text.size(), out);
}

void PrintTable(std::vector<std::vector<std::string>> lines, std::FILE* out) {
    // Device texts are shown escaped; the columns are measured on what is shown.
    for (auto& line : lines)
        for (std::string& cell : line) cell = TerminalText(cell);
    std::vector<std::size_t> widths;
    for (const auto& line : lines) {
        if (widths.size() < line.size()) widths.resize(line.size(), 0);
        for (std::size_t i = 0; i < line.size(); ++i)
            widths[i] = std::max(widths[i], DisplayWidth(line[i]));
    }
    for (const auto& line : lines) {
        std::string text;
        for (std::size_t i = 0; i < line.size(); ++i) {
            text += line[i];
            if (i + 1 < line.size()) text.append(widths[i] - DisplayWidth(line[i]) + 2, ' ');
        }
        Put(text + "\n", out);
    }
}

void PrintCsv(const std::vector<std::vector<std::string>>& lines, std::FILE* out) {
    for (const auto& line : lines) {
        std::string text;
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (i) text += ',';
            text += CsvField(line[i]);
        }
        Put(text + "\r\n", out);
    }
}

}  // namespace

SBatchRow RowOfDevice(const SVelmoraDevice& device) {
    SBatchRow row;
    row.mac = device.netWorkMacAddress;
    row.ip = device.netWorkIpAddress;
    row.sn = device.deviceId;
    return row;
}

void SetRowResult(SBatchRow* row, int code) {
    row->answered = true;
    row->code = code;
    row->status = DeviceResultText(code);
    if (row->status.empty()) row->status = "错误码" + std::to_string(code);
}

void SetRowFailure(SBatchRow* row, const std::string& status) {
    row->answered = true;
    row->code = -1;
    row->status = status;
}

int PrintRows(std::vector<SBatchRow>& rows, BatchFormat format, std::FILE* out) {
    int succeeded = 0, failed = 0, noAnswer = 0;
    for (SBatchRow& row : rows) {
        if (!row.answered) {
            row.status = row.sentNoAnswer ? kSentNoAnswerText : kNoAnswerText;
            ++noAnswer;
        } else if (row.code == 0) {
            ++succeeded;
        } else {
            ++failed;
        }
    }
    if (format == BatchFormat::Json) {
        std::string text = "{\"results\":[";
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const SBatchRow& r = rows[i];
            if (i) text += ",";
            text += "\n{\"mac\":" + JsonQuoted(r.mac) + ",\"ip\":" + JsonQuoted(r.ip) +
                    ",\"sn\":" + JsonQuoted(r.sn) + ",\"answered\":" +
                    (r.answered ? "true" : "false") + ",\"code\":" +
                    (r.answered ? std::to_string(r.code) : std::string("null")) +
                    ",\"status\":" + JsonQuoted(r.status) +
                    ",\"statusText\":" + JsonQuoted(EnglishStatusText(r.status)) +
                    ",\"detail\":" + JsonQuoted(r.detail) +
                    "}";
        }
        text += "],\n\"succeeded\":" + std::to_string(succeeded) +
                ",\"failed\":" + std::to_string(failed) + ",\"noAnswer\":" +
                std::to_string(noAnswer) + "}\n";
        Put(text, out);
    } else {
        std::vector<std::vector<std::string>> lines;
        lines.push_back({"MAC", "IP", "SN", "CODE", "STATUS", "DETAIL"});
        for (const SBatchRow& r : rows)
            lines.push_back({r.mac, r.ip, r.sn, r.answered ? std::to_string(r.code) : "-",
                             // CSV is read by programs: the same in every language.
                             format == BatchFormat::Csv ? EnglishStatusText(r.status)
                                                        : ShownStatusText(r.status),
                             r.detail});
        if (format == BatchFormat::Csv) {
            PrintCsv(lines, out);
        } else {
            PrintTable(lines, out);
            std::fprintf(out, "succeeded: %d, failed: %d, no answer: %d\n", succeeded, failed,
                         noAnswer);
        }
    }
    std::fflush(out);
    return failed == 0 && noAnswer == 0 ? kExitOk : kExitDeviceError;
}

void PrintDevices(const std::vector<const SVelmoraDevice*>& devices, BatchFormat format,
                  const SDiscoverySummary* summary, std::FILE* out) {
    struct Counter {
        const char* key;
        const char* label;
        std::size_t value;
    };
    std::vector<Counter> counters;
    if (summary) {
        const SDiscoveryStats& s = summary->stats;
        counters = {{"datagramsReceived", "datagrams received", summary->datagramsReceived},
                    {"answersJoined", "answers joined", s.answers},
                    {"duplicateMacs", "duplicate MACs", s.duplicates},
                    {"otherPc", "answers for another PC", s.otherPc},
                    {"unparsable", "unparsable answers", s.unparsable},
                    {"oversized", "oversized answers", s.oversized},
                    {"evictedSenders", "senders dropped by the bounds", summary->evictedSenders},
                    {"storeFull", "answers refused by the full list", s.fullStore},
                    {"systemDropped", "answers the system dropped (receive buffer full)",
                     static_cast<std::size_t>(summary->drops.system)},
                    {"queueDropped", "answers the receive queue dropped",
                     static_cast<std::size_t>(summary->drops.queue)}};
    }
    if (format == BatchFormat::Json) {
        std::string text = "{\"devices\":[";
        for (std::size_t i = 0; i < devices.size(); ++i) {
            const SVelmoraDevice& d = *devices[i];
            if (i) text += ",";
            text += "\n{\"sn\":" + JsonQuoted(d.deviceId) + ",\"model\":" +
                    JsonQuoted(d.deviceModel) + ",\"version\":" + JsonQuoted(d.softVersion) +
                    ",\"mac\":" + JsonQuoted(d.netWorkMacAddress) + ",\"ip\":" +
                    JsonQuoted(d.netWorkIpAddress) + ",\"mask\":" + JsonQuoted(d.netWorkmask) +
                    ",\"gateway\":" + JsonQuoted(d.netWorkGateway) + ",\"productModel\":" +
                    JsonQuoted(d.productModel) + "}";
        }
        text += "],\n\"count\":" + std::to_string(devices.size());
        if (summary) {
            text += ",\"stats\":{";
            for (std::size_t i = 0; i < counters.size(); ++i) {
                if (i) text += ",";
                text += JsonQuoted(counters[i].key) + ":" + std::to_string(counters[i].value);
            }
            text += "}";
        }
        text += "}\n";
        Put(text, out);
        std::fflush(out);
        return;
    }
    std::vector<std::vector<std::string>> lines;
    lines.push_back({"SN", "MODEL", "VERSION", "MAC", "IP"});
    for (const SVelmoraDevice* d : devices)
        lines.push_back({d->deviceId, d->deviceModel, d->softVersion, d->netWorkMacAddress,
                         d->netWorkIpAddress});
    if (format == BatchFormat::Csv) {
        PrintCsv(lines, out);
    } else {
        PrintTable(lines, out);
        std::fprintf(out, "devices: %zu\n", devices.size());
    }
    if (summary) {
        // Diagnostics go beside the list, never into a CSV meant for another program.
        std::FILE* to = format == BatchFormat::Csv ? stderr : out;
        for (const Counter& c : counters) std::fprintf(to, "%s: %zu\n", c.label, c.value);
    }
    std::fflush(out);
}
