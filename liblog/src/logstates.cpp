// The logger: client threads stamp lines and queue them; one writer thread appends them to the
// log file in batches, rolls the file when it is full and removes old files.
#include "logstates.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zobase/zofile.h>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>

#include "logclock.h"

namespace {

constexpr uint32_t kNewLineCapacity = 526;
constexpr size_t kMaxPathLength = 259;
// Lines written per hold of the file lock, so settings calls never wait behind a whole burst.
constexpr size_t kLinesPerChunk = 2048;
constexpr size_t kOutputBufferBytes = 256 * 1024;
constexpr int64_t kSecondsPerDay = 86400;

int64_t SystemNowSeconds() {
    return static_cast<int64_t>(time(nullptr));
}

int SystemLocalHour() {
    // The writer asks for every line; the time-zone code runs once per second at most.
    thread_local int64_t cachedSecond = -1;
    thread_local int cachedHour = 0;
    const int64_t now = SystemNowSeconds();
    if (now != cachedSecond) {
        const time_t t = static_cast<time_t>(now);
        struct tm local;
        localtime_r(&t, &local);
        cachedHour = local.tm_hour;
        cachedSecond = now;
    }
    return cachedHour;
}

LogClock g_clock{SystemNowSeconds, SystemLocalHour};

char LevelLetter(int level) {
    switch (level) {
        case 16:
            return 'D';
        case 32:
            return 'I';
        case 48:
            return 'W';
        case 64:
            return 'E';
        case 80:
            return 'F';
        default:
            return 0;
    }
}

// "YYYY-MM-DD hh:mm:ss.mmm" of now, local time. The part up to the seconds is built once per
// second per thread; only the milliseconds change in between.
size_t FormatStamp(char* out) {
    struct Cache {
        int64_t second;
        size_t length;
        char text[48];
    };
    thread_local Cache cache{-1, 0, {}};
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    if (now.tv_sec != cache.second) {
        const time_t t = now.tv_sec;
        struct tm local;
        localtime_r(&t, &local);
        const int n = snprintf(
            cache.text, sizeof cache.text, "%04u-%02u-%02u %02u:%02u:%02u.",
            static_cast<unsigned>(local.tm_year + 1900), static_cast<unsigned>(local.tm_mon + 1),
            static_cast<unsigned>(local.tm_mday), static_cast<unsigned>(local.tm_hour),
            static_cast<unsigned>(local.tm_min), static_cast<unsigned>(local.tm_sec));
        cache.length = n > 0 ? std::min(static_cast<size_t>(n), sizeof cache.text - 1) : 0;
        cache.second = now.tv_sec;
    }
    memcpy(out, cache.text, cache.length);
    const unsigned ms = static_cast<unsigned>(now.tv_nsec / 1000000);
    out[cache.length] = static_cast<char>('0' + ms / 100);
    out[cache.length + 1] = static_cast<char>('0' + ms / 10 % 10);
    out[cache.length + 2] = static_cast<char>('0' + ms % 10);
    return cache.length + 3;
}

// Asks for a cache line that this thread is about to write. Asked for reading only, a line the
// writer thread still holds would have to be asked for again at the write, on the caller's time.
#if defined(__x86_64__) || defined(__i386__)
bool HasPrefetchForWriting() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    return __get_cpuid(0x80000001, &a, &b, &c, &d) != 0 && (c & (1u << 8)) != 0;
}
const bool g_prefetchForWriting = HasPrefetchForWriting();

inline void PrefetchForWriting(const char* bytes) {
    if (g_prefetchForWriting) {
        asm volatile("prefetchw %0" ::"m"(*bytes));
    } else {
        __builtin_prefetch(bytes, 1);
    }
}
#else
inline void PrefetchForWriting(const char* bytes) {
    __builtin_prefetch(bytes, 1);
}
#endif

// Writes all bytes unless the system refuses; a refused write loses them (nobody to tell).
void WriteAll(int fd, const char* bytes, size_t length) {
    while (length > 0) {
        const ssize_t n = write(fd, bytes, length);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        bytes += n;
        length -= static_cast<size_t>(n);
    }
}

