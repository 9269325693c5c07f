// The outcome of one device operation as its row shows it: the device's result reply read into
// a status text, or the text of a request that could not be sent. Qt-free.
#pragma once

#include <string>
#include <string_view>

// Status text (UTF-8) the flows write into a row whose request could not be built or sent.
inline constexpr char kSendFailedText[] = "发送失败";

struct OperationReply {
    std::string netWorkMacAddress;  // the answering device
    int errorCode = 0;
    std::string statusText;  // "成功", "密码错误", ... or empty for an unknown code
};

// Reads a result reply of restart, restore, address, password, import or time synchronisation
// (pcServerIp, errorCode, netWorkMacAddress). Returns a DeviceResultStatus of
// inventory/deviceresult.h: kDeviceResultOk with *reply filled; kDeviceResultNotObject ("parse msg
// fail"), kDeviceResultOtherPc (another PC's answer: ignore silently) or kDeviceResultBadMember,
// *reply untouched. Never throws, logs nothing.
int ReadOperationReply(std::string_view body, std::string_view localAddress, OperationReply* reply);
