// Restart and restore-defaults requests.
#include "operations/identityrequest.h"

#include "link/request.h"

int BuildIdentityRequest(SockBuffer* buffer, DeviceCommand command,
                         const OperationIdentity& identity, const std::string& mac) {
    if (!buffer) return -1;
    RequestWriter writer(buffer);
    writer.Append("{\"userName\":\"%s\",", identity.userName.c_str());
    writer.Append("\"userPassword\":\"%s\",", identity.userPassword.c_str());
    writer.Append("\"ip\":\"%s\",", identity.localAddress.c_str());
    writer.Append("\"netWorkMacAddress\":\"%s\"}", mac.c_str());
    return writer.Finish(command);
}
