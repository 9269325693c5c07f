// What a log line looks like in the file: the stamp, the level letter, the short names, the
// message; which levels are written; the end of the file after an orderly close.
#include <zolog/zolog.h>
#include <zolog/zologmacro.h>

#include <climits>
#include <ctime>
#include <regex>

#include "logtestsupport.h"

namespace {

using namespace logtest;

// The match is 24 characters long: 10 for the date, a space, 12 for the time with milliseconds,
// and the space after it. The tests below cut lines at 24 to start at the level letter, or at 23
// to keep that space. The milliseconds are captured but StampTime does not use them.
const std::regex kStamp(R"(^(\d{4})-(\d{2})-(\d{2}) (\d{2}):(\d{2}):(\d{2})\.(\d{3}) )");

// The stamp's seconds since the epoch, read as local time; -1 when the line has no stamp.
time_t StampTime(const std::string& line) {
    std::smatch m;
    if (!std::regex_search(line, m, kStamp)) {
        return -1;
    }
    // struct tm counts years from 1900 and months from 0, so a stamp of 2024-03-05 gives tm_year
    // 124 and tm_mon 2.
    struct tm t = {};
    t.tm_year = std::stoi(m[1]) - 1900;
    t.tm_mon = std::stoi(m[2]) - 1;
    t.tm_mday = std::stoi(m[3]);
    t.tm_hour = std::stoi(m[4]);
    t.tm_min = std::stoi(m[5]);
    t.tm_sec = std::stoi(m[6]);
    // -1 leaves it to mktime to work out whether daylight saving applies; 0 would shift summer
    // stamps by an hour in zones that have it.
    t.tm_isdst = -1;
    return mktime(&t);
}

TEST(LogLine, IsStampLetterPrefixAndMessageByteForByte) {
    TempFolder dir;
    RunIsolated([&] {
        // A zone far from UTC shows that the stamp is local time.
        setenv("TZ", "<+0530>-5:30", 1);
        // The sign in a POSIX zone is reversed, so -5:30 means east of UTC. A stamp written in UTC
        // would be read back 19800 seconds off, far outside the 5 seconds allowed below.
        tzset();
        CaptureStdout out(dir / "stdout");
        ASSERT_EQ(SetLogFilePathA((dir / "x.log").c_str()), 0);
        const char* empty = "";
        // The expected prefixes show how names are shortened: the file name loses everything up to
        // its last backslash but keeps forward slashes, and the function name keeps only what
        // follows the last "::", so "A::B::C" becomes "C".
        AppendLogA(32, "e:\\src\\velmorawin", "CVelmora::InitLoggerFile", 1210,
                   "VERSION:V1.1.1.230712A");
        AppendLogA(64, "src/link/broadcast", "OpenSocket", -3, "%s=%d|%5.2f|%%", "port", 9090, 2.5);
        AppendLogA(48, "plain", "A::B::C", 7, empty, 0);
        AppendLogA(16, nullptr, nullptr, 0, "no names");
        const std::string longText(5000, 'z');
        // Taken after four of the lines and before the fifth, so a stamp may lie on either side of
        // it; the check below therefore compares the absolute difference.
        const time_t before = time(nullptr);
        LogExit();  // without LogInit: the count goes to -1 and the file stays open
        AppendLogA(80, "f", "g", 1, "%s", longText.c_str());
        // The count climbs from -1 to 1 here, so the next LogExit brings it to exactly 0. Only the
        // two LogExit calls print a count.
        LogInit();
        LogInit();
        LogExit();  // back to 0: orderly close
        const std::string console = out.Text();

        std::string tail;
        const auto lines = SplitLines(ReadFile(dir / "x.log"), &tail);
        // Taken on the thread that made the AppendLogA calls, since the prefix carries the
        // caller's thread id and not the writer's.
        const std::string tid = std::to_string(gettid());
        const std::vector<std::string> rest = {
            "[I][" + tid + "  velmorawin::InitLoggerFile->1210] VERSION:V1.1.1.230712A",
            "[E][" + tid + "  src/link/broadcast::OpenSocket->-3] port=9090| 2.50|%",
            "[W][" + tid + "  plain::C->7] ",
            "[D][" + tid + "  ::->0] no names",
            "[F][" + tid + "  f::g->1] " + longText,
        };
        // Stops the test on a mismatch, because the loop indexes both vectors with the same i.
        ASSERT_EQ(lines.size(), rest.size());
        for (size_t i = 0; i < lines.size(); ++i) {
            ASSERT_GT(lines[i].size(), 24u);
            EXPECT_EQ(lines[i].substr(24), rest[i]) << "line " << i;
            const time_t stamped = StampTime(lines[i]);
            EXPECT_LE(std::abs(static_cast<long>(stamped - before)), 5) << lines[i];
        }
        EXPECT_EQ(tail, "\n\n") << "an orderly close ends the file with two line feeds";
        const std::string path = dir / "x.log";
        EXPECT_EQ(console, "m_nCount = -1\nm_nCount = 0\ntry to close log file: [" + path +
                               "]\nclose log file over: [" + path +
                               "]\nCloseLogFile() \nClearQueue() \n");
    });
}

TEST(LogLine, LevelsBelowTheMinimumOrOutsideTheTableAreNotWritten) {
    struct Case {
        int minLevel;
        int level;
        const char* letter;  // null: not written
    };
    // A level must reach the minimum and also be one of 16, 32, 48, 64 or 80. With minimum 0,
    // level 40 passes the first test but has no letter, and so do 0, 96 and, with minimum -5, -1.
    // Cases 1, 2, 5 and 6 are the ones that leave a line.
    const std::vector<Case> cases = {
        {48, 32, nullptr}, {48, 64, "E"}, {48, 48, "W"},   {48, 40, nullptr}, {0, 40, nullptr},
        {0, 16, "D"},      {0, 80, "F"},  {0, 0, nullptr}, {0, 96, nullptr},  {-5, -1, nullptr},
    };
    TempFolder dir;
    RunIsolated([&] {
        ASSERT_EQ(SetLogFilePathA((dir / "x.log").c_str()), 0);
        std::vector<std::string> expected;
        // No case uses this value, so the first one always sets its minimum. After that the
        // attributes are set only when the minimum changes, three times for this table.
        int previousMin = -1000;
        for (size_t i = 0; i < cases.size(); ++i) {
            if (cases[i].minLevel != previousMin) {
                ASSERT_EQ(SetLogAttribute(cases[i].minLevel, 0x400000, 0, 0, 0, 0, 0), 0);
                previousMin = cases[i].minLevel;
            }
            // The case's index is in the message, so a line that is wrongly written or missing
            // shows which case it came from.
            AppendLogA(cases[i].level, "t", "f", 1, "case %zu", i);
            if (cases[i].letter != nullptr) {
                expected.push_back(std::string("[") + cases[i].letter + "]" + Prefix("t", "f", 1) +
                                   "case " + std::to_string(i));
            }
        }
        // LogExit alone would take the count to -1 and leave the file open; the pair brings it
        // back to 0, which closes the file before it is read.
        LogInit();
        LogExit();
        const auto lines = SplitLines(ReadFile(dir / "x.log"));
        ASSERT_EQ(lines.size(), expected.size());
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].substr(23), " " + expected[i]);
        }
    });
}

