// The process-wide logger behind the exported log functions: the line pool that client threads
// fill, the writer thread that empties it into the log file, rolling and retention of the files.
#pragma once

#include <pthread.h>
#include <zobase/zosynchronize.h>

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
    LOG_BAD_ARGUMENT = 6,
    LOG_NO_FOLDER = 7,  // the log folder does not exist and cannot be created
    LOG_NO_FILE = 8     // the log file cannot be opened
};

// One line buffer, allocated as one block with its text room behind the header. Buffers go back
// to the free list after writing and are freed only with the logger.
struct SLine {
    SLine* next;
    uint32_t capacity;  // bytes of text room
    uint32_t length;    // bytes of the line, the terminating zero not counted
    char* Text() { return reinterpret_cast<char*>(this + 1); }
};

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
// buffers are taken under a lock only the client threads use; the writer gives them back onto a
// stack of its own, which a client takes whole when the free list runs dry.
class LinePool {
public:
    LinePool() = default;
    ~LinePool();
    LinePool(const LinePool&) = delete;
    LinePool& operator=(const LinePool&) = delete;

    // A buffer that holds at least `bytes` bytes: a reused one, or a new one. Never fails: while
    // memory runs out it waits and tries again.
    SLine* Take(size_t bytes);
    // Appends a filled buffer to the queue; returns how many lines the queue holds now (as far
    // as the lines being queued beside it have been counted).
    size_t Queue(SLine* line);
    // Takes the whole queue, oldest line first; null when it is empty. Never blocks.
    SLine* TakeAll();
    // Frees every buffer, queued or free.
    void Release();
    // Returns a chain of buffers (linked through next) to the free list.
    void GiveBack(SLine* first, SLine* last);

private:
    static SLine* Allocate(uint32_t capacity);
    static void FreeChain(SLine* first);

    PoolLock m_freeLock;  // client threads only
    SLine* m_freeHead = nullptr;
    std::atomic<SLine*> m_returned{nullptr};  // given back by the writer, newest first
    std::atomic<SLine*> m_queueTop{nullptr};  // queued lines, newest first
    std::atomic<size_t> m_queued{0};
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

    // Stamps and queues one line of `length` bytes; 0, 2 (not running) or 6 (bad level).
    // Never waits for the file.
    int PushLine(int level, const char* text, size_t length);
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
    void DrainQueue();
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
