// The process-wide logger behind the exported log functions: the line pool that client threads
// fill, the writer thread that empties it into the log file, rolling and retention of the files.
#pragma once

#include <pthread.h>
#include <zobase/zosynchronize.h>
#include <zolog/zolog.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "zosingleton.h"

// Result codes of the logger.
enum LogResult {
    LOG_OK = 0,
    LOG_SHARED = 1,       // refused: more than one client holds the logger
    LOG_NOT_RUNNING = 2,  // no log file was set up successfully
    LOG_QUEUE_FULL = 3,   // the line was dropped and counted (PushLine only; never exported)
    LOG_BAD_ARGUMENT = 6,
    LOG_NO_FOLDER = 7,  // the log folder does not exist and cannot be created
    LOG_NO_FILE = 8     // the log file cannot be opened
};

// One line buffer, allocated as one block with its text room behind the header. Buffers go back
// to the free list after writing and are freed only with the logger.
struct SLine {
    SLine* next;
    uint32_t capacity;       // bytes of text room
    uint32_t length;         // bytes of the line, the terminating zero not counted
    uint64_t droppedBefore;  // lines dropped for a full queue just before this one was queued
    uint32_t shard;          // the free list it goes back to
    uint32_t reserved;
    char* Text() { return reinterpret_cast<char*>(this + 1); }
};
static_assert(sizeof(SLine) == 32, "the public header gives the size of a buffer's header");

// A log file found in the log folder.
struct LogFileData {
    std::string path;
    int64_t modified;  // seconds since 1970-01-01 UTC
};

// A plain mutex that spins a little before it sleeps: the pool's locks are held for a few
// pointer moves, so a waiter is usually let in sooner than a sleep and a wake-up would take.
class PoolLock {
public:
    PoolLock();
    ~PoolLock();
    PoolLock(const PoolLock&) = delete;
    PoolLock& operator=(const PoolLock&) = delete;
    void lock() { pthread_mutex_lock(&m_mutex); }
    void unlock() { pthread_mutex_unlock(&m_mutex); }

private:
    pthread_mutex_t m_mutex;
};

// Lines queued by client threads and the empty buffers waiting for reuse. Queueing takes no
// lock: a line is pushed onto a stack with a compare-and-swap, and the writer takes the whole
// stack at once and turns it around, so lines come out in the order they were queued. Empty
// buffers live in a few free lists, one per group of client threads, so callers on different
// threads rarely meet on a lock; the writer gives each buffer back to its own list onto a stack
// the list's threads take whole when the list runs dry.
// All buffers together, queued, free or being written, stay within ZOLOG_QUEUE_BYTES: past it
// Take refuses rather than allocates, so a flood costs lines, never the process's memory.
class LinePool {
public:
    LinePool() = default;
    ~LinePool();
    LinePool(const LinePool&) = delete;
    LinePool& operator=(const LinePool&) = delete;

    // A buffer that holds at least `bytes` bytes: a reused one, or a new one; null (never a
    // wait) when no free buffer is large enough and a new one would pass the limit. `dry` tells
    // that no free buffer was left: the queue is growing. While the system itself runs out of
    // memory it waits and tries again.
    SLine* Take(size_t bytes, bool& dry);
    // Appends a filled buffer to the queue. Never blocks.
    void Queue(SLine* line);
    // Counts a line of the calling thread that found no buffer.
    void CountDropped();
    // The drops counted on the line's list since its last line was queued, now spoken for.
    uint64_t TakeDropped(const SLine* line);
    // Every drop not yet spoken for, now spoken for; and drops to speak for later.
    uint64_t TakeAllDropped();
    void AddDropped(uint64_t count);
    void ForgetDropped();
    // Whether nothing is queued (a snapshot).
    bool IsEmpty() const { return m_queueTop.load(std::memory_order_acquire) == nullptr; }
    // Bytes of all buffers now, and the most there ever were (headers included).
    size_t Bytes() const { return m_bytes.load(std::memory_order_relaxed); }
    size_t PeakBytes() const { return m_peakBytes.load(std::memory_order_relaxed); }
    // Takes the whole queue, oldest line first; null when it is empty. Never blocks.
    SLine* TakeAll();
    // Frees every buffer, queued or free.
    void Release();
    // Returns the buffers from `first` up to, not including, `end` (linked through next) to
    // their free lists. Never blocks.
    void GiveBack(SLine* first, SLine* end);

private:
    static constexpr uint32_t kShards = 16;
    struct alignas(64) Shard {
        PoolLock lock;  // client threads only
        // Changed under the lock; read without it only to see whether it is worth taking.
        std::atomic<SLine*> freeHead{nullptr};
        std::atomic<SLine*> returned{nullptr};  // given back by the writer, newest first
        std::atomic<uint64_t> dropped{0};       // lines of these threads not yet spoken for
    };

