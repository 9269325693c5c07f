// The get-parameters request.
#include "parameters/parameterrequest.h"

#include "link/request.h"

int BuildGetParamsRequest(SockBuffer* buffer, const ParameterRequestIdentity& identity) {
    if (buffer == nullptr) return -1;
    RequestWriter writer(buffer);
    writer.Append("{\"userName\":\"%s\",", identity.userName.c_str());
    writer.Append("\"userPassword\":\"%s\",", identity.userPassword.c_str());
    writer.Append("\"netWorkMacAddress\":\"%s\",", identity.mac.c_str());
    writer.Append("\"ip\":\"%s\",", identity.localAddress.c_str());
    writer.Append("\"deviceRequestParams\":0}");
    return writer.Finish(DeviceCommand::Parameters);
}
