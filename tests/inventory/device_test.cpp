// Device records from search answers: members, their types, and the answers that are refused.
#include "inventory/device.h"

#include <gtest/gtest.h>

#include "inventorytestutil.h"

using namespace inventorytest;

// Checks how the text of a search answer becomes an SVelmoraDevice, or is refused with a code
// saying why. A test takes an answer from Answer, changes the members it cares about and turns it
// into text, or writes the text by hand. That text goes either through ReadSearchAnswer in one
// call, or through ReadSearchAnswerText and later JudgeSearchAnswer, which needs the local address
// only at the second step. Both ways must give the same verdict and the same record, and a refusal
// must not change the record.
TEST(SearchAnswer, FillsEveryFieldFromItsMember) {
    Json::Value v = Answer("00:1A:2B:3C:4D:5E", "192.168.1.77", "ZF-8000");
    v["simNo"] = "898600";
    SVelmoraDevice d;
    ASSERT_EQ(kSearchAnswerOk, ReadSearchAnswer(Text(v), kLocal, &d));
    // A record just read has the number -1, so it can't be mistaken for a numbered one.
    EXPECT_EQ(-1, d.number);
    EXPECT_EQ(1, d.netWorkType);
    EXPECT_EQ("SN4D:5E", d.deviceId);
    EXPECT_EQ("ZF-8000", d.deviceModel);
    EXPECT_EQ("V1.2.3", d.softVersion);
    EXPECT_EQ("H2", d.hardVersion);
    EXPECT_EQ("A7", d.arithmeticVersion);
    EXPECT_EQ("M3", d.modelVersion);
    EXPECT_EQ("1", d.authorization);
    EXPECT_EQ("00:1A:2B:3C:4D:5E", d.netWorkMacAddress);
    EXPECT_EQ("192.168.1.77", d.netWorkIpAddress);
    EXPECT_EQ("255.255.255.0", d.netWorkmask);
    EXPECT_EQ("192.168.1.1", d.netWorkGateway);
    EXPECT_EQ("8.8.8.8", d.netWorkDns1);
    EXPECT_EQ("8.8.4.4", d.netWorkDns2);
    EXPECT_EQ("898600", d.simNo);
    EXPECT_EQ("PM1", d.productModel);
}

// Reading is lenient about scalar types: -42 becomes "-42" and true becomes "true". A missing text
// member gives empty text and a missing netWorkType gives 0, and the answer still counts as good.
// Only a wrong kind of value, tested below, is refused.
TEST(SearchAnswer, NumbersBooleansAndMissingMembersBecomeText) {
    // Panels of older firmware send some texts as numbers or booleans; comments are accepted.
    const std::string text =
        "{\"pcServerIp\":\"10.77.0.1\",\"deviceId\":123456,\"authorization\":true,"
        "\"softVersion\":false,\"simNo\":-42, /* firmware note */ \"netWorkMacAddress\":\"m\","
        "\"deviceModel\":\"\xE4\xBA\xBA\xE8\x84\xB8\"}";
    SVelmoraDevice d;
    ASSERT_EQ(kSearchAnswerOk, ReadSearchAnswer(text, kLocal, &d));
    EXPECT_EQ("123456", d.deviceId);
    EXPECT_EQ("true", d.authorization);
    EXPECT_EQ("false", d.softVersion);
    EXPECT_EQ("-42", d.simNo);
    EXPECT_EQ("\xE4\xBA\xBA\xE8\x84\xB8", d.deviceModel);  // bytes kept as received
    EXPECT_EQ(0, d.netWorkType);                           // missing
    EXPECT_EQ("", d.netWorkIpAddress);
    EXPECT_EQ("", d.productModel);
}

