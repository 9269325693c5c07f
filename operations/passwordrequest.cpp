// Device password change requests.
#include "operations/passwordrequest.h"

#include "inventory/device.h"
#include "link/request.h"

int CheckPasswordChange(const std::string& oldPassword, const std::string& newPassword,
                        const std::string& confirmation) {
    if (newPassword != confirmation) return kPasswordChangeMismatch;
    if (oldPassword == newPassword) return kPasswordChangeUnchanged;
    return kPasswordChangeOk;
}

const char* PasswordChangeCheckText(int check) {
    switch (check) {
        case kPasswordChangeMismatch:
            return "新密码不一致";
        case kPasswordChangeUnchanged:
            return "新旧密码不能一致";
        default:
            return "";
    }
}

int BuildPasswordRequest(SockBuffer* buffer, const PasswordChange& change,
                         const std::string& localAddress, const SVelmoraDevice& device) {
    if (buffer == nullptr) return -1;
    RequestWriter writer(buffer);
    writer.Append("{\"userName\":\"%s\",", change.userName.c_str());
    writer.Append("\"userPassword\":\"%s\",", change.oldPassword.c_str());
    writer.Append("\"netWorkMacAddress\":\"%s\",", device.netWorkMacAddress.c_str());
    writer.Append("\"newPassword\":\"%s\",", change.newPassword.c_str());
    writer.Append("\"ip\":\"%s\"}", localAddress.c_str());
    return writer.Finish(DeviceCommand::ResetPassword);
}
