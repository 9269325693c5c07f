// zobatch plan: the report of a plan against the site and the as-built record.
#pragma once

#include <string>
#include <vector>

#include "batchoptions.h"
#include "operations/addressrequest.h"
#include "operations/siteplan.h"

// The plan's texts in zobatch's English.
extern const AddressTextForm kEnglish;

// The check as one JSON object: rows, the panels not in the plan, whether the site matches.
std::string CheckJson(const SitePlanCheck& check);
// Rows of cells as a table (columns aligned, device text made safe for a terminal) or CSV.
void PrintLines(const std::vector<std::vector<std::string>>& rows, BatchFormat format);
// The check as a table or CSV, with the summary under a table.
void PrintCheckTable(const SitePlanCheck& check, BatchFormat format);
// Writes the as-built record when --as-built asks for one: 0, or kExitDeviceError (said).
int WriteAsBuilt(const SBatchOptions& o, const SitePlanCheck& check,
                 const std::vector<std::string>& outcomes);
// Each row's state as its outcome.
std::vector<std::string> CheckOutcomes(const SitePlanCheck& check);
// An address setting in one line: "dhcp" or "10.0.0.5/255.255.255.0 gw 10.0.0.1".
std::string SettingText(const AddressSetting& s);
