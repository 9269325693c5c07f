// Device result replies and their status texts.
#include "inventory/deviceresult.h"

#include <json/json.h>

#include "inventory/device.h"
#include "link/replyjson.h"

const char* DeviceResultText(int errorCode) {
    static const char* const kTexts[] = {
        "成功",         "用户名错误", "密码错误", "不符合规范",
        "设备类型错误", "升级失败",   "格式错误", "参数错误",
    };
    if (errorCode < 0 || errorCode >= static_cast<int>(std::size(kTexts))) return "";
    return kTexts[errorCode];
}

int ReadDeviceResult(std::string_view body, std::string_view localAddress, SDeviceResult* result) {
    Json::Value root;
    if (!ParseJsonObject(body, &root)) return kDeviceResultNotObject;
    if (!IsLocalAddress(root["pcServerIp"], localAddress)) return kDeviceResultOtherPc;
    SDeviceResult read;
    if (!JsonMemberInt(root["errorCode"], &read.errorCode)) return kDeviceResultBadMember;
    if (!JsonMemberText(root["netWorkMacAddress"], &read.netWorkMacAddress)) {
        return kDeviceResultBadMember;
    }
    if (result != nullptr) *result = std::move(read);
    return kDeviceResultOk;
}