TEST(LogLine, NothingIsWrittenBeforeALogFileIsSetUp) {
    TempFolder dir;
    RunIsolated([&] {
        // The log path below is relative, so the working directory decides where the file appears.
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
        AppendLogA(32, "t", "f", 1, "too early");
        // With no path set, a null buffer is answered with 6 and a usable buffer with 2.
        EXPECT_EQ(GetLogFilePathA(nullptr, 0), 6);
        char path[64];
        EXPECT_EQ(GetLogFilePathA(path, sizeof path), 2);
        ASSERT_EQ(SetLogFilePathA("./x.log"), 0);
        AppendLogA(32, "t", "f", 1, "in time");
        LogInit();
        LogExit();
        const auto lines = SplitLines(ReadFile("x.log"));
        // One line means that the early message was discarded, not held back until the file was
        // set up.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("in time"), std::string::npos);
        EXPECT_EQ(std::filesystem::directory_iterator(dir.path())->path().filename(), "x.log");
    });
}

TEST(LogLine, MacroPassesTheSourceBaseNameAndLine) {
    TempFolder dir;
    RunIsolated([&] {
        ASSERT_EQ(SetLogFilePathA((dir / "x.log").c_str()), 0);
        // This holds the line number of the ZOLOG call, and ZOLOG_E is expected at one more. The
        // three statements must stay on consecutive lines, or the expected prefixes no longer
        // match.
        const int line = __LINE__ + 1;
        ZOLOG(32, "BroadcastSocket::OpenSocket", "OpenSocket after, ERROR:%d", 5);
        ZOLOG_E("Dispatch::Parse", "parse msg fail");
        LogInit();
        LogExit();
        const auto lines = SplitLines(ReadFile(dir / "x.log"));
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].substr(24),
                  "[I]" + Prefix("logline_test", "OpenSocket", line) + "OpenSocket after, ERROR:5");
        EXPECT_EQ(lines[1].substr(24),
                  "[E]" + Prefix("logline_test", "Parse", line + 1) + "parse msg fail");
    });
}

