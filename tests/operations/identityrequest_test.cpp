// Restart and restore requests, byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "operations/identityrequest.h"

namespace {

struct Case {
    DeviceCommand command;
    OperationIdentity identity;
    const char* mac;
    const char* body;
};

TEST(IdentityRequest, HeaderAndBodyAsTheDevicesReadThem) {
    const Case cases[] = {
        {DeviceCommand::Restart, {"admin", "123456", "192.168.1.10"}, "AA:BB:CC:00:11:22",
         R"({"userName":"admin","userPassword":"123456","ip":"192.168.1.10","netWorkMacAddress":"AA:BB:CC:00:11:22"})"},
        {DeviceCommand::RestoreDefaults, {"ad\"min", "a\\b", "10.0.0.1"}, "m",
         R"({"userName":"ad\"min","userPassword":"a\\b","ip":"10.0.0.1","netWorkMacAddress":"m"})"},
        {DeviceCommand::Restart, {"", "", "10.0.0.1"}, "",
         R"({"userName":"","userPassword":"","ip":"10.0.0.1","netWorkMacAddress":""})"},
    };
    SockBufferOwner owner;
    SockBuffer* buffer = owner.GetSockBuffer(zolink::kSockBufferSize);
    for (const Case& c : cases) {
        ASSERT_EQ(BuildIdentityRequest(buffer, c.command, c.identity, c.mac), 0) << c.body;
        const std::string body(c.body);
        ASSERT_EQ(buffer->length, body.size() + zolink::kHeaderSize);
        const DatagramHeader header = ReadDatagramHeader(buffer->data);
        EXPECT_EQ(header.command, static_cast<uint8_t>(c.command));
        EXPECT_EQ(header.isFinal, 1);
        EXPECT_EQ(header.direction, 2);
        EXPECT_EQ(header.bodyLength, body.size());
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer->data) + 7, body.size()), body);
    }
}

TEST(IdentityRequest, RefusedWholeWhenItDoesNotFit) {
    SockBufferOwner owner;
    SockBuffer* buffer = owner.GetSockBuffer(zolink::kSockBufferSize);
    const OperationIdentity huge{std::string(70000, 'u'), "p", "10.0.0.1"};
    EXPECT_EQ(BuildIdentityRequest(buffer, DeviceCommand::Restart, huge, "m"), -1);
    EXPECT_EQ(buffer->length, 0u);
    EXPECT_EQ(BuildIdentityRequest(nullptr, DeviceCommand::Restart, huge, "m"), -1);
}

}  // namespace
