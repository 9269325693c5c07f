// zobatch's commands on the Qt-free cores: every request built by the same builders the window
// uses, the replies read by the window's rules, one result row per selected device.
#pragma once

#include <string>

#include "batchoptions.h"

class CBatchSession;

// Runs the command of a parsed line; returns the program's exit code.
int RunBatchCommand(const SBatchOptions& options);

// What the commands kept in files of their own share with the others.
// The device password: --password-file, --password, ZOBATCH_PASSWORD or a prompt. 0, or
// kExitUsage with *error saying why.
int ReadBatchPassword(const SBatchOptions& options, std::string* password, std::string* error);
// Opens session on the local address; kExitNetwork after saying why on standard error.
int OpenBatchSession(const std::string& localAddress, CBatchSession* session);

// zobatch plan check|apply FILE (commands/plan.cpp).
int RunPlanCommand(const SBatchOptions& options);
