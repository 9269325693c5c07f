// The batch core: requests out, answers matched, repeats, one outcome per target.
#include "operations/batchcore.h"

#include <algorithm>
#include <utility>

#include "inventory/deviceresult.h"
#include "operations/operationresult.h"

namespace {

constexpr char kStoppedText[] = "已停止";

std::string ResultText(int code) {
    std::string text = DeviceResultText(code);
    return text.empty() ? "错误码" + std::to_string(code) : text;
}

}  // namespace

std::string BatchOutcomeText(const SBatchTargetState& state) {
    switch (state.outcome) {
        case BatchOutcome::Success:
            return ResultText(0);
        case BatchOutcome::SuccessVerified:
            return kSuccessVerifiedText;
        case BatchOutcome::DeviceError:
            return ResultText(state.errorCode);
        case BatchOutcome::NoAnswer:
            return state.possiblyDelivered ? kSentNoAnswerText : kNoAnswerText;
        case BatchOutcome::SendFailed:
            return kSendFailedText;
        case BatchOutcome::Stopped:
            return kStoppedText;
        case BatchOutcome::Failed:
        case BatchOutcome::Open:
            break;
    }
    return state.status;
}

CBatchCore::CBatchCore(std::vector<SVelmoraDevice> targets, SBatchOperation operation,
                       IBatchSender& sender, std::string localAddress)
    : m_targets(std::move(targets)),
      m_states(m_targets.size()),
      m_unseen(m_targets.size(), false),
      m_verifyTries(m_targets.size(), 0),
      m_stepped(m_targets.size(), false),
      m_operation(std::move(operation)),
      m_sender(sender),
      m_localAddress(std::move(localAddress)) {
    m_buffer.GetSockBuffer(zolink::kSockBufferSize);
    // A MAC listed twice is one device: its first target takes the answer.
    for (std::size_t i = 0; i < m_targets.size(); ++i)
        m_byMac.emplace(m_targets[i].netWorkMacAddress, i);
}

void CBatchCore::SetUnseen(std::size_t index) {
    if (index < m_unseen.size()) m_unseen[index] = true;
}

std::size_t CBatchCore::Find(const std::string& mac) const {
    const auto it = m_byMac.find(mac);
    return it == m_byMac.end() ? m_targets.size() : it->second;
}

void CBatchCore::ReportProgress() {
    if (m_progress) m_progress(m_sentTargets, m_closed, m_targets.size());
}

bool CBatchCore::SendOne(std::size_t index, bool verification) {
    SockBuffer* buffer = m_buffer.Buffer();
    SBatchTargetState& state = m_states[index];
    const BatchRequestBuilder& build =
        verification ? m_operation.verify.build : m_operation.build;
    const int attempt = verification ? m_verifyTries[index] : state.tries;
    if (buffer == nullptr || !build || build(buffer, m_targets[index], index, attempt) != 0 ||
        m_sender.Send(buffer) != 0)
        return false;
    ++m_requests;
    if (verification) {
        ++m_verifyTries[index];
    } else {
        if (state.tries++ == 0) ++m_sentTargets;
    }
    return true;
}

std::size_t CBatchCore::SendAll() {
    std::size_t sent = 0;
    for (std::size_t i = 0; i < m_targets.size(); ++i) {
        if (m_states[i].outcome != BatchOutcome::Open || m_states[i].tries > 0) continue;
        if (SendOne(i, false)) {
            ++sent;
            ReportProgress();
        } else {
            Close(i, BatchOutcome::SendFailed, nullptr);
        }
    }
    return sent;
}

int CBatchCore::Read(const BatchReplyReader& reader, std::string_view body,
                     SBatchAnswer* answer) const {
    if (reader) return reader(body, answer);
    OperationReply reply;
    const int status = ReadOperationReply(body, m_localAddress, &reply);
    if (status != kDeviceResultOk) return status;
    answer->mac = std::move(reply.netWorkMacAddress);
    answer->errorCode = reply.errorCode;
    return 0;
}

bool CBatchCore::OnReply(DeviceCommand command, std::string_view body) {
    const bool ofVerification = m_operation.repeat.repeat == BatchRepeat::VerifyByRequest &&
                                command == m_operation.verify.command &&
                                command != m_operation.command;
    if (!ofVerification && command != m_operation.command) return false;
    SBatchAnswer answer;
    if (Read(ofVerification ? m_operation.verify.read : m_operation.read, body, &answer) != 0)
        return false;
    const std::size_t index = Find(answer.mac);
    if (index == m_targets.size()) return false;
    SBatchTargetState& state = m_states[index];
    if (state.outcome != BatchOutcome::Open) return false;  // answered already
    const SBatchVerification& verify = m_operation.verify;
    if (ofVerification) {
        // Only a check asked for counts: the same command may answer something else.
        if (!state.verifying) return false;
        const bool verified = answer.failure.empty() && answer.errorCode == 0;
        answer.detail = verified ? verify.verifiedDetail : verify.refusedDetail;
        answer.failure.clear();
        Close(index, verified ? BatchOutcome::SuccessVerified : BatchOutcome::DeviceError, &answer);
        return true;
    }
    if (state.verifying && answer.errorCode != 0) return false;  // the check decides
    // Which request an answer belongs to is not told: a refusal that comes once a repeat left
    // may be the repeat's, so it is checked before it is believed.
    if (!state.verifying && m_operation.repeat.repeat == BatchRepeat::VerifyByRequest &&
        verify.needed && answer.failure.empty() && verify.needed(answer, state.tries - 1)) {
        state.verifying = true;
        if (!SendOne(index, true)) {
            answer.detail = verify.unansweredDetail;
            state.possiblyDelivered = true;
            Close(index, BatchOutcome::NoAnswer, &answer);
        }
        return true;
    }
    if (m_operation.accept) m_operation.accept(index, body, &answer);
    if (answer.more) {
        ++state.answers;
        return true;
    }
    Close(index, AnswerOutcome(answer), &answer);
    return true;
}

