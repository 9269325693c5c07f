// A flood of lines while the writer is held back: the queue keeps to its memory bound, the
// callers never wait, the lines that found it full are counted, and the file says how many went
// missing exactly where they went missing. The log file is a pipe nobody reads until the flood
// is over, so the writer is stuck in its write the way a stalled disk would hold it.
#include <zolog/zolog.h>

#include <atomic>
#include <map>
#include <mutex>
#include <regex>

#include "../../liblog/src/logstates.h"
#include "logtestsupport.h"

namespace {

using namespace logtest;

const std::regex kDroppedLine(
    R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3} \[E\]\[\d+  logstates::PushLine->0\] (\d+) log lines dropped: the queue was full$)");

// The process's resident memory in KiB, now or at its peak.
long StatusKiB(const char* field) {
    FILE* status = fopen("/proc/self/status", "r");
    if (status == nullptr) {
        return -1;
    }
    char line[256];
    long kib = -1;
    const size_t length = strlen(field);
    while (fgets(line, sizeof line, status) != nullptr) {
        if (strncmp(line, field, length) == 0 && line[length] == ':') {
            kib = atol(line + length + 1);
        }
    }
    fclose(status);
    return kib;
}

// The peak starts again from what is resident now (where the kernel allows it).
void ResetPeak() {
    if (FILE* refs = fopen("/proc/self/clear_refs", "w")) {
        fputs("5", refs);
        fclose(refs);
    }
}

// A log file that is a pipe: lines reach the reader only when it reads, so until Release the
// writer blocks as soon as the pipe is full.
class HeldPipe {
public:
    explicit HeldPipe(const std::string& path) {
        if (mkfifo(path.c_str(), 0600) == 0) {
            m_fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);  // lets the logger open it
        }
    }
    ~HeldPipe() {
        if (m_reader.joinable()) {
            m_reader.join();
        }
        if (m_fd >= 0) {
            close(m_fd);
        }
    }
    bool ok() const { return m_fd >= 0; }

    // Reads what is there without waiting.
    std::string ReadNow() {
        std::string text;
        char buffer[4096];
        for (ssize_t n; (n = read(m_fd, buffer, sizeof buffer)) > 0;) {
            text.append(buffer, static_cast<size_t>(n));
        }
        return text;
    }
    // From here on everything is read, until the logger closes the file.
    void Release() {
        fcntl(m_fd, F_SETFL, fcntl(m_fd, F_GETFL) & ~O_NONBLOCK);
        m_reader = std::thread([this] {
            char buffer[1 << 16];
            for (ssize_t n; (n = read(m_fd, buffer, sizeof buffer)) != 0;) {
                if (n > 0) {
                    std::lock_guard<std::mutex> lock(m_lock);
                    m_text.append(buffer, static_cast<size_t>(n));
                } else if (errno != EINTR) {
                    break;
                }
            }
        });
    }
    // What was read after Release so far.
    std::string Snapshot() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_text;
    }
    // Everything read after Release, once the logger has closed the file.
    std::string Rest() {
        m_reader.join();
        return m_text;
    }

private:
    int m_fd = -1;
    std::thread m_reader;
    std::mutex m_lock;
    std::string m_text;
};

