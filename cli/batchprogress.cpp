// The progress line of zobatch's transfers.
#include "batchprogress.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

CProgress::CProgress(const SBatchOptions& o, std::string what, std::uint64_t total)
    : m_quiet(o.verbosity < 0 || (o.verbosity == 0 && isatty(STDERR_FILENO) != 1)),
      m_tty(isatty(STDERR_FILENO) == 1), m_what(std::move(what)),
      m_total(total), m_start(BatchClock::now()) {}

void CProgress::Show(std::uint64_t done) {
    if (m_quiet || m_total == 0) return;
    const double fraction = std::min(1.0, static_cast<double>(done) / m_total);
    if (m_tty) {
        const double elapsed = std::chrono::duration<double>(BatchClock::now() - m_start).count();
        const double eta = fraction > 0 ? elapsed * (1 - fraction) / fraction : 0;
        const int filled = static_cast<int>(fraction * 30);
        std::fprintf(stderr, "\r%s [%-30s] %3d%% %llu/%llu bytes ETA %.0fs", m_what.c_str(),
                     std::string(filled, '#').c_str(), static_cast<int>(fraction * 100),
                     static_cast<unsigned long long>(done),
                     static_cast<unsigned long long>(m_total), eta);
        m_open = true;
    } else {
        // A line each time another tenth is passed, with the share actually sent.
        const int tenth = static_cast<int>(fraction * 10);
        if (tenth > m_lastTenth) {
            m_lastTenth = tenth;
            std::fprintf(stderr, "%s: %d%% (%llu of %llu bytes)\n", m_what.c_str(),
                         static_cast<int>(fraction * 100), static_cast<unsigned long long>(done),
                         static_cast<unsigned long long>(m_total));
        }
    }
}

void CProgress::Finish() {
    if (m_open) std::fputc('\n', stderr);
    m_open = false;
}
