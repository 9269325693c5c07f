// The main window's side of the batch core: a batch operation's requests to the checked rows'
// devices, their outcomes written into the rows as they close, the wait on a window timer, and
// at its end the offer to ask the devices that gave no answer again. One batch per command code
// runs at a time; a new one of the same code takes its place (the rows of the old one keep what
// they show, and its late answers still reach them through the reply handler).
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "operations/batchcore.h"

class IOperationHost;

// Window timers of the waits: the base plus the command code.
inline constexpr int kBatchWaitTimerBase = 210;
// How long the answers of a batch are waited for after its requests (as a refresh waits).
inline constexpr int kBatchWaitMs = 3000;
// The row of a device that gave no answer to the batch and was not asked again.
inline constexpr char kWindowNoAnswerText[] = "未应答";

class CWindowBatches {
public:
    explicit CWindowBatches(IOperationHost& host);
    ~CWindowBatches();
    CWindowBatches(const CWindowBatches&) = delete;
    CWindowBatches& operator=(const CWindowBatches&) = delete;

    // Sends op's request to each target (null ones skipped) and starts the wait. requestFunction
    // names the per-request log lines ("CVelmora::ReStartDevice": "ReStartDevice before",
    // "ReStartDevice after, ERROR:%d"). Returns the last request's result (0 when every request
    // left, or there was none).
    int Start(const std::vector<const SVelmoraDevice*>& targets, SBatchOperation op,
              const char* requestFunction);
    // A reply of command; true when a running batch took it (its row is written).
    bool OnReply(DeviceCommand command, std::string_view body);
    // A window timer's tick; true when it was a batch's wait.
    bool OnTimer(int id);
    // The batch of a command code; null when none runs.
    const CBatchCore* Running(DeviceCommand command) const;
    // Where the requests go instead of the host's socket (null: the socket), for tests that
    // run the flows without a network.
    void SetSender(IBatchSender* sender) { m_sender = sender; }

private:
    struct Batch;
    void EndWait(Batch& batch);
    void Remove(Batch* batch);

    IOperationHost& m_host;
    IBatchSender* m_sender = nullptr;
    std::vector<std::unique_ptr<Batch>> m_batches;
};
