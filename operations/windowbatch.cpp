// The window's batches on the batch core.
#include "operations/windowbatch.h"

#include <zolog/zologmacro.h>

#include <QString>
#include <optional>
#include <string>

#include "link/broadcast.h"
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
    int lastResult = 0;
    int repeats = 0;  // rounds the operator asked for
    BatchRepeat repeat = BatchRepeat::Never;

    int Send(const SockBuffer* buffer) override {
        const int result = sender != nullptr ? sender->Send(buffer)
                                             : host->Socket().SendTo(buffer, zolink::kDevicePort);
        lastResult = result;
        if (request) {
            request->SetResult(result);
            request.reset();
        }
        return result;
    }
};

CWindowBatches::CWindowBatches(IOperationHost& host) : m_host(host) {}
CWindowBatches::~CWindowBatches() = default;

int CWindowBatches::Start(const std::vector<const SVelmoraDevice*>& targets, SBatchOperation op,
                          const char* requestFunction) {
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
    if (b.core->Done()) return result;  // every request failed: nothing to wait for
    m_batches.push_back(std::move(batch));
    m_host.StartWindowTimer(b.timerId, kBatchWaitMs);
    return result;
}

bool CWindowBatches::OnReply(DeviceCommand command, std::string_view body) {
    for (auto& batch : m_batches) {
        if (batch->core->OnReply(command, body)) {
            if (batch->core->Done()) {
                m_host.StopWindowTimer(batch->timerId);
                Remove(batch.get());
            }
            return true;
        }
    }
    return false;
}

bool CWindowBatches::OnTimer(int id) {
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
    const std::size_t open = core.OpenTargets().size();
    // An operation that may not be repeated, or not again, ends at once: offering it would
    // mislead.
    if (open > 0 && core.Repeatable(batch.repeats + 1) > 0) {
        // Asked again only when the operator says so: until then the batch is as it always was.
        const QString question =
            zo::Tr("%1台设备未应答，是否重试？").arg(static_cast<qulonglong>(open));
        if (zo::MessageBox(m_host.DialogParent(), question, QString::fromUtf8("提示"),
                           zo::MB_YESNO | zo::MB_ICONQUESTION) == zo::IDYES) {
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
    for (auto it = m_batches.begin(); it != m_batches.end(); ++it) {
        if (it->get() == batch) {
            m_batches.erase(it);
            return;
        }
    }
}
