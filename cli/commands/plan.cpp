// zobatch plan check|apply FILE: the site against a plan of panels by serial number or MAC with
// their own addresses; apply sends each planned panel its single-device address change on the
// batch core (repeated where no answer came, a search first: a lost answer is no lost change),
// then compares the site with the plan again. The as-built record on request.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <unordered_map>
#include <vector>

#include "batchoutput.h"
#include "batchsession.h"
#include "commands/commands.h"
#include "commands/planreport.h"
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

int Apply(SRun& run, const SitePlan& plan) {
    const SBatchOptions& o = run.o;
    std::vector<const SVelmoraDevice*> found;
    for (std::size_t i = 0; i < run.store.Size(); ++i) found.push_back(run.store.At(i));
    const SitePlanCheck check = CheckSitePlan(plan, found, kEnglish);
    std::vector<std::string> blockers = check.conflicts;
    for (const PlanRowCheck& r : check.rows) {
        if (r.state == PlanRowState::Mismatch)
            blockers.push_back("Line " + std::to_string(r.row->line) + ": " + r.why);
    }
    if (!blockers.empty()) {
        std::fprintf(stderr, "The plan and the site disagree:\n");
        // A mismatch names what the panels answered: their text is escaped as in the tables.
        for (const std::string& b : blockers)
            std::fprintf(stderr, "  %s\n", TerminalText(b).c_str());
        if (!o.force)
            return Usage("nothing was sent; correct the plan, or give --force to send the other "
                         "rows (mismatched rows are never sent)");
    }

    // The targets, copied: the searches of the repeats refill the run's store.
    std::vector<std::size_t> rowOfTarget;
    std::vector<AddressSetting> settings;
    std::vector<std::string> refused;  // not empty: the target is not sent, and why
    run.targets.clear();
    for (std::size_t i : PlanApplyOrder(check)) {
        const SVelmoraDevice& d = *check.rows[i].device;
        rowOfTarget.push_back(i);
        run.targets.push_back(d);
        settings.push_back(PlannedSetting(*check.rows[i].row, d));
        refused.push_back(PlannedSettingFault(*check.rows[i].row, settings.back(), kEnglish));
    }
    run.MakeRows();
    std::unordered_map<std::size_t, std::size_t> targetOfRow;
    for (std::size_t k = 0; k < rowOfTarget.size(); ++k) targetOfRow.emplace(rowOfTarget[k], k);

    if (o.dryRun) {
        std::vector<std::vector<std::string>> rows = {
            {"LINE", "LABEL", "SN", "MAC", "IP", "WOULD SEND", "CHANGES"}};
        for (std::size_t i = 0; i < check.rows.size(); ++i) {
            const PlanRowCheck& r = check.rows[i];
            auto t = targetOfRow.find(i);
            std::string send = PlanRowStateText(r.state, kEnglish);
            if (t != targetOfRow.end())
                send = refused[t->second].empty() ? SettingText(settings[t->second])
                                                  : "not sent: " + refused[t->second];
            rows.push_back({std::to_string(r.row->line), r.row->label,
                            r.device ? r.device->deviceId : r.row->sn,
                            r.device ? r.device->netWorkMacAddress : r.row->mac,
                            r.device ? r.device->netWorkIpAddress : "-", send,
                            PlanChangesText(r.changes, kEnglish)});
        }
        PrintLines(rows, o.format == BatchFormat::Json ? BatchFormat::Table : o.format);
        if (o.format == BatchFormat::Table)
            std::printf("dry run: %zu of %zu panels would be sent their address; nothing was sent\n",
                        run.targets.size(), check.rows.size());
        std::vector<std::string> outcomes = CheckOutcomes(check);
        for (std::size_t k = 0; k < rowOfTarget.size(); ++k)
            outcomes[rowOfTarget[k]] = "Not sent (dry run)";
        return WriteAsBuilt(o, check, outcomes) != 0 ? kExitDeviceError : kExitOk;
    }

    // Each panel its own single-device change. The same change again is the change; before a
    // repeat and before "no answer" a search looks for the panel with the plan's settings.
    SBatchOperation op;
    op.command = DeviceCommand::ResetAddress;
    op.build = [&](SockBuffer* b, const SVelmoraDevice& d, std::size_t k, int) {
        if (!refused[k].empty()) return -1;
        return BuildAddressRequest(b, run.identity, d, settings[k], 0);
    };
    op.repeat.repeat = BatchRepeat::VerifyBySearch;
    op.repeat.mayActUnanswered = true;
    op.searchCheck = [&](const SVelmoraDevice&, std::size_t k, const SVelmoraDevice& now) {
        return DeviceShowsPlan(*check.rows[rowOfTarget[k]].row, now);
    };
    RunOnCore(run, std::move(op));
    for (std::size_t k = 0; k < refused.size(); ++k) {
        if (refused[k].empty()) continue;
        SetRowFailure(&run.rows[k], kSendFailedText);
        run.rows[k].detail = "not sent: " + refused[k];
    }

    // The site afterwards.
    SSearch after;
    if (Search(o, run.session, &after) != 0) return kExitNetwork;
    const SitePlanCheck final = CheckSitePlan(plan, after.found, kEnglish);
    bool allDone = true;
    std::vector<std::string> outcomes = CheckOutcomes(final);
    for (std::size_t k = 0; k < run.rows.size(); ++k) {
        SBatchRow& row = run.rows[k];
        const bool dhcp = settings[k].dhcp != 0;
        if (row.Succeeded() && !dhcp && final.rows[rowOfTarget[k]].state != PlanRowState::AsPlanned) {
            // The panel said yes, the site says otherwise: no success.
            SetRowFailure(&row, "错误");
            row.detail = "answered success, but the search does not show the plan";
        }
        if (!row.Succeeded()) allDone = false;
        std::string outcome = row.answered ? EnglishStatusText(row.status)
                              : row.sentNoAnswer ? std::string("Sent, no answer")
                                                 : std::string("No answer");
        if (!row.detail.empty()) outcome += " (" + row.detail + ")";
        outcomes[rowOfTarget[k]] = outcome;
    }
    // A DHCP row the panel itself confirmed is done, though a search cannot show it.
    bool siteMatches = final.extras.empty();
    for (std::size_t i = 0; i < final.rows.size(); ++i) {
        const PlanRowState s = final.rows[i].state;
        auto t = targetOfRow.find(i);
        const bool dhcpDone = s == PlanRowState::DhcpUnconfirmed && t != targetOfRow.end() &&
                              run.rows[t->second].Succeeded();
        if (s != PlanRowState::AsPlanned && !dhcpDone) siteMatches = false;
    }

    if (o.format == BatchFormat::Json) {
        std::string text = "{\"apply\":[";
        for (std::size_t k = 0; k < run.rows.size(); ++k) {
            const SBatchRow& row = run.rows[k];
            text += std::string(k ? "," : "") + "\n{\"line\":" +
                    std::to_string(check.rows[rowOfTarget[k]].row->line) + ",\"mac\":" +
                    JsonQuoted(row.mac) + ",\"sn\":" + JsonQuoted(row.sn) + ",\"from\":" +
                    JsonQuoted(row.ip) + ",\"to\":" + JsonQuoted(SettingText(settings[k])) +
                    ",\"succeeded\":" + (row.Succeeded() ? "true" : "false") +
                    ",\"outcome\":" + JsonQuoted(outcomes[rowOfTarget[k]]) + "}";
        }
        std::printf("%s],\n\"check\":%s}\n", text.c_str(), CheckJson(final).c_str());
    } else {
        std::vector<std::vector<std::string>> rows = {
            {"LINE", "LABEL", "SN", "MAC", "FROM", "TO", "RESULT"}};
        std::size_t ok = 0;
        for (std::size_t k = 0; k < run.rows.size(); ++k) {
            const SBatchRow& row = run.rows[k];
            ok += row.Succeeded() ? 1 : 0;
            rows.push_back({std::to_string(check.rows[rowOfTarget[k]].row->line),
                            check.rows[rowOfTarget[k]].row->label, row.sn, row.mac, row.ip,
                            SettingText(settings[k]), outcomes[rowOfTarget[k]]});
        }
        PrintLines(rows, o.format);
        if (o.format == BatchFormat::Table)
            std::printf("changed: %zu of %zu sent\n\nPlan against the site after the apply:\n", ok,
                        run.rows.size());
        PrintCheckTable(final, o.format);
    }
    const int written = WriteAsBuilt(o, final, outcomes);
    if (SearchIncomplete(run.session, after)) return kExitDeviceError;
    return allDone && siteMatches && written == 0 ? kExitOk : kExitDeviceError;
}

}  // namespace

int RunPlan(SRun& run) {
    const SBatchOptions& o = run.o;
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
    // The password only for what sends a change.
    const int code = OpenAndDiscover(run, sub == "apply" && !o.dryRun);
    if (code != 0) return code;
    if (sub == "apply") return Apply(run, plan);

    std::vector<const SVelmoraDevice*> found;
    for (std::size_t i = 0; i < run.store.Size(); ++i) found.push_back(run.store.At(i));
    const SitePlanCheck check = CheckSitePlan(plan, found, kEnglish);
    if (o.format == BatchFormat::Json)
        std::printf("%s\n", CheckJson(check).c_str());
    else
        PrintCheckTable(check, o.format);
    if (WriteAsBuilt(o, check, CheckOutcomes(check)) != 0) return kExitDeviceError;
    // A search that lost answers is no complete picture of the site.
    if (run.session.SearchDrops().Total() > 0 || run.discovery.Stats().fullStore > 0)
        return kExitDeviceError;
    return check.Matches() ? kExitOk : kExitDeviceError;
}
