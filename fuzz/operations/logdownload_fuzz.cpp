// libFuzzer target: the log download's assembler fed with device text. Each record is one
// received entry (a piece, the device's refusal, anything else) queued in arrival order; the
// run ends on the last piece, a refusal, a file error or the time-out once the queue is empty.
// Whatever the device names, every file lands directly in the chosen folder and nowhere else:
// the whole file under its name after a completed download, only NAME.partial after a time-out
// that had bytes or a last piece after a hole, nothing after a refusal or a failed write.
// Seeds: fuzz/operations/corpus/logdownload_fuzz/; dictionary: fuzz/operations/logdownload.dict.
#include <sys/stat.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "../common/fuzzsupport.h"
#include "operations/logdownload.h"

namespace {

bool Contains(const std::vector<fuzzsupport::Entry>& entries, const std::string& name) {
    for (const auto& e : entries)
        if (e.name == name) return true;
    return false;
}

std::string BaseName(const std::string& path, const std::string& folder) {
    if (path.size() <= folder.size() + 1 || path.compare(0, folder.size(), folder) != 0 ||
        path[folder.size()] != '/') {
        __builtin_trap();  // a path outside the chosen folder
    }
    return path.substr(folder.size() + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string root = fuzzsupport::ScratchRoot();
    static const std::string folder = root + "/logs";
    ::mkdir(folder.c_str(), 0700);

    CLogQueue queue(1 << 20);
    for (std::string_view record : fuzzsupport::Records(data, size)) queue.Push(std::string(record));

    std::atomic<bool> enabled{true};
    std::int64_t now = 0;
    int statuses = 0;
    LogDownloadOptions options;
    options.folder = folder;
    options.localAddress = "10.77.0.1";
    options.mac = "AA:BB:CC:DD:EE:01";
    options.status = [&](const std::string& text) {
        if (text.empty()) __builtin_trap();
        ++statuses;
    };
    options.nowMs = [&] { return now; };
    options.idle = [&](int ms) { now += ms; };
    options.timeoutMs = 50;

    CLogDownload download(queue, enabled, options);
    const int result = download.Run();
    const LogDownloadEnd end = download.End();

    // Nothing beside the chosen folder, nothing but plain files in it.
    const auto outside = fuzzsupport::List(root);
    if (outside.size() != 1 || outside[0].name != "logs") __builtin_trap();
    const auto inside = fuzzsupport::List(folder);
    for (const auto& e : inside)
        if (!e.regular || e.name.find('/') != std::string::npos) __builtin_trap();

    switch (end) {
    case LogDownloadEnd::Completed: {
        if (result != 0 || inside.size() != 1) __builtin_trap();
        const std::string name = BaseName(download.FilePath(), folder);
        if (!Contains(inside, name)) __builtin_trap();
        struct stat st;
        if (::stat(download.FilePath().c_str(), &st) != 0 ||
            static_cast<std::uint64_t>(st.st_size) != download.Received()) {
            __builtin_trap();
        }
        break;
    }
    case LogDownloadEnd::TimedOut:
        if (result != 0 || statuses == 0) __builtin_trap();
        if (download.KeptPartial()) {
            // NAME.partial, NAME cut where the two would pass one file name's length.
            const std::string partial = BaseName(download.PartialPath(), folder);
            if (inside.size() != 1 || !Contains(inside, partial) || partial.size() < 9 ||
                partial.compare(partial.size() - 8, 8, ".partial") != 0) {
                __builtin_trap();
            }
        } else if (!inside.empty()) {
            __builtin_trap();
        }
        break;
    case LogDownloadEnd::Incomplete:
        // The last piece came after a hole: only NAME.partial, never the name.
        if (result != 0 || statuses == 0 || inside.size() > 1) __builtin_trap();
        if (download.KeptPartial() != (inside.size() == 1)) __builtin_trap();
        if (download.KeptPartial() && !Contains(inside, BaseName(download.PartialPath(), folder)))
            __builtin_trap();
        break;
    case LogDownloadEnd::DeviceError:
        if (result != 0 || download.ErrorCode() == 0 || !inside.empty()) __builtin_trap();
        break;
    case LogDownloadEnd::FileError:
        if (result == 0 || !inside.empty()) __builtin_trap();
        break;
    default:
        __builtin_trap();  // never stopped, always run
    }
    if (download.Progress() < 0.0f || download.Progress() > 100.0f) __builtin_trap();
    fuzzsupport::Empty(folder);
    return 0;
}
