// Benchmarks of the transfers (a program, not a test; opens no socket):
//   upgrade pacing: a 16 MiB package to 10 targets through a sender that keeps nothing; the time
//     from the start request to the last chunk against the pauses' own sum (chunks x 30 ms +
//     500 ms), and the growth of the resident memory while it runs;
//   log assembly: a 20 MiB device log in pieces of 30000 bytes arriving every millisecond; the
//     time from the last piece queued to the file closed.
// Usage: operations_transfer_bench [upgrade|log|all]
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "link/base64.h"
#include "operations/logdownload.h"
#include "operations/upgradestream.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Returns -1 when no VmRSS line is found. The 6 skips the label, and strtol then skips the blanks
// and stops at the unit.
long RssKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

// mkdtemp writes the chosen name over the X's in the string's own buffer, so the pattern becomes
// the result. An empty string means the folder could not be made.
std::string TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zotransferbench.XXXXXX").string();
    return ::mkdtemp(pattern.data()) ? pattern : std::string();
}

// Takes the network's place: a datagram is timed and counted but not kept, so memory growth seen
// during a run comes from the stream and not from stored packets.
class TimingSender : public IDatagramSender {
public:
    int SendTo(const SockBuffer* buffer, std::uint16_t) override {
        const Clock::time_point now = Clock::now();
        // The post-increment makes only the very first datagram set the start time.
        if (count++ == 0) first = now;
        last = now;
        bytes += buffer->length;
        // Memory is sampled after the time is taken, so reading /proc does not count against this
        // datagram, though it does delay the return to the stream.
        const long rss = RssKiB();
        if (rss > peakRss) peakRss = rss;
        return 0;
    }
    Clock::time_point first, last;
    long count = 0;
    long long bytes = 0;
    long peakRss = 0;
};

// Returns 0 only if the run succeeded and both the pacing and memory targets were met, otherwise
// 1.
int Upgrade(const std::string& folder) {
    const std::size_t size = 16u << 20;
    const std::string path = folder + "/package.bin";
    {
        // The inner scope closes the stream, which flushes the package to disk before
        // CUpgradeStream is given its path.
        std::ofstream out(path, std::ios::binary);
        std::string block(1 << 20, '\0');
        // Consecutive bytes differ: 0, 131, 6, 137 and so on modulo 256. The 1 MiB block is
        // written 16 times.
        for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 131);
        for (std::size_t k = 0; k < size / block.size(); ++k) out.write(block.data(), block.size());
    }
    std::vector<std::string> macs;
    for (int i = 0; i < 10; ++i) {
        char mac[32];
        std::snprintf(mac, sizeof mac, "02:5A:00:00:00:%02X", i);
        macs.push_back(mac);
    }
    TimingSender sender;
    std::atomic<bool> enabled{true};
    CUpgradeStream stream(sender, enabled);
    const long rssBefore = RssKiB();
    // Starting the peak at the baseline keeps the reported growth from going below zero.
    sender.peakRss = rssBefore;
    const int result = stream.Run(path, {"admin", "123456", "10.77.0.1"}, macs);
    const long rssAfter = RssKiB();
    const int chunks = stream.ChunksSent();
    const double wall = Ms(sender.last - sender.first);
    // With 512 chunks, for example, the pauses add up to 512 x 30 + 500 = 15860 ms, so a ratio of
    // 1.01 leaves about 159 ms for all other work.
    const double pauses = chunks * kUpgradeChunkPauseMs + kUpgradeStartPauseMs;
    std::printf("upgrade: result %d, %d chunks, %lld datagram bytes\n", result, chunks, sender.bytes);
    std::printf("upgrade: start request to last chunk %.1f ms; chunks x 30 ms + 500 ms = %.0f ms; "
                "ratio %.4f (target <= 1.01)\n", wall, pauses, wall / pauses);
    std::printf("upgrade: RSS before %ld KiB, peak while sending %ld KiB, after %ld KiB: growth "
                "%ld KiB (target < 1024)\n", rssBefore, sender.peakRss, rssAfter,
                sender.peakRss - rssBefore);
    std::filesystem::remove(path);
    return result == 0 && wall / pauses <= 1.01 && sender.peakRss - rssBefore < 1024 ? 0 : 1;
}

int Log(const std::string& folder) {
    const std::size_t size = 20u << 20, piece = 30000;
    std::vector<std::string> pieces;
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + i % 26);
    // Rounds up so that the remainder gets a piece: 20971520 bytes make 699 full pieces and a last
    // one of 1520 bytes, 700 in all.
    const std::size_t count = (size + piece - 1) / piece;
    for (std::size_t k = 0; k < count; ++k) {
        std::string data;
        base64_encode(reinterpret_cast<const unsigned char*>(bytes.data()) + k * piece,
                      static_cast<unsigned int>(std::min(piece, size - k * piece)), data);
        // All messages are built before the clock matters, so encoding is not measured. Numbers
        // start at 0, each message carries the whole file's length, and only the last has isEnd
        // set to 1.
        pieces.push_back(R"({"pcServerIp":"10.77.0.1","number":)" + std::to_string(k) +
                         R"(,"fileName":"device.log","data":")" + data + R"(","fileLength":)" +
                         std::to_string(size) + R"(,"isEnd":")" + (k + 1 == count ? "1" : "0") +
                         "\"}");
    }
    CLogQueue queue;
    std::atomic<bool> enabled{true};
    LogDownloadOptions options;
    options.folder = folder;
    options.localAddress = "10.77.0.1";
    CLogDownload download(queue, enabled, options);
    Clock::time_point closed;
    int result = -1;
    // The download runs beside the pushes below. The worker alone writes result and closed, and
    // they are read only after the join, so they need no lock.
    std::thread worker([&] {
        result = download.Run();
        closed = Clock::now();
    });
    Clock::time_point lastQueued;
    for (std::string& text : pieces) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        queue.Push(std::move(text));
        // Overwritten on each round, so after the loop it holds the moment the last Push returned.
        lastQueued = Clock::now();
    }
    worker.join();
    // The end time is taken when Run returns, so the tail covers everything Run does after the
    // last piece.
    const double tail = Ms(closed - lastQueued);
    std::printf("log: result %d, %zu pieces, %llu bytes written to %s\n", result, count,
                static_cast<unsigned long long>(download.Received()), download.FilePath().c_str());
    std::printf("log: last piece queued to file closed %.2f ms (target <= 50)\n", tail);
    std::filesystem::remove(download.FilePath());
    return result == 0 && download.Received() == size && tail <= 50 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string what = argc > 1 ? argv[1] : "all";
    const std::string folder = TempFolder();
    if (folder.empty()) return 2;
    int failed = 0;
    // The |= keeps an earlier failure while still letting the other benchmark run.
    if (what == "log" || what == "all") failed |= Log(folder);
    if (what == "upgrade" || what == "all") failed |= Upgrade(folder);
    std::filesystem::remove_all(folder);
    return failed;
}
