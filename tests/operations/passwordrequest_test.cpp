// Password change requests byte for byte, and the checks of the dialog's three fields.
#include "operations/passwordrequest.h"

#include <gtest/gtest.h>

#include <string>

#include "datagramtext.h"
#include "inventory/device.h"

namespace {

// Builds password change requests into one shared socket buffer, reads each back and compares the
// header fields and the JSON body as literal text, so that member order and escaping are fixed
// along with the values. A second table runs the three dialog fields through CheckPasswordChange
// and hands the code it returns to PasswordChangeCheckText, which ties codes to messages.
TEST(PasswordRequest, MembersInTheDevicesOrder) {
    const struct {
        PasswordChange change;
        const char* body;
    } cases[] = {
        {{"admin", "old1", "new2"},
         R"({"userName":"admin","userPassword":"old1","netWorkMacAddress":"AA:BB","newPassword":"new2","ip":"10.0.0.1"})"},
        {{"admin", "", "fresh"},  // an empty old password is sent as it is
         R"({"userName":"admin","userPassword":"","netWorkMacAddress":"AA:BB","newPassword":"fresh","ip":"10.0.0.1"})"},
        {{"ad\"min", "o\\ld", "n\"e\\w"},
         R"({"userName":"ad\"min","userPassword":"o\\ld","netWorkMacAddress":"AA:BB","newPassword":"n\"e\\w","ip":"10.0.0.1"})"},
    };
    SockBufferOwner owner;
    SockBuffer* buffer = owner.GetSockBuffer(zolink::kSockBufferSize);
    SVelmoraDevice device;
    device.netWorkMacAddress = "AA:BB";
    for (const auto& c : cases) {
        ASSERT_EQ(BuildPasswordRequest(buffer, c.change, "10.0.0.1", device), 0) << c.body;
        const BuiltDatagram d = ReadBuilt(buffer);
        EXPECT_EQ(d.header.command, 5);
        EXPECT_EQ(d.header.isFinal, 1);
        EXPECT_EQ(d.header.direction, 2);
        EXPECT_TRUE(d.lengthsAgree);
        EXPECT_EQ(d.body, c.body);
    }
    const PasswordChange huge{"admin", "o", std::string(70000, 'n')};
    // 70000 characters exceed what one UDP datagram can carry, so the build has to fail instead of
    // cutting the password.
    EXPECT_EQ(BuildPasswordRequest(buffer, huge, "10.0.0.1", device), -1);
    // The buffer held the loop's last request before this; a zero length shows that the failed
    // build leaves no older request behind to be sent.
    EXPECT_EQ(buffer->length, 0u);
}

TEST(PasswordRequest, DialogChecks) {
    const struct {
        const char *oldPw, *newPw, *confirm;
        int check;
        const char* text;
    } cases[] = {
        {"a", "b", "b", kPasswordChangeOk, ""},
        {"", "b", "b", kPasswordChangeOk, ""},
        {"a", "b", "c", kPasswordChangeMismatch, "新密码不一致"},
        {"a", "a", "a", kPasswordChangeUnchanged, "新旧密码不能一致"},
        {"", "", "", kPasswordChangeUnchanged, "新旧密码不能一致"},
    };
    for (const auto& c : cases) {
        // Equal old and new passwords count as unchanged even when both are empty.
        const int check = CheckPasswordChange(c.oldPw, c.newPw, c.confirm);
        EXPECT_EQ(check, c.check) << c.oldPw << "/" << c.newPw << "/" << c.confirm;
        EXPECT_STREQ(PasswordChangeCheckText(check), c.text);
    }
}

}  // namespace
