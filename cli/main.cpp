// zobatch: the command line of the panel configuration tool, for scripts and whole fleets.
#include <clocale>
#include <cstdio>
#include <string>

#include "batchcommands.h"
#include "batchoptions.h"

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    SBatchOptions options;
    std::string error;
    if (ParseBatchOptions(argc, argv, &options, &error) != 0) {
        std::fprintf(stderr, "zobatch: %s\nTry 'zobatch --help'.\n", error.c_str());
        return kExitUsage;
    }
    if (options.help) {
        std::fputs(BatchHelpText(), stdout);
        return kExitOk;
    }
    if (options.version) {
        std::printf("%s\n", BatchVersionText().c_str());
        return kExitOk;
    }
    return RunBatchCommand(options);
}
