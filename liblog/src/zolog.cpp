// The exported log functions: they format in the caller's thread and hand the line to the one
// process-wide logger.
#include "zolog/zolog.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "logstates.h"

namespace {

using Logger = ZoSingleionBase<LogStates>;

// The prefix "[tid  file::function->line] " is cut to this length, as a 1023-byte buffer would.
constexpr size_t kPrefixLimit = 1022;
// Room for the usual line on the stack; longer ones go to the heap.
constexpr size_t kStackText = 2048;

// Kernel thread id, cached per thread; a fork makes every cached id stale.
std::atomic<unsigned> g_forkGeneration{1};

void ChildAfterFork() {
    g_forkGeneration.fetch_add(1, std::memory_order_relaxed);
    if (LogStates* logger = Logger::PeekInstance()) {
        logger->AfterFork();
    }
}

__attribute__((constructor)) void RegisterForkHandler() {
    pthread_atfork(nullptr, nullptr, ChildAfterFork);
}

// The library is going away (unloaded, or the process is ending): lines still queued are
// written and the file is closed.
__attribute__((destructor)) void UnloadLogger() {
    if (LogStates* logger = Logger::PeekInstance()) {
        logger->Unload();
    }
}

int CurrentThreadId() {
    struct Cached {
        unsigned generation;
        int id;
    };
    thread_local Cached cached{0, 0};
    const unsigned generation = g_forkGeneration.load(std::memory_order_relaxed);
    if (cached.generation != generation) {
        cached.id = static_cast<int>(gettid());
        cached.generation = generation;
    }
    return cached.id;
}

const char* AfterLast(const char* text, char separator) {
    if (text == nullptr) {
        return "";
    }
    const char* last = strrchr(text, separator);
    return last != nullptr ? last + 1 : text;
}

// A text buffer that starts on the caller's stack and moves to the heap when it must grow.
class LineText {
public:
    LineText() = default;
    ~LineText() {
        if (m_data != m_stack) {
            free(m_data);
        }
    }
    LineText(const LineText&) = delete;
    LineText& operator=(const LineText&) = delete;

    char* data() { return m_data; }
    size_t capacity() const { return m_capacity; }
    // Keeps the first `keep` bytes. False when memory ran out.
    bool Grow(size_t capacity, size_t keep) {
        if (capacity <= m_capacity) {
            return true;
        }
        char* bigger = static_cast<char*>(malloc(capacity));
        if (bigger == nullptr) {
            return false;
        }
        memcpy(bigger, m_data, keep);
        if (m_data != m_stack) {
            free(m_data);
        }
        m_data = bigger;
        m_capacity = capacity;
        return true;
    }

private:
    char m_stack[kStackText];
    char* m_data = m_stack;
    size_t m_capacity = kStackText;
};

// Appends the printf-style text at `offset`, growing the buffer until it fits. A format the
// formatter rejects gives an empty text. Returns the length of everything in the buffer.
char* PutText(char* out, const char* text, size_t length) {
    memcpy(out, text, length);
    return out + length;
}

// Decimal text of value. (The standard's own converter would make the library impossible to
// unload: its digit table is a process-unique symbol.)
char* PutUnsigned(char* out, unsigned long long value) {
    char digits[20];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (n > 0) {
        *out++ = digits[--n];
    }
    return out;
}

char* PutSigned(char* out, long long value) {
    unsigned long long magnitude = static_cast<unsigned long long>(value);
    if (value < 0) {
        *out++ = '-';
        magnitude = 0ull - magnitude;
    }
    return PutUnsigned(out, magnitude);
}

// The plain conversions most lines use (%d %i %u, each with an optional l, %s, %c and %%), with
// no flags, width or precision, formatted without the general formatter and exactly as it would.
// -1 for any other format, or when the text does not fit: then the general way is taken.
long FastFormat(char* out, size_t room, const char* format, va_list args) {
    for (const char* p = format; (p = strchr(p, '%')) != nullptr;) {
        ++p;
        if (*p == 'l' && (p[1] == 'd' || p[1] == 'i' || p[1] == 'u')) {
            ++p;
        }
        if (*p != 'd' && *p != 'i' && *p != 'u' && *p != 's' && *p != 'c' && *p != '%') {
            return -1;
        }
        ++p;
    }
    if (room < 24) {
        return -1;
    }
    char* o = out;
    char* const end = out + room - 1;  // room for the terminator
    for (const char* p = format; *p != '\0';) {
        if (*p != '%') {
            const char* next = strchrnul(p, '%');
            const size_t length = static_cast<size_t>(next - p);
            if (length > static_cast<size_t>(end - o)) {
                return -1;
            }
            o = PutText(o, p, length);
            p = next;
            continue;
        }
        ++p;
        const bool isLong = *p == 'l';
        p += isLong ? 1 : 0;
        if (end - o < 21) {
            return -1;  // room for any number
        }
        switch (*p++) {
            case '%':
                *o++ = '%';
                break;
            case 'c':
                *o++ = static_cast<char>(va_arg(args, int));
                break;
            case 's': {
                const char* text = va_arg(args, const char*);
                if (text == nullptr) {
                    text = "(null)";
                }
                const size_t length = strlen(text);
                if (length > static_cast<size_t>(end - o)) {
                    return -1;
                }
                o = PutText(o, text, length);
                break;
            }
            case 'u':
                o = PutUnsigned(o, isLong ? va_arg(args, unsigned long) : va_arg(args, unsigned));
                break;
            default:  // d, i
                o = PutSigned(o, isLong ? va_arg(args, long) : va_arg(args, int));
                break;
        }
    }
    *o = '\0';
    return o - out;
}

size_t FormatAt(LineText& text, size_t offset, const char* format, va_list args) {
    if (format == nullptr) {
        format = "";
    }
    va_list fast;
    va_copy(fast, args);
    const long quick = FastFormat(text.data() + offset, text.capacity() - offset, format, fast);
    va_end(fast);
    if (quick >= 0) {
        return offset + static_cast<size_t>(quick);
    }
    for (;;) {
        const size_t room = text.capacity() - offset;
        va_list copy;
        va_copy(copy, args);
        const int n = vsnprintf(text.data() + offset, room, format, copy);
        va_end(copy);
        if (n < 0) {
            text.data()[offset] = '\0';
            return offset;
        }
        if (static_cast<size_t>(n) < room) {
            return offset + static_cast<size_t>(n);
        }
        if (!text.Grow(offset + static_cast<size_t>(n) + 1, offset)) {
            return offset + room - 1;  // out of memory: what fitted
        }
    }
}

// "[tid  file::function->line] " at the start of the buffer; returns its length.
size_t FormatPrefix(char* out, int threadId, const char* file, const char* function, int line) {
    const size_t fileLength = strlen(file);
    const size_t functionLength = strlen(function);
    if (fileLength + functionLength + 40 <= kPrefixLimit) {
        char* p = out;
        *p++ = '[';
        p = PutSigned(p, threadId);
        p = PutText(p, "  ", 2);
        p = PutText(p, file, fileLength);
        p = PutText(p, "::", 2);
        p = PutText(p, function, functionLength);
        p = PutText(p, "->", 2);
        p = PutSigned(p, line);
        p = PutText(p, "] ", 2);
        return static_cast<size_t>(p - out);
    }
    const int n =
        snprintf(out, kPrefixLimit + 1, "[%d  %s::%s->%d] ", threadId, file, function, line);
    return n < 0 ? 0 : std::min(static_cast<size_t>(n), kPrefixLimit);
}

}  // namespace