std::string FileNameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

LogClock& GetLogClock() {
    return g_clock;
}

void ResetLogClock() {
    g_clock = LogClock{SystemNowSeconds, SystemLocalHour};
}

// ---------------------------------------------------------------------------------------------
// LinePool

PoolLock::PoolLock() {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_ADAPTIVE_NP);
    pthread_mutex_init(&m_mutex, &attr);
    pthread_mutexattr_destroy(&attr);
}

PoolLock::~PoolLock() {
    pthread_mutex_destroy(&m_mutex);
}

LinePool::~LinePool() {
    Release();
}

void LinePool::Release() {
    for (Shard& shard : m_shards) {
        SLine* free = nullptr;
        {
            std::lock_guard<PoolLock> lock(shard.lock);
            free = shard.freeHead.exchange(nullptr, std::memory_order_relaxed);
        }
        FreeChain(free);
        FreeChain(shard.returned.exchange(nullptr, std::memory_order_acquire));
    }
    FreeChain(TakeAll());
    m_bytes.store(0, std::memory_order_relaxed);
}

SLine* LinePool::Allocate(uint32_t capacity) {
    for (;;) {
        void* block = malloc(sizeof(SLine) + capacity);
        if (block != nullptr) {
            SLine* line = static_cast<SLine*>(block);
            line->next = nullptr;
            line->capacity = capacity;
            line->length = 0;
            line->droppedBefore = 0;
            line->shard = 0;
            line->reserved = 0;
            return line;
        }
        // Out of memory: the caller's line is worth waiting for.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void LinePool::FreeChain(SLine* first) {
    while (first != nullptr) {
        SLine* next = first->next;
        free(first);
        first = next;
    }
}

uint32_t LinePool::HomeShard() {
    static std::atomic<uint32_t> next{0};
    thread_local uint32_t home = UINT32_MAX;
    if (home == UINT32_MAX) {
        home = next.fetch_add(1, std::memory_order_relaxed) % kShards;
    }
    return home;
}

SLine* LinePool::TakeFrom(Shard& shard) {
    std::lock_guard<PoolLock> lock(shard.lock);
    SLine* line = shard.freeHead.load(std::memory_order_relaxed);
    if (line == nullptr) {
        line = shard.returned.exchange(nullptr, std::memory_order_acquire);
    }
    if (line != nullptr) {
        SLine* next = line->next;
        shard.freeHead.store(next, std::memory_order_relaxed);
        if (next != nullptr) {
            // The next call writes it: the header and the room of a usual line. The writer
            // thread had it last, often on another core.
            const char* bytes = reinterpret_cast<const char*>(next);
            PrefetchForWriting(bytes);
            PrefetchForWriting(bytes + 64);
            PrefetchForWriting(bytes + 128);
        }
    }
    return line;
}

void LinePool::PutBackFree(Shard& shard, SLine* line) {
    std::lock_guard<PoolLock> lock(shard.lock);
    line->next = shard.freeHead.load(std::memory_order_relaxed);
    shard.freeHead.store(line, std::memory_order_relaxed);
}

SLine* LinePool::Take(size_t bytes, bool& dry) {
    const uint32_t home = HomeShard();
    SLine* line = TakeFrom(m_shards[home]);
    dry = line == nullptr;
    if (line != nullptr && line->capacity >= bytes) {
        line->shard = home;
        return line;
    }
    uint64_t capacity = line != nullptr ? line->capacity : kNewLineCapacity;
    while (capacity < bytes) {
        capacity += capacity / 2;
    }
    capacity = std::min<uint64_t>(capacity, UINT32_MAX);
    // The growth is reserved before it is allocated, so callers racing for the last room
    // together never pass the limit.
    const size_t before = line != nullptr ? sizeof(SLine) + line->capacity : 0;
    const size_t growth = sizeof(SLine) + static_cast<size_t>(capacity) - before;
    // Read first: at the limit, callers only read the count and do not fight over it.
    const bool full = m_bytes.load(std::memory_order_relaxed) + growth > ZOLOG_QUEUE_BYTES;
    const size_t now = full ? ZOLOG_QUEUE_BYTES + 1
                            : m_bytes.fetch_add(growth, std::memory_order_relaxed) + growth;
    if (now > ZOLOG_QUEUE_BYTES) {
        if (!full) {
            m_bytes.fetch_sub(growth, std::memory_order_relaxed);
        }
        if (line != nullptr) {
            PutBackFree(m_shards[home], line);  // too small for this line, still good for the next
            return nullptr;
        }
        // At the limit, buffers idle in another list (a thread that logs no more) are this
        // line's last chance. One other list per call, in turn: a caller that drops a line
        // must stay as cheap as one that queues it.
        thread_local uint32_t cursor = 0;
        cursor = cursor % (kShards - 1) + 1;
        Shard& other = m_shards[(home + cursor) % kShards];
        if (other.freeHead.load(std::memory_order_relaxed) == nullptr &&
            other.returned.load(std::memory_order_relaxed) == nullptr) {
            return nullptr;
        }
        SLine* spare = TakeFrom(other);
        if (spare != nullptr && spare->capacity >= bytes) {
            spare->shard = home;
            return spare;
        }
        if (spare != nullptr) {
            PutBackFree(other, spare);
        }
        return nullptr;
    }
    size_t peak = m_peakBytes.load(std::memory_order_relaxed);
    while (now > peak && !m_peakBytes.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
    free(line);
    line = Allocate(static_cast<uint32_t>(capacity));
    line->shard = home;
    return line;
}

void LinePool::Queue(SLine* line) {
    SLine* top = m_queueTop.load(std::memory_order_relaxed);
    do {
        line->next = top;
    } while (!m_queueTop.compare_exchange_weak(top, line, std::memory_order_release,
                                               std::memory_order_relaxed));
}

void LinePool::CountDropped() {
    m_shards[HomeShard()].dropped.fetch_add(1, std::memory_order_relaxed);
}

uint64_t LinePool::TakeDropped(const SLine* line) {
    std::atomic<uint64_t>& dropped = m_shards[line->shard % kShards].dropped;
    return dropped.load(std::memory_order_relaxed) == 0
               ? 0
               : dropped.exchange(0, std::memory_order_relaxed);
}

uint64_t LinePool::TakeAllDropped() {
    uint64_t count = 0;
    for (Shard& shard : m_shards) {
        if (shard.dropped.load(std::memory_order_relaxed) != 0) {
            count += shard.dropped.exchange(0, std::memory_order_relaxed);
        }
    }
    return count;
}

void LinePool::AddDropped(uint64_t count) {
    m_shards[0].dropped.fetch_add(count, std::memory_order_relaxed);
}

void LinePool::ForgetDropped() {
    for (Shard& shard : m_shards) {
        shard.dropped.store(0, std::memory_order_relaxed);
    }
}

SLine* LinePool::TakeAll() {
    SLine* top = m_queueTop.exchange(nullptr, std::memory_order_acquire);
    SLine* first = nullptr;
    while (top != nullptr) {  // newest first: turned around, oldest first
        SLine* next = top->next;
        top->next = first;
        first = top;
        top = next;
    }
    return first;
}

void LinePool::GiveBack(SLine* first, SLine* end) {
    // Sorted by list first, so each list is touched once; each keeps the order it was given.
    SLine* heads[kShards] = {};
    SLine* tails[kShards] = {};
    while (first != end) {
        SLine* next = first->next;
        const uint32_t shard = first->shard < kShards ? first->shard : 0;
        first->next = nullptr;
        if (heads[shard] == nullptr) {
            heads[shard] = first;
        } else {
            tails[shard]->next = first;
        }
        tails[shard] = first;
        first = next;
    }
    for (uint32_t shard = 0; shard < kShards; ++shard) {
        if (heads[shard] == nullptr) {
            continue;
        }
        std::atomic<SLine*>& returned = m_shards[shard].returned;
        SLine* top = returned.load(std::memory_order_relaxed);
        do {
            tails[shard]->next = top;
        } while (!returned.compare_exchange_weak(top, heads[shard], std::memory_order_release,
                                                 std::memory_order_relaxed));
    }
}

// ---------------------------------------------------------------------------------------------
// LogStates: clients

LogStates::LogStates() : m_out(kOutputBufferBytes) {}

LogStates::~LogStates() {
    Unload();
}

void LogStates::Unload() {
    ZOSmartLock api(&m_apiLock);
    m_unloaded = true;
    CloseLogFile(false);
    if (m_writer.joinable()) {
        m_stop.store(true);
        WakeWriter();
        m_writer.join();
    }
    ZOSmartLock file(&m_fileLock);
    CloseStream();
    m_pool.Release();
    std::vector<char>().swap(m_out);
    std::string().swap(m_configured);
    std::string().swap(m_folder);
    std::string().swap(m_name);
    std::string().swap(m_ext);
    std::string().swap(m_current);
}

void LogStates::AddClient() {
    ZOSmartLock api(&m_apiLock);
    ++m_nCount;
}

void LogStates::RemoveClient() {
    ZOSmartLock api(&m_apiLock);
    const int count = --m_nCount;
    printf("m_nCount = %d\n", count);
    fflush(stdout);
    if (count == 0) {
        CloseLogFile();
        printf("CloseLogFile() \n");
        ClearQueue();
        printf("ClearQueue() \n");
        fflush(stdout);
    }
}

int LogStates::SetLogFilePath(const char* path) {
    ZOSmartLock api(&m_apiLock);
    if (m_nCount.load() > 1) {
        return LOG_SHARED;
    }
    if (m_unloaded) {
        return LOG_NO_FILE;
    }
    return SetLogPath(path);
}

int LogStates::SetAttributes(int minLevel, int64_t maxFileSize, uint64_t folderLimit, int ageDays,
                             uint64_t freeSpaceMin) {
    ZOSmartLock api(&m_apiLock);
    if (m_nCount.load() > 1) {
        return LOG_SHARED;
    }
    ZOSmartLock file(&m_fileLock);
    m_minLevel.store(minLevel, std::memory_order_relaxed);
    m_maxFileSize = maxFileSize;
    m_folderLimit = folderLimit;
    m_ageDays = ageDays;
    m_freeSpaceMin = freeSpaceMin;
    return LOG_OK;
}

int LogStates::GetCurrentPath(char* buffer, int size) {
    if (buffer == nullptr || size <= 0) {
        return LOG_BAD_ARGUMENT;
    }
    ZOSmartLock api(&m_apiLock);
    if (!IsRunning()) {
        return LOG_NOT_RUNNING;
    }
    ZOSmartLock file(&m_fileLock);
    if (m_current.size() >= static_cast<size_t>(size)) {
        buffer[0] = '\0';  // a cut path would name another file
        return LOG_BAD_ARGUMENT;
    }
    memcpy(buffer, m_current.c_str(), m_current.size() + 1);
    return LOG_OK;
}

void LogStates::AfterFork() {
    // Only the forking thread lives on in the child: the writer is not there to join, and its
    // lines belong to the parent's file.
    new (&m_writer) std::thread();
    m_running.store(false);
    m_pool.ForgetDropped();
    m_drainRequested.store(false);
    if (m_fd >= 0) {
        close(m_fd);
        m_fd = -1;
    }
    m_outLength = 0;
}

// ---------------------------------------------------------------------------------------------
// LogStates: queueing

int LogStates::PushLine(int level, const char* text, size_t length) {
    if (level < MinLevel() || text == nullptr || length == 0) {
        return LOG_OK;
    }
    if (!IsRunning()) {
        return LOG_NOT_RUNNING;
    }
    const char letter = LevelLetter(level);
    if (letter == 0 || length > UINT32_MAX / 2) {
        return LOG_BAD_ARGUMENT;
    }
    char stamp[64];
    const size_t stampLength = FormatStamp(stamp);
    const size_t lineLength = stampLength + 4 + length + 2;
    bool dry = false;
    SLine* line = m_pool.Take(lineLength + 1, dry);
    if (dry) {
        RequestDrain();  // the queue grows: the writer need not wait for its 100 ms
    }
    if (line == nullptr) {
        m_pool.CountDropped();
        return LOG_QUEUE_FULL;
    }
    // The first line queued after a drop carries the count, so the file says it in its place.
    line->droppedBefore = m_pool.TakeDropped(line);
    char* out = line->Text();
    memcpy(out, stamp, stampLength);
    out += stampLength;
    *out++ = ' ';
    *out++ = '[';
    *out++ = letter;
    *out++ = ']';
    memcpy(out, text, length);
    out += length;
    *out++ = '\r';
    *out++ = '\n';
    *out = '\0';
    line->length = static_cast<uint32_t>(lineLength);
    m_pool.Queue(line);
    return LOG_OK;
}

void LogStates::RequestDrain() {
    // One wake per round of the writer, however many callers find the free list empty.
    if (!m_drainRequested.load(std::memory_order_relaxed) &&
        !m_drainRequested.exchange(true, std::memory_order_acq_rel)) {
        WakeWriter();
    }
}

void LogStates::WakeWriter() {
    {
        std::lock_guard<std::mutex> lock(m_wakeLock);
        m_wake = true;
    }
    m_wakeSignal.notify_one();
}

// ---------------------------------------------------------------------------------------------
// LogStates: the writer

void LogStates::LogThreadProc() {
    m_writerThreadId.store(static_cast<int>(gettid()), std::memory_order_relaxed);
    for (;;) {
        m_drainRequested.store(false, std::memory_order_release);
        DrainQueue();
        {
            std::unique_lock<std::mutex> lock(m_wakeLock);
            m_wakeSignal.wait_for(lock, std::chrono::milliseconds(100),
                                  [this] { return m_wake || m_stop.load(); });
            m_wake = false;
        }
        if (m_stop.load(std::memory_order_acquire)) {
            break;
        }
    }
    // Whatever was queued before the stop is written; no line is lost.
    DrainQueue();
}

void LogStates::DrainQueue() {
    SLine* line = m_pool.TakeAll();
    while (line != nullptr) {
        SLine* first = line;
        {
            ZOSmartLock file(&m_fileLock);
            for (size_t n = 0; line != nullptr && n < kLinesPerChunk; ++n) {
                if (line->next != nullptr) {  // its text comes from a client's core
                    __builtin_prefetch(line->next->Text());
                    __builtin_prefetch(line->next->Text() + 64);
                }
                if (line->droppedBefore != 0) {
                    const char* text = line->Text();
                    const void* end = memmem(text, line->length, " [", 2);
                    WriteDroppedLine(line->droppedBefore, text,
                                     end != nullptr ? static_cast<const char*>(end) - text : 0);
                    line->droppedBefore = 0;
                }
                WriteToFile(line->Text(), line->length);
                line = line->next;
            }
            // One hand-over to the system per chunk: a crash loses at most the queue.
            FlushOutput();
        }
        m_pool.GiveBack(first, line);
    }
    // Drops that no later line has spoken for yet are said once nothing older waits.
    if (m_pool.IsEmpty()) {
        const uint64_t count = m_pool.TakeAllDropped();
        if (count != 0) {
            char stamp[64];
            const size_t stampLength = FormatStamp(stamp);
            ZOSmartLock file(&m_fileLock);
            WriteDroppedLine(count, stamp, stampLength);
            FlushOutput();
        }
    }
}

void LogStates::WriteDroppedLine(uint64_t count, const char* stamp, size_t stampLength) {
    // Whatever the minimum level: the dropped lines had passed it.
    char line[256];
    const int n = snprintf(line, sizeof line,
                           "%.*s [E][%d  logstates::PushLine->0] %llu log lines dropped: the "
                           "queue was full\r\n",
                           static_cast<int>(std::min<size_t>(stampLength, 64)), stamp,
                           m_writerThreadId.load(std::memory_order_relaxed),
                           static_cast<unsigned long long>(count));
    if (n > 0 && static_cast<size_t>(n) < sizeof line) {
        WriteToFile(line, static_cast<size_t>(n));
    }
}

int LogStates::WriteToFile(const char* bytes, size_t length) {
    bool usable = m_fd >= 0 || OpenLogFile();

    // Daily clean-up: the first line written in the 01 hour runs it.
    if (m_ageDays > 0) {
        if (g_clock.localHour() != 1) {
            m_cleanedThisHour.store(false);
        } else if (!m_cleanedThisHour.exchange(true)) {
            RemoveFileByTime();
        }
    }

    // The roll test comes before the write: a file grows past the limit by one line at most.
    if (m_maxFileSize > 0) {
        while (usable && m_currentSize >= m_maxFileSize) {
            CloseStream();
            if (!RenameLogFile()) {
                usable = OpenLogFile();
                m_maxFileSize = 0;  // no more rolling until the settings change
                break;
            }
            m_index = (m_index + 1) % 100;
            CheckFolderSize();
            m_current = ComposePath(-1);
            m_currentSize = 0;
            usable = OpenLogFile();
        }
    }

    if (!usable) {
        return LOG_NOT_RUNNING;
    }
    if (m_outLength + length > m_out.size()) {
        FlushOutput();
    }
    if (length > m_out.size() / 2) {
        WriteAll(m_fd, bytes, length);
    } else {
        memcpy(m_out.data() + m_outLength, bytes, length);
        m_outLength += length;
    }
    m_currentSize += static_cast<int64_t>(length);
    return LOG_OK;
}

void LogStates::FlushOutput() {
    if (m_fd >= 0 && m_outLength > 0) {
        WriteAll(m_fd, m_out.data(), m_outLength);
    }
    m_outLength = 0;
}

void LogStates::CloseStream() {
    FlushOutput();
    if (m_fd >= 0) {
        close(m_fd);
        m_fd = -1;
    }
}

bool LogStates::OpenLogFile() {
    if (IsDiskSpaceLow()) {
        return false;
    }
    if (m_fd < 0) {
        m_current = ComposePath(-1);
        m_fd = open(m_current.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
        if (m_fd < 0) {
            return false;
        }
    }
    FlushOutput();
    struct stat st;
    m_currentSize = fstat(m_fd, &st) == 0 ? static_cast<int64_t>(st.st_size) : 0;
    return true;
}

bool LogStates::IsDiskSpaceLow() {
    if (m_freeSpaceMin == 0) {
        return false;
    }
    // There is no drive: the volume that matters is the one holding the log folder.
    const uint64_t available = zoGetAvailableSpace(m_folder.empty() ? "." : m_folder.c_str());
    return available != 0 && available < m_freeSpaceMin;
}

bool LogStates::RenameLogFile() {
    const std::string target = ComposePath(m_index);
    if (zoAccess(target.c_str(), 0) == 0 && unlink(target.c_str()) != 0) {
        printf("remove file %s failure\n", target.c_str());
        fflush(stdout);
        return false;
    }
    if (rename(m_current.c_str(), target.c_str()) != 0) {
        printf("rename file %s to %s failure\n", m_current.c_str(), target.c_str());
        fflush(stdout);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// LogStates: the log folder

std::string LogStates::ComposePath(int index) const {
    if (index < 0) {
        return m_folder + m_name + m_ext;
    }
    char number[16];
    snprintf(number, sizeof number, "%02d", index);
    return m_folder + m_name + number + m_ext;
}

void LogStates::SplitConfiguredPath() {
    const size_t slash = m_configured.find_last_of('/');
    m_folder = slash == std::string::npos ? std::string() : m_configured.substr(0, slash + 1);
    const std::string file =
        slash == std::string::npos ? m_configured : m_configured.substr(slash + 1);
    const size_t dot = file.rfind('.');
    m_name = dot == std::string::npos ? file : file.substr(0, dot);
    m_ext = dot == std::string::npos ? std::string() : file.substr(dot);
}

uint64_t LogStates::ScanLogFiles(std::vector<LogFileData>& files) {
    struct Found {
        LogFileData data;
        int64_t nanoseconds;
    };
    files.clear();
    if (m_configured.empty()) {
        return 0;
    }
    DIR* dir = opendir(m_folder.empty() ? "." : m_folder.c_str());
    if (dir == nullptr) {
        return 0;
    }
    uint64_t total = 0;
    std::vector<Found> found;
    while (const struct dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == ".." || name.size() < m_name.size() + m_ext.size() ||
            name.compare(0, m_name.size(), m_name) != 0 ||
            name.compare(name.size() - m_ext.size(), m_ext.size(), m_ext) != 0) {
            continue;
        }
        const size_t dot = name.rfind('.');
        if (dot == std::string::npos || name.compare(dot + 1, std::string::npos, "log") != 0) {
            continue;
        }
        const std::string path = m_folder + name;
        struct stat st;
        if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
            continue;
        }
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        const bool measured = fstat(fd, &st) == 0;
        close(fd);
        if (!measured) {
            continue;
        }
        total += static_cast<uint64_t>(st.st_size);
        found.push_back({{path, static_cast<int64_t>(st.st_mtim.tv_sec)},
                         static_cast<int64_t>(st.st_mtim.tv_nsec)});
    }
    closedir(dir);
    // Oldest first; the sub-second part orders files rolled within the same second. (Sorted
    // through plain pointers: the iterators' three-way comparison would leave a process-unique
    // symbol in some builds, and such a library can never be unloaded.)
    std::sort(found.data(), found.data() + found.size(), [](const Found& a, const Found& b) {
        if (a.data.modified != b.data.modified) {
            return a.data.modified < b.data.modified;
        }
        if (a.nanoseconds != b.nanoseconds) {
            return a.nanoseconds < b.nanoseconds;
        }
        return a.data.path < b.data.path;
    });
    files.reserve(found.size());
    for (Found& f : found) {
        files.push_back(std::move(f.data));
    }
    return total;
}

void LogStates::InitFileIndex() {
    m_index = 0;
    std::vector<LogFileData> files;
    ScanLogFiles(files);
    for (auto it = files.rbegin(); it != files.rend(); ++it) {
        const std::string name = FileNameOf(it->path);
        const size_t dot = name.rfind('.');
        const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
        const std::string ext = dot == std::string::npos ? std::string() : name.substr(dot);
        if (ext != m_ext || stem.size() != m_name.size() + 2 ||
            stem.compare(0, m_name.size(), m_name) != 0) {
            continue;
        }
        const int next = atoi(stem.c_str() + m_name.size()) + 1;
        m_index = next > 99 || next < 0 ? 0 : next;
        return;
    }
}

void LogStates::CheckFolderSize() {
    if (m_folderLimit == 0) {
        return;
    }
    std::vector<LogFileData> files;
    const uint64_t total = ScanLogFiles(files);
    if (total <= m_folderLimit) {
        return;
    }
    uint64_t freed = 0;
    for (const LogFileData& file : files) {
        if (file.path == m_current && m_fd >= 0) {
            continue;  // never unlink the file being written: its lines would vanish
        }
        struct stat st;
        const uint64_t size = stat(file.path.c_str(), &st) == 0 ? st.st_size : 0;
        if (unlink(file.path.c_str()) == 0) {
            freed += size;
        }
        if (freed > total / 2) {
            break;
        }
    }
}

void LogStates::RemoveFileByTime() {
    ZOSmartLock file(&m_fileLock);
    if (m_ageDays < 1) {
        return;
    }
    std::vector<LogFileData> files;
    ScanLogFiles(files);
    const int64_t now = g_clock.nowSeconds();
    const int64_t limit = static_cast<int64_t>(m_ageDays) * kSecondsPerDay;
    for (const LogFileData& data : files) {
        if (data.path == m_current && m_fd >= 0) {
            continue;  // the open file stays, however old its last line
        }
        if (now - data.modified > limit) {
            unlink(data.path.c_str());
        }
    }
}

bool LogStates::MakeDirs(const std::string& folder) {
    std::string dir = folder;
    if (!dir.empty() && (dir.back() == '/' || dir.back() == '\\')) {
        dir.pop_back();
    }
    std::replace(dir.begin(), dir.end(), '\\', '/');
    if (dir.empty()) {
        return false;
    }
    for (size_t i = dir[0] == '/' ? 1 : 0; i <= dir.size(); ++i) {
        if (i < dir.size() && dir[i] != '/') {
            continue;
        }
        const std::string prefix = dir.substr(0, i);
        if (prefix.empty() || prefix.back() == '/') {
            continue;  // "a//b"
        }
        if (zoAccess(prefix.c_str(), 0) != 0 && mkdir(prefix.c_str(), 0777) != 0 &&
            errno != EEXIST) {
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// LogStates: set-up and shut-down

int LogStates::SetLogPath(const char* path) {
    CloseLogFile();
    if (path == nullptr) {
        return LOG_NO_FOLDER;
    }
    if (strlen(path) > kMaxPathLength) {
        return LOG_NO_FILE;
    }
    // Both separators are accepted; the file system is given '/'.
    std::string configured = path;
    std::replace(configured.begin(), configured.end(), '\\', '/');
    const size_t slash = configured.find_last_of('/');
    if (slash == std::string::npos) {
        return LOG_NO_FOLDER;  // a bare file name has no folder to make sure of
    }
    std::string folder = configured.substr(0, slash + 1);
    if (folder.size() > 1) {
        folder.pop_back();
    }
    if (zoAccess(folder.c_str(), 0) != 0 && !MakeDirs(folder)) {
        return LOG_NO_FOLDER;
    }
    {
        ZOSmartLock file(&m_fileLock);
        m_configured = configured;
        SplitConfiguredPath();
        InitFileIndex();
        m_current = ComposePath(-1);
        if (!OpenLogFile()) {
            return LOG_NO_FILE;
        }
    }
    {
        ZOSmartLock thread(&m_threadLock);
        if (!m_writer.joinable()) {
            m_stop.store(false);
            {
                std::lock_guard<std::mutex> lock(m_wakeLock);
                m_wake = false;
            }
            try {
                m_writer = std::thread(&LogStates::LogThreadProc, this);
            } catch (...) {
                ZOSmartLock file(&m_fileLock);
                CloseStream();
                return LOG_NO_FILE;
            }
        }
    }
    m_running.store(true, std::memory_order_release);
    return LOG_OK;
}

void LogStates::CloseLogFile(bool orderly) {
    if (!m_running.load()) {
        return;
    }
    // Lines from here on are refused; those already queued are written by the writer's last
    // drain, and any that slipped in beside the stop by the drain below.
    m_running.store(false, std::memory_order_release);
    m_stop.store(true);
    WakeWriter();
    {
        ZOSmartLock thread(&m_threadLock);
        if (m_writer.joinable()) {
            if (m_writer.get_id() == std::this_thread::get_id()) {
                m_writer.detach();
            } else {
                m_writer.join();
            }
        }
    }
    DrainQueue();
    ZOSmartLock file(&m_fileLock);
    FlushOutput();
    if (m_fd >= 0) {
        if (orderly) {
            WriteAll(m_fd, "\n\n", 2);
            printf("try to close log file: [%s]\n", m_current.c_str());
        }
        close(m_fd);
        m_fd = -1;
        if (orderly) {
            printf("close log file over: [%s]\n", m_current.c_str());
            fflush(stdout);
        }
    }
}

void LogStates::ClearQueue() {
    // The writer emptied the queue before it ended; a line that raced with the close is dropped
    // here rather than written into whatever file comes next.
    if (IsRunning()) {
        return;
    }
    SLine* first = m_pool.TakeAll();
    if (first == nullptr) {
        return;
    }
    // A count of drops such a line carried stays counted for the next file.
    uint64_t carried = 0;
    for (SLine* line = first; line != nullptr; line = line->next) {
        carried += line->droppedBefore;
    }
    if (carried != 0) {
        m_pool.AddDropped(carried);
    }
    m_pool.GiveBack(first, nullptr);
}
