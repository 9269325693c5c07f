// The window's batches on the batch core.
#include "operations/windowbatch.h"

#include <zolog/zologmacro.h>

#include <QString>
#include <chrono>
#include <optional>
#include <string>

#include "inventory/devicestore.h"
#include "inventory/discovery.h"
#include "link/broadcast.h"
#include "link/request.h"
#include "operations/operationhost.h"
#include "platform/dialog.h"
#include "platform/language.h"
#include "platform/uiseam.h"

struct CWindowBatches::Batch : IBatchSender {
    IOperationHost* host = nullptr;
    IBatchSender* sender = nullptr;  // instead of the host's socket
    DeviceCommand command = DeviceCommand::Search;
    int timerId = 0;
    const char* requestFunction = nullptr;
    std::unique_ptr<CBatchCore> core;
    std::optional<ZoLogScope> request;  // the per-request lines, from building to sending
    const char* failureFunction = nullptr;
    int lastResult = 0;
    int lastFailure = 0;
    int repeats = 0;  // rounds the operator asked for
    BatchRepeat repeat = BatchRepeat::Never;
    bool searched = false;  // the search before this wait's offer has been made
    bool offering = false;  // its offer is on screen (a modal box: answers still come in)

    int Send(const SockBuffer* buffer) override {
        const int result = sender != nullptr ? sender->Send(buffer)
                                             : host->Socket().SendTo(buffer, zolink::kDevicePort);
        lastResult = result;
        if (request) {
            request->SetResult(result);
            request.reset();
        }
        if (result != 0) Failed(result);
        return result;
    }
    void Failed(int result) {
        lastFailure = result;
        if (failureFunction != nullptr) ZOLOG(64, failureFunction, "SendTo fail, ERROR:%d", result);
    }
};

namespace {

// How early a window timer may tick.
constexpr long long kTimerSlackMs = 20;

}  // namespace

struct CWindowBatches::Search {
    int timerId = 0;
    FoundFn found;
    std::function<void()> end;
    // A discovery and store of its own: the device list stays as the last refresh made it.
    CDeviceDiscovery discovery;
    CDeviceStore store;
    SockBufferOwner buffer;
    std::size_t round = 0;  // the next round's number
    std::chrono::steady_clock::time_point started;
};

CWindowBatches::CWindowBatches(IOperationHost& host) : m_host(host) {}
CWindowBatches::~CWindowBatches() = default;

int CWindowBatches::Send(const SockBuffer* buffer) {
    return m_sender != nullptr ? m_sender->Send(buffer)
                               : m_host.Socket().SendTo(buffer, zolink::kDevicePort);
}

int CWindowBatches::Start(const std::vector<const SVelmoraDevice*>& targets, SBatchOperation op,
                          const char* requestFunction, const char* failureFunction) {
    for (auto& running : m_batches) {
        if (running->command == op.command) {
            m_host.StopWindowTimer(running->timerId);
            Remove(running.get());
            break;
        }
    }
    auto batch = std::make_unique<Batch>();
    Batch& b = *batch;
    b.host = &m_host;
    b.sender = m_sender;
    b.command = op.command;
    b.timerId = kBatchWaitTimerBase + static_cast<int>(op.command);
    b.requestFunction = requestFunction;
    b.failureFunction = failureFunction;
    b.repeat = op.repeat.repeat;
    std::vector<SVelmoraDevice> devices;
    for (const SVelmoraDevice* device : targets) {
        if (device != nullptr) devices.push_back(*device);
    }
    // Each request's lines open when it is built; a request that cannot be built closes them
    // with its error (the core marks its row and sends nothing).
    BatchRequestBuilder build = std::move(op.build);
    op.build = [&b, build](SockBuffer* buffer, const SVelmoraDevice& device, std::size_t index,
                           int attempt) {
        if (b.requestFunction != nullptr) b.request.emplace(__FILE__, __LINE__, b.requestFunction, nullptr);
        const int result = build(buffer, device, index, attempt);
        if (result != 0) {
            b.lastResult = result;
            if (b.request) {
                b.request->SetResult(result);
                b.request.reset();
            }
            b.Failed(result);
        }
        return result;
    };
    b.core = std::make_unique<CBatchCore>(std::move(devices), std::move(op), b, m_host.ReplyAddress());
    b.core->SetOutcome([this, &b](std::size_t index, const SBatchTargetState& state) {
        const bool unasked = state.outcome == BatchOutcome::NoAnswer && b.repeats == 0;
        m_host.SetStatusByMac(b.core->Target(index).netWorkMacAddress,
                              unasked ? std::string(kWindowNoAnswerText) : BatchOutcomeText(state));
    });
    b.core->SendAll();
    const int result = b.lastResult;
    m_lastFailure = b.lastFailure;
    if (b.core->Done()) return result;  // every request failed: nothing to wait for
    m_batches.push_back(std::move(batch));
    m_host.StartWindowTimer(b.timerId, kBatchWaitMs);
    return result;
}

