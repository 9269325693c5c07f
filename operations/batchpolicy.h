// How each batch operation repeats a request a device gave no answer to, and how a repeat or an
// unacknowledged change is checked: one definition that the window and zobatch both run.
// Qt-free.
#pragma once

#include <string>
#include <vector>

#include "operations/addressrequest.h"
#include "operations/batchcore.h"
#include "operations/identityrequest.h"

// A device that restarts or restores its defaults goes silent while it reboots, and one busy
// writing its defaults answers late: the wait after a repeat is at least this long.
inline constexpr int kRebootRetryWaitMs = 5000;

// Time and import: the same request again leaves the device as once; an unanswered one may have
// acted.
SBatchRepeatPolicy SafeRepeat();
// Restart and restore: safe to repeat, with the longer wait of a rebooting device.
SBatchRepeatPolicy RebootRepeat();
// Configuration export: asking again reads again; an unanswered read changed nothing.
SBatchRepeatPolicy ReadRepeat();

// Password change: a repeat carries the old password too (the device may never have had the
// first request). A repeat refused for it may mean the first change landed and only its answer
// was lost: the check is a configuration export with the new password (renewed), which changes
// nothing and whose answer, the configuration or a refusal, names the device.
void SetPasswordRepeat(SBatchOperation* op, const OperationIdentity& renewed);

// Address change: DHCP is safe to repeat. A device that took a static address answers from it,
// perhaps where the answer cannot reach this PC, or not at all: before a repeat and before
// "no answer" a search looks for it at its planned address (planned[i] for target i).
void SetAddressRepeat(SBatchOperation* op, const AddressSetting& setting,
                      std::vector<Ipv4Octets> planned);

// What a search after an upgrade says of one device: no chunk is acknowledged on the wire, so
// only the version it shows tells whether the package took.
inline constexpr char kVersionUnchangedText[] = "版本未变";
inline constexpr char kNotFoundAfterUpgradeText[] = "升级后未找到";
enum class UpgradeCheck {
    Unknown,    // nothing more is known: unanswered and not found, or no version before
    Verified,   // a new version: kSuccessVerifiedText
    Unchanged,  // the version it had: kVersionUnchangedText
    NotFound,   // it said it took the package but did not answer the search
};
// answered: the device answered success to the upgrade (false: it did not answer at all).
// now: the device as the search found it, null when it did not answer.
UpgradeCheck CheckUpgradedVersion(bool answered, const std::string& before,
                                  const SVelmoraDevice* now);
// The row text of a check other than Unknown.
const char* UpgradeCheckText(UpgradeCheck check);
