// Time synchronisation: batch flow.
#include "operations/timing.h"

#include <zolog/zologmacro.h>

#include "inventory/device.h"
#include "operations/devicerequest.h"
#include "operations/operationhost.h"
#include "operations/operationprompt.h"
#include "operations/timingrequest.h"
#include "operations/timingwnd.h"
#include "operations/windowbatch.h"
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
        std::vector<const SVelmoraDevice*> targets;
        for (const CheckedRow& row : host.CheckedRows()) targets.push_back(row.device);
        SBatchOperation batch;
        batch.command = DeviceCommand::Timing;
        const bool buffered = host.Buffer() != nullptr;
        batch.build = [identity, setting, buffered](SockBuffer* buffer,
                                                    const SVelmoraDevice& device, std::size_t,
                                                    int) {
            return buffered ? BuildTimingRequest(buffer, identity, device, setting) : -1;
        };
        // Setting the clock again sets it again (a repeat carries the time of its first request
        // only with ntp off: the dialog's time, as the operator chose it).
        batch.repeat.repeat = BatchRepeat::Safe;
        batch.repeat.mayActUnanswered = true;
        result = host.Batches().Start(targets, std::move(batch), nullptr);
    }
    host.EnableControls(true);
    scope.SetResult(result);
    return result;
}

void ParseTimingReply(IOperationHost& host, const char* body, int) {
    HandleResultReply(host, "ParseTimingCmd", nullptr, DeviceCommand::Timing, body);
}
