// zobatch's commands on the Qt-free cores: every request built by the same builders the window
// uses, the replies read by the window's rules, one result row per selected device.
#pragma once

#include "batchoptions.h"

// Runs the command of a parsed line; returns the program's exit code.
int RunBatchCommand(const SBatchOptions& options);
