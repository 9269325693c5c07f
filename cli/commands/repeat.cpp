// How zobatch's request/result commands repeat, and the two that carry the identity alone.
#include "commands/commands.h"

// A device that restarts or restores its defaults goes silent while it reboots, and one busy
// writing its defaults answers late: the wait after a repeat is at least this long.
constexpr int kRebootRetryWaitMs = 5000;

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

int RunIdentityCommand(SRun& run, DeviceCommand command) {
    int code = Prepare(run);
    if (code != 0) return code;
    SBatchOperation op;
    op.command = command;
    op.build = [&run, command](SockBuffer* b, const SVelmoraDevice& d, std::size_t, int) {
        return BuildIdentityRequest(b, command, run.identity, d.netWorkMacAddress);
    };
    // A second restart or restore does what the first did; a device that took the first one
    // is rebooting and ignores the repeat.
    op.repeat = RebootRepeat();
    return RunResultCommand(run, std::move(op));
}
