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
