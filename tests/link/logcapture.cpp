// Captures the log lines of the link in memory (see logcapture.h).
#include "logcapture.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace {
std::mutex gMutex;
std::vector<CapturedLine> gLines;
}  // namespace

extern "C" __attribute__((visibility("default"))) void AppendLogA(int level, const char* file,
                                                                  const char* function, int line,
                                                                  const char* format, ...) {
    char text[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::lock_guard<std::mutex> lock(gMutex);
    gLines.push_back({level, file ? file : "", function ? function : "", text});
}

std::vector<CapturedLine> LoggedLines() {
    std::lock_guard<std::mutex> lock(gMutex);
    return gLines;
}

void ClearLog() {
    std::lock_guard<std::mutex> lock(gMutex);
    gLines.clear();
}

bool Logged(int level, const std::string& function, const std::string& text) {
    std::lock_guard<std::mutex> lock(gMutex);
    for (const auto& l : gLines) {
        if (l.level == level && l.function == function && l.text == text) return true;
    }
    return false;
}
