// The batch operations' shared sending and result reply.
#include "operations/devicerequest.h"

#include <zolog/zologmacro.h>

#include <string>
#include <string_view>

#include "inventory/device.h"
#include "inventory/deviceresult.h"
#include "link/broadcast.h"
#include "operations/operationhost.h"
#include "operations/operationresult.h"
#include "operations/secretmask.h"
#include "operations/windowbatch.h"

int SendDeviceRequest(IOperationHost& host, const SVelmoraDevice& device, int build) {
    const int result =
        build == 0 ? host.Socket().SendTo(host.Buffer(), zolink::kDevicePort) : build;
    if (result != 0) host.SetStatusByMac(device.netWorkMacAddress, kSendFailedText);
    return result;
}

void ShowResultReply(IOperationHost& host, const char* body) {
    OperationReply reply;
    const int r = ReadOperationReply(body ? std::string_view(body) : std::string_view(),
                                     host.ReplyAddress(), &reply);
    if (r == kDeviceResultNotObject || r == kDeviceResultBadMember) {
        ZOLOG(64, "CVelmora::ParseErrorMsg", "parse msg fail");
        return;
    }
    if (r != kDeviceResultOk) return;
    host.SetStatusByMac(reply.netWorkMacAddress, reply.statusText);
}

void HandleResultReply(IOperationHost& host, const char* name, const char* closingName,
                       DeviceCommand command, const char* body) {
    const std::string function = std::string("CVelmora::") + name;
    // A body may carry a password member: it never reaches the log in the clear.
    ZOLOG(32, function.c_str(), "%s before\n%s", name,
          MaskSecretsInJson(body ? body : "").c_str());
    if (!host.Batches().OnReply(command, body ? std::string_view(body) : std::string_view()))
        ShowResultReply(host, body);
    ZOLOG(32, function.c_str(), "%s after", closingName ? closingName : name);
}
