// zobatch export DIR: each selected panel's configuration into DIR as MODEL_ID.json.
#include <cstring>

#include "batchfiles.h"
#include "commands/commands.h"
#include "operations/exportconfig.h"
#include "operations/operationresult.h"

int RunExport(SRun& run) {
    if (run.o.arguments.size() != 1) return Usage("export takes one DIR");
    const std::string folder = run.o.arguments[0];
    // A dry run leaves the disk as it is.
    if (int made = run.o.dryRun ? 0 : MakeFolder(folder); made != 0)
        return Usage("cannot use the folder " + folder + ": " + std::strerror(made));
    int code = Prepare(run);
    if (code != 0) return code;
    // Every target's file named from the whole selection; an answer names a target or nothing.
    std::vector<CExportPlan::Target> targets;
    for (const SVelmoraDevice& d : run.targets)
        targets.push_back({d.netWorkMacAddress, d.deviceModel, d.deviceId});
    const CExportPlan plan(folder, targets);

    SBatchOperation op;
    op.command = DeviceCommand::ExportConfig;
    op.build = [&](SockBuffer* b, const SVelmoraDevice& d, std::size_t, int) {
        return BuildExportRequest(b, run.identity, d.netWorkMacAddress, d.productModel);
    };
    // The whole answer (joined below): this PC's, naming its device.
    op.read = [&](std::string_view body, SBatchAnswer* answer) {
        OperationReply reply;
        if (ReadOperationReply(body, run.identity.localAddress, &reply) != 0) return -1;
        answer->mac = reply.netWorkMacAddress;
        return 0;
    };
    op.accept = [&](std::size_t, std::string_view body, SBatchAnswer* answer) {
        ExportOutcome outcome;
        const int handled = HandleExportAnswer(body, run.identity.localAddress, plan, &outcome);
        switch (handled) {
            case kExportWritten:
                answer->errorCode = 0;
                answer->detail = outcome.path;
                break;
            case kExportDeviceError:
                answer->errorCode = outcome.errorCode;
                answer->detail = "no file written";
                break;
            case kExportNoMembers:
                answer->failure = ExportStatusText(handled, 0);
                answer->detail = "the answer holds no configuration; no file written";
                break;
            default:  // the file could not be written
                answer->failure = ExportStatusText(handled, 0);
                answer->detail =
                    FileFailure(outcome.path.empty() ? folder : outcome.path, outcome.error) +
                    "; no file left";
        }
    };
    // Asking again for a configuration reads it again.
    op.repeat = ReadRepeat();
    CExportReplyCollector collector;
    std::string answer;
    return RunResultCommand(run, std::move(op), [&](CReplyDispatcher& dispatcher, CBatchCore& core) {
        dispatcher.Bind(DeviceCommand::ExportConfig, [&](const ReplyDatagram& reply) {
            if (collector.Append(reply.from.sin_addr.s_addr, reply.from.sin_port,
                                 std::string_view(reply.body, reply.bodyLength), reply.isFinal != 0,
                                 &answer) == CExportReplyCollector::kComplete)
                core.OnReply(answer);
        });
    });
}