BatchOutcome CBatchCore::AnswerOutcome(const SBatchAnswer& answer) {
    return !answer.failure.empty()  ? BatchOutcome::Failed
           : answer.errorCode == 0 ? BatchOutcome::Success
                                   : BatchOutcome::DeviceError;
}

bool CBatchCore::SendStep(std::size_t index, const BatchRequestBuilder& build) {
    if (index >= m_targets.size() || m_states[index].outcome != BatchOutcome::Open) return false;
    SockBuffer* buffer = m_buffer.Buffer();
    if (buffer == nullptr || !build ||
        build(buffer, m_targets[index], index, m_states[index].tries - 1) != 0 ||
        m_sender.Send(buffer) != 0) {
        Close(index, BatchOutcome::SendFailed, nullptr);
        return false;
    }
    ++m_requests;
    m_stepped[index] = true;
    return true;
}

bool CBatchCore::Finish(std::size_t index, const SBatchAnswer& answer) {
    if (index >= m_targets.size() || m_states[index].outcome != BatchOutcome::Open) return false;
    Close(index, AnswerOutcome(answer), &answer);
    return true;
}

void CBatchCore::Close(std::size_t index, BatchOutcome outcome, const SBatchAnswer* answer) {
    SBatchTargetState& state = m_states[index];
    if (state.outcome != BatchOutcome::Open) return;
    state.outcome = outcome;
    state.verifying = false;
    if (answer != nullptr) {
        state.errorCode = outcome == BatchOutcome::DeviceError ? answer->errorCode : 0;
        state.status = answer->failure;
        if (!answer->detail.empty()) state.detail = answer->detail;
    }
    state.status = BatchOutcomeText(state);
    ++m_closed;
    if (m_outcome) m_outcome(index, state);
    ReportProgress();
}

std::vector<std::size_t> CBatchCore::OpenTargets() const {
    std::vector<std::size_t> open;
    for (std::size_t i = 0; i < m_states.size(); ++i)
        if (m_states[i].outcome == BatchOutcome::Open) open.push_back(i);
    return open;
}

bool CBatchCore::WantsSearch() const {
    return m_operation.repeat.repeat == BatchRepeat::VerifyBySearch && m_operation.searchCheck &&
           !Done();
}

bool CBatchCore::OnSearchFound(const SVelmoraDevice& found) {
    if (!WantsSearch()) return false;
    const std::size_t index = Find(found.netWorkMacAddress);
    if (index == m_targets.size() || m_states[index].outcome != BatchOutcome::Open ||
        m_states[index].tries == 0)
        return false;
    if (!m_operation.searchCheck(m_targets[index], index, found)) return false;
    SBatchAnswer answer;
    answer.mac = found.netWorkMacAddress;
    answer.detail = "no answer; the search found it at " + found.netWorkIpAddress;
    Close(index, BatchOutcome::SuccessVerified, &answer);
    return true;
}

bool CBatchCore::HasTryLeft(std::size_t index, int retries) const {
    const SBatchTargetState& state = m_states[index];
    if (m_operation.repeat.repeat == BatchRepeat::Never || state.outcome != BatchOutcome::Open)
        return false;
    // A check in progress is repeated as a check; the change itself is not sent again.
    const bool check = state.verifying;
    const int tries = check ? m_verifyTries[index] : state.tries;
    const int bound = check || m_operation.repeat.maxRepeats < 0
                          ? retries
                          : std::min(retries, m_operation.repeat.maxRepeats);
    return tries > 0 && tries <= bound;  // sent, and a repeat left
}

std::size_t CBatchCore::Repeatable(int retries) const {
    std::size_t count = 0;
    for (std::size_t i = 0; i < m_states.size(); ++i) count += HasTryLeft(i, retries);
    return count;
}

std::size_t CBatchCore::Retry() {
    std::size_t sent = 0;
    for (std::size_t i = 0; i < m_states.size(); ++i) {
        if (HasTryLeft(i, m_retries) && SendOne(i, m_states[i].verifying)) ++sent;
    }
    return sent;
}

int CBatchCore::RetryWaitMs(int waitMs) const {
    return waitMs > m_operation.repeat.retryWaitMs ? waitMs : m_operation.repeat.retryWaitMs;
}

void CBatchCore::CloseUnanswered() {
    for (std::size_t i = 0; i < m_states.size(); ++i) {
        SBatchTargetState& state = m_states[i];
        if (state.outcome != BatchOutcome::Open) continue;
        if (state.verifying) {
            // The old password was refused: the change has most likely landed, unconfirmed.
            state.possiblyDelivered = true;
            state.detail = m_operation.verify.unansweredDetail;
        } else {
            // A device that answered a step exists, whatever the search said.
            state.possiblyDelivered =
                state.tries > 0 &&
                ((m_operation.repeat.mayActUnanswered && !m_unseen[i]) || m_stepped[i]);
            if (state.tries > 1)
                state.detail = "no answer to " + std::to_string(state.tries) + " requests";
        }
        Close(i, BatchOutcome::NoAnswer, nullptr);
    }
}

void CBatchCore::Stop() {
    for (std::size_t i = 0; i < m_states.size(); ++i)
        if (m_states[i].outcome == BatchOutcome::Open) Close(i, BatchOutcome::Stopped, nullptr);
}

std::size_t CBatchCore::Count(BatchOutcome outcome) const {
    std::size_t n = 0;
    for (const SBatchTargetState& s : m_states) n += s.outcome == outcome ? 1 : 0;
    return n;
}
