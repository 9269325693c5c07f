// Setting up the log file (folders, free space, refusals), sharing between clients, and asking
// for the path being written.
#include <zolog/zolog.h>

#include "logtestsupport.h"

namespace {

using namespace logtest;

TEST(LogSetup, PathResultsAndTheFilesTheyLeave) {
    struct Case {
        std::string path;        // relative to the test folder, which is the working folder
        unsigned freeSpaceHigh;  // free-space minimum, high half
        int result;
        std::string written;  // the file that must hold the line; empty: no file may appear
    };
    const std::vector<Case> cases = {
        {"bare.log", 0, 7, ""},
        {"./bare.log", 0, 0, "bare.log"},
        {"a/b/c/deep.log", 0, 0, "a/b/c/deep.log"},
        {"w\\v\\back.log", 0, 0, "w/v/back.log"},
        {"aplainfile/x.log", 0, 8, ""},       // the folder part is a file
        {"./space.log", 0xFFFFFFFFu, 8, ""},  // more free space asked than any volume has
        {"./" + std::string(258, 'n') + ".log", 0, 8, ""},
    };
    TempFolder dir;
    RunIsolated([&] {
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
        WriteFile("aplainfile", "x");
        for (const Case& c : cases) {
            SCOPED_TRACE(c.path);
            ASSERT_EQ(SetLogAttribute(0, 0x400000, 0, 0, 0, 0, c.freeSpaceHigh), 0);
            EXPECT_EQ(SetLogFilePathA(c.path.c_str()), c.result);
            // Each set-up first closes the file before it; a failed one leaves none open.
            AppendLogA(32, "t", "f", 1, "line for %s", c.path.c_str());
        }
        LogInit();
        LogExit();
        for (const Case& c : cases) {
            if (!c.written.empty()) {
                const auto lines = SplitLines(ReadFile(c.written));
                ASSERT_EQ(lines.size(), 1u) << c.written;
                EXPECT_NE(lines[0].find("line for " + c.path), std::string::npos);
            }
        }
        size_t files = 0;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(".")) {
            files += entry.is_regular_file() ? 1 : 0;
        }
        EXPECT_EQ(files, 4u) << "only the three working paths and aplainfile";
    });
}

TEST(LogSetup, SecondClientCannotChangeTheFirstOnesConfiguration) {
    TempFolder dir;
    RunIsolated([&] {
        CaptureStdout out(dir / "stdout");
        ASSERT_EQ(SetLogFilePathA((dir / "x.log").c_str()), 0);
        LogInit();
        LogInit();
        EXPECT_EQ(SetLogAttribute(64, 100, 0, 0, 0, 0, 0), 1);
        EXPECT_EQ(SetLogFilePathA((dir / "other.log").c_str()), 1);
        AppendLogA(16, "t", "f", 1, "debug still written");
        char path[300];
        ASSERT_EQ(GetLogFilePathA(path, sizeof path), 0);
        EXPECT_EQ(std::string(path), dir / "x.log");

        LogExit();
        EXPECT_EQ(SetLogAttribute(64, 0x400000, 0, 0, 0, 0, 0), 0);
        AppendLogA(32, "t", "f", 1, "info now dropped");
        AppendLogA(64, "t", "f", 1, "error written");
        LogExit();
        const std::string console = out.Text();

        const auto lines = SplitLines(ReadFile(dir / "x.log"));
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_NE(lines[0].find("[D]"), std::string::npos);
        EXPECT_NE(lines[1].find("error written"), std::string::npos);
        EXPECT_FALSE(Exists(dir / "other.log"));
        EXPECT_EQ(console.substr(0, 28), "m_nCount = 1\nm_nCount = 0\ntr");
    });
}

TEST(LogSetup, GetLogFilePathANeverWritesPastTheBuffer) {
    TempFolder dir;
    RunIsolated([&] {
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
        ASSERT_EQ(SetLogFilePathA("./logs\\x.log"), 0);
        char path[16];
        memset(path, '#', sizeof path);
        EXPECT_EQ(GetLogFilePathA(path, 13), 0);
        EXPECT_EQ(std::string(path), "./logs/x.log");
        memset(path, '#', sizeof path);
        EXPECT_EQ(GetLogFilePathA(path, 12), 6) << "one byte short of the terminator";
        EXPECT_EQ(path[0], '\0');
        EXPECT_EQ(path[1], '#');
        EXPECT_EQ(GetLogFilePathA(path, 0), 6);
        EXPECT_EQ(GetLogFilePathA(nullptr, 16), 6);
    });
}

}  // namespace
