// Caller latency and file throughput of AppendLogA against an asynchronous spdlog file logger:
// the same line, 1, 4 and 8 producer threads, every line counted in the files afterwards.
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
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Result {
    double linesPerSecond = 0;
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
    result.linesPerSecond = static_cast<double>(total) / seconds;
    result.medianNs = Percentile(timings, 0.5);
    result.p99Ns = Percentile(timings, 0.99);
    result.lost = total - CountLines(path);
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

Result RunSpdlog(const std::string& path, int threads, long lines) {
    auto pool = std::make_shared<spdlog::details::thread_pool>(8192, 1);
    auto sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(path, true);
    auto logger = std::make_shared<spdlog::async_logger>("bench", sink, pool,
                                                         spdlog::async_overflow_policy::block);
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
    printf("%-7s | %-31s | %-27s | %-27s | %s\n", "threads", "file lines/s ours spdlog ratio",
           "caller median ns ours/spd", "caller p99 ns ours/spdlog", "lost");
    int file = 0;
    bool allKept = true;
    for (int threads : {1, 4, 8}) {
        std::vector<Result> ours;
        std::vector<Result> theirs;
        for (int run = 0; run < runs; ++run) {
            ours.push_back(
                RunOurs(folder + "/ours" + std::to_string(file) + ".log", threads, lines));
            theirs.push_back(
                RunSpdlog(folder + "/spdlog" + std::to_string(file) + ".log", threads, lines));
            ++file;
        }
        const Result a = MedianOf(ours);
        const Result b = MedianOf(theirs);
        printf("%-7d | %9.0f %9.0f %9.2f | %7.0f %7.0f %9.2f | %7.0f %7.0f %9.2f | %ld/%ld\n",
               threads, a.linesPerSecond, b.linesPerSecond, a.linesPerSecond / b.linesPerSecond,
               a.medianNs, b.medianNs, a.medianNs / b.medianNs, a.p99Ns, b.p99Ns, a.p99Ns / b.p99Ns,
               a.lost, b.lost);
        allKept = allKept && a.lost == 0 && b.lost == 0;
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    printf("ratios are ours/spdlog: throughput above 1 and latency below 1 favour ours\n");
    return allKept ? 0 : 1;
}
