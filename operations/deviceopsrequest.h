// The per-device settings and details dialogs without their widgets: which credentials an
// operation chosen there runs with, and the texts of the read-only details view. Its parameter
// request is the parameter editor's (parameters/parameterrequest.h). Qt-free.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "link/datagram.h"
#include "operations/identityrequest.h"

struct SVelmoraDevice;

// The password text that stands for the main window's password (what ticking "使用公用密码"
// stores, and what typing 1 means).
inline constexpr char kPublicPasswordMarker[] = "1";

// What the settings dialog returns. Texts are narrow (code page 936).
struct DeviceOpsChoice {
    std::string userName;
    std::string password;        // kPublicPasswordMarker: use the main window's password
    std::uint8_t operation = 0;  // a command code: 2, 1, 4, 3, 5 or 9
};

// True for the operation codes of the dialog's six buttons.
bool IsDeviceOpsOperation(std::uint8_t operation);

// Checks of the dialog's own fields before it closes: 0, or the text to show (UTF-8) as
// kDeviceOpsNoUserName / kDeviceOpsNoPassword through DeviceOpsErrorText.
enum DeviceOpsResult : int {
    kDeviceOpsOk = 0,
    kDeviceOpsNoUserName = 1,   // dialog: "请输入设备用户名"
    kDeviceOpsNoPassword = 2,   // dialog: "请输入设备密码"
    kDeviceOpsBadAccount = 3,   // after the dialog: "设备操作账户错误"
    kDeviceOpsBadPassword = 4,  // after the dialog: "设备操作密码错误"
};
int CheckDeviceOpsInput(const std::string& userName, const std::string& password,
                        bool usePublicPassword);
const char* DeviceOpsErrorText(int result);

// The identity the chosen operation runs with: the typed user name, the typed password or, for
// kPublicPasswordMarker, `mainPassword` (the main window's password edit at this moment), and the
// local address. 0, kDeviceOpsBadAccount or kDeviceOpsBadPassword (*identity then untouched).
int ResolveDeviceOpsIdentity(const DeviceOpsChoice& choice, const std::string& mainPassword,
                             const std::string& localAddress, OperationIdentity* identity);

// One value of the details dialog: the id of its value control and its text (UTF-8, as the
// record holds it).
struct DeviceInfoField {
    int controlId;
    std::string text;
};
// The fifteen values of the details dialog in control order: the fixed device name, the record's
// texts, "授权" when authorization is "1" and otherwise "临时授权", and an empty 4G card number.
std::vector<DeviceInfoField> DeviceInfoFields(const SVelmoraDevice& device);
