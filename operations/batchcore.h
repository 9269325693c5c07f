// One batch operation over many devices: a request per target, the answers matched to their
// targets by MAC, the repeats an operation allows, and exactly one outcome per target. It owns
// neither a thread nor a clock: its driver (the window on its timers, zobatch in its receive
// loop) sends, hands in the answers, decides when a wait has passed and asks what is still open.
// Qt-free.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "inventory/device.h"
#include "link/datagram.h"

// Status texts (UTF-8) of the outcomes that carry no device result code.
inline constexpr char kNoAnswerText[] = "无响应";
// The request went out (perhaps several times) and may have acted; no answer came back.
inline constexpr char kSentNoAnswerText[] = "已发送，设备未应答";
// The device's answer was lost, but a later look (a search, a harmless request) showed the
// change made.
inline constexpr char kSuccessVerifiedText[] = "验证成功";

// Where the requests go: sends the datagram `buffer` holds to the devices. 0 or the error.
class IBatchSender {
public:
    virtual ~IBatchSender() = default;
    virtual int Send(const SockBuffer* buffer) = 0;
};

enum class BatchOutcome {
    Open,             // waiting for an answer (or a verification)
    Success,          // the device answered 0
    SuccessVerified,  // no answer to the change itself, but a verification showed it made
    DeviceError,      // the device answered another code (kept in errorCode)
    Failed,           // the answer came, the work here failed (a file not written, ...)
    NoAnswer,         // nothing after every try (possiblyDelivered tells the rest)
    SendFailed,       // the request could not be built or sent: it never left
    Stopped,          // the operator stopped the batch before an answer came
};

// What an answer said, as a reader makes it out.
struct SBatchAnswer {
    std::string mac;      // the answering device
    int errorCode = 0;    // the device's result code
    std::string failure;  // not empty: the work here failed; the row's status text
    std::string detail;   // a file written, ...
    // Set by accept: the answer is one step of a longer exchange (a piece of a download, an
    // upload's go-ahead); the target stays open for the next step, its last answer or Finish.
    bool more = false;
};

// Reads one answer body: 0 with *answer filled when it is a result of this PC's request;
// anything else leaves it unused (another PC's answer, not a result, ...).
using BatchReplyReader = std::function<int(std::string_view body, SBatchAnswer* answer)>;
// Builds the request for targets[index] into `buffer` (the core's own). attempt is 0 for the
// first request, 1 for the first repeat, ... 0 when it is ready to send.
using BatchRequestBuilder =
    std::function<int(SockBuffer* buffer, const SVelmoraDevice& device, std::size_t index,
                      int attempt)>;

// How an operation may be repeated for a device that gave no answer.
enum class BatchRepeat {
    Never,            // one request; no answer is the outcome
    Safe,             // the same request again does no harm (restart, time, import, ...)
    VerifyByRequest,  // repeat; a certain answer to a repeat is checked by a harmless request
    VerifyBySearch,   // before each repeat and before reporting, a search shows the change
};

struct SBatchRepeatPolicy {
    BatchRepeat repeat = BatchRepeat::Never;
    // The least wait for the answers of a repeat, in ms (a restarting device is silent a while).
    int retryWaitMs = 0;
    // An unanswered request may still have acted: after the last try a device seen in the
    // search is told kSentNoAnswerText, not kNoAnswerText.
    bool mayActUnanswered = false;
    // The most repeats of the change itself whatever the driver allows (-1: no bound of its
    // own). A restart whose answer was lost has still restarted the device: bounded at one
    // repeat, no device is restarted more than twice by one batch.
    int maxRepeats = -1;
};

// The harmless request of BatchRepeat::VerifyByRequest.
struct SBatchVerification {
    DeviceCommand command = DeviceCommand::Search;
    BatchRequestBuilder build;
    BatchReplyReader read;
    // Whether the answer to request `attempt` calls for the check instead of being the outcome.
    std::function<bool(const SBatchAnswer& answer, int attempt)> needed;
    // The detail of the outcome the check gives (verified / refused as well).
    std::string verifiedDetail;
    std::string refusedDetail;
    std::string unansweredDetail;
};

// BatchRepeat::VerifyBySearch: whether the device as a search found it shows the change that
// targets[index] was asked for.
using BatchSearchCheck =
    std::function<bool(const SVelmoraDevice& target, std::size_t index, const SVelmoraDevice& found)>;

// What an operation is to the core.
struct SBatchOperation {
    DeviceCommand command = DeviceCommand::Search;  // the command its answers come with
    BatchRequestBuilder build;
    // Empty: ReadOperationReply with the local address (errorCode, netWorkMacAddress).
    BatchReplyReader read;
    // Called with an answer matched to an open target before it closes it: may finish the work
    // (write a file) and say how it went in *answer, or keep the target open (answer->more).
    // Optional.
    std::function<void(std::size_t index, std::string_view body, SBatchAnswer* answer)> accept;
    SBatchRepeatPolicy repeat;
    SBatchVerification verify;     // BatchRepeat::VerifyByRequest
    BatchSearchCheck searchCheck;  // BatchRepeat::VerifyBySearch
};

