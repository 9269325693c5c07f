// Device log download: the request, the queue the UI thread fills with the received pieces, and
// the worker's assembler that decodes them into the file. Qt-free.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

#include "link/datagram.h"
#include "operations/identityrequest.h"
#include "operations/safefilename.h"

// {"userName":..,"userPassword":..,"netWorkMacAddress":..,"ip":..} behind the header of
// command 10. 0 when ready; -1 for a null buffer or a request that does not fit.
int BuildLogRequest(SockBuffer* buffer, const OperationIdentity& identity, const std::string& mac);

// The received log datagrams' texts, oldest first. Push on the UI thread, Pop on the worker;
// both only hold the lock for the move of one entry. Bounded by bytes: a flood of pieces while
// the worker is stuck cannot grow it without end.
class CLogQueue {
public:
    static constexpr std::size_t kDefaultMaxBytes = 64 * 1024 * 1024;
    explicit CLogQueue(std::size_t maxBytes = kDefaultMaxBytes) : m_maxBytes(maxBytes) {}

    // False (entry dropped) when it would pass the bound. Never blocks beyond the lock.
    bool Push(std::string text);
    // Takes the oldest entry; false at once when there is none.
    bool TryPop(std::string* text);
    // Waits up to `timeout` for an entry to arrive (returns early when one does, or on Wake).
    void WaitFor(std::chrono::milliseconds timeout);
    // Ends a WaitFor in progress (a stop).
    void Wake();
    void Clear();
    std::size_t Size() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::deque<std::string> m_entries;
    std::size_t m_bytes = 0;
    std::size_t m_maxBytes;
    bool m_woken = false;
};

// How a download ended. Only Completed leaves the file under its name; the bytes of a download
// that timed out or was stopped stay as NAME.partial, those of one that failed are removed.
enum class LogDownloadEnd {
    NotRun,
    Completed,    // the piece with isEnd "1" arrived and the file is whole under its name
    Stopped,      // the transfer flag was cleared
    TimedOut,     // 10 s without a piece: status "下载超时"
    FileError,    // the file could not be made or written whole: Run's result is the errno
    DeviceError,  // the device refused the download (a result reply, e.g. errorCode 2)
    // The last piece came, but a piece before it did not (a number skipped) or could not be
    // read: the log has a hole, so it stays as NAME.partial, never under its name.
    Incomplete,
};

inline constexpr int kLogDownloadTimeoutMs = 10000;
inline constexpr int kLogDownloadPollMs = 10;
inline constexpr std::size_t kLogDecodeBufferSize = 65536;  // the socket buffer's size
inline constexpr const char* kLogTimeoutStatus = "下载超时";
// The time-out's status when the bytes that had arrived were kept as NAME.partial.
inline constexpr const char* kLogTimeoutPartialStatus = "下载超时，部分已保存";
inline constexpr const char* kLogWriteFailStatus = "写入失败";
// The last piece arrived with a piece before it missing or unreadable.
inline constexpr const char* kLogIncompleteStatus = "日志不完整";
// A refusal whose code has no text of its own.
inline constexpr const char* kLogRefusedStatus = "下载中止";

struct LogDownloadOptions {
    std::string folder;        // the chosen folder, as given (no separator added at its end)
    // The folder is a per-device one inside the operator's: a symbolic link there is refused.
    bool refuseFolderLink = false;
    std::string localAddress;  // pieces for another pcServerIp are ignored
    // The device asked; a refusal naming another MAC is not this download's. Empty: any.
    std::string mac;
    // Name of the file when the first piece's fileName is empty or reduces to nothing.
    std::string fallbackName = "device.log";
    // Status column texts of the device's row ("下载:%.2f", "下载超时", "写入失败", the
    // refusal's "密码错误"...); called on the worker, so it must hand them to the UI thread
    // without blocking.
    std::function<void(const std::string& text)> status;
    // Clock (milliseconds, monotonic) and the idle wait of 10 ms when the queue is empty. The
    // defaults are the steady clock and a wait on the queue; tests inject both.
    std::function<std::int64_t()> nowMs;
    std::function<void(int milliseconds)> idle;
    // When the request went out (nowMs()'s scale); the time-out counts from here, or from the
    // start of Run when not set (-1).
    std::int64_t requestSentMs = -1;
    int timeoutMs = kLogDownloadTimeoutMs;
};

// The worker's loop: takes each entry from the queue, ignores those for another PC, decodes
// `data` (CBase64::Decode) into a buffer of its own, writes the bytes to
// "<folder>/<fileName>.partial" (the first piece's name reduced to a plain file name, made
// afresh with mode 0600), shows the progress (received / fileLength * 100, at most 100) and
// ends on the piece whose isEnd is "1", when the file is written back and renamed over
// "<folder>/<fileName>": a second download of the same log replaces the first whole, and the
// name never holds a cut log. A piece whose data is not valid Base64 is logged and skipped: not
// written and not counted; a skipped last piece does not end the download (it would end it with
// the log cut), the time-out does. Pieces are written in arrival order; a last piece after a
// number skipped or a piece unreadable ends the download Incomplete, kept as NAME.partial.
// A result reply with a non-zero errorCode (the device refused the account) ends the download
// at once with the code's status text.
class CLogDownload {
public:
    CLogDownload(CLogQueue& queue, std::atomic<bool>& transferEnabled, LogDownloadOptions options);

    // Runs to the end on the calling thread. 0 when completed, stopped, timed out or refused
    // (see End()); the errno of a failed open, write, write-back or rename; -1 for a path that
    // cannot be made.
    int Run();

    LogDownloadEnd End() const { return m_end; }
    // The device's errorCode of a refusal (DeviceError).
    int ErrorCode() const { return m_errorCode; }
    // True when the download ended short and its bytes stay as PartialPath().
    bool KeptPartial() const { return m_keptPartial; }
    // These three may be read from another thread while Run goes on.
    float Progress() const { return m_progress.load(); }
    std::uint64_t Received() const { return m_received.load(); }
    // The fileLength of the last piece (0 before the first).
    std::int64_t FileLength() const { return m_fileLength.load(); }
    int Pieces() const { return m_pieces; }
    int SkippedPieces() const { return m_skipped; }
    // The first piece number that did not arrive before a later one did (counted on from the
    // first piece's); -1 when none.
    int MissingPiece() const { return m_missingPiece; }
    // The file's final path, and the partial one (empty before the first piece).
    const std::string& FilePath() const { return m_path; }
    const std::string& PartialPath() const { return m_file.PartialPath(); }

private:
    // One entry: 1 to go on, 0 to end (isEnd), 2 for the device's refusal, < 0 for a file
    // error (its -errno).
    int Handle(const std::string& entry);
    void ShowProgress();
    void ShowStatus(const char* text);

    CLogQueue& m_queue;
    std::atomic<bool>& m_transferEnabled;
    LogDownloadOptions m_options;
    std::atomic<float> m_progress{0.0f};
    LogDownloadEnd m_end = LogDownloadEnd::NotRun;
    std::atomic<std::uint64_t> m_received{0};
    std::atomic<std::int64_t> m_fileLength{0};
    int m_pieces = 0;
    int m_skipped = 0;
    int m_nextPiece = 0;
    int m_missingPiece = -1;
    int m_errorCode = 0;
    bool m_keptPartial = false;
    CDeviceFileWriter m_file;
    std::int64_t m_lastPieceMs = 0;
    std::string m_path;
    unsigned char* m_decoded = nullptr;
};
