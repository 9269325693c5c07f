// Synchronisation classes of libzoBase: mutexes, scoped lock, semaphore, event condition and a
// readers-writer lock. All are safe to share between threads; none of them is copyable.
#pragma once

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "zobase_export.h"

// Recursive mutex with a "locked" flag that says some thread holds it (a snapshot for others).
class ZOBASE_API ZOMutex {
public:
    ZOMutex();
    ~ZOMutex();
    ZOMutex(const ZOMutex&) = delete;
    ZOMutex& operator=(const ZOMutex&) = delete;

    void lock();
    void unlock();  // only by the holding thread
    bool islock() const;

private:
    std::atomic<bool> m_locked;
    pthread_mutex_t m_mutex;
};

// Scoped lock over a ZOMutex it does not own; releases only what it holds itself.
class ZOBASE_API ZOSmartLock {
public:
    explicit ZOSmartLock(ZOMutex* mutex);
    ~ZOSmartLock();
    ZOSmartLock(const ZOSmartLock&) = delete;
    ZOSmartLock& operator=(const ZOSmartLock&) = delete;

    void unlock();
    // False when there is no mutex or the mutex is marked locked by anyone; otherwise takes it.
    bool relock();

private:
    ZOMutex* m_mutex;
    bool m_held;
};

// Plain recursive mutex.
class ZOBASE_API zoMutex {
public:
    zoMutex();
    virtual ~zoMutex();
    zoMutex(const zoMutex&) = delete;
    zoMutex& operator=(const zoMutex&) = delete;

    void lock();
    void unlock();
    int trylock();

private:
    pthread_mutex_t m_mutex;
};

// Counting semaphore with a maximum count (100 unless given).
class ZOBASE_API zoSemaphore {
public:
    explicit zoSemaphore(unsigned int initial = 0);
    zoSemaphore(unsigned int maximum, unsigned int initial);
    virtual ~zoSemaphore();
    zoSemaphore(const zoSemaphore&) = delete;
    zoSemaphore& operator=(const zoSemaphore&) = delete;

    unsigned int up(unsigned int count);
    unsigned int down(unsigned int unused);
    // Waits at most ms milliseconds (0xFFFFFFFF: no limit); 0x80000001 when the time ran out.
    unsigned int wait(unsigned int ms);
    unsigned int getvalue();

private:
    struct State;
    State* m_state;
    unsigned int m_initial;
};

// Manual-reset event with a notification counter (modulo 65536).
class ZOBASE_API ZOCondition {
public:
    ZOCondition();
    ~ZOCondition();
    ZOCondition(const ZOCondition&) = delete;
    ZOCondition& operator=(const ZOCondition&) = delete;

    void notify();
    // Releases the smart lock, waits, resets the event; returns with the mutex released.
    void wait(ZOSmartLock* smartLock);
    void wait(ZOSmartLock* smartLock, unsigned int ms);
    bool wait(unsigned int ms);
    unsigned short number();

protected:
    void add_event();
    void sub_event();

private:
    unsigned short m_count;
    ZOMutex m_countMutex;
    struct Event;
    Event* m_event;
};

// Readers-writer lock: a waiting writer holds back readers that have not yet entered. The holder
// of the write side must not take the read side (it would wait for itself).
class ZOBASE_API CReadWriteLock {
public:
    CReadWriteLock();
    ~CReadWriteLock();
    CReadWriteLock(const CReadWriteLock&) = delete;
    CReadWriteLock& operator=(const CReadWriteLock&) = delete;

    void ReadLock();
    void ReadUnlock();
    void WriteLock();
    void WriteUnlock();

private:
    struct Inner;
    Inner* m_inner;
};

class ZOBASE_API CReadLockGuard {
public:
    explicit CReadLockGuard(CReadWriteLock& lock);
    ~CReadLockGuard();
    CReadLockGuard(const CReadLockGuard&) = delete;
    CReadLockGuard& operator=(const CReadLockGuard&) = delete;

private:
    CReadWriteLock* m_lock;
};

class ZOBASE_API CWriteLockGuard {
public:
    explicit CWriteLockGuard(CReadWriteLock& lock);
    ~CWriteLockGuard();
    CWriteLockGuard(const CWriteLockGuard&) = delete;
    CWriteLockGuard& operator=(const CWriteLockGuard&) = delete;

private:
    CReadWriteLock* m_lock;
};
