// libFuzzer target: a site plan file the operator chose (a spreadsheet's CSV). The input is the
// file. A plan is read whole or refused with its errors, each with its text and a line of the
// file; a plan that reads names every panel by SN or MAC, once each, and no static address
// twice. Checked against a search that found nothing, every row is missing and the site does not
// match; the as-built record of that check (labels as the plan wrote them, quoted as needed)
// reads back as a plan with the same panels, names and labels in the same order.
// Seeds: fuzz/operations/corpus/siteplan_fuzz/; dictionary: fuzz/operations/siteplan.dict.
#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "operations/siteplan.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // Lines end in LF, CRLF or a lone CR (as some spreadsheets write them).
    int lines = 1;
    for (std::size_t i = 0; i < size; ++i)
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == size || text[i + 1] != '\n'))) ++lines;

    SitePlan plan;
    std::vector<SitePlanError> errors;
    if (ReadSitePlan(text, &plan, &errors) != 0) {
        if (errors.empty() || !plan.rows.empty()) __builtin_trap();
        for (const SitePlanError& e : errors)
            if (e.text.empty() || e.line < 0 || e.line > lines) __builtin_trap();
        return 0;
    }
    if (!errors.empty() || plan.rows.empty()) __builtin_trap();
    std::set<std::string> sns, macs;
    std::set<std::string> addresses;
    int lastLine = 1;
    for (const SitePlanRow& row : plan.rows) {
        if (row.sn.empty() && row.mac.empty()) __builtin_trap();
        if (row.line <= lastLine || row.line > lines) __builtin_trap();
        lastLine = row.line;
        if (!row.sn.empty() && !sns.insert(row.sn).second) __builtin_trap();
        if (!row.mac.empty() && !macs.insert(row.mac).second) __builtin_trap();
        if (row.IsStatic() && !addresses.insert(row.ip.Text()).second) __builtin_trap();
    }

    const SitePlanCheck check = CheckSitePlan(plan, {});
    if (check.Matches() || check.rows.size() != plan.rows.size() || !check.extras.empty())
        __builtin_trap();
    for (const PlanRowCheck& r : check.rows)
        if (r.state != PlanRowState::Missing || r.device != nullptr) __builtin_trap();
    if (!PlanApplyOrder(check).empty()) __builtin_trap();

    const std::vector<std::string> outcomes(check.rows.size(), "未发现");
    const std::string record = AsBuiltCsv(AsBuiltEntries(check, outcomes, ""));
    SitePlan again;
    if (ReadSitePlan(record, &again, &errors) != 0 || again.rows.size() != plan.rows.size())
        __builtin_trap();
    for (std::size_t i = 0; i < plan.rows.size(); ++i) {
        const SitePlanRow& a = plan.rows[i];
        const SitePlanRow& b = again.rows[i];
        if (a.sn != b.sn || a.mac != b.mac || a.label != b.label) __builtin_trap();
    }
    return 0;
}
