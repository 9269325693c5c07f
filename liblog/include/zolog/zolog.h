// libZoLog: the process-wide queued, rolling log file. Every function may be called from any
// thread at any time; text arguments are zero-terminated and owned by the caller, who keeps them.
//
// The queue between the callers and the writer thread holds at most ZOLOG_QUEUE_BYTES of line
// buffers (32 MiB: some 60 000 lines of up to 500 bytes; a buffer is reused, never freed, so
// this is also what the queue keeps of the process's memory). A line that finds the queue full
// is dropped and counted, never waited for: no caller blocks on a slow or stalled disk. Once
// the writer catches up it writes, where the lines went missing, one line at level E (stamped
// as the line after it, or when written if none follows yet), whatever the minimum level:
//   "[<writer thread>  logstates::PushLine->0] <count> log lines dropped: the queue was full"
#pragma once

#include <cstddef>
#include <string>

#if defined(ZOLOG_BUILDING)
#define ZOLOG_API __attribute__((visibility("default")))
#else
#define ZOLOG_API
#endif

// Levels and the letter a written line carries.
enum ZoLogLevel {
    ZOLOG_DEBUG = 16,    // D
    ZOLOG_INFO = 32,     // I
    ZOLOG_WARNING = 48,  // W
    ZOLOG_ERROR = 64,    // E
    ZOLOG_FATAL = 80     // F
};

// The most bytes of line buffers the queue holds (each buffer: its text room and 32 bytes).
constexpr std::size_t ZOLOG_QUEUE_BYTES = 32u * 1024u * 1024u;

// All eight functions are exported under their bare names.
extern "C" {
// Counts one more client. Opens nothing.
ZOLOG_API void LogInit();
// Counts one client less and prints the new count; at exactly 0 it writes every queued line,
// ends the file with two line feeds and closes it.
ZOLOG_API void LogExit();
// Sets up the log file (a relative path is taken from the working folder; '/' or '\' separate;
// the folder chain is created) and starts the writer. 0 done, 1 shared (refused), 7 the folder
// cannot be created (also a bare file name: write "./name"), 8 the file cannot be opened (also
// a path longer than 259 characters or too little free space).
ZOLOG_API int SetLogFilePathA(const char* path);
// Copies the path of the file being written. 0 done, 2 no log file is set up, 6 a null buffer,
// a size of 0 or less, or a buffer too small for the whole path (then it holds "").
ZOLOG_API int GetLogFilePathA(char* buffer, int size);
// Minimum level, largest file size in bytes (0 or less: no rolling), folder size limit (low,
// high; 0 off), age limit in days (0 off), free-space minimum (low, high; 0 off).
// 0 done, 1 shared (refused). Takes effect for the next line written.
ZOLOG_API int SetLogAttribute(int minLevel, int maxFileSize, unsigned folderLimitLow,
                              unsigned folderLimitHigh, int ageDays, unsigned freeSpaceLow,
                              unsigned freeSpaceHigh);
// Formats one line in the caller's thread and queues it; never waits for the file and reports
// nothing (a line that finds the queue full is counted, see above). `file` is cut after its
// last '\', `function` after its last ':'.
ZOLOG_API void AppendLogA(int level, const char* file, const char* function, int line,
                          const char* format, ...) __attribute__((format(printf, 5, 6)));
// Removes the log files older than the age limit now; nothing while the limit is 0.
ZOLOG_API void RemoveFileByTime();

// The formatted text, owned by the caller. A C++ result behind a bare name: callers are C++.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wreturn-type-c-linkage"
#endif
ZOLOG_API std::string StringFormatA(const char* format, ...) __attribute__((format(printf, 1, 2)));
#if defined(__clang__)
#pragma clang diagnostic pop
#endif
}