// The common conversions have a quick path of their own; it must agree with printf byte for byte.
TEST(LogLine, StringFormatAAgreesWithPrintf) {
    const std::string big(3000, 'q');
    // The C standard leaves a null %s argument undefined; glibc prints "(null)". The expected text
    // comes from snprintf itself, so the test asks only that both treat it alike.
    const char* nothing = nullptr;
    std::vector<std::pair<std::string, std::string>> cases;
    // Takes the finished result first, then the same format and values again for snprintf. The
    // buffer must hold the longest expansion, here 3002 characters, since snprintf would cut the
    // expected text short.
    auto add = [&cases](const std::string& got, const char* format, auto... values) {
        char expected[8192];
        snprintf(expected, sizeof expected, format, values...);
        cases.emplace_back(got, expected);
    };
    RunIsolated([&] {
        // The extreme values matter for hand-written conversion: INT_MIN has no positive
        // counterpart in an int, so negating it before taking digits would overflow.
        add(StringFormatA("%d|%i|%u", INT_MIN, INT_MAX, UINT_MAX), "%d|%i|%u", INT_MIN, INT_MAX,
            UINT_MAX);
        add(StringFormatA("%ld %lu %li", LONG_MIN, ULONG_MAX, 0L), "%ld %lu %li", LONG_MIN,
            ULONG_MAX, 0L);
        add(StringFormatA("[%s][%s][%c]%%", "", nothing, 'x'), "[%s][%s][%c]%%", "", nothing, 'x');
        add(StringFormatA("<%s>", big.c_str()), "<%s>", big.c_str());
        // Width, zero padding, hex and precision are mixed with a plain %s: 42 becomes "0042", 255
        // becomes "ff", and 2.25 is padded to five characters.
        add(StringFormatA("%s-%04d-%x %5.1f", "id", 42, 255, 2.25), "%s-%04d-%x %5.1f", "id", 42,
            255, 2.25);
        add(StringFormatA("%s %lld %ls", "mixed", 5LL, L"w"), "%s %lld %ls", "mixed", 5LL, L"w");
        add(StringFormatA("plain text, no conversions"), "plain text, no conversions");
        for (const auto& [got, expected] : cases) {
            EXPECT_EQ(got, expected);
        }
        const char* empty = "";
        EXPECT_EQ(StringFormatA(empty, 0), "");
    });
}

}  // namespace
