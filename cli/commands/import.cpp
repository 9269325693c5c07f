// zobatch import FILE: send a configuration file to every selected panel.
#include <cstring>

#include "commands/commands.h"
#include "batchlanguage.h"
#include "messagetext.h"
#include "operations/importconfig.h"

// Reads the file first, so an unreadable, empty or oversized one ends the command before Prepare
// runs. The same text then goes to each selected panel, in a request built for that panel's MAC
// and product model.
int RunImport(SRun& run) {
    if (run.o.arguments.size() != 1) return Usage("import takes one FILE");
    std::string text;
    const int loaded = LoadImportFile(run.o.arguments[0], &text);
    // Tested before the general failure below, which would report this code as an errno or as an
    // empty file.
    if (loaded == kImportTooLarge) return Usage(ShownMessage(kImportTooLargeMessage));
    if (loaded != 0)
        return Usage("cannot read " + run.o.arguments[0] +
                     (loaded > 0 ? std::string(": ") + std::strerror(loaded) : ": empty"));
    int code = Prepare(run);
    if (code != 0) return code;
    // Kept in the order of run.targets, because op.build picks its entry by the target's index.
    std::vector<ImportTarget> targets;
    for (const SVelmoraDevice& d : run.targets)
        targets.push_back({d.netWorkMacAddress, d.productModel});
    if (CheckImportFits(run.identity, targets, text) != 0)
        return Usage(ShownMessage(kImportTooLargeMessage));
    SBatchOperation op;
    op.command = DeviceCommand::ImportConfig;
    op.build = [&](SockBuffer* b, const SVelmoraDevice&, std::size_t i, int) {
        return BuildImportRequest(b, run.identity, targets[i], text) == 0 ? 0 : -1;
    };
    // The same configuration imported twice is the configuration imported.
    op.repeat = SafeRepeat();
    return RunResultCommand(run, std::move(op));
}
