// Removal of old log files: once in the 01 hour at the first line written, again the next day,
// and at once on request; the file being written always stays.
#include <zolog/zolog.h>

#include "../../liblog/src/logclock.h"
#include "logtestsupport.h"

namespace {

using namespace logtest;

int g_hour = 0;
int64_t g_shift = 0;
int FakeHour() {
    return g_hour;
}
int64_t ShiftedNow() {
    return static_cast<int64_t>(time(nullptr)) + g_shift;
}

constexpr long kDay = 86400;

class LogRetention : public ::testing::Test {
protected:
    // Writes one line at the given local hour and waits until the writer has handled it.
    void LineAt(int hour) {
        g_hour = hour;
        const size_t before = ReadFile(m_dir / "x.log").size();
        AppendLogA(32, "t", "f", 1, "at hour %d", hour);
        ASSERT_TRUE(WaitFor([&] { return ReadFile(m_dir / "x.log").size() > before; }));
    }
    void Old(const std::string& name, long age) {
        WriteFile(m_dir / name, "old\r\n");
        SetAge(m_dir / name, age);
    }
    bool Has(const std::string& name) { return Exists(m_dir / name); }

    TempFolder m_dir;
};

TEST_F(LogRetention, OldFilesGoAtTheFirstLineOfTheOneOClockHourOncePerDay) {
    Old("x01.log", 8 * kDay);
    Old("x02.log", 6 * kDay);
    Old("x03.txt", 30 * kDay);  // not a log file
    RunIsolated([&] {
        GetLogClock().localHour = FakeHour;
        ASSERT_EQ(SetLogAttribute(0, 0x400000, 0, 0, 7, 0, 0), 0);
        ASSERT_EQ(SetLogFilePathA((m_dir / "x.log").c_str()), 0);
        LineAt(0);
        EXPECT_TRUE(Has("x01.log")) << "not before the 01 hour";
        LineAt(1);
        EXPECT_FALSE(Has("x01.log"));
        EXPECT_TRUE(Has("x02.log"));
        EXPECT_TRUE(Has("x03.txt"));

        Old("x04.log", 8 * kDay);
        LineAt(1);
        EXPECT_TRUE(Has("x04.log")) << "once in the hour";
        LineAt(2);
        LineAt(1);  // the next day
        EXPECT_FALSE(Has("x04.log"));
        EXPECT_TRUE(Has("x02.log"));
    });
}

TEST_F(LogRetention, RemoveFileByTimeRunsAtOnceAndSparesTheOpenFile) {
    Old("x01.log", 2 * kDay);
    Old("x02.log", 1 * kDay);
    RunIsolated([&] {
        GetLogClock().nowSeconds = ShiftedNow;
        ASSERT_EQ(SetLogFilePathA((m_dir / "x.log").c_str()), 0);
        RemoveFileByTime();
        EXPECT_TRUE(Has("x01.log")) << "no age limit set";
        ASSERT_EQ(SetLogAttribute(0, 0x400000, 0, 0, 1, 0, 0), 0);
        RemoveFileByTime();
        EXPECT_FALSE(Has("x01.log"));
        EXPECT_TRUE(Has("x02.log")) << "one day old is not older than one day";

        g_shift = 10 * kDay;  // everything is old now, the open file too
        RemoveFileByTime();
        EXPECT_FALSE(Has("x02.log"));
        ASSERT_TRUE(Has("x.log"));
        LineAt(5);
        EXPECT_NE(ReadFile(m_dir / "x.log").find("at hour 5"), std::string::npos);
    });
}

}  // namespace