// Sets up `path` (a held pipe) and writes `count` lines "before <n>", waiting until they are
// through the pipe: they were written before anything could hold the writer.
std::string StartHeld(const std::string& path, HeldPipe& pipe, int count) {
    EXPECT_TRUE(pipe.ok()) << "no pipe at " << path;
    LogInit();
    EXPECT_EQ(SetLogAttribute(16, 0, 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(SetLogFilePathA(path.c_str()), 0);
    for (int n = 0; n < count; ++n) {
        AppendLogA(32, "flood", "Flood::Before", 1, "before %d", n);
    }
    std::string before;
    EXPECT_TRUE(WaitFor([&] {
        before += pipe.ReadNow();
        return SplitLines(before).size() == static_cast<size_t>(count);
    }));
    return before;
}

// The lines that follow `prefix` in order, with their number after it; false for other lines.
bool NumberAfter(const std::string& line, const std::string& prefix, long& number) {
    const size_t at = line.find(prefix);
    return at != std::string::npos &&
           sscanf(line.c_str() + at + prefix.size(), "%ld", &number) == 1;
}

TEST(LogFlood, AFullQueueCountsWhatItDropsAndSaysItWhereTheyWentMissing) {
    constexpr long kFlood = 200000;  // some 110 MB of line buffers, were the queue unbounded
    constexpr int kAround = 10;
    TempFolder dir;
    RunIsolated([&] {
        const std::string path = dir / "x.log";
        HeldPipe pipe(path);
        const std::string before = StartHeld(path, pipe, kAround);

        ResetPeak();
        const long residentBefore = StatusKiB("VmRSS");
        for (long n = 0; n < kFlood; ++n) {  // nobody reads: a caller that waited would hang here
            AppendLogA(32, "flood", "Flood::Run", 2, "flood %ld", n);
        }
        // The buffers, the allocator's own words beside each, and a little more. (A sanitizer's
        // own bookkeeping grows with every allocation: there only the queue's count is checked.)
        const long grownKiB = StatusKiB("VmHWM") - residentBefore;
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
        EXPECT_LT(grownKiB, static_cast<long>(ZOLOG_QUEUE_BYTES / 1024 * 11 / 10))
            << "the process grew past the queue's bound";
#else
        (void)grownKiB;
#endif
        const size_t peak = LogStates::GetInstance()->QueuePeakBytes();
        EXPECT_LE(peak, ZOLOG_QUEUE_BYTES);
        EXPECT_GT(peak, ZOLOG_QUEUE_BYTES - 4096) << "the flood filled the queue";
        pipe.Release();
        // Caught up, with nothing queued behind, the writer says what is missing on its own.
        const std::string said = " log lines dropped: the queue was full\r\n";
        EXPECT_TRUE(WaitFor([&] {
            const std::string text = pipe.Snapshot();
            return text.size() > said.size() &&
                   text.compare(text.size() - said.size(), said.size(), said) == 0;
        })) << "no count once the writer caught up";
        for (int n = 0; n < kAround; ++n) {
            AppendLogA(32, "flood", "Flood::After", 3, "after %d", n);
        }
        CaptureStdout quiet(dir / "stdout");
        LogExit();
        quiet.Text();

        std::string tail;
        const auto lines = SplitLines(before + pipe.Rest(), &tail);
        EXPECT_EQ(tail, "\n\n") << "whole lines, then the orderly close";
        // before 0..9, the kept flood lines in order, each gap preceded by its count, after 0..9.
        long nextFlood = 0;
        long kept = 0;
        unsigned long long spokenFor = 0;
        unsigned long long droppedTotal = 0;
        int nextBefore = 0;
        int nextAfter = 0;
        for (const std::string& line : lines) {
            std::smatch m;
            long number = -1;
            if (std::regex_match(line, m, kDroppedLine)) {
                EXPECT_EQ(nextAfter, 0) << "a count after the flood: " << line;
                spokenFor += std::stoull(m[1]);
                droppedTotal += std::stoull(m[1]);
            } else if (NumberAfter(line, "Before->1] before ", number)) {
                EXPECT_EQ(number, nextBefore++);
                EXPECT_EQ(nextFlood, 0) << "before lines come first";
            } else if (NumberAfter(line, "Run->2] flood ", number)) {
                EXPECT_EQ(static_cast<unsigned long long>(number - nextFlood), spokenFor)
                    << "the lines missing before flood " << number << " are the count before it";
                spokenFor = 0;
                nextFlood = number + 1;
                ++kept;
            } else if (NumberAfter(line, "After->3] after ", number)) {
                if (nextAfter == 0) {
                    EXPECT_EQ(static_cast<unsigned long long>(kFlood - nextFlood), spokenFor)
                        << "the flood's last drops are said before the first line after it";
                    spokenFor = 0;
                }
                EXPECT_EQ(number, nextAfter++);
            } else {
                ADD_FAILURE() << "unexpected line: " << line;
            }
        }
        EXPECT_EQ(nextBefore, kAround);
        EXPECT_EQ(nextAfter, kAround);
        EXPECT_GT(droppedTotal, 0u) << "the flood overflowed the queue";
        EXPECT_EQ(kept + static_cast<long>(droppedTotal), kFlood) << "every line is accounted for";
    });
}

TEST(LogFlood, EightThreadsAgainstAHeldWriterKeepTheirOrderAndEveryLineIsAccountedFor) {
    constexpr int kThreads = 8;
    constexpr long kLines = 40000;
    TempFolder dir;
    RunIsolated([&] {
        const std::string path = dir / "x.log";
        HeldPipe pipe(path);
        const std::string before = StartHeld(path, pipe, 1);
        std::atomic<bool> go{false};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([t, &go] {
                while (!go.load()) {
                    std::this_thread::yield();
                }
                for (long n = 0; n < kLines; ++n) {
                    AppendLogA(32, "worker", "Flood::Run", 4, "w%d n%ld", t, n);
                }
            });
        }
        go.store(true);
        for (auto& thread : threads) {
            thread.join();
        }
        EXPECT_LE(LogStates::GetInstance()->QueuePeakBytes(), ZOLOG_QUEUE_BYTES);
        pipe.Release();
        CaptureStdout quiet(dir / "stdout");
        LogExit();
        quiet.Text();

        std::map<int, long> next;
        long kept = 0;
        unsigned long long dropped = 0;
        for (const std::string& line : SplitLines(before + pipe.Rest())) {
            std::smatch m;
            int thread = -1;
            long number = -1;
            const size_t at = line.find("Run->4] w");
            if (std::regex_match(line, m, kDroppedLine)) {
                dropped += std::stoull(m[1]);
            } else if (at != std::string::npos &&
                       sscanf(line.c_str() + at, "Run->4] w%d n%ld", &thread, &number) == 2) {
                EXPECT_GE(number, next[thread]) << "thread " << thread << " out of order";
                next[thread] = number + 1;
                ++kept;
            } else if (line.find("Before->1] before 0") == std::string::npos) {
                ADD_FAILURE() << "unexpected line: " << line;
            }
        }
        EXPECT_GT(dropped, 0u) << "the threads overflowed the queue";
        EXPECT_EQ(kept + static_cast<long>(dropped), kThreads * kLines);
    });
}

}  // namespace
