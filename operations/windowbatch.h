// The main window's side of the batch core: a batch operation's requests to the checked rows'
// devices, their outcomes written into the rows as they close, the wait on a window timer, and
// at its end the offer to ask the devices that gave no answer again. One batch per command code
// runs at a time; a new one of the same code takes its place (the rows of the old one keep what
// they show, and its late answers still reach them through the reply handler). Where an
// operation is verified by a search (a static address change), that search runs beside the
// device list: its answers go to the batch, never into the list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "operations/batchcore.h"

struct SPreparedSearchAnswer;

class IOperationHost;

// Window timers of the waits: the base plus the command code.
inline constexpr int kBatchWaitTimerBase = 210;
// Window timers of the batches' verification searches: the base plus the command code.
inline constexpr int kBatchSearchTimerBase = 240;
// The window timer of the search that verifies a batch upgrade.
inline constexpr int kUpgradeCheckTimer = 270;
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
    // failureFunction, when given, logs "SendTo fail, ERROR:%d" under it for each request that
    // could not be built or sent.
    int Start(const std::vector<const SVelmoraDevice*>& targets, SBatchOperation op,
              const char* requestFunction, const char* failureFunction = nullptr);
    // The result of the last request of the last Start that could not be built or sent; 0 when
    // every one left.
    int LastFailure() const { return m_lastFailure; }
    // A reply of command; true when a running batch took it (its row is written).
    bool OnReply(DeviceCommand command, std::string_view body);
    // A window timer's tick; true when it was a batch's wait.
    bool OnTimer(int id);
    // The batch of a command code; null when none runs.
    const CBatchCore* Running(DeviceCommand command) const;
    // Where the requests go instead of the host's socket (null: the socket), for tests that
    // run the flows without a network.
    void SetSender(IBatchSender* sender) { m_sender = sender; }

    // --- Searches beside the device list ---
    // Sends the search request in rounds (as a refresh does) and, for the wait of a batch,
    // hands every device that answers to found, once; then end runs, on window timer timerId.
    // A search of the same timer takes the place of the one running. 0 when the first request
    // left (otherwise nothing runs and end is not called).
    using FoundFn = std::function<void(const SVelmoraDevice& found)>;
    int StartSearch(int timerId, FoundFn found, std::function<void()> end);
    // The wait of the searches (default kBatchWaitMs), for tests.
    void SetSearchWaitMs(int waitMs) { m_searchWaitMs = waitMs; }
    // Ends the search of timerId without calling its end.
    void CancelSearch(int timerId);
    // Whether a search beside the list is waiting for answers.
    bool Searching() const { return !m_searches.empty(); }
    // A search datagram (the window's reply dispatch hands them here while Searching()).
    // prepared: the socket's read-ahead of it, or null.
    void OnSearchDatagram(std::uint32_t senderAddress, std::uint16_t senderPort,
                          std::string_view body, bool isFinal, SPreparedSearchAnswer* prepared);

private:
    struct Batch;
    struct Search;
    void EndWait(Batch& batch);
    void Offer(Batch& batch);
    void Remove(Batch* batch);
    int SendSearchRound(Search& search);
    bool OnSearchTimer(int id);
    int Send(const SockBuffer* buffer);

    IOperationHost& m_host;
    IBatchSender* m_sender = nullptr;
    int m_lastFailure = 0;
    int m_searchWaitMs = kBatchWaitMs;
    std::vector<std::unique_ptr<Batch>> m_batches;
    std::vector<std::unique_ptr<Search>> m_searches;
};
