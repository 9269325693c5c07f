// Restart and restore: the two commands that carry the identity alone.
#include "commands/commands.h"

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
