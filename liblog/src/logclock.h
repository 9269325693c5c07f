// The clock the log writer reads for its daily clean-up and for file ages. Private to the library;
// its own tests replace the functions so the clean-up hour need not be waited for.
#pragma once

#include <cstdint>

struct LogClock {
    int64_t (*nowSeconds)();  // seconds since 1970-01-01 UTC
    int (*localHour)();       // 0-23, local time
};

// The clock in use; not thread-safe to change while a log file is being written.
LogClock& GetLogClock();
// Puts the system clock back.
void ResetLogClock();
