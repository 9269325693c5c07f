// Time synchronisation: batch flow.
#include "operations/timing.h"

#include <zolog/zologmacro.h>

#include "inventory/device.h"
#include "operations/operationhost.h"
#include "operations/operationprompt.h"
#include "operations/restart.h"
#include "operations/timingrequest.h"
#include "operations/timingwnd.h"
#include "platform/dialog.h"
#include "platform/language.h"

int SynchroniseCheckedDevices(IOperationHost& host) {
    ZOLOG_SCOPE(scope, "CVelmora::OnBnClickedButton_Timing");
    char userName[128] = {};
    char password[128] = {};
    char address[64] = {};
    int result = host.GetUserInfor(userName, sizeof userName, password, sizeof password, address,
                                   sizeof address);
    TimingSetting setting;
    if (result == 0) {
        CTimingWnd dialog(&setting, host.DialogParent());
        dialog.SetDeviceCount(CheckedDeviceCount(host));
        if (dialog.DoModal() != zo::IDOK) result = 1;
    }
    if (result == 0) {
        host.EnableControls(false);
        const OperationIdentity identity{userName, password, address};
        for (const CheckedRow& row : host.CheckedRows()) {
            if (row.device == nullptr) continue;
            const int build = host.Buffer() != nullptr ? BuildTimingRequest(host.Buffer(), identity,
                                                                            *row.device, setting)
                                                       : -1;
            result = SendDeviceRequest(host, *row.device, build);
        }
    }
    host.EnableControls(true);
    scope.SetResult(result);
    return result;
}
