// zobatch: the command line of the panel configuration tool, for scripts and whole fleets.
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>

#include "batchcommands.h"
#include "batchoptions.h"
#include "batchoutput.h"

namespace {

int Run(int argc, char** argv) {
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

}  // namespace

int main(int argc, char** argv) {
    // Everything printed goes through one stream that keeps why a write failed: results that
    // never reached the file (a full disk, /dev/full, a closed descriptor) must not end in 0.
    // It is made before anything opens a file, so a closed standard output keeps its number;
    // then the closed standard input and error are held the same way. The C library lets
    // stdout be set; the original stream is put back before the close.
    CCheckedOutput results(STDOUT_FILENO);
    HoldStandardDescriptors();
    std::setlocale(LC_ALL, "");
    if (results.Stream() == nullptr) {
        std::fprintf(stderr, "zobatch: cannot write the results: %s\n", std::strerror(ENOMEM));
        return kExitDeviceError;
    }
    std::FILE* const original = stdout;
    stdout = results.Stream();
    const int code = Run(argc, argv);
    stdout = original;
    return ExitCodeAfterWriting(code, results.Close(), stderr);
}
