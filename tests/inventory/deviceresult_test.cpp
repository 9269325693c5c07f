// Result replies of the devices and the status text of each result code.
#include "inventory/deviceresult.h"

#include <gtest/gtest.h>

#include "inventorytestutil.h"

using namespace inventorytest;

TEST(DeviceResult, EveryCodeHasItsStatusText) {
    const struct {
        int code;
        const char* text;
    } table[] = {
        {0, "成功"},     {1, "用户名错误"}, {2, "密码错误"}, {3, "不符合规范"}, {4, "设备类型错误"},
        {5, "升级失败"}, {6, "格式错误"},   {7, "参数错误"}, {8, ""},           {9, ""},
        {-1, ""},        {0x7FFFFFFF, ""},
    };
    for (const auto& row : table) EXPECT_STREQ(row.text, DeviceResultText(row.code)) << row.code;
}

TEST(DeviceResult, ReadsCodeAndMacOfReplies) {
    const struct {
        const char* name;
        std::string body;
        int status;
        int code;
    } cases[] = {
        {"password refused",
         "{\"pcServerIp\":\"10.77.0.1\",\"errorCode\":2,\"netWorkMacAddress\":\"AA\"}",
         kDeviceResultOk, 2},
        {"missing code reads as 0", "{\"pcServerIp\":\"10.77.0.1\",\"netWorkMacAddress\":\"AA\"}",
         kDeviceResultOk, 0},
        {"another PC",
         "{\"pcServerIp\":\"10.77.0.2\",\"errorCode\":0,\"netWorkMacAddress\":\"AA\"}",
         kDeviceResultOtherPc, 0},
        {"no pcServerIp", "{\"errorCode\":0,\"netWorkMacAddress\":\"AA\"}", kDeviceResultOtherPc,
         0},
        {"not an object", "[1,2]", kDeviceResultNotObject, 0},
        {"broken", "{\"pcServerIp\":", kDeviceResultNotObject, 0},
        {"code as text",
         "{\"pcServerIp\":\"10.77.0.1\",\"errorCode\":\"2\",\"netWorkMacAddress\":\"AA\"}",
         kDeviceResultBadMember, 0},
        {"mac as object", "{\"pcServerIp\":\"10.77.0.1\",\"errorCode\":1,\"netWorkMacAddress\":{}}",
         kDeviceResultBadMember, 0},
    };
    for (const auto& c : cases) {
        SDeviceResult result;
        result.errorCode = -5;
        EXPECT_EQ(c.status, ReadDeviceResult(c.body, kLocal, &result)) << c.name;
        if (c.status == kDeviceResultOk) {
            EXPECT_EQ(c.code, result.errorCode) << c.name;
            EXPECT_EQ("AA", result.netWorkMacAddress) << c.name;
        } else {
            EXPECT_EQ(-5, result.errorCode) << c.name;
        }
    }
}
