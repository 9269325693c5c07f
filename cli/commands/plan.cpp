// zobatch plan check|apply FILE: the site against a plan of panels by serial number or MAC with
// their own addresses; apply sends each planned panel its single-device address change, repeats
// it where no answer came (a search first: a lost answer is no lost change), then compares the
// site with the plan again. The as-built record on request.
#include <zolog/zolog.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <unordered_map>
#include <vector>

#include "batchcommands.h"
#include "batchoutput.h"
#include "batchsession.h"
#include "messagetext.h"
#include "inventory/devicestore.h"
#include "inventory/discovery.h"
#include "operations/addressrequest.h"
#include "operations/identityrequest.h"
#include "inventory/device.h"
#include "inventory/deviceresult.h"
#include "operations/operationresult.h"
#include "operations/siteplan.h"
#include "parameters/cp936text.h"
#include "statustext.h"

namespace {

using std::chrono::milliseconds;

// Requests after the first for a panel that gave no answer, each after a search showed the
// change not made.
constexpr int kPlanRepeats = 2;

std::string English(const char* chinese) { return EnglishMessage(chinese); }
const AddressTextForm kEnglish = English;

int Usage(const std::string& why) {
    std::fprintf(stderr, "zobatch: %s\n", why.c_str());
    return kExitUsage;
}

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

// ---- The search ----

struct SSearch {
    CDeviceDiscovery discovery;
    CDeviceStore store;
    std::vector<const SVelmoraDevice*> found;
};

int Search(const SBatchOptions& o, CBatchSession& session, SSearch* search) {
    if (session.Discover(o.waitMs, &search->discovery, &search->store, o.expect) != 0) {
        std::fprintf(stderr, "zobatch: the search could not be sent from %s\n",
                     session.LocalAddress().c_str());
        return kExitNetwork;
    }
    search->found.clear();
    for (std::size_t i = 0; i < search->store.Size(); ++i)
        search->found.push_back(search->store.At(i));
    // A panel whose answer was lost would read as missing, or as outside the plan.
    const std::uint64_t lost = session.SearchDrops().Total();
    if (lost > 0)
        std::fprintf(stderr,
                     "zobatch: %llu answers could not be received (receive buffer full); panels "
                     "may read as missing: search again\n",
                     static_cast<unsigned long long>(lost));
    if (search->discovery.Stats().fullStore > 0)
        std::fprintf(stderr, "zobatch: the list is full (%zu panels); further panels are missing\n",
                     search->store.Size());
    return 0;
}

bool SearchIncomplete(const CBatchSession& session, const SSearch& search) {
    return session.SearchDrops().Total() > 0 || search.discovery.Stats().fullStore > 0;
}

// ---- The report ----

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

// ---- Apply ----

enum class SendState { Open, Success, Verified, DeviceError, SendFailed, NoAnswer };

struct STarget {
    std::size_t row = 0;  // into the check's rows
    SVelmoraDevice device;
    AddressSetting setting;
    SendState state = SendState::Open;
    int code = 0;
    int tries = 0;
    std::string outcome;  // the row's text once closed
};

void SendOpen(CBatchSession& session, const OperationIdentity& identity,
              std::vector<STarget>& targets) {
    for (STarget& t : targets) {
        if (t.state != SendState::Open) continue;
        if (BuildAddressRequest(session.SendBuffer(), identity, t.device, t.setting, 0) != 0 ||
            session.Send() != 0) {
            t.state = SendState::SendFailed;
            t.outcome = "Send failed";
            continue;
        }
        ++t.tries;
    }
}

// Collects the address change answers until every open target answered or the wait passed.
void ReceiveAnswers(const SBatchOptions& o, CBatchSession& session, const std::string& local,
                    std::vector<STarget>& targets) {
    std::unordered_map<std::string, STarget*> byMac;
    for (STarget& t : targets)
        if (t.state == SendState::Open) byMac.emplace(NormalizeMacAddress(t.device.netWorkMacAddress), &t);
    if (byMac.empty()) return;
    std::size_t open = byMac.size();
    CReplyDispatcher dispatcher;
    dispatcher.Bind(DeviceCommand::ResetAddress, [&](const ReplyDatagram& reply) {
        OperationReply result;
        if (ReadOperationReply(std::string_view(reply.body, reply.bodyLength), local, &result) !=
            kDeviceResultOk)
            return;
        auto it = byMac.find(NormalizeMacAddress(result.netWorkMacAddress));
        if (it == byMac.end() || it->second->state != SendState::Open) return;
        STarget& t = *it->second;
        t.code = result.errorCode;
        t.state = result.errorCode == 0 ? SendState::Success : SendState::DeviceError;
        t.outcome = result.errorCode == 0 ? "Success"
                    : result.statusText.empty()
                        ? "error code " + std::to_string(result.errorCode)
                        : EnglishStatusText(result.statusText);
        --open;
    });
    session.Receive(dispatcher, BatchClock::now() + milliseconds(o.waitMs),
                    [&] { return open == 0; });
}

std::size_t CountOpen(const std::vector<STarget>& targets) {
    std::size_t n = 0;
    for (const STarget& t : targets) n += t.state == SendState::Open ? 1 : 0;
    return n;
}

// The panels whose answer did not come: a search shows whether the change was made (the
// answer lost) before the request is sent again.
void VerifyBySearch(const SitePlan& plan, const SSearch& search, const SitePlanCheck& before,
                    std::vector<STarget>& targets) {
    (void)plan;
    std::unordered_map<std::string, const SVelmoraDevice*> byMac;
    for (const SVelmoraDevice* d : search.found)
        byMac.emplace(NormalizeMacAddress(d->netWorkMacAddress), d);
    for (STarget& t : targets) {
        if (t.state != SendState::Open) continue;
        const SitePlanRow& row = *before.rows[t.row].row;
        auto it = byMac.find(NormalizeMacAddress(t.device.netWorkMacAddress));
        if (it != byMac.end() && DeviceShowsPlan(row, *it->second)) {
            t.state = SendState::Verified;
            t.outcome = "Verified (no answer; the search shows the plan)";
        }
    }
}

std::string SettingText(const AddressSetting& s) {
    if (s.dhcp != 0) return "dhcp";
    return s.start.Text() + "/" + s.mask.Text() + " gw " + s.gateway.Text();
}

int Apply(const SBatchOptions& o, const SitePlan& plan, CBatchSession& session,
          const OperationIdentity& identity, SSearch& first) {
    const SitePlanCheck check = CheckSitePlan(plan, first.found, kEnglish);
    std::vector<std::string> blockers = check.conflicts;
    for (const PlanRowCheck& r : check.rows) {
        if (r.state == PlanRowState::Mismatch)
            blockers.push_back("Line " + std::to_string(r.row->line) + ": " + r.why);
    }
    if (!blockers.empty()) {
        std::fprintf(stderr, "The plan and the site disagree:\n");
        for (const std::string& b : blockers) std::fprintf(stderr, "  %s\n", b.c_str());
        if (!o.force)
            return Usage("nothing was sent; correct the plan, or give --force to send the other "
                         "rows (mismatched rows are never sent)");
    }

    std::vector<STarget> targets;
    for (std::size_t i : PlanApplyOrder(check)) {
        STarget t;
        t.row = i;
        t.device = *check.rows[i].device;
        t.setting = PlannedSetting(*check.rows[i].row, t.device);
        const std::string fault = PlannedSettingFault(*check.rows[i].row, t.setting, kEnglish);
        if (!fault.empty()) {
            t.state = SendState::SendFailed;
            t.outcome = "Not sent: " + fault;
        }
        targets.push_back(std::move(t));
    }
    std::unordered_map<std::size_t, STarget*> targetOfRow;
    for (STarget& t : targets) targetOfRow.emplace(t.row, &t);

    if (o.dryRun) {
        std::vector<std::vector<std::string>> rows = {
            {"LINE", "LABEL", "SN", "MAC", "IP", "WOULD SEND", "CHANGES"}};
        for (std::size_t i = 0; i < check.rows.size(); ++i) {
            const PlanRowCheck& r = check.rows[i];
            auto t = targetOfRow.find(i);
            rows.push_back({std::to_string(r.row->line), r.row->label,
                            r.device ? r.device->deviceId : r.row->sn,
                            r.device ? r.device->netWorkMacAddress : r.row->mac,
                            r.device ? r.device->netWorkIpAddress : "-",
                            t != targetOfRow.end() ? SettingText(t->second->setting)
                                                   : PlanRowStateText(r.state, kEnglish),
                            PlanChangesText(r.changes, kEnglish)});
        }
        PrintLines(rows, o.format == BatchFormat::Json ? BatchFormat::Table : o.format);
        if (o.format == BatchFormat::Table)
            std::printf("dry run: %zu of %zu panels would be sent their address; nothing was sent\n",
                        targets.size(), check.rows.size());
        std::vector<std::string> outcomes = CheckOutcomes(check);
        for (const STarget& t : targets) outcomes[t.row] = "Not sent (dry run)";
        if (WriteAsBuilt(o, check, outcomes) != 0) return kExitDeviceError;
        return kExitOk;
    }

    // Send, then for the silent ones search and send again.
    for (int attempt = 0; attempt <= kPlanRepeats && CountOpen(targets) > 0; ++attempt) {
        if (attempt > 0) {
            SSearch look;
            if (Search(o, session, &look) != 0) return kExitNetwork;
            VerifyBySearch(plan, look, check, targets);
            if (CountOpen(targets) == 0) break;
            if (o.verbosity >= 0)
                std::fprintf(stderr, "zobatch: %zu panels did not answer; sending again\n",
                             CountOpen(targets));
        }
        SendOpen(session, identity, targets);
        ReceiveAnswers(o, session, identity.localAddress, targets);
    }

    // The site afterwards, which also verifies the last unanswered requests.
    SSearch after;
    if (Search(o, session, &after) != 0) return kExitNetwork;
    VerifyBySearch(plan, after, check, targets);
    const SitePlanCheck final = CheckSitePlan(plan, after.found, kEnglish);
    bool allDone = true;
    for (STarget& t : targets) {
        if (t.state == SendState::Open) {
            t.state = SendState::NoAnswer;
            t.outcome = "Sent, no answer (the search does not show the change)";
        }
        const PlanRowState now = final.rows[t.row].state;
        if (t.state == SendState::Success && t.setting.dhcp == 0 && now != PlanRowState::AsPlanned) {
            // The panel said yes, the site says otherwise: no success.
            t.state = SendState::DeviceError;
            t.outcome = "Answered success, but the search does not show the plan";
        }
        if (t.state != SendState::Success && t.state != SendState::Verified) allDone = false;
    }

    std::vector<std::string> outcomes = CheckOutcomes(final);
    for (const STarget& t : targets) outcomes[t.row] = t.outcome;
    // A DHCP row the panel itself confirmed is done, though a search cannot show it.
    bool siteMatches = final.extras.empty();
    for (std::size_t i = 0; i < final.rows.size(); ++i) {
        const PlanRowState s = final.rows[i].state;
        auto t = targetOfRow.find(i);
        const bool dhcpDone = s == PlanRowState::DhcpUnconfirmed && t != targetOfRow.end() &&
                              t->second->state == SendState::Success;
        if (s != PlanRowState::AsPlanned && !dhcpDone) siteMatches = false;
    }

    if (o.format == BatchFormat::Json) {
        std::string text = "{\"apply\":[";
        for (std::size_t k = 0; k < targets.size(); ++k) {
            const STarget& t = targets[k];
            text += std::string(k ? "," : "") + "\n{\"line\":" +
                    std::to_string(check.rows[t.row].row->line) + ",\"mac\":" +
                    JsonQuoted(t.device.netWorkMacAddress) + ",\"sn\":" +
                    JsonQuoted(t.device.deviceId) + ",\"from\":" +
                    JsonQuoted(t.device.netWorkIpAddress) + ",\"to\":" +
                    JsonQuoted(SettingText(t.setting)) + ",\"tries\":" + std::to_string(t.tries) +
                    ",\"succeeded\":" +
                    (t.state == SendState::Success || t.state == SendState::Verified ? "true"
                                                                                       : "false") +
                    ",\"outcome\":" + JsonQuoted(t.outcome) + "}";
        }
        std::printf("%s],\n\"check\":%s}\n", text.c_str(), CheckJson(final).c_str());
    } else {
        std::vector<std::vector<std::string>> rows = {
            {"LINE", "LABEL", "SN", "MAC", "FROM", "TO", "TRIES", "RESULT"}};
        for (const STarget& t : targets)
            rows.push_back({std::to_string(check.rows[t.row].row->line),
                            check.rows[t.row].row->label, t.device.deviceId,
                            t.device.netWorkMacAddress, t.device.netWorkIpAddress,
                            SettingText(t.setting), std::to_string(t.tries), t.outcome});
        PrintLines(rows, o.format);
        if (o.format == BatchFormat::Table) {
            std::size_t ok = 0;
            for (const STarget& t : targets)
                ok += t.state == SendState::Success || t.state == SendState::Verified ? 1 : 0;
            std::printf("changed: %zu of %zu sent\n\nPlan against the site after the apply:\n", ok,
                        targets.size());
        }
        PrintCheckTable(final, o.format);
    }
    const int written = WriteAsBuilt(o, final, outcomes);
    if (SearchIncomplete(session, after)) return kExitDeviceError;
    return allDone && siteMatches && written == 0 ? kExitOk : kExitDeviceError;
}

}  // namespace

