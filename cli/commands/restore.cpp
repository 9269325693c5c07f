// zobatch restore: every selected panel takes its default parameters again.
#include "commands/commands.h"

int RunRestore(SRun& run) { return RunIdentityCommand(run, DeviceCommand::RestoreDefaults); }
