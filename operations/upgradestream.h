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
    NotRun,       // never started (the job was stopped before its turn)
    Completed,    // every byte of the file sent, the last chunk flagged isEnd 1
    Stopped,      // the transfer flag was cleared or RequestStop called (a device error, the
                  // operator)
    SendFailed,   // a datagram (the start request or a chunk) could not be sent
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
    SendChunk,       // a chunk could not be sent: the sender's result
    Read,            // errno of a read, or EIO when the file ended before the size taken
    Encode,          // -1: a chunk could not be written into the datagram
};
// Message box text for a failure (UTF-8), nullptr for None.
const char* UpgradeFailureMessage(UpgradeFailure failure);

// Splits the targets into streams run one after another, in their order, each as long as its
// largest datagram (the start request, or the largest chunk of a file of fileSize bytes with the
// highest chunk number) fits one IPv4 datagram. A MAC that does not fit even alone gets a stream
// of its own, which refuses it (TooManyTargets). Empty for no targets.
std::vector<std::vector<std::string>> SplitUpgradeTargets(const std::vector<std::string>& macs,
                                                          std::uint64_t fileSize,
                                                          const OperationIdentity& identity);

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
// chunk and no retry: a chunk that could not be sent stops the stream as SendFailed, since the
// devices cannot complete a package with a gap. An empty file is refused.
class CUpgradeStream {
public:
    CUpgradeStream(IDatagramSender& sender, std::atomic<bool>& transferEnabled,
                   UpgradeStreamOptions options = {});

    // 0 when the whole file was sent, or when the stream was stopped after a successful send;
    // otherwise the failure's result (see UpgradeFailure), also logged.
    int Run(const std::string& path, const OperationIdentity& identity,
            const std::vector<std::string>& macs);

    // Replaces the pauses of the options (before Run).
    void SetSleep(std::function<void(int milliseconds)> sleep) { m_options.sleep = std::move(sleep); }

    // Stops this stream before its next chunk, whatever the transfer flag says (a device of
    // this stream answered an error). Any thread, also before Run; sticky.
    void RequestStop() { m_stopRequested.store(true); }
    bool StopRequested() const { return m_stopRequested.load(); }
    // True from just before the last chunk is handed to the sender: an answer that comes after
    // this can be a device's verdict on the whole package, one before it cannot. Any thread.
    bool LastChunkReleased() const { return m_lastReleased.load(); }

    // Any thread while it runs.
    float Progress() const { return m_progress.load(); }
    std::uint64_t BytesSent() const { return m_sentBytes.load(); }
    // After Run has returned.
    UpgradeEnd End() const { return m_end; }
    UpgradeFailure Failure() const { return m_failure; }
    int ChunksSent() const { return m_chunks; }

private:
    int Fail(UpgradeFailure failure, int result);
    void Pause(int milliseconds);

    IDatagramSender& m_sender;
    std::atomic<bool>& m_transferEnabled;
    UpgradeStreamOptions m_options;
    std::atomic<float> m_progress{0.0f};
    std::atomic<std::uint64_t> m_sentBytes{0};
    std::atomic<bool> m_stopRequested{false};
    std::atomic<bool> m_lastReleased{false};
    UpgradeEnd m_end = UpgradeEnd::NotRun;
    UpgradeFailure m_failure = UpgradeFailure::None;
    int m_chunks = 0;
    std::uint64_t m_offset = 0;
    std::chrono::steady_clock::time_point m_lastSend;
};

// ---- The targets' answers and the outcome of each (UI thread) ----

struct UpgradeTarget {
    int row = -1;  // list row showing the device, -1 when none
    std::string mac;
    int stream = 0;  // index of the stream that carries it (SplitUpgradeTargets)
};

// The outcome of one target. Only Succeeded is a success: its stream sent the last chunk and
// the device answered 0 after that, with no error answer before.
enum class UpgradeTargetState {
    NoAnswer,    // its stream completed, the device gave no verdict on the package
    Succeeded,
    Failed,      // the device answered an error (whenever it came)
    SendFailed,  // its stream stopped because a datagram could not be sent
    Stopped,     // its stream was stopped (another device's error, the operator) or never ran
    Error,       // its stream failed here (the file could not be read, ...)
};

struct UpgradeTargetOutcome {
    int row = -1;
    std::string mac;
    int stream = 0;
    UpgradeTargetState state = UpgradeTargetState::NoAnswer;
    int errorCode = 0;     // of the deciding answer
    bool accepted = false;  // answered 0 before its stream's last chunk (the start request)
    std::string status;    // "成功", the error's text, "未应答", "发送失败", "已停止", "错误"
};

struct UpgradeSummary {
    std::vector<UpgradeTargetOutcome> targets;  // in the targets' order
    int succeeded = 0;
    int failed = 0;  // device errors and our own errors ("错误")
    int noAnswer = 0;
    int stopped = 0;
    int sendFailed = 0;
};

// What the reply handler does with one command-4 answer.
struct UpgradeReplyAction {
    int stream = -1;          // the answering target's stream, -1 when it is none of ours
    bool stopStream = false;  // an error of a target whose stream has not released its last
                              // chunk yet: stop that stream (they share its datagrams)
    std::string mac;          // the answering device: its row gets `status`
    std::string status;       // status text of the code (empty for an unknown code)
};

// Collects the targets' answers. Not thread-safe: the UI thread owns it.
class CUpgradeTracker {
public:
    CUpgradeTracker(std::vector<UpgradeTarget> targets, std::string localAddress);

    // Tells that `stream` has released its last chunk (CUpgradeStream::LastChunkReleased): a 0
    // of its devices from now on is their verdict on the whole package. Call it before handing
    // an answer to OnReply.
    void MarkLastChunkReleased(int stream);

    // Reads one answer (a DeviceResultStatus: kDeviceResultOk, or why it was dropped). A
    // target's error stays its outcome even if it answers 0 later; an answer of a device that
    // is none of the targets changes nothing.
    int OnReply(std::string_view body, UpgradeReplyAction* action);

    // The outcome of every target, its stream having ended as streamEnds[its stream] (NotRun
    // where the vector is too short).
    UpgradeSummary Summarize(const std::vector<UpgradeEnd>& streamEnds) const;
    // One stream for every target.
    UpgradeSummary Summarize(UpgradeEnd streamEnd) const;
    // True while a target of a completed stream has not given its verdict yet.
    bool AwaitsVerdicts(const std::vector<UpgradeEnd>& streamEnds) const;
    const std::vector<UpgradeTargetOutcome>& Targets() const { return m_targets; }

private:
    std::vector<UpgradeTargetOutcome> m_targets;
    std::vector<bool> m_released;  // per stream
    std::string m_localAddress;
};

// Status text of an outcome (UTF-8 Chinese, as the rows show it before translation).
std::string UpgradeTargetStatus(UpgradeTargetState state, int errorCode);

// One log line per target: "<mac>: <status>" (status of Summarize).
std::string FormatUpgradeTargetLine(const UpgradeTargetOutcome& target);
// The counts shown once: "成功:%d, 失败:%d, 未应答:%d", then ", 已停止:%d" and ", 发送失败:%d"
// where those are not 0.
std::string FormatUpgradeCounts(const UpgradeSummary& summary);