// One target's state; final once outcome is not Open.
struct SBatchTargetState {
    BatchOutcome outcome = BatchOutcome::Open;
    int errorCode = 0;   // DeviceError: the device's code
    int tries = 0;       // requests of the operation that left
    bool possiblyDelivered = false;  // NoAnswer: a request left and may have acted
    bool verifying = false;          // Open: the answer to a repeat is being checked
    int answers = 0;                 // Open: the steps answered (accept set more)
    std::string status;  // the row's text once closed
    std::string detail;
};

class CBatchCore {
public:
    // Progress: targets whose request left, targets closed, all targets.
    using ProgressFn = std::function<void(std::size_t sent, std::size_t closed, std::size_t total)>;
    // Called once per target, when it closes.
    using OutcomeFn = std::function<void(std::size_t index, const SBatchTargetState& state)>;

    CBatchCore(std::vector<SVelmoraDevice> targets, SBatchOperation operation,
               IBatchSender& sender, std::string localAddress);
    CBatchCore(const CBatchCore&) = delete;
    CBatchCore& operator=(const CBatchCore&) = delete;

    // Repeats allowed after the first request (zobatch --retry; 0 before the operator asks in
    // the window). Policy Never ignores it.
    void SetRetries(int retries) { m_retries = retries < 0 ? 0 : retries; }
    // The target did not answer the search (named by its MAC alone): it may not exist, so its
    // silence is told kNoAnswerText whatever the policy.
    void SetUnseen(std::size_t index);
    void SetProgress(ProgressFn progress) { m_progress = std::move(progress); }
    void SetOutcome(OutcomeFn outcome) { m_outcome = std::move(outcome); }

    // One request per target. A request that cannot be built or sent closes its target as
    // SendFailed at once. Returns the number of requests that left.
    std::size_t SendAll();
    // An answer of the operation's command (or of the verification's). True when it closed or
    // advanced a target; answers of other PCs, of unknown MACs and second answers change nothing.
    bool OnReply(std::string_view body) { return OnReply(m_operation.command, body); }
    bool OnReply(DeviceCommand command, std::string_view body);

    // An exchange of several datagrams. SendStep sends a further datagram of an open target's
    // exchange (an upload's chunk) through the core's buffer and sender; one that cannot be
    // built or sent closes the target as SendFailed (false). A target that was sent a step and
    // then falls silent may have acted. Finish closes an open target with what the driver made
    // out of several answers (a download whose last piece was written): the outcome as OnReply
    // gives it, accept not called. False when the target was not open.
    bool SendStep(std::size_t index, const BatchRequestBuilder& build);
    bool Finish(std::size_t index, const SBatchAnswer& answer);

    // What the driver asks once a wait has passed.
    std::vector<std::size_t> OpenTargets() const;
    // Whether a search should precede the next step (BatchRepeat::VerifyBySearch, targets open).
    bool WantsSearch() const;
    // A device the search found: closes its open target as SuccessVerified when it shows the
    // change. True when it did.
    bool OnSearchFound(const SVelmoraDevice& found);
    // Sends the open targets' request again (or their verification) while they have tries
    // left. Returns the number that left; 0 means nothing more can be asked.
    std::size_t Retry();
    // How many open targets a Retry() with this many repeats allowed would ask again (the
    // window offers a repeat only when there is one to make).
    std::size_t Repeatable(int retries) const;
    // The wait for the answers of a repeat, given the ordinary one.
    int RetryWaitMs(int waitMs) const;
    // Closes every open target as NoAnswer (after the last wait).
    void CloseUnanswered();
    // Closes every open target as Stopped.
    void Stop();

    bool Done() const { return m_closed == m_targets.size(); }
    DeviceCommand Command() const { return m_operation.command; }
    std::size_t Size() const { return m_targets.size(); }
    const SVelmoraDevice& Target(std::size_t index) const { return m_targets[index]; }
    const SBatchTargetState& State(std::size_t index) const { return m_states[index]; }
    std::size_t Count(BatchOutcome outcome) const;
    std::size_t Sent() const { return m_sentTargets; }
    std::size_t Requests() const { return m_requests; }  // every request that left, repeats too

private:
    std::size_t Find(const std::string& mac) const;
    bool HasTryLeft(std::size_t index, int retries) const;
    bool SendOne(std::size_t index, bool verification);
    void Close(std::size_t index, BatchOutcome outcome, const SBatchAnswer* answer);
    void ReportProgress();
    int Read(const BatchReplyReader& reader, std::string_view body, SBatchAnswer* answer) const;
    static BatchOutcome AnswerOutcome(const SBatchAnswer& answer);

    std::vector<SVelmoraDevice> m_targets;
    std::vector<SBatchTargetState> m_states;
    std::vector<bool> m_unseen;
    std::vector<int> m_verifyTries;
    std::vector<bool> m_stepped;
    std::unordered_map<std::string, std::size_t> m_byMac;
    SBatchOperation m_operation;
    IBatchSender& m_sender;
    std::string m_localAddress;
    SockBufferOwner m_buffer;
    int m_retries = 0;
    std::size_t m_closed = 0;
    std::size_t m_sentTargets = 0;
    std::size_t m_requests = 0;
    ProgressFn m_progress;
    OutcomeFn m_outcome;
};

// The row text of a closed target: the device's result text ("成功", "密码错误", "错误码12" for
// a code without one), kSuccessVerifiedText, kNoAnswerText or kSentNoAnswerText, "发送失败",
// "已停止", or the failure's own text.
std::string BatchOutcomeText(const SBatchTargetState& state);
