// The package upgrade as one broadcast stream for all targets: the start request, the numbered
// Base64 chunks of the file, the pacing, the progress, and the per-target summary at the end.
// Qt-free: the window runs CUpgradeStream on its worker thread and feeds the replies into
// CUpgradeTracker on the UI thread; the command-line tool does the same without a window.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "link/datagram.h"
#include "operations/identityrequest.h"

class BroadcastSocket;

inline constexpr std::uint32_t kUpgradeChunkSize = 32768;
inline constexpr int kUpgradeStartPauseMs = 500;  // after the start request
inline constexpr int kUpgradeChunkPauseMs = 30;   // after every chunk

// Where the stream's datagrams go. SendTo is called from the worker thread with the worker's
// own buffer; 0 when the datagram left.
class IDatagramSender {
public:
    virtual ~IDatagramSender() = default;
    virtual int SendTo(const SockBuffer* buffer, std::uint16_t port) = 0;
};

// The broadcast socket as a sender (its SendTo is safe from a worker while the socket is open).
class CSocketSender : public IDatagramSender {
public:
    explicit CSocketSender(BroadcastSocket& socket) : m_socket(socket) {}
    int SendTo(const SockBuffer* buffer, std::uint16_t port) override;

private:
    BroadcastSocket& m_socket;
};

// The targets' MACs, each JSON-quoted (and escaped), joined by "," without spaces. -1 for no
// targets or a null output.
int BuildUpgradeMacList(const std::vector<std::string>& macs, std::string* list);

// {"userName":..,"userPassword":..,"ip":..,"netWorkMacAddress":[list]} behind the header of
// command 4. 0 when ready to send; -1 for a null buffer or a request that does not fit.
int BuildUpgradeStartRequest(SockBuffer* buffer, const OperationIdentity& identity,
                             std::string_view macList);
// {"netWorkMacAddress":[list],"number":n,"isEnd":0|1,"data":"<Base64 of the bytes>"}, the
// Base64 written in place. Same results.
int BuildUpgradeChunkRequest(SockBuffer* buffer, std::string_view macList, int number, bool isEnd,
                             const unsigned char* data, int count);

// How a stream ended.
enum class UpgradeEnd {
    NotRun,
    Completed,    // every byte of the file sent, the last chunk flagged isEnd 1
    Stopped,      // the transfer flag was cleared (a device error, the window closing)
    WorkerError,  // see Failure()
};

// Why a stream could not go on; each has the message the operator is shown (see below).
enum class UpgradeFailure {
    None,
    NoTargets,       // -1
    EmptyFile,       // -2: refused before anything is sent
    TooManyTargets,  // -1: a full chunk with this MAC list does not fit one datagram
    OpenFile,        // errno of open / fstat
    Memory,          // ENOMEM
    SendStart,       // the start request could not be sent: the sender's result
    Read,            // errno of a read, or EIO when the file ended before the size taken
    Encode,          // -1: a chunk could not be written into the datagram
};
// Message box text for a failure (UTF-8), nullptr for None.
const char* UpgradeFailureMessage(UpgradeFailure failure);

struct UpgradeStreamOptions {
    // The pauses; the default sleeps the calling thread until the pause has passed since the
    // last datagram was sent. Tests inject their own.
    std::function<void(int milliseconds)> sleep;
    // Single-device transfers log under their own name and exit line.
    bool singleDevice = false;
};

// One run of the stream on the calling (worker) thread. Reads the file chunk by chunk with one
// 32768-byte buffer and builds every datagram in a buffer of its own; the UI's socket buffer is
// never touched. Progress() may be read from any thread while it runs.
//
// Sequence: start request; 500 ms pause; then while the transfer flag is set: read up to 32768
// bytes, send chunk n (isEnd 1 on the chunk that reaches the size taken at the start, also when
// that chunk is a full one, so a file of k * 32768 bytes ends in k chunks and never with an
// empty one), progress = bytes sent / size * 100, 30 ms pause. There is no acknowledgement per
// chunk; a failed chunk send is not retried (the devices notice the gap and answer with an
// error). An empty file is refused.
class CUpgradeStream {
public:
    CUpgradeStream(IDatagramSender& sender, std::atomic<bool>& transferEnabled,
                   UpgradeStreamOptions options = {});

    // 0 when the whole file was sent, or when the transfer flag stopped the stream after a
    // successful send; otherwise the failure's result (see UpgradeFailure), also logged.
    int Run(const std::string& path, const OperationIdentity& identity,
            const std::vector<std::string>& macs);

    float Progress() const { return m_progress.load(); }
    UpgradeEnd End() const { return m_end; }
    UpgradeFailure Failure() const { return m_failure; }
    int ChunksSent() const { return m_chunks; }
    std::uint64_t BytesSent() const { return m_offset; }

private:
    int Fail(UpgradeFailure failure, int result);
    void Pause(int milliseconds);

    IDatagramSender& m_sender;
    std::atomic<bool>& m_transferEnabled;
    UpgradeStreamOptions m_options;
    std::atomic<float> m_progress{0.0f};
    UpgradeEnd m_end = UpgradeEnd::NotRun;
    UpgradeFailure m_failure = UpgradeFailure::None;
    int m_chunks = 0;
    std::uint64_t m_offset = 0;
    std::chrono::steady_clock::time_point m_lastSend;
};

// ---- The targets' answers and the summary at the end (UI thread) ----

struct UpgradeTarget {
    int row = -1;  // list row showing the device, -1 when none
    std::string mac;
};

enum class UpgradeTargetState { NoAnswer, Succeeded, Failed };

struct UpgradeTargetOutcome {
    int row = -1;
    std::string mac;
    UpgradeTargetState state = UpgradeTargetState::NoAnswer;
    int errorCode = 0;   // of the deciding answer
    std::string status;  // "成功", the error's text, or "未应答"
};

enum class UpgradeOutcome { Completed, DeviceError, WorkerError, Stopped };

struct UpgradeSummary {
    UpgradeOutcome outcome = UpgradeOutcome::Stopped;
    std::vector<UpgradeTargetOutcome> targets;  // in the targets' order
    int succeeded = 0;
    int failed = 0;
    int noAnswer = 0;
};

// What the reply handler does with one command-4 answer.
struct UpgradeReplyAction {
    bool stopStream = false;  // errorCode not 0: clear the transfer flag, stop the timer
    std::string mac;          // the answering device: its row gets `status`
    std::string status;       // status text of the code (empty for an unknown code)
};

// Collects the targets' answers. Not thread-safe: the UI thread owns it.
class CUpgradeTracker {
public:
    CUpgradeTracker(std::vector<UpgradeTarget> targets, std::string localAddress);

    // Reads one answer (a DeviceResultStatus: kDeviceResultOk, or why it was dropped). An answer
    // for this PC with errorCode not 0 stops the stream for all targets, whoever sent it. A
    // target's error stays its outcome even if it answers 0 later.
    int OnReply(std::string_view body, UpgradeReplyAction* action);

    UpgradeSummary Summarize(UpgradeEnd streamEnd) const;
    const std::vector<UpgradeTargetOutcome>& Targets() const { return m_targets; }

private:
    std::vector<UpgradeTargetOutcome> m_targets;
    std::string m_localAddress;
};

// One log line per target: "<mac>: <status>" (status of Summarize).
std::string FormatUpgradeTargetLine(const UpgradeTargetOutcome& target);
// The counts shown once: "成功:%d, 失败:%d, 未应答:%d".
std::string FormatUpgradeCounts(const UpgradeSummary& summary);
