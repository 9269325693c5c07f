// zobatch password: change the device password of every selected panel.
#include "commands/commands.h"
#include "batchlanguage.h"
#include "batchsecret.h"
#include "messagetext.h"
#include "operations/exportconfig.h"
#include "operations/operationresult.h"
#include "operations/passwordrequest.h"
#include "parameters/cp936text.h"

// Takes the new password from a file or from two prompts, checks it against the old one, and sends
// the change to each selected panel. Two kinds of answer feed the same core: the password
// command's own, and a configuration export's, which serves to check the new password after a
// refused repeat.
int RunPassword(SRun& run) {
    const SBatchOptions& o = run.o;
    std::string fresh, confirmation;
    if (!o.newPasswordFile.empty()) {
        if (!ReadFirstLine(o.newPasswordFile, &fresh))
            return Usage("cannot read the new password file " + o.newPasswordFile);
        // A file is read once, so its password serves as its own confirmation; only typed
        // passwords can differ.
        confirmation = fresh;
    } else if (!Prompt("New device password: ", &fresh) ||
               !Prompt("New device password again: ", &confirmation)) {
        return Usage("no new password: give --new-password-file F or run on a terminal");
    }
    int code = Prepare(run);
    if (code != 0) return code;
    // Filled after Prepare, since the old password comes from run.identity. The new password and
    // its confirmation are both converted to CP936, so the check compares them in the form that is
    // sent.
    PasswordChange change;
    change.userName = run.identity.userName;
    change.oldPassword = run.identity.userPassword;
    change.newPassword = Utf8ToCp936(fresh);
    const int check =
        CheckPasswordChange(change.oldPassword, change.newPassword, Utf8ToCp936(confirmation));
    if (check != kPasswordChangeOk) return Usage(ShownMessage(PasswordChangeCheckText(check)));
    // A copy, so run.identity keeps the old password while the check after a refused repeat uses
    // the new one.
    OperationIdentity renewed = run.identity;
    renewed.userPassword = change.newPassword;

    SBatchOperation op;
    op.command = DeviceCommand::ResetPassword;
    // A repeat carries the old password too: the device may never have had the first request.
    op.build = [&](SockBuffer* b, const SVelmoraDevice& d, std::size_t, int) {
        return BuildPasswordRequest(b, change, run.identity.localAddress, d);
    };
    // A repeat refused for its (old) password is checked with the new one.
    SetPasswordRepeat(&op, renewed);
    CExportReplyCollector collector;
    std::string joined;
    return RunResultCommand(run, std::move(op), [&](CReplyDispatcher& dispatcher, CBatchCore& core) {
        dispatcher.Bind(DeviceCommand::ResetPassword, [&](const ReplyDatagram& reply) {
            core.OnReply(std::string_view(reply.body, reply.bodyLength));
        });
        // An export answer may span several datagrams. The core gets it only once the collector
        // has joined it, and with its command named, since it is not the command this operation
        // was given.
        dispatcher.Bind(DeviceCommand::ExportConfig, [&](const ReplyDatagram& reply) {
            if (collector.Append(reply.from.sin_addr.s_addr, reply.from.sin_port,
                                 std::string_view(reply.body, reply.bodyLength),
                                 reply.isFinal != 0, &joined) == CExportReplyCollector::kComplete)
                core.OnReply(DeviceCommand::ExportConfig, joined);
        });
    });
}
