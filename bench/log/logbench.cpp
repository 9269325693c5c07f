// Caller latency, file throughput and peak memory of AppendLogA against spdlog's asynchronous
// file logger in both of its queue-full policies (the caller waits, or the oldest queued line is
// dropped): the same line, 1, 4 and 8 producer threads, every line counted in the files
// afterwards. Each run is a process of its own, so its peak resident memory is its own.
//
// Our queue holds at most ZOLOG_QUEUE_BYTES of line buffers and drops (and counts) what does
// not fit, without waiting. The fair reference is the spdlog queue that may drop too, with slots
// taking the same memory; beside it spdlog blocking in the same memory, blocking with a queue
// that holds the whole run, and dropping with its default 8192 slots.
//   zolog_bench [lines per thread] [runs]
#include <fcntl.h>
#include <spdlog/async.h>
#include <spdlog/async_logger.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zolog/zolog.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Result {
    double linesPerSecond = 0;  // lines that reached the file, per second
    double medianNs = 0;
    double p99Ns = 0;
    long lost = 0;
    long said = 0;     // lost lines the file itself counts (ours)
    long peakKiB = 0;  // growth of the peak resident memory over the run
};

constexpr const char* kDroppedText = " log lines dropped: the queue was full";

// Lines in the file, not counting the logger's own notes of dropped lines, whose counts are
// added up in `said`.
long CountLines(const std::string& path, long& said) {
    std::ifstream in(path, std::ios::binary);
    long lines = 0;
    said = 0;
    for (std::string line; std::getline(in, line);) {
        const size_t at = line.find(kDroppedText);
        if (at == std::string::npos) {
            lines += line.find('\r') != std::string::npos ? 1 : 0;
            continue;
        }
        const size_t digits = line.rfind(' ', at - 1);
        said += atol(line.c_str() + (digits == std::string::npos ? 0 : digits + 1));
    }
    return lines;
}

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

// Runs `run` in a child process and hands its result back: every run starts from the same
// memory, and the peak is the run's own.
Result InChild(const std::function<Result()>& run) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        perror("pipe");
        exit(1);
    }
    fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        close(pipeFds[0]);
        const Result result = run();
        const ssize_t written = write(pipeFds[1], &result, sizeof result);
        _exit(written == static_cast<ssize_t>(sizeof result) ? 0 : 1);
    }
    close(pipeFds[1]);
    Result result;
    const ssize_t got = read(pipeFds[0], &result, sizeof result);
    close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (got != static_cast<ssize_t>(sizeof result) || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        fprintf(stderr, "a run failed\n");
        exit(1);
    }
    return result;
}

// The timings of one run, allocated and touched before the run's memory baseline is taken.
struct Timings {
    Timings(int threads, long lines) : perThread(threads, std::vector<uint32_t>(lines)) {
        baselineKiB = StatusKiB("VmRSS");
    }
    std::vector<std::vector<uint32_t>> perThread;
    long baselineKiB;
};

// Runs `call` lines times on each of `threads` threads at once, timing every call; `finish`
// must return once every line is in the file. Returns the timings and the elapsed seconds.
double Produce(Timings& t, long lines, const std::function<void(long)>& call,
               const std::function<void()>& finish, std::vector<uint32_t>& timings) {
    const int threads = static_cast<int>(t.perThread.size());
    auto& perThread = t.perThread;
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            ready.fetch_add(1);
            while (!go.load(std::memory_order_acquire)) {
            }
            std::vector<uint32_t>& mine = perThread[t];
            for (long n = 0; n < lines; ++n) {
                const auto before = Clock::now();
                call(n);
                mine[n] = static_cast<uint32_t>(
                    std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - before)
                        .count());
            }
        });
    }
    while (ready.load() < threads) {
    }
    const auto start = Clock::now();
    go.store(true, std::memory_order_release);
    for (auto& worker : workers) {
        worker.join();
    }
    finish();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    for (const auto& mine : perThread) {
        timings.insert(timings.end(), mine.begin(), mine.end());
    }
    return seconds;
}

double Percentile(std::vector<uint32_t>& values, double fraction) {
    const size_t at = static_cast<size_t>(fraction * static_cast<double>(values.size() - 1));
    std::nth_element(values.begin(), values.begin() + static_cast<long>(at), values.end());
    return values[at];
}

Result Summarise(std::vector<uint32_t>& timings, double seconds, long total,
                 const std::string& path, long baselineKiB) {
    Result result;
    result.peakKiB = StatusKiB("VmHWM") - baselineKiB;
    const long kept = CountLines(path, result.said);
    std::error_code ignored;
    std::filesystem::remove(path, ignored);  // counted: a long run must not fill the disk
    result.linesPerSecond = static_cast<double>(kept) / seconds;
    result.medianNs = Percentile(timings, 0.5);
    result.p99Ns = Percentile(timings, 0.99);
    result.lost = total - kept;
    return result;
}

