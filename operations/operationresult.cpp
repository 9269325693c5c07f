// Result replies of the device operations as row status texts.
#include "operations/operationresult.h"

#include "inventory/deviceresult.h"

int ReadOperationReply(std::string_view body, std::string_view localAddress,
                       OperationReply* reply) {
    SDeviceResult result;
    const int status = ReadDeviceResult(body, localAddress, &result);
    if (status != kDeviceResultOk) return status;
    if (reply != nullptr) {
        reply->netWorkMacAddress = std::move(result.netWorkMacAddress);
        reply->errorCode = result.errorCode;
        reply->statusText = DeviceResultText(result.errorCode);
    }
    return kDeviceResultOk;
}
