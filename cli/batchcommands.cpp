// zobatch's command table: each command's entry, and the run of the one the line names.
#include "batchcommands.h"

#include <zolog/zolog.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#include "commands/commands.h"

namespace {

// Adding a command: its file in commands/, its runner in commands/commands.h, its line here
// (and its options in batchoptions.cpp).
constexpr SBatchCommand kCommands[] = {
    {"discover", false, RunDiscover, "list every panel that answers the search"},
    {"restart", true, RunRestart, "restart the panels"},
    {"restore", true, RunRestore, "restore the default parameters"},
    {"address", true, RunAddress, "change the network address (DHCP or static)"},
    {"password", true, RunPassword, "change the device password"},
    {"time", true, RunTime, "set the device clocks"},
    {"upgrade", true, RunUpgrade, "upgrade the application package"},
    {"export", true, RunExport, "export each configuration into a folder"},
    {"import", true, RunImport, "import a configuration file"},
    {"log", true, RunLog, "download each device log into a folder"},
    {"params", true, RunParams, "read, set or compare the parameter documents"},
    {"audio", true, RunAudio, "upload a custom prompt"},
};

void StartLog(const SBatchOptions& o) {
    if (o.logFolder.empty()) return;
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
    StartLog(o);
    SRun run(o);
    run.command = FindBatchCommand(o.command.c_str());
    if (run.command == nullptr) return Usage("unknown command " + o.command);
    return run.command->run(run);
}
