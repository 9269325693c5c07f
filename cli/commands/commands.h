// zobatch's commands: one file each (commands/<name>.cpp), listed once in the table of
// batchcommands.cpp. A command checks its own arguments, then Prepare()s the run (search and
// selection) and acts; it returns the exit code. Qt-free.
#pragma once

#include <cstddef>

#include "batchrun.h"
#include "operations/batchpolicy.h"

using BatchRunner = int (*)(SRun& run);

// One entry of the command table: what RunBatchCommand calls. Its help page (and the line of
// `zobatch --help`) is commandhelp.cpp's of the same name.
struct SBatchCommand {
    const char* name;
    bool needsPassword;  // the device password is read before the search
    BatchRunner run;
    int answerMs;  // how long an answer is waited for unless --timeout says; 0: the default
};

// The wait for an answer of a request that gives one at once (restart, time, export...).
inline constexpr int kDefaultAnswerMs = 5000;
// After an upgrade's last chunk: a panel answers once it holds and has checked the package.
inline constexpr int kUpgradeAnswerMs = 60000;
// A log download ends after this long without a piece; an audio upload waits as long.
inline constexpr int kTransferAnswerMs = 10000;

// The table, in the order --help lists it; nullptr past the end of Find.
const SBatchCommand* BatchCommands(std::size_t* count);
const SBatchCommand* FindBatchCommand(const char* name);

int RunDiscover(SRun& run);
int RunRestart(SRun& run);
int RunRestore(SRun& run);
int RunAddress(SRun& run);
int RunPassword(SRun& run);
int RunTime(SRun& run);
int RunImport(SRun& run);
int RunExport(SRun& run);
int RunLog(SRun& run);
int RunUpgrade(SRun& run);
int RunAudio(SRun& run);
int RunParams(SRun& run);
int RunPlan(SRun& run);

// Restart and restore: the identity request to each target, repeated as a reboot allows.
int RunIdentityCommand(SRun& run, DeviceCommand command);
