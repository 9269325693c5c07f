// zobatch: the command line of the panel configuration tool, for scripts and whole fleets.
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>

#include "batchcommands.h"
#include "batcherror.h"
#include "batchlanguage.h"
#include "batchoptions.h"
#include "batchoutput.h"

namespace {

// --json asked for, also on a line that could not be read to its end.
bool AsksForJson(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--json") == 0) return true;
    return false;
}

int Run(int argc, char** argv) {
    SBatchOptions options;
    std::string error;
    if (ParseBatchOptions(argc, argv, &options, &error) != 0) {
        std::fprintf(stderr, "zobatch: %s\nTry 'zobatch help%s'.\n", error.c_str(),
                     options.command.empty() || options.command == "help"
                         ? ""
                         : (" " + options.command).c_str());
        if (AsksForJson(argc, argv)) PrintErrorObject(stdout, error, kExitUsage);
        return kExitUsage;
    }
    SetBatchLanguage(ChooseBatchLanguage(options.lang));
    if (options.help) {
        std::fputs(HelpTextFor(options).c_str(), stdout);
        return kExitOk;
    }
    if (options.version) {
        std::printf("%s\n", BatchVersionText().c_str());
        return kExitOk;
    }
    const int code = RunBatchCommand(options);
    // A reader of --json gets the reason of a run that ended before its results, too.
    if (options.format == BatchFormat::Json && (code == kExitUsage || code == kExitNetwork))
        PrintErrorObject(stdout, FirstFailure(), code);
    return code;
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