    static SLine* Allocate(uint32_t capacity);
    static void FreeChain(SLine* first);
    static uint32_t HomeShard();
    static SLine* TakeFrom(Shard& shard);
    static void PutBackFree(Shard& shard, SLine* line);

    Shard m_shards[kShards];
    alignas(64) std::atomic<SLine*> m_queueTop{nullptr};  // queued lines, newest first
    // Apart from the queue: every caller of a full queue reads them.
    alignas(64) std::atomic<size_t> m_bytes{0};
    std::atomic<size_t> m_peakBytes{0};
};

class LogStates : public ZoSingleionBase<LogStates> {
    friend class ZoSingleionBase<LogStates>;

public:
    ~LogStates() override;

    // Client count (LogInit/LogExit) and the shared test, under the API lock.
    void AddClient();
    void RemoveClient();
    int SetLogFilePath(const char* path);
    int SetAttributes(int minLevel, int64_t maxFileSize, uint64_t folderLimit, int ageDays,
                      uint64_t freeSpaceMin);
    int GetCurrentPath(char* buffer, int size);
    // In a child process made by fork: forgets the parent's writer and file.
    void AfterFork();
    // The library is going away: writes what is queued, closes the file, stops the writer and
    // gives back the memory. Later calls are refused.
    void Unload();

    // Cheap tests a caller may make before formatting a line; PushLine repeats them.
    bool IsRunning() const { return m_running.load(std::memory_order_acquire); }
    int MinLevel() const { return m_minLevel.load(std::memory_order_relaxed); }

    // Stamps and queues one line of `length` bytes; 0, 2 (not running), 3 (the queue is full:
    // dropped and counted) or 6 (bad level). Never waits for the file or the writer.
    int PushLine(int level, const char* text, size_t length);
    // The most bytes the queue's buffers ever took (for tests and benchmarks).
    size_t QueuePeakBytes() const { return m_pool.PeakBytes(); }
    // Sets up `path` as the log file and starts the writer: 0, 7 or 8.
    int SetLogPath(const char* path);
    // Stops the writer after every queued line is written, then closes the file. An orderly
    // close ends the file with two line feeds and says so on standard output; a quiet one (the
    // library going away) only writes what is queued.
    void CloseLogFile(bool orderly = true);
    void ClearQueue();
    // Removes the log files older than the age limit; nothing while the limit is below one day.
    void RemoveFileByTime();

private:
    LogStates();

    void LogThreadProc();
    void WakeWriter();
    void RequestDrain();
    void DrainQueue();
    void WriteDroppedLine(uint64_t count, const char* stamp, size_t stampLength);
    int WriteToFile(const char* bytes, size_t length);
    bool OpenLogFile();
    void CloseStream();
    void FlushOutput();
    bool IsDiskSpaceLow();
    bool RenameLogFile();
    uint64_t ScanLogFiles(std::vector<LogFileData>& files);
    void InitFileIndex();
    void CheckFolderSize();
    static bool MakeDirs(const std::string& folder);
    void SplitConfiguredPath();
    std::string ComposePath(int index) const;

    // Configured path and its parts (the drive is always empty here); the file now written.
    std::string m_configured;
    std::string m_folder;  // with its trailing separator, e.g. "./"
    std::string m_name;
    std::string m_ext;  // with its dot, e.g. ".log"
    std::string m_current;

    int m_fd = -1;
    int64_t m_currentSize = 0;
    int m_index = 0;
    std::vector<char> m_out;  // bytes drained but not yet handed to the system
    size_t m_outLength = 0;

    std::atomic<int> m_minLevel{0};
    int64_t m_maxFileSize = 0x400000;
    uint64_t m_folderLimit = 0;
    int m_ageDays = 0;
    uint64_t m_freeSpaceMin = 0;
    std::atomic<int> m_nCount{0};

    std::atomic<bool> m_running{false};
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_cleanedThisHour{false};
    std::atomic<int> m_writerThreadId{0};
    // A client asked the writer to drain now. Apart: every client reads the flags above.
    alignas(64) std::atomic<bool> m_drainRequested{false};
    bool m_unloaded = false;  // under the API lock

    std::thread m_writer;
    std::mutex m_wakeLock;
    std::condition_variable m_wakeSignal;
    bool m_wake = false;

    LinePool m_pool;

    ZOMutex m_fileLock;    // stream, paths, sizes, index, settings
    ZOMutex m_threadLock;  // start and stop of the writer
    ZOMutex m_apiLock;     // the client count
};
