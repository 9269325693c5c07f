// zobatch's command table: each command's entry, and the run of the one the line names.
#include "batchcommands.h"

#include <sys/stat.h>
#include <zolog/zolog.h>

#include <cerrno>

#include <cstdio>
#include <cstring>
#include <ctime>

#include "batchinterrupt.h"
#include "commands/commands.h"

namespace {

// Adding a command: its file in commands/, its runner in commands/commands.h, its line here,
// its help page in commandhelp.cpp (and its options in batchoptions.cpp).
constexpr SBatchCommand kCommands[] = {
    {"discover", false, RunDiscover, kDefaultAnswerMs},
    {"restart", true, RunRestart, kDefaultAnswerMs},
    {"restore", true, RunRestore, kDefaultAnswerMs},
    {"address", true, RunAddress, kDefaultAnswerMs},
    {"password", true, RunPassword, kDefaultAnswerMs},
    {"time", true, RunTime, kDefaultAnswerMs},
    {"upgrade", true, RunUpgrade, kUpgradeAnswerMs},
    {"export", true, RunExport, kDefaultAnswerMs},
    {"import", true, RunImport, kDefaultAnswerMs},
    {"log", true, RunLog, kTransferAnswerMs},
    {"params", true, RunParams, kDefaultAnswerMs},
    {"audio", true, RunAudio, kTransferAnswerMs},
    // The password is read for an apply alone, by the command itself.
    {"plan", false, RunPlan, kDefaultAnswerMs},
};

// The day's log in --log-folder, which must be a folder that exists: a mistyped name must not
// quietly become a new folder (made as root, say). --create-log-folder makes it. 0 or kExitUsage.
int StartLog(const SBatchOptions& o) {
    if (o.logFolder.empty()) return 0;
    struct stat info {};
    if (::stat(o.logFolder.c_str(), &info) != 0) {
        if (errno != ENOENT || !o.createLogFolder)
            return Usage("--log-folder " + o.logFolder + ": " + std::strerror(errno) +
                         (errno == ENOENT ? " (give --create-log-folder to make it)" : ""));
        if (::mkdir(o.logFolder.c_str(), 0700) != 0)
            return Usage("--log-folder " + o.logFolder + ": cannot make it: " +
                         std::strerror(errno));
    } else if (!S_ISDIR(info.st_mode)) {
        return Usage("--log-folder " + o.logFolder + ": not a folder");
    }
    LogInit();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char path[512];
    std::snprintf(path, sizeof path, "%s/%04d%02d%02d.log", o.logFolder.c_str(),
                  local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    if (SetLogFilePathA(path) != 0)
        std::fprintf(stderr, "zobatch: warning: cannot write the log file %s\n", path);
    SetLogAttribute(16, 0xA00000, 0, 0, 0, 0, 0);
    return 0;
}

}  // namespace

const SBatchCommand* BatchCommands(std::size_t* count) {
    if (count != nullptr) *count = sizeof kCommands / sizeof kCommands[0];
    return kCommands;
}

const SBatchCommand* FindBatchCommand(const char* name) {
    for (const SBatchCommand& c : kCommands)
        if (std::strcmp(c.name, name) == 0) return &c;
    return nullptr;
}

int RunBatchCommand(const SBatchOptions& o) {
    if (int code = StartLog(o); code != 0) return code;
    SRun run(o);
    run.command = FindBatchCommand(o.command.c_str());
    if (run.command == nullptr) return Usage("unknown command " + o.command);
    InstallInterruptHandlers();
    const int code = run.command->run(run);
    // The rows known were printed; the run as a whole did not end.
    return BatchInterrupted() ? kExitInterrupted : code;
}
