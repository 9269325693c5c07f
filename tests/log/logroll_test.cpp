// Rolling the log file: the numbered names, the index restored from the folder, the wrap from 99
// to 00, the folder size limit, and a roll that cannot be made.
#include <zolog/zolog.h>

#include "logtestsupport.h"

namespace {

using namespace logtest;

// A message that makes the whole written line (stamp, letter, prefix, text, CR LF) `bytes` long.
std::string MessageFor(size_t bytes, char fill) {
    const size_t fixed = 29 + Prefix("t", "f", 1).size();
    return std::string(bytes - fixed, fill);
}

void Line60(char fill) {
    AppendLogA(32, "t", "f", 1, "%s", MessageFor(60, fill).c_str());
}

void CloseLog() {
    LogInit();
    LogExit();
}

// Logs one 60-byte line per fill character into dir/x.log, rolled at 100 bytes, and closes.
void SixtyByteLines(const TempFolder& dir, const std::string& fills) {
    ASSERT_EQ(SetLogAttribute(0, 100, 0, 0, 0, 0, 0), 0);
    ASSERT_EQ(SetLogFilePathA((dir / "x.log").c_str()), 0);
    for (char fill : fills) {
        Line60(fill);
    }
    CloseLog();
}

// Lines of a file, each reduced to its fill character.
std::string Fills(const std::string& path) {
    std::string fills;
    for (const std::string& line : SplitLines(ReadFile(path))) {
        fills += line.empty() ? '?' : line.back();
    }
    return fills;
}

TEST(LogRoll, ThirdLineOfSixtyBytesRollsAHundredByteFile) {
    TempFolder dir;
    RunIsolated([&] {
        SixtyByteLines(dir, "abc");
        const std::string rolled = ReadFile(dir / "x00.log");
        EXPECT_EQ(rolled.size(), 120u);
        EXPECT_EQ(Fills(dir / "x00.log"), "ab");
        EXPECT_EQ(Fills(dir / "x.log"), "c");
        EXPECT_EQ(ReadFile(dir / "x.log").size(), 62u);
    });
}

TEST(LogRoll, IndexContinuesFromTheNewestNumberedFile) {
    struct Case {
        std::vector<std::pair<std::string, long>> files;  // name, age in seconds
        std::string firstRoll;
    };
    const std::vector<Case> cases = {
        {{{"x03.log", 900}, {"x07.log", 100}}, "x08.log"},
        {{{"x07.log", 900}, {"x03.log", 100}}, "x04.log"},   // newest, not highest
        {{{"x03.log", 900}, {"x42.LOG", 100}}, "x04.log"},   // the extension's case counts
        {{{"x03.log", 900}, {"x123.log", 100}}, "x04.log"},  // exactly two more characters
        {{{"x99.log", 100}}, "x00.log"},
        {{{"x1a.log", 100}}, "x02.log"},  // the number stops at the first non-digit
        {{{"y05.log", 100}}, "x00.log"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firstRoll + " after " + c.files.back().first);
        TempFolder dir;
        for (const auto& [name, age] : c.files) {
            WriteFile(dir / name, "old\r\n");
            SetAge(dir / name, age);
        }
        RunIsolated([&] {
            SixtyByteLines(dir, "abc");
            EXPECT_EQ(Fills(dir / c.firstRoll), "ab");
        });
    }
}

TEST(LogRoll, NinetyNineWrapsToZeroReplacingTheOldFile) {
    TempFolder dir;
    WriteFile(dir / "x00.log", "old\r\n");
    SetAge(dir / "x00.log", 1000);
    WriteFile(dir / "x98.log", "old\r\n");
    SetAge(dir / "x98.log", 100);
    RunIsolated([&] {
        SixtyByteLines(dir, "abcde");
        EXPECT_EQ(Fills(dir / "x99.log"), "ab");
        EXPECT_EQ(Fills(dir / "x00.log"), "cd");
        EXPECT_EQ(Fills(dir / "x.log"), "e");
    });
}

TEST(LogRoll, FolderLimitRemovesTheOldestUntilMoreThanHalfIsFreed) {
    TempFolder dir;
    WriteFile(dir / "x01.LOG",
              std::string(5000, 'u'));  // not a log file: neither counted nor removed
    SetAge(dir / "x01.LOG", 5000);
    WriteFile(dir / "x00.log", std::string(400, 'o'));
    SetAge(dir / "x00.log", 3000);
    WriteFile(dir / "x01.log", std::string(300, 'o'));
    SetAge(dir / "x01.log", 2000);
    WriteFile(dir / "x.log", std::string(500, 'o'));  // rolls to x02.log, the newest
    RunIsolated([&] {
        ASSERT_EQ(SetLogAttribute(0, 500, 1000, 0, 0, 0, 0), 0);
        ASSERT_EQ(SetLogFilePathA((dir / "x.log").c_str()), 0);
        Line60('a');
        CloseLog();
        EXPECT_FALSE(Exists(dir / "x00.log"));
        EXPECT_FALSE(Exists(dir / "x01.log"));
        EXPECT_EQ(ReadFile(dir / "x02.log").size(), 500u);
        EXPECT_EQ(ReadFile(dir / "x01.LOG").size(), 5000u);
        EXPECT_EQ(Fills(dir / "x.log"), "a");
    });
}

TEST(LogRoll, FailedRollIsReportedAndWritingGoesOnUnrolled) {
    struct Case {
        const char* how;
        std::function<void(const TempFolder&)> beforeSetup;  // runs before the path is set
        std::function<void(const TempFolder&)> beforeRoll;   // runs once two lines are written
        std::string message;
        std::string fills;  // what x.log holds at the end
    };
    const std::vector<Case> cases = {
        {"target is a folder that cannot be removed",
         [](const TempFolder& dir) {
             std::filesystem::create_directory(dir / "x00.log");
             WriteFile(dir / "x00.log/keep", "k");
         },
         [](const TempFolder&) {}, "remove file %s/x00.log failure\n", "abcdef"},
        {"the file to roll has gone", [](const TempFolder&) {},
         [](const TempFolder& dir) { unlink((dir / "x.log").c_str()); },
         "rename file %s/x.log to %s/x00.log failure\n", "cdef"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        TempFolder dir;
        c.beforeSetup(dir);
        RunIsolated([&] {
            CaptureStdout out(dir / "stdout");
            ASSERT_EQ(SetLogAttribute(0, 100, 0, 0, 0, 0, 0), 0);
            ASSERT_EQ(SetLogFilePathA((dir / "x.log").c_str()), 0);
            Line60('a');
            Line60('b');
            ASSERT_TRUE(WaitFor([&] { return ReadFile(dir / "x.log").size() == 120; }));
            c.beforeRoll(dir);
            for (char fill : std::string("cdef")) {
                Line60(fill);
            }
            CloseLog();
            const std::string console = out.Text();
            EXPECT_EQ(Fills(dir / "x.log"), c.fills);
            EXPECT_FALSE(Exists(dir / "x01.log"));
            std::string message = c.message;
            for (size_t at; (at = message.find("%s")) != std::string::npos;) {
                message.replace(at, 2, dir.path());
            }
            size_t reported = 0;
            for (size_t at = 0; (at = console.find(message, at)) != std::string::npos; ++at) {
                ++reported;
            }
            EXPECT_EQ(reported, 1u) << "reported once, then no more rolling:\n" << console;
        });
    }
}

}  // namespace
