// One device at a time on the batch core, for the operations whose answers cannot be told
// apart by device (log pieces, a parameter refusal, an upload's answers in step): a core of the
// one target in flight, so that whatever arrives meanwhile is that target's. Qt-free.
#pragma once

#include <cstddef>
#include <functional>

#include "batchrun.h"

class COneTarget {
public:
    // The core of run.targets[index] alone, its outcome written into run.rows[index], the
    // operation's command bound to it, the repeats --retry allows.
    COneTarget(SRun& run, std::size_t index, SBatchOperation operation);
    COneTarget(const COneTarget&) = delete;
    COneTarget& operator=(const COneTarget&) = delete;

    // Sends the request, then runs `exchange` after it and after each repeat: it takes the
    // answers (and sends the further steps) until the target closes or this try has failed.
    // The default takes the answers until the wait (--timeout, else the command's own) has
    // passed. Returns with the target closed or with no repeat left, and at once once the run is
    // interrupted: no repeat then, and a request never sent reads not started. An open target is
    // the caller's to Finish or CloseUnanswered.
    void Run(const std::function<void(int attempt)>& exchange = {});
    // Takes the answers until `until` or until `done` (or the target's close, or an interrupt).
    void Receive(BatchClock::time_point until, const std::function<bool()>& done = {});

    CBatchCore& Core() { return m_core; }
    CReplyDispatcher& Dispatcher() { return m_dispatcher; }

private:
    class CSender : public IBatchSender {
    public:
        explicit CSender(CBatchSession& session) : m_session(session) {}
        int Send(const SockBuffer* buffer) override { return m_session.Send(buffer); }

    private:
        CBatchSession& m_session;
    };

    SRun& m_run;
    std::size_t m_index;
    CSender m_sender;
    CBatchCore m_core;
    CReplyDispatcher m_dispatcher;
};
