// The device settings and details flows of a row.
#include "operations/deviceops.h"

#include <zolog/zologmacro.h>

#include <QString>
#include <cstdint>

#include "inventory/device.h"
#include "link/datagram.h"
#include "operations/address.h"
#include "operations/deviceinfo.h"
#include "operations/deviceopsrequest.h"
#include "operations/deviceopswnd.h"
#include "operations/operationhost.h"
#include "operations/password.h"
#include "operations/restart.h"
#include "operations/operationprompt.h"
#include "platform/dialog.h"
#include "platform/text.h"
#include "platform/uiseam.h"

namespace {

constexpr const char* kFunction = "CVelmora::OnItemDeviceOps";

int RunChosen(IOperationHost& host, std::uint8_t operation, const OperationIdentity& identity,
              const SVelmoraDevice& device, int row) {
    const char* user = identity.userName.c_str();
    const char* password = identity.userPassword.c_str();
    switch (static_cast<DeviceCommand>(operation)) {
        case DeviceCommand::Restart:
            return ReStartDevice(host, user, password, &device);
        case DeviceCommand::RestoreDefaults:
            return RecoveDevice(host, user, password, &device);
        case DeviceCommand::ResetPassword:
            // The login of a password change is the main window's user name with the old
            // password typed in the password dialog, not this dialog's account.
            return ChangeDevicePassword(host, device);
        case DeviceCommand::ResetAddress:
            return ChangeDeviceAddress(host, user, password, device);
        case DeviceCommand::UpgradeApk:
            // Runs on the upgrade worker with the account handed over above; the controls come
            // back at once while the row shows its progress.
            return host.UpdateDeviceAPK(user, password, &device, row);
        case DeviceCommand::Parameters:
            // The parameter window opens when the device's parameters arrive.
            return host.RequestParametersAs(row, identity.userName, identity.userPassword);
        default:
            ZOLOG(64, kFunction, "operation %d unknown", operation);
            return 1;
    }
}

}  // namespace

int RunDeviceOps(IOperationHost& host, int row) {
    ZOLOG(32, kFunction, "OnItemDeviceOps before");
    int result = -1;
    SVelmoraDevice* device = host.RowDevice(row);
    if (device == nullptr) {
        ShowOperationError(host, "找不到设备信息");
    } else {
        QString userName = zo::FromAnsi(host.SavedAccount());
        QString password;
        std::uint8_t operation = 0;
        CDeviceOpsWnd dialog(&userName, &password, &operation, host.DialogParent());
        if (dialog.DoModal() != zo::IDOK) {
            result = 1;
        } else {
            // The main window's password at this moment stands in for "1".
            char mainPassword[128] = {};
            host.GetEditPassword(mainPassword, sizeof mainPassword);
            char address[64] = {};
            host.GetLocalAddress(address, sizeof address);
            const DeviceOpsChoice choice{zo::ToAnsi(userName), zo::ToAnsi(password), operation};
            OperationIdentity identity;
            const int resolved = ResolveDeviceOpsIdentity(choice, mainPassword, address, &identity);
            if (resolved != kDeviceOpsOk) {
                ShowOperationError(host, DeviceOpsErrorText(resolved));
            } else {
                host.SetOpsCredentials(identity.userName, identity.userPassword);
                host.EnableControls(false);
                result = RunChosen(host, operation, identity, *device, row);
            }
        }
    }
    host.EnableControls(true);
    ZOLOG(32, kFunction, "OnItemDeviceOps after, ERROR:%d", result);
    return result;
}

int ShowDeviceInfo(IOperationHost& host, int row) {
    // The lines have always carried the parameter reading's name.
    ZOLOG_SCOPE_NAMED(scope, "CVelmora::OnItemDeiceInfo", "OnGetDeviceParam");
    const SVelmoraDevice* device = host.RowDevice(row);
    if (device == nullptr) {
        ZOLOG(64, "CVelmora::OnItemDeiceInfo", "cannot found device");
        return -1;
    }
    CDeviceInfo dialog(device, host.DialogParent());
    dialog.DoModal();
    return 0;
}
