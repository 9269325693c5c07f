// libZoLog: the process-wide queued, rolling log file. Every function may be called from any
// thread at any time; text arguments are zero-terminated and owned by the caller.
#pragma once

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

extern "C" {
ZOLOG_API void LogInit();
ZOLOG_API void LogExit();
// 0 done, 1 shared (refused), 7 folder cannot be created, 8 file cannot be opened.
ZOLOG_API int SetLogFilePathA(const char* path);
// 0 done, 2 not answered, 6 bad buffer.
ZOLOG_API int GetLogFilePathA(char* buffer, int size);
// minimum level, largest file size, folder limit (low, high), age limit in days,
// free-space minimum (low, high). 0 done, 1 shared (refused).
ZOLOG_API int SetLogAttribute(int minLevel, int maxFileSize, unsigned folderLimitLow,
                              unsigned folderLimitHigh, int ageDays, unsigned freeSpaceLow,
                              unsigned freeSpaceHigh);
ZOLOG_API void AppendLogA(int level, const char* file, const char* function, int line,
                          const char* format, ...) __attribute__((format(printf, 5, 6)));
ZOLOG_API void RemoveFileByTime();
}

// The formatted text, owned by the caller (C++ linkage).
ZOLOG_API std::string StringFormatA(const char* format, ...) __attribute__((format(printf, 1, 2)));