int RunPlanCommand(const SBatchOptions& o) {
    const std::string sub = o.arguments.empty() ? "" : o.arguments[0];
    if ((sub != "check" && sub != "apply") || o.arguments.size() != 2)
        return Usage("plan takes check FILE or apply FILE");
    if (sub == "check" && (o.dryRun || o.force))
        return Usage("--dry-run and --force are options of plan apply");
    const std::string& path = o.arguments[1];
    std::ifstream in(path, std::ios::binary);
    if (!in) return Usage("cannot read the plan " + path + ": " + std::strerror(errno));
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    SitePlan plan;
    std::vector<SitePlanError> errors;
    if (ReadSitePlan(text, &plan, &errors, kEnglish) != 0) {
        for (const SitePlanError& e : errors)
            std::fprintf(stderr, "%s:%d: %s\n", path.c_str(), e.line, TerminalText(e.text).c_str());
        return Usage("the plan " + path + " has " + std::to_string(errors.size()) +
                     (errors.size() == 1 ? " error" : " errors") + "; nothing was sent");
    }

    std::string local, error;
    int code = ResolveLocalAddress(o.address, o.interfaceName, &local, &error);
    if (code != 0) {
        std::fprintf(stderr, "zobatch: %s\n", error.c_str());
        return code;
    }
    OperationIdentity identity;
    identity.localAddress = local;
    if (sub == "apply" && !o.dryRun) {
        std::string password;
        code = ReadBatchPassword(o, &password, &error);
        if (code != 0) return Usage(error);
        identity.userName = Utf8ToCp936(o.user);
        identity.userPassword = Utf8ToCp936(password);
    }
    CBatchSession session;
    if (OpenBatchSession(local, &session) != 0) return kExitNetwork;
    if (o.verbosity > 0)
        std::fprintf(stderr, "zobatch: searching from %s for %d ms\n", local.c_str(), o.waitMs);
    SSearch first;
    if (Search(o, session, &first) != 0) return kExitNetwork;

    if (sub == "apply") return Apply(o, plan, session, identity, first);

    const SitePlanCheck check = CheckSitePlan(plan, first.found, kEnglish);
    if (o.format == BatchFormat::Json)
        std::printf("%s\n", CheckJson(check).c_str());
    else
        PrintCheckTable(check, o.format);
    if (WriteAsBuilt(o, check, CheckOutcomes(check)) != 0) return kExitDeviceError;
    if (SearchIncomplete(session, first)) return kExitDeviceError;
    return check.Matches() ? kExitOk : kExitDeviceError;
}
