// Many threads logging at once lose no line unseen and keep each thread's order, across rolled
// files; a process that ends while lines are queued still writes them.
#include <zolog/zolog.h>

#include <atomic>
#include <map>
#include <regex>

#include "logtestsupport.h"

namespace {

using namespace logtest;

// What the writer says when lines found the queue full.
const std::regex kDroppedLine(
    R"(^.{23} \[E\]\[\d+  logstates::PushLine->0\] (\d+) log lines dropped: the queue was full$)");

// Reads "... w<thread> n<number>" lines from the files in order and checks that every thread's
// numbers run 0, 1, 2 ... without a gap, except where the writer said that lines were dropped;
// returns how many lines each thread has and, in `dropped`, how many the writer said it dropped.
std::map<int, long> CountPerThread(const std::vector<std::string>& files,
                                   unsigned long long& dropped) {
    std::map<int, long> next;
    std::map<int, long> kept;
    dropped = 0;
    for (const std::string& file : files) {
        for (const std::string& line : SplitLines(ReadFile(file))) {
            std::smatch m;
            if (std::regex_match(line, m, kDroppedLine)) {
                dropped += std::stoull(m[1]);
                continue;
            }
            const size_t at = line.rfind(" w");
            int thread = -1;
            long number = -1;
            if (at == std::string::npos ||
                sscanf(line.c_str() + at, " w%d n%ld", &thread, &number) != 2) {
                ADD_FAILURE() << "malformed line in " << file << ": " << line;
                continue;
            }
            if (number != next[thread] && (dropped == 0 || number < next[thread])) {
                ADD_FAILURE() << "thread " << thread << " line " << number << " where "
                              << next[thread] << " was due, in " << file;
                return kept;
            }
            next[thread] = number + 1;
            ++kept[thread];
        }
    }
    return kept;
}

// More than the queue holds, as fast as eight threads can: what the writer cannot keep up with
// is dropped, and the files say how many; nothing goes missing unseen.
TEST(LogConcurrency, EightThreadsOfAHundredThousandLinesLoseNothingUnseen) {
    constexpr int kThreads = 8;
    constexpr long kLines = 100000;
    TempFolder dir;
    RunIsolated([&] {
        LogInit();
        ASSERT_EQ(SetLogAttribute(16, 1024 * 1024, 0, 0, 0, 0, 0), 0);  // rolled often
        ASSERT_EQ(SetLogFilePathA((dir / "x.log").c_str()), 0);
        std::atomic<bool> go{false};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([t, &go] {
                while (!go.load()) {
                    std::this_thread::yield();
                }
                for (long n = 0; n < kLines; ++n) {
                    AppendLogA(32, "worker", "Load::Run", 42, "payload %s w%d n%ld", "abcdef", t,
                               n);
                }
            });
        }
        go.store(true);
        for (auto& thread : threads) {
            thread.join();
        }
        CaptureStdout quiet(dir / "stdout");
        LogExit();
        quiet.Text();

        std::vector<std::string> files;
        for (int i = 0; i < 100; ++i) {
            char name[16];
            snprintf(name, sizeof name, "x%02d.log", i);
            if (!Exists(dir / name)) {
                break;
            }
            files.push_back(dir / name);
        }
        files.push_back(dir / "x.log");
        EXPECT_GE(files.size(), 10u) << "the files were rolled";
        unsigned long long dropped = 0;
        const auto counts = CountPerThread(files, dropped);
        ASSERT_EQ(counts.size(), static_cast<size_t>(kThreads));
        long kept = 0;
        for (const auto& [thread, lines] : counts) {
            kept += lines;
            if (dropped == 0) {
                EXPECT_EQ(lines, kLines) << "thread " << thread;
            }
        }
        EXPECT_EQ(kept + static_cast<long>(dropped), kThreads * kLines)
            << "every line is in the files or counted as dropped";
    });
}

TEST(LogConcurrency, FirstCallsAtTheSameMomentShareOneLogger) {
    TempFolder dir;
    RunIsolated([&] {
        constexpr int kThreads = 8;
        std::atomic<int> waiting{kThreads};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&waiting] {
                waiting.fetch_sub(1);
                while (waiting.load() > 0) {
                }
                LogInit();  // the first call of each thread, all at once
            });
        }
        for (auto& thread : threads) {
            thread.join();
        }
        CaptureStdout out(dir / "stdout");
        LogExit();
        EXPECT_EQ(out.Text(), "m_nCount = 7\n") << "every LogInit counted by the same logger";
    });
}

TEST(LogConcurrency, LinesQueuedWhenTheProcessEndsAreWritten) {
    TempFolder dir;
    fflush(stdout);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (SetLogFilePathA((dir / "x.log").c_str()) != 0) {
            _exit(3);
        }
        std::vector<std::thread> threads;
        for (int t = 0; t < 2; ++t) {
            threads.emplace_back([t] {
                for (long n = 0; n < 20000; ++n) {
                    AppendLogA(32, "worker", "Exit::Run", 1, "w%d n%ld", t, n);
                }
            });
        }
        for (auto& thread : threads) {
            thread.join();
        }
        // A thread still logging while the process ends must not make it end abnormally.
        std::thread([] {
            for (long n = 0;; ++n) {
                AppendLogA(32, "worker", "Exit::Late", 1, "late %ld", n);
            }
        }).detach();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        exit(0);  // no LogExit, as the program does
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    ASSERT_EQ(WEXITSTATUS(status), 0);

    // The late thread may fill the file past its 4 MiB roll size: the earlier lines are then in
    // the rolled files, oldest first, and the open file follows them.
    std::string text;
    for (int index = 0; index < 100; ++index) {
        char name[16];
        snprintf(name, sizeof name, "x%02d.log", index);
        if (access((dir / name).c_str(), F_OK) != 0) {
            break;
        }
        text += ReadFile(dir / name);
    }
    text += ReadFile(dir / "x.log");
    std::string tail;
    const auto lines = SplitLines(text, &tail);
    EXPECT_EQ(tail, "") << "whole lines only, and no close marks: this was no LogExit";
    long counted[2] = {0, 0};
    for (const std::string& line : lines) {
        int thread = -1;
        long number = -1;
        const size_t at = line.rfind("] w");
        if (at != std::string::npos &&
            sscanf(line.c_str() + at, "] w%d n%ld", &thread, &number) == 2 &&
            (thread == 0 || thread == 1)) {
            EXPECT_EQ(number, counted[thread]);
            ++counted[thread];
        } else if (!std::regex_match(line, kDroppedLine)) {  // the late thread may outrun it
            EXPECT_NE(line.find("Late->1] late "), std::string::npos) << line;
        }
    }
    EXPECT_EQ(counted[0], 20000);
    EXPECT_EQ(counted[1], 20000);
}

}  // namespace
