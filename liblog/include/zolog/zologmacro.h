// The program's own log lines: ZOLOG(level, "Class::Operation", format, ...) writes one line
// through AppendLogA with this source file's base name (no folder, no extension, e.g.
// "broadcast") and line.
#pragma once

#include <cstddef>

#include "zolog.h"

// Base name of a source path without its extension, computed at compile time.
template <std::size_t N>
struct ZoSourceName {
    char text[N]{};
    constexpr ZoSourceName(const char (&path)[N]) {
        std::size_t begin = 0;
        std::size_t end = N - 1;
        for (std::size_t i = 0; i + 1 < N; ++i) {
            if (path[i] == '/' || path[i] == '\\') begin = i + 1;
        }
        for (std::size_t i = begin; i + 1 < N; ++i) {
            if (path[i] == '.') end = i;
        }
        std::size_t k = 0;
        for (std::size_t i = begin; i < end; ++i) text[k++] = path[i];
        text[k] = '\0';
    }
};

#define ZOLOG(level, function, ...)                                                   \
    do {                                                                              \
        static constexpr ZoSourceName zoSourceName_{__FILE__};                        \
        ::AppendLogA((level), zoSourceName_.text, (function), __LINE__, __VA_ARGS__); \
    } while (0)
#define ZOLOG_I(function, ...) ZOLOG(ZOLOG_INFO, function, __VA_ARGS__)
#define ZOLOG_E(function, ...) ZOLOG(ZOLOG_ERROR, function, __VA_ARGS__)

// The entry and exit lines of one operation, naming it once:
//
//     ZOLOG_SCOPE(scope, "CVelmora::EnumDevice");   // "EnumDevice before"
//     ...
//     scope.SetResult(result);                      // at exit: "EnumDevice after, ERROR:%d"
//
// Without SetResult the exit line is "EnumDevice after". The name in the lines is the function's
// part after "::" unless one is given: ZOLOG_SCOPE_NAMED(scope, "Class::Operation", "Name").
// Both lines carry the line number of the scope's creation.
class ZoLogScope {
public:
    ZoLogScope(const char* source, int line, const char* function, const char* name)
        : m_source(source), m_function(function), m_name(name ? name : OperationOf(function)),
          m_line(line) {
        ::AppendLogA(32, m_source, m_function, m_line, "%s before", m_name);
    }
    ~ZoLogScope() {
        if (m_skip) return;
        if (m_hasResult) {
            ::AppendLogA(32, m_source, m_function, m_line, "%s after, ERROR:%d", m_name, m_result);
        } else {
            ::AppendLogA(32, m_source, m_function, m_line, "%s after", m_name);
        }
    }
    ZoLogScope(const ZoLogScope&) = delete;
    ZoLogScope& operator=(const ZoLogScope&) = delete;

    void SetResult(int result) {
        m_result = result;
        m_hasResult = true;
    }
    // An early way out that the operation's log has always shown by its entry line alone.
    void SkipExitLine() { m_skip = true; }

private:
    static const char* OperationOf(const char* function) {
        const char* name = function;
        for (const char* p = function; p && *p; ++p) {
            if (p[0] == ':' && p[1] == ':') name = p + 2;
        }
        return name ? name : "";
    }

    const char* m_source;
    const char* m_function;
    const char* m_name;
    int m_line;
    int m_result = 0;
    bool m_hasResult = false;
    bool m_skip = false;
};

#define ZOLOG_SCOPE_NAMED(variable, function, name)                                 \
    static constexpr ZoSourceName variable##SourceName_{__FILE__};                  \
    ZoLogScope variable(variable##SourceName_.text, __LINE__, (function), (name))
#define ZOLOG_SCOPE(variable, function) ZOLOG_SCOPE_NAMED(variable, function, nullptr)
