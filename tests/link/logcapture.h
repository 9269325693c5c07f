// Test seam for log lines: the test binaries define AppendLogA themselves, so every line the
// link writes is kept in memory (and nothing reaches a log file).
#pragma once

#include <string>
#include <vector>

struct CapturedLine {
    int level;
    std::string file;
    std::string function;
    std::string text;
};

// Lines written since the last ClearLog; safe from any thread.
std::vector<CapturedLine> LoggedLines();
void ClearLog();
// True when a line with exactly this level, function and text was written.
bool Logged(int level, const std::string& function, const std::string& text);