// Our console notes on closing would mix into the table.
void Quietly(const std::function<void()>& action) {
    fflush(stdout);
    const int saved = dup(1);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    close(null);
    action();
    fflush(stdout);
    dup2(saved, 1);
    close(saved);
}

Result RunOurs(const std::string& path, int threads, long lines) {
    Timings t(threads, lines);
    LogInit();
    if (SetLogFilePathA(path.c_str()) != 0 || SetLogAttribute(16, 0, 0, 0, 0, 0, 0) != 0) {
        fprintf(stderr, "cannot set up %s\n", path.c_str());
        exit(1);
    }
    std::vector<uint32_t> timings;
    const double seconds = Produce(
        t, lines,
        [](long n) {
            AppendLogA(32, "bench", "Bench::Run", 42, "value %d name %s", static_cast<int>(n),
                       "abcdef");
        },
        [] { Quietly(LogExit); }, timings);
    return Summarise(timings, seconds, static_cast<long>(threads) * lines, path, t.baselineKiB);
}

// One spdlog configuration: its queue-full policy and its queue's slots (kAll: every line of
// the run fits; kSameMemory: as many slots as take our queue's bound).
struct SpdlogConfig {
    const char* name;
    spdlog::async_overflow_policy policy;
    size_t slots;
};

constexpr size_t kAll = 0;
constexpr size_t kSameMemory = 1;
constexpr size_t kSpdlogDefaultSlots = 8192;
constexpr size_t kSameMemorySlots = ZOLOG_QUEUE_BYTES / sizeof(spdlog::details::async_msg);
constexpr SpdlogConfig kSpdlogConfigs[] = {
    {"spdlog overrun", spdlog::async_overflow_policy::overrun_oldest, kSameMemory},  // the fair one
    {"spdlog block", spdlog::async_overflow_policy::block, kSameMemory},
    {"spdlog block", spdlog::async_overflow_policy::block, kAll},
    {"spdlog overrun", spdlog::async_overflow_policy::overrun_oldest, kSpdlogDefaultSlots},
};

size_t SlotsOf(const SpdlogConfig& config, int threads, long lines) {
    if (config.slots == kAll) {
        return static_cast<size_t>(threads) * static_cast<size_t>(lines);
    }
    return config.slots == kSameMemory ? kSameMemorySlots : config.slots;
}

Result RunSpdlog(const std::string& path, int threads, long lines, const SpdlogConfig& config) {
    Timings t(threads, lines);
    const size_t slots = SlotsOf(config, threads, lines);
    // One worker thread, as ours has one writer; the queue's slots are allocated here, untimed.
    auto pool = std::make_shared<spdlog::details::thread_pool>(slots, 1);
    auto sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(path, true);
    auto logger = std::make_shared<spdlog::async_logger>("bench", sink, pool, config.policy);
    logger->set_formatter(std::make_unique<spdlog::pattern_formatter>(
        "%Y-%m-%d %H:%M:%S.%e [%L][%t  bench::Run->42] %v", spdlog::pattern_time_type::local,
        "\r\n"));
    logger->set_level(spdlog::level::debug);
    std::vector<uint32_t> timings;
    const double seconds = Produce(
        t, lines,
        [&logger](long n) { logger->info("value {} name {}", static_cast<int>(n), "abcdef"); },
        [&] {
            // The pool's worker writes what is queued before it ends; the sink closes last.
            logger.reset();
            pool.reset();
            sink.reset();
        },
        timings);
    return Summarise(timings, seconds, static_cast<long>(threads) * lines, path, t.baselineKiB);
}

Result MedianOf(std::vector<Result> runs) {
    auto pick = [&runs](double Result::*field) {
        std::vector<double> values;
        for (const Result& r : runs) {
            values.push_back(r.*field);
        }
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    Result median;
    median.linesPerSecond = pick(&Result::linesPerSecond);
    median.medianNs = pick(&Result::medianNs);
    median.p99Ns = pick(&Result::p99Ns);
    std::vector<long> peaks;
    for (const Result& r : runs) {
        peaks.push_back(r.peakKiB);
    }
    std::sort(peaks.begin(), peaks.end());
    median.peakKiB = peaks[peaks.size() / 2];
    for (const Result& r : runs) {
        median.lost += r.lost;
        median.said += r.said;
    }
    return median;
}

}  // namespace

