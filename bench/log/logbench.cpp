// Caller latency and file throughput of AppendLogA against spdlog's asynchronous file logger in
// both of its queue-full policies (the caller waits, or the oldest queued line is dropped): the
// same line, 1, 4 and 8 producer threads, every line counted in the files afterwards.
//
// Our queue has no count limit: PushLine never waits and takes a new line buffer whenever the
// free list is empty, so the queue is bounded by memory alone. The spdlog queue that matches it
// holds every line of the run; spdlog's default of 8192 slots is measured as well, since that
// is where its two policies differ.
//   zolog_bench [lines per thread] [runs]
#include <fcntl.h>
#include <spdlog/async.h>
#include <spdlog/async_logger.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>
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
};

long CountLines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    long lines = 0;
    char buffer[1 << 16];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        lines += std::count(buffer, buffer + in.gcount(), '\r');
    }
    return lines;
}

// Runs `call` lines times on each of `threads` threads at once, timing every call; `finish`
// must return once every line is in the file. Returns the timings and the elapsed seconds.
double Produce(int threads, long lines, const std::function<void(long)>& call,
               const std::function<void()>& finish, std::vector<uint32_t>& timings) {
    std::vector<std::vector<uint32_t>> perThread(threads, std::vector<uint32_t>(lines));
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
                 const std::string& path) {
    Result result;
    const long kept = CountLines(path);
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
    LogInit();
    if (SetLogFilePathA(path.c_str()) != 0 || SetLogAttribute(16, 0, 0, 0, 0, 0, 0) != 0) {
        fprintf(stderr, "cannot set up %s\n", path.c_str());
        exit(1);
    }
    std::vector<uint32_t> timings;
    const double seconds = Produce(
        threads, lines,
        [](long n) {
            AppendLogA(32, "bench", "Bench::Run", 42, "value %d name %s", static_cast<int>(n),
                       "abcdef");
        },
        [] { Quietly(LogExit); }, timings);
    return Summarise(timings, seconds, static_cast<long>(threads) * lines, path);
}

// One spdlog configuration: its queue-full policy and its queue's slots (0: every line of the
// run fits, as in ours).
struct SpdlogConfig {
    const char* name;
    spdlog::async_overflow_policy policy;
    size_t slots;
};

constexpr size_t kSpdlogDefaultSlots = 8192;
constexpr SpdlogConfig kSpdlogConfigs[] = {
    {"spdlog block", spdlog::async_overflow_policy::block, 0},
    {"spdlog overrun", spdlog::async_overflow_policy::overrun_oldest, 0},
    {"spdlog block", spdlog::async_overflow_policy::block, kSpdlogDefaultSlots},
    {"spdlog overrun", spdlog::async_overflow_policy::overrun_oldest, kSpdlogDefaultSlots},
};

Result RunSpdlog(const std::string& path, int threads, long lines, const SpdlogConfig& config) {
    const size_t slots = config.slots != 0
                             ? config.slots
                             : static_cast<size_t>(threads) * static_cast<size_t>(lines);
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
        threads, lines,
        [&logger](long n) { logger->info("value {} name {}", static_cast<int>(n), "abcdef"); },
        [&] {
            // The pool's worker writes what is queued before it ends; the sink closes last.
            logger.reset();
            pool.reset();
            sink.reset();
        },
        timings);
    return Summarise(timings, seconds, static_cast<long>(threads) * lines, path);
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
    for (const Result& r : runs) {
        median.lost += r.lost;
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
    printf("%ld lines per thread, median of %d runs, files in %s\n", lines, runs, folder.c_str());
    printf(
        "queue: AppendLogA bounded by memory only (no line count limit); spdlog with slots for\n"
        "every line of the run (threads x lines, the same as ours can hold) and with its\n"
        "default %zu slots; one writer thread each\n",
        kSpdlogDefaultSlots);
    printf(
        "file lines/s: lines found in the file afterwards / time from the first call until the\n"
        "last line is written and the file closed; ratio: ours / that row\n");
    printf("caller ns: time of one logging call in the producer thread\n");
    printf("lost: lines logged - lines in the file, summed over the runs\n\n");
    printf("%-7s | %-14s | %-8s | %12s %6s | %9s %6s | %9s %6s | %s\n", "threads", "logger",
           "queue", "file lines/s", "ratio", "median ns", "ratio", "p99 ns", "ratio",
           "lost / logged");
    int file = 0;
    bool oursKept = true;
    bool blockingKept = true;
    for (int threads : {1, 4, 8}) {
        const long logged = static_cast<long>(threads) * lines * runs;
        std::vector<Result> ours;
        std::vector<std::vector<Result>> theirs(std::size(kSpdlogConfigs));
        for (int run = 0; run < runs; ++run) {
            ours.push_back(
                RunOurs(folder + "/ours" + std::to_string(file) + ".log", threads, lines));
            for (size_t c = 0; c < std::size(kSpdlogConfigs); ++c) {
                const std::string path =
                    folder + "/spdlog" + std::to_string(c) + "-" + std::to_string(file) + ".log";
                theirs[c].push_back(RunSpdlog(path, threads, lines, kSpdlogConfigs[c]));
            }
            ++file;
        }
        const Result a = MedianOf(ours);
        printf("%-7d | %-14s | %-8s | %12.0f %6s | %9.0f %6s | %9.0f %6s | %ld / %ld\n", threads,
               "AppendLogA", "memory", a.linesPerSecond, "", a.medianNs, "", a.p99Ns, "", a.lost,
               logged);
        oursKept = oursKept && a.lost == 0;
        for (size_t c = 0; c < std::size(kSpdlogConfigs); ++c) {
            const SpdlogConfig& config = kSpdlogConfigs[c];
            const Result b = MedianOf(theirs[c]);
            const std::string queue =
                config.slots == 0 ? std::string("all") : std::to_string(config.slots);
            printf("%-7s | %-14s | %-8s | %12.0f %6.2f | %9.0f %6.2f | %9.0f %6.2f | %ld / %ld\n",
                   "", config.name, queue.c_str(), b.linesPerSecond,
                   a.linesPerSecond / b.linesPerSecond, b.medianNs, a.medianNs / b.medianNs,
                   b.p99Ns, a.p99Ns / b.p99Ns, b.lost, logged);
            if (config.policy == spdlog::async_overflow_policy::block) {
                blockingKept = blockingKept && b.lost == 0;
            }
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    printf("\nratios are ours / spdlog: throughput above 1 and latency below 1 favour ours\n");
    printf("AppendLogA lost %s line in these runs\n", oursKept ? "no" : "at least one");
    // A logger that must not drop and dropped is a failure; the overrun rows may drop.
    return oursKept && blockingKept ? 0 : 1;
}
