// Progress of a transfer on standard error: one bar with bytes and ETA on a terminal, a plain
// line per tenth otherwise, nothing when quiet. Qt-free.
#pragma once

#include <cstdint>
#include <string>

#include "batchoptions.h"
#include "batchsession.h"

class CProgress {
public:
    CProgress(const SBatchOptions& o, std::string what, std::uint64_t total);
    ~CProgress() { Finish(); }
    CProgress(const CProgress&) = delete;
    CProgress& operator=(const CProgress&) = delete;
    void Show(std::uint64_t done);
    void Finish();

private:
    bool m_quiet, m_tty;
    std::string m_what;
    std::uint64_t m_total;
    BatchClock::time_point m_start;
    int m_lastTenth = -1;
    bool m_open = false;
};