int main(int argc, char** argv) {
    const long lines = argc > 1 ? atol(argv[1]) : 100000;
    const int runs = argc > 2 ? atoi(argv[2]) : 3;
    std::string folder = (std::filesystem::temp_directory_path() / "zolog-bench-XXXXXX").string();
    if (lines <= 0 || runs <= 0 || mkdtemp(folder.data()) == nullptr) {
        fprintf(stderr, "usage: zolog_bench [lines per thread] [runs]\n");
        return 2;
    }
    printf("%ld lines per thread, median of %d runs, files in %s, %u CPUs\n", lines, runs,
           folder.c_str(), std::thread::hardware_concurrency());
    printf(
        "queue: AppendLogA at most %zu bytes of line buffers, dropping and counting what does not\n"
        "fit; spdlog (one slot %zu bytes) with the same memory (%zu slots), with every line of\n"
        "the run (threads x lines) and with its default %zu slots; one writer thread each.\n"
        "The first spdlog row, dropping in the same memory, is the fair reference: ratios are\n"
        "ours / that row.\n",
        ZOLOG_QUEUE_BYTES, sizeof(spdlog::details::async_msg), kSameMemorySlots,
        kSpdlogDefaultSlots);
    printf(
        "file lines/s: lines found in the file afterwards / time from the first call until the\n"
        "last line is written and the file closed\n");
    printf("caller ns: time of one logging call in the producer thread\n");
    printf("peak MiB: growth of the run's peak resident memory (its own process) over the run\n");
    printf(
        "lost: lines logged - lines in the file, summed over the runs; said: how many of them the\n"
        "file itself counts as dropped\n\n");
    printf("%-7s | %-14s | %-8s | %12s %6s | %9s %6s | %9s %6s | %8s | %s\n", "threads", "logger",
           "queue", "file lines/s", "ratio", "median ns", "ratio", "p99 ns", "ratio", "peak MiB",
           "lost (said) / logged");
    int file = 0;
    bool truthful = true;
    bool blockingKept = true;
    for (int threads : {1, 4, 8}) {
        const long logged = static_cast<long>(threads) * lines * runs;
        std::vector<Result> ours;
        std::vector<std::vector<Result>> theirs(std::size(kSpdlogConfigs));
        for (int run = 0; run < runs; ++run) {
            const std::string path = folder + "/ours" + std::to_string(file) + ".log";
            ours.push_back(InChild([&] { return RunOurs(path, threads, lines); }));
            for (size_t c = 0; c < std::size(kSpdlogConfigs); ++c) {
                const std::string theirPath =
                    folder + "/spdlog" + std::to_string(c) + "-" + std::to_string(file) + ".log";
                theirs[c].push_back(InChild(
                    [&] { return RunSpdlog(theirPath, threads, lines, kSpdlogConfigs[c]); }));
            }
            ++file;
        }
        const Result a = MedianOf(ours);
        const Result fair = MedianOf(theirs[0]);
        printf(
            "%-7d | %-14s | %-8s | %12.0f %6.2f | %9.0f %6.2f | %9.0f %6.2f | %8.1f | %ld (%ld) / "
            "%ld\n",
            threads, "AppendLogA", "bound", a.linesPerSecond,
            a.linesPerSecond / fair.linesPerSecond, a.medianNs, a.medianNs / fair.medianNs, a.p99Ns,
            a.p99Ns / fair.p99Ns, a.peakKiB / 1024.0, a.lost, a.said, logged);
        truthful = truthful && a.lost == a.said;
        for (size_t c = 0; c < std::size(kSpdlogConfigs); ++c) {
            const SpdlogConfig& config = kSpdlogConfigs[c];
            const Result b = MedianOf(theirs[c]);
            const std::string queue = config.slots == kAll
                                          ? std::string("all")
                                          : std::to_string(SlotsOf(config, threads, lines));
            printf("%-7s | %-14s | %-8s | %12.0f %6s | %9.0f %6s | %9.0f %6s | %8.1f | %ld / %ld\n",
                   "", config.name, queue.c_str(), b.linesPerSecond, "", b.medianNs, "", b.p99Ns,
                   "", b.peakKiB / 1024.0, b.lost, logged);
            if (config.policy == spdlog::async_overflow_policy::block) {
                blockingKept = blockingKept && b.lost == 0;
            }
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    printf(
        "\nratios are ours / the fair reference: throughput above 1 and latency below 1 favour "
        "ours\n");
    printf("AppendLogA's files %s every line they lost\n", truthful ? "counted" : "did NOT count");
    // A logger that must not drop and dropped, or one that dropped unseen, is a failure.
    return truthful && blockingKept ? 0 : 1;
}
