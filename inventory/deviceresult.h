// The result replies of the devices (errorCode, netWorkMacAddress) and the status text each
// result code gives in the device list. Qt-free.
#pragma once

#include <string>
#include <string_view>

// Status text (UTF-8) of a device result code: 0 "成功" ... 7 "参数错误"; any other code the
// empty text. Never null.
const char* DeviceResultText(int errorCode);

struct SDeviceResult {
    int errorCode = 0;  // a missing member reads as 0
    std::string netWorkMacAddress;
};

enum DeviceResultStatus : int {
    kDeviceResultOk = 0,
    kDeviceResultNotObject = 1,  // "parse msg fail"
    kDeviceResultOtherPc = 2,    // pcServerIp is not this PC's: ignored silently
    kDeviceResultBadMember = 3,  // errorCode or netWorkMacAddress of an unusable type
};

// Reads one result reply. Pure: logs nothing; *result is written only on kDeviceResultOk.
int ReadDeviceResult(std::string_view body, std::string_view localAddress, SDeviceResult* result);
