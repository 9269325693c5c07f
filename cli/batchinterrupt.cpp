// The run's interruption.
#include "batchinterrupt.h"

#include <signal.h>

#include <atomic>

namespace {

// The signal handler sets this flag, and RunBatchCommand reads it through BatchInterrupted to
// choose the exit code.
std::atomic<bool> gInterrupted{false};

void OnSignal(int) {
    gInterrupted.store(true);
    // The next one ends the program: the operator asked twice.
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    ::sigaction(SIGINT, &plain, nullptr);
    ::sigaction(SIGTERM, &plain, nullptr);
}

}  // namespace

void InstallInterruptHandlers() {
    // Cleared before the handlers go in; clearing it afterwards could wipe out a signal that had
    // just arrived.
    gInterrupted.store(false);
    for (int signal : {SIGINT, SIGTERM}) {
        struct sigaction previous {};
        // The null action makes this call a pure query, changing nothing yet.
        if (::sigaction(signal, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = OnSignal;
        sigemptyset(&action.sa_mask);
        ::sigaction(signal, &action, nullptr);
    }
}

bool BatchInterrupted() { return gInterrupted.load(); }