bool CWindowBatches::OnReply(DeviceCommand command, std::string_view body) {
    for (auto& batch : m_batches) {
        if (batch->core->OnReply(command, body)) {
            // While its offer is on screen the batch stays; the offer ends it.
            if (batch->core->Done() && !batch->offering) {
                m_host.StopWindowTimer(batch->timerId);
                Remove(batch.get());
            }
            return true;
        }
    }
    return false;
}

bool CWindowBatches::OnTimer(int id) {
    if (OnSearchTimer(id)) return true;
    for (auto& batch : m_batches) {
        if (batch->timerId == id) {
            m_host.StopWindowTimer(id);
            EndWait(*batch);
            return true;
        }
    }
    return false;
}

const CBatchCore* CWindowBatches::Running(DeviceCommand command) const {
    for (const auto& batch : m_batches) {
        if (batch->command == command) return batch->core.get();
    }
    return nullptr;
}

void CWindowBatches::EndWait(Batch& batch) {
    CBatchCore& core = *batch.core;
    // A change verified by a search: the search first, before the offer and before "no
    // answer". A search that cannot be sent leaves the offer as it would be without it.
    if (core.WantsSearch() && !batch.searched) {
        batch.searched = true;
        const int timerId = kBatchSearchTimerBase + static_cast<int>(batch.command);
        Batch* self = &batch;
        const int sent = StartSearch(
            timerId, [self](const SVelmoraDevice& found) { self->core->OnSearchFound(found); },
            [this, self] {
                if (self->core->Done()) {
                    Remove(self);
                } else {
                    Offer(*self);
                }
            });
        if (sent == 0) {
            ZOLOG(32, "CVelmora::OnTimer", "batch %d searches for %zu devices",
                  static_cast<int>(batch.command), core.OpenTargets().size());
            return;
        }
    }
    Offer(batch);
}

void CWindowBatches::Offer(Batch& batch) {
    CBatchCore& core = *batch.core;
    batch.searched = false;
    const std::size_t open = core.OpenTargets().size();
    // An operation that may not be repeated, or not again, ends at once: offering it would
    // mislead.
    if (open > 0 && core.Repeatable(batch.repeats + 1) > 0) {
        // Asked again only when the operator says so: until then the batch is as it always was.
        const QString question =
            zo::Tr("%1台设备未应答，是否重试？").arg(static_cast<qulonglong>(open));
        batch.offering = true;
        const int answer = zo::MessageBox(m_host.DialogParent(), question,
                                          QString::fromUtf8("提示"),
                                          zo::MB_YESNO | zo::MB_ICONQUESTION);
        batch.offering = false;
        // The last silent device answered while the question was open: nothing to ask.
        if (core.Done()) {
            Remove(&batch);
            return;
        }
        if (answer == zo::IDYES) {
            ++batch.repeats;
            core.SetRetries(batch.repeats);
            if (core.Retry() > 0) {
                ZOLOG(32, "CVelmora::OnTimer", "batch %d asked %zu devices again",
                      static_cast<int>(batch.command), open);
                m_host.StartWindowTimer(batch.timerId, core.RetryWaitMs(kBatchWaitMs));
                return;
            }
        }
    }
    core.CloseUnanswered();
    Remove(&batch);
}

