// Time synchronisation requests byte for byte.
#include "operations/timingrequest.h"

#include <gtest/gtest.h>

#include <string>

#include "datagramtext.h"
#include "inventory/device.h"

namespace {

constexpr char kHead[] =
    R"({"userName":"admin","userPassword":"123456","netWorkMacAddress":"AA:BB","ip":"10.0.0.1",)";

TimingSetting Manual(TimingDateTime date, TimingDateTime time, std::uint8_t platform = 0) {
    TimingSetting s;
    s.ntp = 0;
    s.synPlatformTime = platform;
    s.date = date;
    s.time = time;
    return s;
}

class TimingRequestTest : public ::testing::Test {
protected:
    TimingRequestTest() { device.netWorkMacAddress = "AA:BB"; }
    SockBufferOwner owner;
    SockBuffer* buffer = owner.GetSockBuffer(zolink::kSockBufferSize);
    SVelmoraDevice device;
    OperationIdentity identity{"admin", "123456", "10.0.0.1"};
};

TEST_F(TimingRequestTest, ModesAndFlags) {
    TimingSetting ntpPlatform;
    ntpPlatform.ntp = 1;
    ntpPlatform.synPlatformTime = 1;
    ntpPlatform.date = {1, 99, 99, 0, 0, 0};  // not read in NTP mode
    TimingSetting ntpOnly;
    ntpOnly.ntp = 3;  // any non-zero is NTP
    ntpOnly.synPlatformTime = 0;
    const struct {
        const char* name;
        TimingSetting setting;
        const char* tail;
    } cases[] = {
        {"ntp with platform", ntpPlatform, R"("ntp":1,"synPlatformTime":1})"},
        {"ntp alone", ntpOnly, R"("ntp":1,"synPlatformTime":0})"},
        {"manual, fields zero-padded; only the date of the date and the time of the time",
         Manual({2024, 3, 5, 23, 59, 59}, {1999, 12, 31, 7, 8, 9}),
         R"("ntp":0,"synPlatformTime":0,"date":"2024/03/05","time":"07:08:09"})"},
        {"manual with platform", Manual({2024, 2, 29, 0, 0, 0}, {0, 0, 0, 23, 0, 0}, 1),
         R"("ntp":0,"synPlatformTime":1,"date":"2024/02/29","time":"23:00:00"})"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(BuildTimingRequest(buffer, identity, device, c.setting), 0) << c.name;
        const BuiltDatagram d = ReadBuilt(buffer);
        EXPECT_EQ(d.header.command, 7);
        EXPECT_EQ(d.header.isFinal, 1);
        EXPECT_EQ(d.header.direction, 2);
        EXPECT_TRUE(d.lengthsAgree);
        EXPECT_EQ(d.body, std::string(kHead) + c.tail) << c.name;
    }
}

TEST_F(TimingRequestTest, EscapedAccount) {
    const OperationIdentity quoted{"a\"b", "c\\d", "10.0.0.1"};
    TimingSetting s;
    ASSERT_EQ(BuildTimingRequest(buffer, quoted, device, s), 0);
    EXPECT_EQ(
        ReadBuilt(buffer).body,
        R"({"userName":"a\"b","userPassword":"c\\d","netWorkMacAddress":"AA:BB","ip":"10.0.0.1","ntp":1,"synPlatformTime":0})");
}

TEST_F(TimingRequestTest, ImpossibleMomentIsNotSent) {
    const TimingDateTime midnight{0, 0, 0, 0, 0, 0};
    const TimingDateTime day{2024, 3, 5, 0, 0, 0};
    const TimingSetting bad[] = {
        Manual({2023, 2, 29, 0, 0, 0}, midnight), Manual({1900, 2, 29, 0, 0, 0}, midnight),
        Manual({2024, 13, 1, 0, 0, 0}, midnight), Manual({2024, 4, 31, 0, 0, 0}, midnight),
        Manual({10000, 1, 1, 0, 0, 0}, midnight), Manual({2024, 0, 1, 0, 0, 0}, midnight),
        Manual(day, {0, 0, 0, 24, 0, 0}),         Manual(day, {0, 0, 0, 0, 60, 0}),
        Manual(day, {0, 0, 0, 0, 0, -1}),
    };
    for (const TimingSetting& s : bad) {
        EXPECT_EQ(BuildTimingRequest(buffer, identity, device, s), -1)
            << s.date.year << "/" << s.date.month << "/" << s.date.day << " " << s.time.hour << ":"
            << s.time.minute << ":" << s.time.second;
        EXPECT_EQ(buffer->length, 0u);
    }
    EXPECT_EQ(
        BuildTimingRequest(buffer, identity, device, Manual({2000, 2, 29, 0, 0, 0}, midnight)), 0);
}

TEST_F(TimingRequestTest, PcTimeIsTheLocalClockAsAManualSetting) {
    setenv("TZ", "UTC", 1);
    tzset();
    const TimingSetting s = PcTimeSetting(1709622489, true);  // 2024-03-05 07:08:09 UTC
    ASSERT_EQ(BuildTimingRequest(buffer, identity, device, s), 0);
    EXPECT_EQ(ReadBuilt(buffer).body,
              std::string(kHead) +
                  R"("ntp":0,"synPlatformTime":1,"date":"2024/03/05","time":"07:08:09"})");
}

}  // namespace
