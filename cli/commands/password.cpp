// zobatch password: change the device password of every selected panel.
#include "commands/commands.h"
#include "batchlanguage.h"
#include "batchsecret.h"
#include "messagetext.h"
#include "operations/exportconfig.h"
#include "operations/operationresult.h"
#include "operations/passwordrequest.h"
#include "parameters/cp936text.h"

namespace {

constexpr int kWrongPasswordCode = 2;  // 密码错误

}  // namespace

int RunPassword(SRun& run) {
    const SBatchOptions& o = run.o;
    std::string fresh, confirmation;
    if (!o.newPasswordFile.empty()) {
        if (!ReadFirstLine(o.newPasswordFile, &fresh))
            return Usage("cannot read the new password file " + o.newPasswordFile);
        confirmation = fresh;
    } else if (!Prompt("New device password: ", &fresh) ||
               !Prompt("New device password again: ", &confirmation)) {
        return Usage("no new password: give --new-password-file F or run on a terminal");
    }
    int code = Prepare(run);
    if (code != 0) return code;
    PasswordChange change;
    change.userName = run.identity.userName;
    change.oldPassword = run.identity.userPassword;
    change.newPassword = Utf8ToCp936(fresh);
    const int check =
        CheckPasswordChange(change.oldPassword, change.newPassword, Utf8ToCp936(confirmation));
    if (check != kPasswordChangeOk) return Usage(ShownMessage(PasswordChangeCheckText(check)));
    OperationIdentity renewed = run.identity;
    renewed.userPassword = change.newPassword;

    SBatchOperation op;
    op.command = DeviceCommand::ResetPassword;
    // A repeat carries the old password too: the device may never have had the first request.
    op.build = [&](SockBuffer* b, const SVelmoraDevice& d, std::size_t, int) {
        return BuildPasswordRequest(b, change, run.identity.localAddress, d);
    };
    op.repeat.repeat = BatchRepeat::VerifyByRequest;
    op.repeat.mayActUnanswered = true;
    // A repeat refused for its (old) password may mean that the first change landed and only
    // its answer was lost. The check: a configuration export with the new password. It reads
    // and changes nothing, and its answer, the configuration or a refusal, names the device,
    // so many panels can be checked at once.
    op.verify.command = DeviceCommand::ExportConfig;
    op.verify.build = [&](SockBuffer* b, const SVelmoraDevice& d, std::size_t, int) {
        return BuildExportRequest(b, renewed, d.netWorkMacAddress, d.productModel);
    };
    op.verify.read = [&](std::string_view body, SBatchAnswer* answer) {
        OperationReply reply;
        if (ReadOperationReply(body, run.identity.localAddress, &reply) != 0) return -1;
        answer->mac = reply.netWorkMacAddress;
        answer->errorCode = reply.errorCode;
        return 0;
    };
    op.verify.needed = [](const SBatchAnswer& answer, int attempt) {
        return attempt > 0 && answer.errorCode == kWrongPasswordCode;
    };
    op.verify.verifiedDetail = "the answer was lost; the new password is accepted";
    op.verify.refusedDetail = "neither the old nor the new password is accepted";
    op.verify.unansweredDetail =
        "the old password is refused; the new one could not be confirmed (no answer)";
    CExportReplyCollector collector;
    std::string joined;
    return RunResultCommand(run, std::move(op), [&](CReplyDispatcher& dispatcher, CBatchCore& core) {
        dispatcher.Bind(DeviceCommand::ResetPassword, [&](const ReplyDatagram& reply) {
            core.OnReply(std::string_view(reply.body, reply.bodyLength));
        });
        dispatcher.Bind(DeviceCommand::ExportConfig, [&](const ReplyDatagram& reply) {
            if (collector.Append(reply.from.sin_addr.s_addr, reply.from.sin_port,
                                 std::string_view(reply.body, reply.bodyLength),
                                 reply.isFinal != 0, &joined) == CExportReplyCollector::kComplete)
                core.OnReply(DeviceCommand::ExportConfig, joined);
        });
    });
}