void CWindowBatches::Remove(Batch* batch) {
    CancelSearch(kBatchSearchTimerBase + static_cast<int>(batch->command));
    for (auto it = m_batches.begin(); it != m_batches.end(); ++it) {
        if (it->get() == batch) {
            m_batches.erase(it);
            return;
        }
    }
}

int CWindowBatches::SendSearchRound(Search& search) {
    char address[64] = {};
    int result = m_host.GetLocalAddress(address, sizeof address);
    if (result != 0) return result;
    // The refresh's request: the same text, built anew for each round.
    RequestWriter writer(search.buffer.Buffer());
    writer.Append("{\"ip\":\"%s\"}", address);
    result = writer.Finish(DeviceCommand::Search);
    if (result == 0) result = Send(search.buffer.Buffer());
    ++search.round;  // a round that could not leave is not tried again
    ZOLOG(result == 0 ? 32 : 64, "CVelmora::EnumDevice", "verification search round %zu, ERROR:%d",
          search.round, result);
    return result;
}

int CWindowBatches::StartSearch(int timerId, FoundFn found, std::function<void()> end) {
    CancelSearch(timerId);
    auto search = std::make_unique<Search>();
    search->timerId = timerId;
    search->found = std::move(found);
    search->end = std::move(end);
    search->buffer.GetSockBuffer(zolink::kSockBufferSize);
    search->started = std::chrono::steady_clock::now();
    const int result = SendSearchRound(*search);
    if (result != 0) return result;
    const int next = SearchRoundStartMs(search->round, m_searchWaitMs);
    m_searches.push_back(std::move(search));
    m_host.StartWindowTimer(timerId, next < m_searchWaitMs ? next : m_searchWaitMs);
    return 0;
}

void CWindowBatches::CancelSearch(int timerId) {
    for (auto it = m_searches.begin(); it != m_searches.end(); ++it) {
        if ((*it)->timerId == timerId) {
            m_host.StopWindowTimer(timerId);
            m_searches.erase(it);
            return;
        }
    }
}

bool CWindowBatches::OnSearchTimer(int id) {
    for (auto it = m_searches.begin(); it != m_searches.end(); ++it) {
        Search& search = **it;
        if (search.timerId != id) continue;
        m_host.StopWindowTimer(id);
        const long long elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                                      std::chrono::steady_clock::now() - search.started)
                                      .count();
        if (elapsed < m_searchWaitMs) {
            // The fixed rounds while the wait lasts (a timer may tick a little early).
            if (search.round < kFixedSearchRounds &&
                SearchRoundStartMs(search.round, m_searchWaitMs) <= elapsed + kTimerSlackMs)
                SendSearchRound(search);
            const int next = search.round < kFixedSearchRounds
                                 ? SearchRoundStartMs(search.round, m_searchWaitMs)
                                 : m_searchWaitMs;
            m_host.StartWindowTimer(id, next - elapsed > 1 ? static_cast<int>(next - elapsed) : 1);
            return true;
        }
        // Out of the list before its end runs: the end may start another search.
        std::unique_ptr<Search> ended = std::move(*it);
        m_searches.erase(it);
        if (ended->end) ended->end();
        return true;
    }
    return false;
}

void CWindowBatches::OnSearchDatagram(std::uint32_t senderAddress, std::uint16_t senderPort,
                                      std::string_view body, bool isFinal,
                                      SPreparedSearchAnswer* prepared) {
    const std::string local = m_host.ReplyAddress();
    // Every search hears every answer; the read-ahead serves the first.
    for (std::size_t i = 0; i < m_searches.size(); ++i) {
        Search& search = *m_searches[i];
        const SVelmoraDevice* found = search.discovery.OnSearchDatagram(
            senderAddress, senderPort, body, isFinal, local, search.store,
            i == 0 ? prepared : nullptr);
        if (found != nullptr && search.found) search.found(*found);
    }
}
