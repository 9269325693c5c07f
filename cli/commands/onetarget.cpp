// One device at a time on the batch core.
#include "commands/onetarget.h"

#include <cstdio>

#include "batchinterrupt.h"
#include "batchoutput.h"

using std::chrono::milliseconds;

COneTarget::COneTarget(SRun& run, std::size_t index, SBatchOperation operation)
    : m_run(run),
      m_index(index),
      m_sender(run.session),
      m_core({run.targets[index]}, std::move(operation), m_sender, run.identity.localAddress) {
    m_core.SetRetries(run.o.retries);
    if (index < run.unseen.size() && run.unseen[index]) m_core.SetUnseen(0);
    SBatchRow* row = &run.rows[index];
    m_core.SetOutcome([row](std::size_t, const SBatchTargetState& state) {
        SetRowOutcome(row, state);
    });
}

void COneTarget::Receive(BatchClock::time_point until, const std::function<bool()>& done) {
    m_run.session.Receive(m_dispatcher, until,
                          [&] { return m_core.Done() || (done && done()); });
}

void COneTarget::Run(const std::function<void(int attempt)>& exchange) {
    // Bound here, not in the constructor: the command is the one the descriptor was given.
    m_dispatcher.Bind(m_core.Command(), [this](const ReplyDatagram& reply) {
        m_core.OnReply(std::string_view(reply.body, reply.bodyLength));
    });
    if (BatchInterrupted()) {
        // Nothing went out: the device's turn never came.
        m_core.Stop();
        SBatchRow& row = m_run.rows[m_index];
        SetRowFailure(&row, kNotStartedText);
        row.detail = "interrupted before its turn: nothing sent";
        return;
    }
    if (m_core.SendAll() == 0) return;  // the request could not be sent: closed
    for (int attempt = 0;; ++attempt) {
        if (exchange) {
            exchange(attempt);
        } else {
            const int waitMs = m_run.AnswerMs();
            Receive(attempt == 0 ? m_run.WaitEnd()
                                 : BatchClock::now() + milliseconds(m_core.RetryWaitMs(waitMs)));
        }
        if (m_core.Done()) return;
        // Interrupted: no repeat; what went out and is unanswered is the caller's to close.
        if (BatchInterrupted()) return;
        if (m_core.Retry() == 0) return;
        if (m_run.o.verbosity > 0)
            std::fprintf(stderr, "zobatch: %s asked again\n",
                         TerminalText(m_core.Target(0).netWorkMacAddress).c_str());
    }
}
