// Credentials, get-parameters request and details texts of the per-device dialogs.
#include "operations/deviceopsrequest.h"

#include "inventory/device.h"

bool IsDeviceOpsOperation(std::uint8_t operation) {
    switch (static_cast<DeviceCommand>(operation)) {
        case DeviceCommand::Restart:
        case DeviceCommand::RestoreDefaults:
        case DeviceCommand::UpgradeApk:
        case DeviceCommand::ResetAddress:
        case DeviceCommand::ResetPassword:
        case DeviceCommand::Parameters:
            return true;
        default:
            return false;
    }
}

int CheckDeviceOpsInput(const std::string& userName, const std::string& password,
                        bool usePublicPassword) {
    if (userName.empty()) return kDeviceOpsNoUserName;
    if (!usePublicPassword && password.empty()) return kDeviceOpsNoPassword;
    return kDeviceOpsOk;
}

const char* DeviceOpsErrorText(int result) {
    switch (result) {
        case kDeviceOpsNoUserName:
            return "请输入设备用户名";
        case kDeviceOpsNoPassword:
            return "请输入设备密码";
        case kDeviceOpsBadAccount:
            return "设备操作账户错误";
        case kDeviceOpsBadPassword:
            return "设备操作密码错误";
        default:
            return "";
    }
}

int ResolveDeviceOpsIdentity(const DeviceOpsChoice& choice, const std::string& mainPassword,
                             const std::string& localAddress, OperationIdentity* identity) {
    if (choice.userName.empty()) return kDeviceOpsBadAccount;
    const std::string& password =
        choice.password == kPublicPasswordMarker ? mainPassword : choice.password;
    if (password.empty()) return kDeviceOpsBadPassword;
    if (identity != nullptr) *identity = OperationIdentity{choice.userName, password, localAddress};
    return kDeviceOpsOk;
}

std::vector<DeviceInfoField> DeviceInfoFields(const SVelmoraDevice& device) {
    return {
        {1060, "人脸识别终端"},
        {1046, device.deviceModel},
        {1047, device.deviceId},
        {1048, device.softVersion},
        {1059, device.hardVersion},
        {1049, device.arithmeticVersion},
        {1050, device.modelVersion},
        {1051, device.authorization == "1" ? "授权" : "临时授权"},
        {1052, device.netWorkIpAddress},
        {1053, device.netWorkmask},
        {1054, device.netWorkGateway},
        {1055, device.netWorkDns1},
        {1056, device.netWorkDns2},
        {1057, device.netWorkMacAddress},
        {1058, ""},  // the 4G card number is never shown
    };
}
