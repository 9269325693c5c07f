// The site plan in the window: "按计划" of the address dialog (each checked device the address
// the plan gives it, sent as its own single-device change) and "按计划核对" (the plan against
// the devices of the last refresh, with the as-built record).
#pragma once

#include <QString>
#include <string>
#include <unordered_set>
#include <vector>

#include "operations/addresswnd.h"
#include "operations/siteplan.h"

class IOperationHost;
struct SVelmoraDevice;

// The unit's texts in the interface's language.
std::string ShownPlanText(const char* chinese);

// Reads and checks the plan file at path. 0 with *plan filled; -1 with the faults in *errors
// (a file that cannot be read is one fault without a line).
int ReadSitePlanFile(const QString& path, SitePlan* plan, std::vector<SitePlanError>* errors);
// The faults one a line: "第3行：..." (a fault of the whole file without a line number).
QString SitePlanErrorLines(const std::vector<SitePlanError>& errors);

// "按计划" for one run of the address dialog: the checked devices of the batch, the plan read for
// them, the operator's confirmation and the requests. The devices must outlive it.
class CPlanAddressBatch {
public:
    CPlanAddressBatch(IOperationHost& host, std::vector<const SVelmoraDevice*> checked);
    CPlanAddressBatch(const CPlanAddressBatch&) = delete;
    CPlanAddressBatch& operator=(const CPlanAddressBatch&) = delete;

    // Reads the plan and matches its rows among the checked devices: what the dialog shows.
    CAddressWnd::PlanShown Load(const QString& path);
    // On 确认: refuses a plan with faults or nothing to send; otherwise asks the operator,
    // naming the count and the range of the addresses. True to send.
    bool Confirm();
    // One single-device change per device to send, in the plan's send order: the last result
    // (0 when every request went out; -1 when nothing was loaded).
    int Send(const char* userName, const char* password);

private:
    struct Target {
        std::size_t row;         // into m_check.rows
        AddressSetting setting;  // the plan's values
        std::string fault;       // not empty: not sent, and why
    };

    IOperationHost& m_host;
    std::vector<const SVelmoraDevice*> m_checked;
    std::unordered_set<const SVelmoraDevice*> m_isChecked;
    bool m_loaded = false;
    QString m_path;
    QString m_faults;  // of the file, when it has some
    SitePlan m_plan;   // the rows that name a checked device
    SitePlanCheck m_check;
    std::vector<Target> m_targets;
};

// "按计划核对": a plan file chosen, checked, compared with the devices of the last refresh and
// shown in its report, from which the as-built record can be saved. 0 when the report was
// shown; 1 when the operator cancelled; -1 when the plan has faults (shown with their lines) or
// no refresh has found a device.
int CheckSitePlanInWindow(IOperationHost& host);
