// Password change: batch flow, single-device flow, request sending.
#include "operations/password.h"

#include <zolog/zologmacro.h>

#include <QString>

#include "inventory/device.h"
#include "operations/devicerequest.h"
#include "operations/operationhost.h"
#include "operations/passwordrequest.h"
#include "operations/passwordwnd.h"
#include "operations/operationprompt.h"
#include "platform/dialog.h"
#include "platform/text.h"
#include "platform/uiseam.h"

namespace {

constexpr const char* kBatchFunction = "CVelmora::OnBnClickedButton_Password";

// The dialog's two passwords as narrow text; false when cancelled.
bool AskPasswords(IOperationHost& host, int count, std::string* oldPassword,
                  std::string* newPassword) {
    QString typedOld;
    QString typedNew;
    CPasswordWnd dialog(&typedOld, &typedNew, count, host.DialogParent());
    if (dialog.DoModal() != zo::IDOK) return false;
    *oldPassword = zo::ToAnsi(typedOld);
    *newPassword = zo::ToAnsi(typedNew);
    return true;
}

}  // namespace

int ResetPassword(IOperationHost& host, const char* userPassword, const char* newPassword,
                  const SVelmoraDevice* device) {
    ZOLOG_SCOPE(scope, "CVelmora::ResetPassword");
    if (userPassword == nullptr || newPassword == nullptr || device == nullptr) {
        ZOLOG(64, "CVelmora::ResetPassword", "input invalid param");
        scope.SetResult(-1);
        return -1;
    }
    if (host.Buffer() == nullptr) {
        scope.SetResult(-1);
        return SendDeviceRequest(host, *device, -1);
    }
    char address[64] = {};
    char userName[128] = {};
    int result = host.GetLocalAddress(address, sizeof address);
    if (result == 0) {
        result = host.GetEditUserName(userName, sizeof userName);
        if (result != 0) ShowOperationError(host, "读取用户名失败");
    }
    if (result == 0) {
        result = BuildPasswordRequest(
            host.Buffer(), PasswordChange{userName, userPassword, newPassword}, address, *device);
    }
    result = SendDeviceRequest(host, *device, result);
    scope.SetResult(result);
    return result;
}

int ChangeCheckedPasswords(IOperationHost& host) {
    ZOLOG_SCOPE_NAMED(scope, kBatchFunction, "OnBnClickedButton_ModifyPsw");
    int result = 0;
    char address[64] = {};
    char userName[128] = {};
    std::string oldPassword;
    std::string newPassword;
    if ((result = host.GetLocalAddress(address, sizeof address)) != 0) {
        ShowOperationError(host, "读取PC机IP失败");
    } else if ((result = host.GetEditUserName(userName, sizeof userName)) != 0) {
        ShowOperationError(host, "读取用户名失败");
    } else {
        const std::vector<CheckedRow> checked = host.CheckedRows();
        if (!AskPasswords(host, static_cast<int>(checked.size()), &oldPassword, &newPassword)) {
            result = 1;
        } else {
            host.EnableControls(false);
            for (const CheckedRow& row : checked) {
                if (row.device == nullptr) continue;
                result = ResetPassword(host, oldPassword.c_str(), newPassword.c_str(), row.device);
            }
        }
    }
    host.EnableControls(true);
    scope.SetResult(result);
    return result;
}

int ChangeDevicePassword(IOperationHost& host, const SVelmoraDevice& device) {
    std::string oldPassword;
    std::string newPassword;
    if (!AskPasswords(host, 1, &oldPassword, &newPassword)) return 1;
    return ResetPassword(host, oldPassword.c_str(), newPassword.c_str(), &device);
}

void ParseResetPasswordReply(IOperationHost& host, const char* body, int) {
    HandleResultReply(host, "ParseResetPasswordCmd", nullptr, DeviceCommand::ResetPassword, body);
}
