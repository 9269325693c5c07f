// Restart and restore defaults: batch flows and single-device requests.
#include "operations/restart.h"

#include <zolog/zologmacro.h>

#include <QString>

#include "inventory/device.h"
#include "link/broadcast.h"
#include "operations/devicerequest.h"
#include "operations/identityrequest.h"
#include "operations/windowbatch.h"
#include "operations/operationhost.h"
#include "operations/operationprompt.h"
#include "operations/operationresult.h"
#include "platform/dialog.h"
#include "platform/language.h"
#include "platform/uiseam.h"

namespace {

// A restarted device answers again after some seconds.
constexpr int kRestartRetryWaitMs = 8000;

struct IdentityOperation {
    DeviceCommand command;
    const char* function;       // "CVelmora::ReStartDevice"
    const char* batchFunction;  // "CVelmora::OnBnClickedButton_Restart"
    const char* question;
    std::size_t addressSize;  // of the batch's credential read
    bool disablesControls;
};

const IdentityOperation kRestart{DeviceCommand::Restart,
                                 "CVelmora::ReStartDevice",
                                 "CVelmora::OnBnClickedButton_Restart",
                                 "重启选择设备",
                                 64,
                                 false};
const IdentityOperation kRestore{DeviceCommand::RestoreDefaults,
                                 "CVelmora::RecoveDevice",
                                 "CVelmora::OnBnClickedButton_Recove",
                                 "恢复选择设备默认参数",
                                 128,
                                 true};

int SendIdentityRequest(const IdentityOperation& op, IOperationHost& host, const char* userName,
                        const char* userPassword, const SVelmoraDevice* device) {
    ZOLOG_SCOPE(scope, op.function);
    if (userName == nullptr || userPassword == nullptr || device == nullptr) {
        ZOLOG(64, op.function, "input invalid param");
        scope.SetResult(-1);
        return -1;
    }
    char address[64] = {};
    int result = host.GetLocalAddress(address, sizeof address);
    if (result == 0 && host.Buffer() == nullptr) result = -1;
    if (result == 0) {
        result = BuildIdentityRequest(host.Buffer(), op.command,
                                      OperationIdentity{userName, userPassword, address},
                                      device->netWorkMacAddress);
    }
    result = SendDeviceRequest(host, *device, result);
    scope.SetResult(result);
    return result;
}

int RunIdentityBatch(const IdentityOperation& op, IOperationHost& host) {
    ZOLOG_SCOPE(scope, op.batchFunction);
    int result = 0;
    if (zo::MessageBox(host.DialogParent(),
                       zo::Tr(op.question) + DeviceCountSuffix(CheckedDeviceCount(host)),
                       QString::fromUtf8("提示"),
                       zo::MB_YESNO | zo::MB_ICONQUESTION) != zo::IDYES) {
        // The controls come back as the selection allows, also when nothing was done.
        if (op.disablesControls) host.EnableControls(true);
        scope.SkipExitLine();
        return 1;
    }
    char userName[128] = {};
    char password[128] = {};
    char address[128] = {};
    result = host.GetUserInfor(userName, sizeof userName, password, sizeof password, address,
                               op.addressSize);
    if (result != 0) {
        if (op.disablesControls) host.EnableControls(true);
        scope.SkipExitLine();
        return result;
    }
    if (host.Buffer() == nullptr) {
        ZOLOG(64, op.batchFunction, "GetSockBuffer fail");
        if (op.disablesControls) host.EnableControls(true);
        scope.SkipExitLine();
        return -1;
    }
    ClearSockBuffer(host.Buffer());
    if (op.disablesControls) host.EnableControls(false);
    std::vector<const SVelmoraDevice*> targets;
    for (const CheckedRow& row : host.CheckedRows()) {
        if (row.device == nullptr) {
            ZOLOG(64, op.batchFunction, "%d row device error", row.row);
            continue;
        }
        targets.push_back(row.device);
    }
    // The local address as each request of the single-device path reads it.
    char local[64] = {};
    const int localRead = host.GetLocalAddress(local, sizeof local);
    SBatchOperation batch;
    batch.command = op.command;
    const OperationIdentity identity{userName, password, local};
    batch.build = [&op, identity, localRead](SockBuffer* buffer, const SVelmoraDevice& device,
                                             std::size_t, int) {
        if (localRead != 0) return localRead;
        return BuildIdentityRequest(buffer, op.command, identity, device.netWorkMacAddress);
    };
    // The same request again does no harm; a restarting device is silent a while, so a repeat
    // waits longer, and an unanswered one may still have restarted.
    batch.repeat.repeat = BatchRepeat::Safe;
    batch.repeat.retryWaitMs = kRestartRetryWaitMs;
    batch.repeat.mayActUnanswered = true;
    // An unanswered restart may have restarted the device: one repeat at most.
    batch.repeat.maxRepeats = 1;
    // A failed send does not stop the batch; its row says so.
    result = host.Batches().Start(targets, std::move(batch), op.function);
    if (op.disablesControls) host.EnableControls(true);
    scope.SetResult(result);
    return result;
}

}  // namespace

int ReStartDevice(IOperationHost& host, const char* userName, const char* userPassword,
                  const SVelmoraDevice* device) {
    return SendIdentityRequest(kRestart, host, userName, userPassword, device);
}

int RecoveDevice(IOperationHost& host, const char* userName, const char* userPassword,
                 const SVelmoraDevice* device) {
    return SendIdentityRequest(kRestore, host, userName, userPassword, device);
}

int RestartCheckedDevices(IOperationHost& host) {
    return RunIdentityBatch(kRestart, host);
}

int RecoverCheckedDevices(IOperationHost& host) {
    return RunIdentityBatch(kRestore, host);
}

void ParseReStartReply(IOperationHost& host, const char* body, int) {
    HandleResultReply(host, "ParseReStartCmd", nullptr, DeviceCommand::Restart, body);
}

void ParseRecoveReply(IOperationHost& host, const char* body, int) {
    // Its closing line carries the name of the restore operation.
    HandleResultReply(host, "ParseRecoveCmd", "ParseRecoveryDevice", DeviceCommand::RestoreDefaults, body);
}