extern "C" {

ZOLOG_API void LogInit() {
    Logger::GetInstance()->AddClient();
}

ZOLOG_API void LogExit() {
    Logger::GetInstance()->RemoveClient();
}

ZOLOG_API int SetLogFilePathA(const char* path) {
    return Logger::GetInstance()->SetLogFilePath(path);
}

ZOLOG_API int GetLogFilePathA(char* buffer, int size) {
    return Logger::GetInstance()->GetCurrentPath(buffer, size);
}

ZOLOG_API int SetLogAttribute(int minLevel, int maxFileSize, unsigned folderLimitLow,
                              unsigned folderLimitHigh, int ageDays, unsigned freeSpaceLow,
                              unsigned freeSpaceHigh) {
    const uint64_t folderLimit = static_cast<uint64_t>(folderLimitHigh) << 32 | folderLimitLow;
    const uint64_t freeSpace = static_cast<uint64_t>(freeSpaceHigh) << 32 | freeSpaceLow;
    return Logger::GetInstance()->SetAttributes(minLevel, static_cast<int64_t>(maxFileSize),
                                                folderLimit, ageDays, freeSpace);
}

ZOLOG_API void AppendLogA(int level, const char* file, const char* function, int line,
                          const char* format, ...) {
    LogStates* logger = Logger::GetInstance();
    // The same outcome as PushLine's own tests, without formatting a line nobody writes.
    if (level < logger->MinLevel() || !logger->IsRunning()) {
        return;
    }
    LineText text;
    const size_t prefixLength = FormatPrefix(text.data(), CurrentThreadId(), AfterLast(file, '\\'),
                                             AfterLast(function, ':'), line);
    va_list args;
    va_start(args, format);
    const size_t length = FormatAt(text, prefixLength, format, args);
    va_end(args);
    logger->PushLine(level, text.data(), length);
}

ZOLOG_API void RemoveFileByTime() {
    Logger::GetInstance()->RemoveFileByTime();
}

ZOLOG_API std::string StringFormatA(const char* format, ...) {
    Logger::GetInstance();
    LineText text;
    va_list args;
    va_start(args, format);
    const size_t length = FormatAt(text, 0, format, args);
    va_end(args);
    return std::string(text.data(), length);
}

}  // extern "C"