// The expected codes tell a maintainer which check must catch which input, so a change that merely
// moves a refusal to another code fails here too.
TEST(SearchAnswer, RefusedAnswersLeaveTheRecordUntouched) {
    auto with = [](const char* member, const Json::Value& value) {
        Json::Value v = Answer("00:00:00:00:00:01");
        // A null value means "remove this member", except for deviceId, where the null is stored.
        // That keeps null and missing apart as two cases; the missing one is built by its own
        // lambda in the table.
        if (value.isNull() && std::string(member) != "deviceId") {
            v.removeMember(member);
        } else {
            v[member] = value;
        }
        return Text(v);
    };
    // Arrays and objects have no plain text form, unlike numbers and booleans, so a text member
    // holding one is refused.
    Json::Value array(Json::arrayValue);
    array.append("x");
    Json::Value object(Json::objectValue);
    object["a"] = 1;
    // The netWorkType of 1 << 40 is 1099511627776, a valid JSON integer far above the 2147483647
    // of a 32-bit int; it must be refused, not cut down to fit.
    const struct {
        const char* name;
        std::string text;
        int expected;
    } cases[] = {
        {"not json", "{\"deviceId\":", kSearchAnswerNotObject},
        {"empty", "", kSearchAnswerNotObject},
        {"array root", "[{\"deviceId\":\"x\"}]", kSearchAnswerNotObject},
        {"string root", "\"deviceId\"", kSearchAnswerNotObject},
        {"nesting beyond the reader's limit", std::string(5000, '[') + std::string(5000, ']'),
         kSearchAnswerNotObject},
        {"deviceId missing", Text([] {
             Json::Value v = Answer("m");
             v.removeMember("deviceId");
             return v;
         }()),
         kSearchAnswerNoDeviceId},
        {"deviceId null", with("deviceId", Json::Value()), kSearchAnswerNoDeviceId},
        {"pcServerIp of another PC", with("pcServerIp", "10.77.0.9"), kSearchAnswerOtherPc},
        {"pcServerIp a prefix of ours", with("pcServerIp", "10.77.0.10"), kSearchAnswerOtherPc},
        {"pcServerIp missing", with("pcServerIp", Json::Value()), kSearchAnswerOtherPc},
        {"pcServerIp a number", with("pcServerIp", 10), kSearchAnswerOtherPc},
        {"text member an array", with("deviceModel", array), kSearchAnswerBadMember},
        {"text member an object", with("netWorkMacAddress", object), kSearchAnswerBadMember},
        {"deviceId an array", with("deviceId", array), kSearchAnswerBadMember},
        {"netWorkType a word", with("netWorkType", "wifi"), kSearchAnswerBadMember},
        {"netWorkType beyond int", with("netWorkType", Json::Value::Int64(1) << 40),
         kSearchAnswerBadMember},
        {"netWorkType an object", with("netWorkType", object), kSearchAnswerBadMember},
    };
    for (const auto& c : cases) {
        SVelmoraDevice d;
        // A marker that shows partial writes: if members were copied before the last one had been
        // checked, a late failure would already have replaced it.
        d.deviceModel = "untouched";
        EXPECT_EQ(c.expected, ReadSearchAnswer(c.text, kLocal, &d)) << c.name;
        EXPECT_EQ("untouched", d.deviceModel) << c.name;
        // Read ahead on another thread and judged later: the same verdict.
        SSearchAnswerRead ahead;
        ReadSearchAnswerText(c.text, &ahead);
        // The same record is used again, so the marker must survive both refusals.
        EXPECT_EQ(c.expected, JudgeSearchAnswer(&ahead, kLocal, &d)) << c.name;
        EXPECT_EQ("untouched", d.deviceModel) << c.name;
    }
}

TEST(SearchAnswer, AnswerReadAheadIsJudgedAgainstTheAddressChosenLater) {
    const std::string text = Text(Answer("00:1A:2B:3C:4D:5E", "192.168.1.77"));
    SVelmoraDevice direct;
    ASSERT_EQ(kSearchAnswerOk, ReadSearchAnswer(text, kLocal, &direct));
    for (const char* local : {"10.77.0.2", "", "10.77.0.1 "}) {
        // The text is read anew for each address, because JudgeSearchAnswer gets a pointer it may
        // write through; nothing here relies on judging one result twice.
        SSearchAnswerRead ahead;
        ReadSearchAnswerText(text, &ahead);
        SVelmoraDevice d;
        EXPECT_EQ(kSearchAnswerOtherPc, JudgeSearchAnswer(&ahead, local, &d)) << local;
        EXPECT_EQ("", d.netWorkMacAddress) << local;
    }
    SSearchAnswerRead ahead;
    ReadSearchAnswerText(text, &ahead);
    SVelmoraDevice d;
    // The same text that was refused for three other addresses is accepted for kLocal, so the
    // verdict depends on the address given at judging time.
    ASSERT_EQ(kSearchAnswerOk, JudgeSearchAnswer(&ahead, kLocal, &d));
    EXPECT_EQ(direct.netWorkMacAddress, d.netWorkMacAddress);
    EXPECT_EQ(direct.netWorkIpAddress, d.netWorkIpAddress);
    EXPECT_EQ(direct.deviceId, d.deviceId);
    EXPECT_EQ(direct.netWorkType, d.netWorkType);
    EXPECT_EQ(direct.productModel, d.productModel);
}

TEST(SearchAnswer, LocalAddressTestIsExactAndNeedsAnAddress) {
    EXPECT_TRUE(IsLocalAddress("10.77.0.1", "10.77.0.1"));
    EXPECT_FALSE(IsLocalAddress("10.77.0.1 ", "10.77.0.1"));
    // Null is a permitted first argument and counts as not local.
    EXPECT_FALSE(IsLocalAddress(nullptr, "10.77.0.1"));
    EXPECT_FALSE(IsLocalAddress("", ""));  // no address chosen: nothing is ours
    Json::Value v = Answer("m");
    v["pcServerIp"] = "";
    SVelmoraDevice d;
    // Comparing the two texts alone would accept this answer, so the full read has to keep the
    // same rule as IsLocalAddress.
    EXPECT_EQ(kSearchAnswerOtherPc, ReadSearchAnswer(Text(v), "", &d));
}
