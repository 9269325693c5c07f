// The per-device dialogs' core: credentials an operation runs with, the get-parameters request,
// the details texts; and the result replies as row status texts.
#include "operations/deviceopsrequest.h"

#include <gtest/gtest.h>

#include <string>

#include "datagramtext.h"
#include "inventory/device.h"
#include "inventory/deviceresult.h"
#include "operations/operationresult.h"

namespace {

TEST(DeviceOpsIdentity, TypedAccountOrTheMainPassword) {
    const struct {
        const char* name;
        DeviceOpsChoice choice;
        const char* mainPassword;
        int result;
        const char* password;  // of the resolved identity
    } cases[] = {
        {"typed", {"op", "typed", 2}, "main", kDeviceOpsOk, "typed"},
        {"ticked or typed 1", {"op", "1", 2}, "main", kDeviceOpsOk, "main"},
        {"public password empty", {"op", "1", 2}, "", kDeviceOpsBadPassword, ""},
        {"no password", {"op", "", 2}, "main", kDeviceOpsBadPassword, ""},
        {"no account", {"", "x", 2}, "main", kDeviceOpsBadAccount, ""},
    };
    for (const auto& c : cases) {
        OperationIdentity identity{"untouched", "untouched", ""};
        EXPECT_EQ(ResolveDeviceOpsIdentity(c.choice, c.mainPassword, "10.0.0.1", &identity),
                  c.result)
            << c.name;
        if (c.result == kDeviceOpsOk) {
            EXPECT_EQ(identity.userName, "op");
            EXPECT_EQ(identity.userPassword, c.password) << c.name;
            EXPECT_EQ(identity.localAddress, "10.0.0.1");
        } else {
            EXPECT_EQ(identity.userName, "untouched") << c.name;
        }
    }
    EXPECT_STREQ(DeviceOpsErrorText(kDeviceOpsBadAccount), "设备操作账户错误");
    EXPECT_STREQ(DeviceOpsErrorText(kDeviceOpsBadPassword), "设备操作密码错误");
}

TEST(DeviceOpsIdentity, DialogFieldsAndOperations) {
    EXPECT_EQ(CheckDeviceOpsInput("", "p", false), kDeviceOpsNoUserName);
    EXPECT_EQ(CheckDeviceOpsInput("u", "", false), kDeviceOpsNoPassword);
    EXPECT_EQ(CheckDeviceOpsInput("u", "", true), kDeviceOpsOk);
    EXPECT_STREQ(DeviceOpsErrorText(kDeviceOpsNoUserName), "请输入设备用户名");
    EXPECT_STREQ(DeviceOpsErrorText(kDeviceOpsNoPassword), "请输入设备密码");
    for (int code = 0; code < 256; ++code) {
        const bool expected =
            code == 1 || code == 2 || code == 3 || code == 4 || code == 5 || code == 9;
        EXPECT_EQ(IsDeviceOpsOperation(static_cast<std::uint8_t>(code)), expected) << code;
    }
}

TEST(DeviceInfoFields, TheRecordAsTheDetailsShowIt) {
    SVelmoraDevice d;
    d.deviceModel = "M";
    d.deviceId = "SN";
    d.softVersion = "S";
    d.hardVersion = "H";
    d.arithmeticVersion = "A";
    d.modelVersion = "V";
    d.netWorkIpAddress = "1.2.3.4";
    d.netWorkmask = "255.0.0.0";
    d.netWorkGateway = "1.0.0.1";
    d.netWorkDns1 = "8.8.8.8";
    d.netWorkDns2 = "8.8.4.4";
    d.netWorkMacAddress = "AA";
    d.simNo = "898600";  // never shown
    for (const char* authorization : {"1", "0", "", "11"}) {
        d.authorization = authorization;
        const auto fields = DeviceInfoFields(d);
        const std::vector<std::pair<int, std::string>> expected = {
            {1060, "人脸识别终端"},
            {1046, "M"},
            {1047, "SN"},
            {1048, "S"},
            {1059, "H"},
            {1049, "A"},
            {1050, "V"},
            {1051, std::string(authorization) == "1" ? "授权" : "临时授权"},
            {1052, "1.2.3.4"},
            {1053, "255.0.0.0"},
            {1054, "1.0.0.1"},
            {1055, "8.8.8.8"},
            {1056, "8.8.4.4"},
            {1057, "AA"},
            {1058, ""},
        };
        ASSERT_EQ(fields.size(), expected.size());
        for (std::size_t i = 0; i < fields.size(); ++i) {
            EXPECT_EQ(fields[i].controlId, expected[i].first);
            EXPECT_EQ(fields[i].text, expected[i].second) << fields[i].controlId;
        }
    }
}

TEST(OperationReply, StatusTextOfTheAnswer) {
    const struct {
        const char* body;
        int status;
        const char* mac;
        const char* text;
    } cases[] = {
        {R"({"pcServerIp":"10.0.0.1","errorCode":0,"netWorkMacAddress":"AA"})", kDeviceResultOk,
         "AA", "成功"},
        {R"({"pcServerIp":"10.0.0.1","errorCode":2,"netWorkMacAddress":"AA"})", kDeviceResultOk,
         "AA", "密码错误"},
        {R"({"pcServerIp":"10.0.0.1","errorCode":9,"netWorkMacAddress":"AA"})", kDeviceResultOk,
         "AA", ""},
        {R"({"pcServerIp":"10.0.0.1","netWorkMacAddress":"AA"})", kDeviceResultOk, "AA", "成功"},
        {R"({"pcServerIp":"10.0.0.2","errorCode":0,"netWorkMacAddress":"AA"})",
         kDeviceResultOtherPc, "", ""},
        {R"({"pcServerIp":"10.0.0.1","errorCode":"x","netWorkMacAddress":"AA"})",
         kDeviceResultBadMember, "", ""},
        {"not json", kDeviceResultNotObject, "", ""},
    };
    for (const auto& c : cases) {
        OperationReply reply;
        EXPECT_EQ(ReadOperationReply(c.body, "10.0.0.1", &reply), c.status) << c.body;
        EXPECT_EQ(reply.netWorkMacAddress, c.mac) << c.body;
        EXPECT_EQ(reply.statusText, c.text) << c.body;
    }
    EXPECT_STREQ(kSendFailedText, "发送失败");
}

}  // namespace
