// zobatch restart: every selected panel restarts.
#include "commands/commands.h"

int RunRestart(SRun& run) { return RunIdentityCommand(run, DeviceCommand::Restart); }
