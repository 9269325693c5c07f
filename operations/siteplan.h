// A site plan: the address of each panel, named by its serial number or MAC address, as the
// site's network administrator hands it over in a spreadsheet (CSV). Reading and checking the
// plan, comparing it with the panels a search found, and the as-built record written for the
// hand-over. Qt-free; shared by the window and zobatch.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "operations/addressplan.h"
#include "operations/addressrequest.h"

struct SVelmoraDevice;

// The columns a plan may have. Unknown columns are refused (a misspelt "gatway" must not leave
// the gateway empty without a word); the as-built record's own columns are read and ignored, so
// an as-built file reads back as a plan.
enum class PlanColumn { Sn, Mac, Ip, Mask, Gateway, Dns1, Dns2, Dhcp, Label, Ignored };

// The column a header cell names (case and blanks, '_' and '-' ignored; Chinese and English
// names); false when none.
bool PlanColumnOfName(std::string_view name, PlanColumn* column);

enum class PlanDhcp { Unset, Yes, No };

// One row of the plan. A row with an address is static; dhcp Yes asks for DHCP; a row with
// neither only names a panel (its label goes into the as-built record, the check looks for it).
struct SitePlanRow {
    int line = 0;         // line of the file, the header being 1
    std::string sn;       // as written
    std::string mac;      // upper case with colons
    std::string label;    // free text: the door or room
    PlanDhcp dhcp = PlanDhcp::Unset;
    bool hasAddress = false;
    Ipv4Octets ip, mask, gateway, dns1, dns2;  // an empty gateway or DNS cell is 0.0.0.0: none
    // The plan has no such column: the panel keeps what it has (never compared).
    bool keepGateway = false, keepDns1 = false, keepDns2 = false;

    bool IsStatic() const { return hasAddress; }
    bool IsDhcp() const { return dhcp == PlanDhcp::Yes; }
    bool SetsAddress() const { return IsStatic() || IsDhcp(); }
    // "SN123", "02:48:..." or both: how the operator finds the row's panel.
    std::string Name() const;
};

struct SitePlan {
    std::vector<SitePlanRow> rows;
    char separator = ',';
};

// What is wrong with the file, a row or the plan as a whole: its line (0 for none) and the
// operator's text (Chinese, or its translation by form).
struct SitePlanError {
    int line = 0;
    std::string text;
};

// Reads a plan: UTF-8 with or without its byte order mark, comma or semicolon (the one the
// header uses), fields quoted as spreadsheets quote them, CRLF or LF, blank lines and lines of
// empty fields skipped. Every row is checked, then the plan as a whole: a panel named twice, an
// address given twice, an address outside the plan's subnet (one plan, one segment: the subnet
// of its first static row), a gateway outside the row's own subnet, the subnet's network and
// broadcast addresses and the addresses no host can have. 0 with *plan filled when nothing is
// wrong; -1 with every error found in *errors (in line order) and *plan emptied otherwise:
// nothing of a plan with an error may be sent.
int ReadSitePlan(std::string_view text, SitePlan* plan, std::vector<SitePlanError>* errors,
                 const AddressTextForm& form = {});

// The single-device address change a row asks for of device (its index in the request is 0):
// the row's values, and the device's own where the plan has no column for them.
AddressSetting PlannedSetting(const SitePlanRow& row, const SVelmoraDevice& device);
// Why the setting cannot go to the device (the gateway it keeps lies outside the planned
// subnet), as an operator text; empty when it can.
std::string PlannedSettingFault(const SitePlanRow& row, const AddressSetting& setting,
                                const AddressTextForm& form = {});

// One field where a panel differs from its row.
struct PlanFieldChange {
    PlanColumn field = PlanColumn::Ip;
    std::string current;  // what the search answer says
    std::string planned;
};

enum class PlanRowState {
    Missing,          // no panel found answers to the row's SN or MAC
    AsPlanned,        // found, and its address, netmask, gateway and DNS are the plan's
    Differs,          // found, changes lists what the plan would change
    DhcpUnconfirmed,  // found; the plan asks for DHCP, which a search answer does not show
    Mismatch,         // the SN and the MAC of the row name different panels (or none has both)
};

struct PlanRowCheck {
    const SitePlanRow* row = nullptr;
    const SVelmoraDevice* device = nullptr;  // the panel found (null when missing or mismatched)
    PlanRowState state = PlanRowState::Missing;
    std::vector<PlanFieldChange> changes;
    std::string why;  // Mismatch: which panels the SN and the MAC name (operator text)
};

// The plan against the panels of a search.
struct SitePlanCheck {
    std::vector<PlanRowCheck> rows;              // in the plan's order
    std::vector<const SVelmoraDevice*> extras;   // found, named by no row
    // Planned addresses held now by a found panel that will not move away from it (a panel
    // outside the plan, or one whose row keeps it): applied, two panels would share them.
    std::vector<std::string> conflicts;

    // The site is as planned: every row found and as planned, no panel outside the plan. A DHCP
    // row cannot be confirmed by a search, so a plan with one never matches.
    bool Matches() const;
    std::size_t Count(PlanRowState state) const;
};

// Matches the rows to the panels found (by MAC when the row has one, else by SN; with both,
// the panel must have both) and compares each. Both must outlive the result.
SitePlanCheck CheckSitePlan(const SitePlan& plan, const std::vector<const SVelmoraDevice*>& found,
                            const AddressTextForm& form = {});

// Whether the panel as a search found it shows the static settings of its row.
bool DeviceShowsPlan(const SitePlanRow& row, const SVelmoraDevice& device);

// Name of a column for the operator ("IP地址", "子网掩码", ...; translated by form).
std::string PlanColumnText(PlanColumn column, const AddressTextForm& form = {});
// Name of a row state ("未发现", "符合计划", ...; translated by form).
std::string PlanRowStateText(PlanRowState state, const AddressTextForm& form = {});
// The changes as one line: "IP地址 10.0.0.5 → 10.0.0.9; 网关 0.0.0.0 → 10.0.0.1".
std::string PlanChangesText(const std::vector<PlanFieldChange>& changes,
                            const AddressTextForm& form = {});

// The as-built record: one line per panel of the site.
struct AsBuiltEntry {
    std::string label;    // the plan's, empty for a panel outside the plan
    std::string sn, mac, model, version, ip, mask, gateway, dns1, dns2;
    std::string outcome;  // of the last operation (or of the check)
};

// The record for the hand-over: the plan's rows in order (a missing panel keeps its row, with
// the plan's SN and MAC and its outcome), then the panels outside the plan. outcomes[i] is the
// outcome of check.rows[i]; extraOutcome that of every extra panel.
std::vector<AsBuiltEntry> AsBuiltEntries(const SitePlanCheck& check,
                                         const std::vector<std::string>& outcomes,
                                         const std::string& extraOutcome);
// The file: UTF-8 with a byte order mark (so spreadsheets read the Chinese labels), comma
// separated, CRLF, the header "label,sn,mac,model,version,ip,mask,gateway,dns1,dns2,outcome"
// (names the plan reader takes back).
std::string AsBuiltCsv(const std::vector<AsBuiltEntry>& entries);
// Writes it to path whole (a .partial file renamed once written). 0 or the errno.
int WriteAsBuiltFile(const std::string& path, const std::vector<AsBuiltEntry>& entries);

// Apply order: rows whose planned address is held now by another panel of the plan go after
// the rows that move that panel away, so two panels share an address as briefly as possible.
// Returns indexes into check.rows of the rows to send (found, not as planned, not mismatched).
std::vector<std::size_t> PlanApplyOrder(const SitePlanCheck& check);
