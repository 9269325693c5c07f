// The repeat policies of the batch operations and their checks.
#include "operations/batchpolicy.h"

#include <utility>

#include "operations/exportconfig.h"

namespace {

constexpr int kWrongPasswordCode = 2;  // 密码错误

}  // namespace

SBatchRepeatPolicy SafeRepeat() {
    SBatchRepeatPolicy policy;
    policy.repeat = BatchRepeat::Safe;
    policy.mayActUnanswered = true;
    return policy;
}

SBatchRepeatPolicy RebootRepeat() {
    SBatchRepeatPolicy policy = SafeRepeat();
    policy.retryWaitMs = kRebootRetryWaitMs;
    // A restart whose answer was lost did restart the device: one repeat at most, so no device
    // restarts more than twice.
    policy.maxRepeats = 1;
    return policy;
}

SBatchRepeatPolicy ReadRepeat() {
    SBatchRepeatPolicy policy;
    policy.repeat = BatchRepeat::Safe;
    return policy;
}

void SetPasswordRepeat(SBatchOperation* op, const OperationIdentity& renewed) {
    op->repeat.repeat = BatchRepeat::VerifyByRequest;
    op->repeat.mayActUnanswered = true;
    op->verify.command = DeviceCommand::ExportConfig;
    op->verify.build = [renewed](SockBuffer* b, const SVelmoraDevice& d, std::size_t, int) {
        return BuildExportRequest(b, renewed, d.netWorkMacAddress, d.productModel);
    };
    // The core's own reader: this PC's answer, its errorCode and the device's MAC.
    op->verify.read = nullptr;
    op->verify.needed = [](const SBatchAnswer& answer, int attempt) {
        return attempt > 0 && answer.errorCode == kWrongPasswordCode;
    };
    op->verify.verifiedDetail = "the answer was lost; the new password is accepted";
    op->verify.refusedDetail = "neither the old nor the new password is accepted";
    op->verify.unansweredDetail =
        "the old password is refused; the new one could not be confirmed (no answer)";
}

void SetAddressRepeat(SBatchOperation* op, const AddressSetting& setting,
                      std::vector<Ipv4Octets> planned) {
    op->repeat.repeat = setting.dhcp ? BatchRepeat::Safe : BatchRepeat::VerifyBySearch;
    op->repeat.mayActUnanswered = true;
    if (setting.dhcp) return;
    op->searchCheck = [planned = std::move(planned)](const SVelmoraDevice& target, std::size_t i,
                                                     const SVelmoraDevice& found) {
        // At the address it already had, the search cannot tell whether it took the change.
        return i < planned.size() && SplitDottedAddress(found.netWorkIpAddress) == planned[i] &&
               SplitDottedAddress(target.netWorkIpAddress) != planned[i];
    };
}

UpgradeCheck CheckUpgradedVersion(bool answered, const std::string& before,
                                  const SVelmoraDevice* now) {
    // Unanswered and not found, or never seen before the upgrade: still nothing known.
    if (!answered && (now == nullptr || before.empty())) return UpgradeCheck::Unknown;
    if (now == nullptr) return UpgradeCheck::NotFound;
    return now->softVersion == before ? UpgradeCheck::Unchanged : UpgradeCheck::Verified;
}

const char* UpgradeCheckText(UpgradeCheck check) {
    switch (check) {
        case UpgradeCheck::Verified:
            return kSuccessVerifiedText;
        case UpgradeCheck::Unchanged:
            return kVersionUnchangedText;
        case UpgradeCheck::NotFound:
            return kNotFoundAfterUpgradeText;
        case UpgradeCheck::Unknown:
            break;
    }
    return "";
}
