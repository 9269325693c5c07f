// Disk use of the log folder under a flood of lines: eight threads log a given number of bytes
// into files rolled at a given size, while a watcher sums the folder over and over. With no
// folder limit and no age limit the rolling index alone bounds the folder: the open file and
// the hundred numbered ones (00 to 99, the next roll after 99 replacing 00), each at most the
// roll size plus the one line that reached it.
//   zolog_flood_bench [bytes to log, default 1200000000] [roll size, default 65536]
#include <dirent.h>
#include <sys/stat.h>
#include <zolog/zolog.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

struct FolderUse {
    uint64_t bytes = 0;
    size_t files = 0;
    uint64_t largestFile = 0;
};

FolderUse Measure(const std::string& folder) {
    FolderUse use;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) {
        return use;
    }
    while (const struct dirent* entry = readdir(dir)) {
        struct stat st;
        if (entry->d_name[0] == '.' || stat((folder + "/" + entry->d_name).c_str(), &st) != 0 ||
            !S_ISREG(st.st_mode)) {
            continue;  // a file renamed between the listing and the stat is counted under its new
                       // name
        }
        use.bytes += static_cast<uint64_t>(st.st_size);
        ++use.files;
        use.largestFile = std::max(use.largestFile, static_cast<uint64_t>(st.st_size));
    }
    closedir(dir);
    return use;
}

// The process's peak resident memory in KiB: the queue's line buffers are kept for reuse, so
// what a flood queued stays allocated.
long PeakResidentKiB() {
    FILE* status = fopen("/proc/self/status", "r");
    if (status == nullptr) {
        return -1;
    }
    char line[256];
    long kib = -1;
    while (fgets(line, sizeof line, status) != nullptr) {
        if (sscanf(line, "VmHWM: %ld kB", &kib) == 1) {
            break;
        }
    }
    fclose(status);
    return kib;
}

// Every writer's bytes are in the files: the folder stops changing.
void WaitUntilWritten(const std::string& folder) {
    uint64_t last = UINT64_MAX;
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const FolderUse now = Measure(folder);
        const uint64_t signature = now.bytes * 131 + now.files;
        if (signature == last) {
            return;
        }
        last = signature;
    }
}

}  // namespace

int main(int argc, char** argv) {
    const long long bytes = argc > 1 ? atoll(argv[1]) : 1200000000LL;
    const int rollSize = argc > 2 ? atoi(argv[2]) : 65536;
    std::string folder = (std::filesystem::temp_directory_path() / "zolog-flood-XXXXXX").string();
    if (bytes <= 0 || rollSize <= 0 || mkdtemp(folder.data()) == nullptr) {
        fprintf(stderr, "usage: zolog_flood_bench [bytes to log] [roll size]\n");
        return 2;
    }
    // The program's settings, the roll size scaled down: every level, no folder or age limit.
    if (SetLogAttribute(16, rollSize, 0, 0, 0, 0, 0) != 0 ||
        SetLogFilePathA((folder + "/20240101.log").c_str()) != 0) {
        fprintf(stderr, "cannot set up the log in %s\n", folder.c_str());
        return 1;
    }

    std::atomic<bool> flooding{true};
    FolderUse peak;
    long samples = 0;
    std::thread watcher([&] {
        while (flooding.load()) {
            const FolderUse now = Measure(folder);
            peak.bytes = std::max(peak.bytes, now.bytes);
            peak.files = std::max(peak.files, now.files);
            peak.largestFile = std::max(peak.largestFile, now.largestFile);
            ++samples;
        }
    });

    // A line as a reply handler writes it, per answer of a device.
    constexpr int kThreads = 8;
    char sample[1024];
    const int messageLength = snprintf(sample, sizeof sample, "mac %s errorCode %d status %s n %ld",
                                       "00:1A:2B:3C:4D:5E", 0, "ok", 1000000L);
    const long lineBytes = 29 +
                           static_cast<long>(sizeof "[1234567  velmorawin::ParseErrorMsg->1234] ") -
                           1 + messageLength;
    const long linesPerThread = static_cast<long>(bytes / lineBytes / kThreads);
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> producers;
    for (int t = 0; t < kThreads; ++t) {
        producers.emplace_back([linesPerThread] {
            for (long n = 0; n < linesPerThread; ++n) {
                AppendLogA(32, "velmorawin", "CVelmora::ParseErrorMsg", 1234,
                           "mac %s errorCode %d status %s n %ld", "00:1A:2B:3C:4D:5E", 0, "ok",
                           1000000L + n % 1000000L);
            }
        });
    }
    for (auto& producer : producers) {
        producer.join();
    }
    WaitUntilWritten(folder);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    flooding.store(false);
    watcher.join();
    const FolderUse end = Measure(folder);

    // The open file and 100 numbered ones, each the roll size plus at most one line.
    const uint64_t bound =
        101ull * (static_cast<uint64_t>(rollSize) + static_cast<uint64_t>(lineBytes));
    printf(
        "logged %ld lines of about %ld bytes (%.0f MB) from %d threads in %.1f s, files rolled "
        "at %d bytes\n",
        linesPerThread * kThreads, lineBytes,
        static_cast<double>(linesPerThread * kThreads * lineBytes) / 1e6, kThreads, seconds,
        rollSize);
    printf("folder, largest of %ld samples: %llu bytes in %zu files, largest file %llu bytes\n",
           samples, static_cast<unsigned long long>(peak.bytes), peak.files,
           static_cast<unsigned long long>(peak.largestFile));
    printf("folder at the end: %llu bytes in %zu files; peak resident memory %ld KiB\n",
           static_cast<unsigned long long>(end.bytes), end.files, PeakResidentKiB());
    printf(
        "bound: 101 files x (roll size + one line) = %llu bytes; at the program's 10 MiB: "
        "%llu bytes per log file name\n",
        static_cast<unsigned long long>(bound),
        101ull * (0xA00000ull + static_cast<unsigned long long>(lineBytes)));
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    const bool held = peak.bytes <= bound && peak.files <= 101 && end.files <= 101;
    printf("%s\n", held ? "the folder stayed within the bound" : "THE FOLDER WENT PAST THE BOUND");
    return held ? 0 : 1;
}
