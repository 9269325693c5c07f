// Synchronisation classes of libzoBase on POSIX threads: recursive mutexes, a counting semaphore,
// a manual-reset event with a notification counter and a readers-writer lock.
#include "zobase/zosynchronize.h"

#include <cassert>
#include <chrono>
#include <cstdint>
#include <new>

namespace {

constexpr unsigned int kInfinite = 0xFFFFFFFFu;
constexpr unsigned int kTimedOut = 0x80000001u;
constexpr unsigned int kDefaultSemaphoreMaximum = 100;
// Largest count a semaphore may be created with (the platform's signed 32-bit limit).
constexpr unsigned int kSemaphoreLimit = 0x7FFFFFFFu;

void initRecursive(pthread_mutex_t* mutex) {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(mutex, &attr);
    pthread_mutexattr_destroy(&attr);
}

// Waits on cv until ready() holds or ms milliseconds passed (kInfinite: no limit).
// Returns ready() at the end.
template <typename Ready>
bool waitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, unsigned int ms,
             Ready ready) {
    if (ms == kInfinite) {
        cv.wait(lock, ready);
        return true;
    }
    return cv.wait_for(lock, std::chrono::milliseconds(ms), ready);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// ZOMutex

ZOMutex::ZOMutex() : m_locked(false) {
    initRecursive(&m_mutex);
}

ZOMutex::~ZOMutex() {
    pthread_mutex_destroy(&m_mutex);
}

void ZOMutex::lock() {
    pthread_mutex_lock(&m_mutex);
    m_locked.store(true, std::memory_order_release);
}

void ZOMutex::unlock() {
    // The flag is cleared while the mutex is still held, so no other holder's flag is lost.
    m_locked.store(false, std::memory_order_release);
    pthread_mutex_unlock(&m_mutex);
}

bool ZOMutex::islock() const {
    return m_locked.load(std::memory_order_acquire);
}

// ---------------------------------------------------------------------------------------------
// ZOSmartLock

ZOSmartLock::ZOSmartLock(ZOMutex* mutex) : m_mutex(mutex), m_held(false) {
    if (m_mutex != nullptr) {
        m_mutex->lock();
        m_held = true;
    }
}

ZOSmartLock::~ZOSmartLock() {
    unlock();
}

void ZOSmartLock::unlock() {
    if (m_mutex != nullptr && m_held) {
        m_held = false;
        m_mutex->unlock();
    }
}

bool ZOSmartLock::relock() {
    // A mutex marked locked (by anyone, this smart lock included) is not waited for.
    if (m_mutex == nullptr || m_mutex->islock()) {
        return false;
    }
    m_mutex->lock();
    m_held = true;
    return true;
}

// ---------------------------------------------------------------------------------------------
// zoMutex

zoMutex::zoMutex() {
    initRecursive(&m_mutex);
}

zoMutex::~zoMutex() {
    pthread_mutex_destroy(&m_mutex);
}

void zoMutex::lock() {
    pthread_mutex_lock(&m_mutex);
}

void zoMutex::unlock() {
    pthread_mutex_unlock(&m_mutex);
}

// 0 when the mutex was taken without waiting, -1 when another thread holds it.
int zoMutex::trylock() {
    return pthread_mutex_trylock(&m_mutex) == 0 ? 0 : -1;
}

// ---------------------------------------------------------------------------------------------
// zoSemaphore

struct zoSemaphore::State {
    std::mutex mutex;
    std::condition_variable cv;
    unsigned int count;
    unsigned int maximum;
};

zoSemaphore::zoSemaphore(unsigned int initial) : zoSemaphore(kDefaultSemaphoreMaximum, initial) {}

// A semaphore that cannot exist (no units allowed, or more initial units than allowed) is not
// created; its operations then end at once.
zoSemaphore::zoSemaphore(unsigned int maximum, unsigned int initial)
    : m_state(nullptr), m_initial(initial) {
    if (maximum == 0 || maximum > kSemaphoreLimit || initial > maximum) {
        return;
    }
    m_state = new (std::nothrow) State();
    if (m_state != nullptr) {
        m_state->count = initial;
        m_state->maximum = maximum;
    }
}

zoSemaphore::~zoSemaphore() {
    delete m_state;
}

unsigned int zoSemaphore::up(unsigned int count) {
    if (m_state == nullptr || count == 0) {
        return 0;
    }
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        // Passing the maximum is refused as a whole; the count stays as it was.
        if (count > m_state->maximum - m_state->count) {
            return 0;
        }
        m_state->count += count;
    }
    if (count == 1) {
        m_state->cv.notify_one();
    } else {
        m_state->cv.notify_all();
    }
    return 0;
}

unsigned int zoSemaphore::down(unsigned int) {
    wait(kInfinite);
    return 0;
}

unsigned int zoSemaphore::wait(unsigned int ms) {
    if (m_state == nullptr) {
        return 0;
    }
    std::unique_lock<std::mutex> lock(m_state->mutex);
    if (!waitFor(m_state->cv, lock, ms, [this] { return m_state->count > 0; })) {
        return kTimedOut;
    }
    --m_state->count;
    return 0;
}

unsigned int zoSemaphore::getvalue() {
    return 0;
}

// ---------------------------------------------------------------------------------------------
// ZOCondition

// Manual-reset event. Each notify opens a new generation, so every thread that was waiting at
// that moment wakes even when an earlier waker has already reset the event.
struct ZOCondition::Event {
    std::mutex mutex;
    std::condition_variable cv;
    bool signalled = false;
    uint64_t generation = 0;

    void set() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            signalled = true;
            ++generation;
        }
        cv.notify_all();
    }

    // Waits for the event, then resets it; true when the event came within ms.
    bool waitAndReset(unsigned int ms) {
        std::unique_lock<std::mutex> lock(mutex);
        const uint64_t seen = generation;
        const bool came =
            signalled || waitFor(cv, lock, ms, [&] { return signalled || generation != seen; });
        signalled = false;
        return came;
    }
};

ZOCondition::ZOCondition() : m_count(0), m_event(new (std::nothrow) Event()) {}

ZOCondition::~ZOCondition() {
    delete m_event;
}

void ZOCondition::notify() {
    if (m_event != nullptr) {
        m_event->set();
    }
    add_event();
}

void ZOCondition::wait(ZOSmartLock* smartLock) {
    wait(smartLock, kInfinite);
}

void ZOCondition::wait(ZOSmartLock* smartLock, unsigned int ms) {
    assert(smartLock);
    if (smartLock != nullptr) {
        smartLock->unlock();
    }
    if (m_event != nullptr) {
        m_event->waitAndReset(ms);
    }
    sub_event();
}

bool ZOCondition::wait(unsigned int ms) {
    if (m_event == nullptr) {
        return false;
    }
    const bool came = m_event->waitAndReset(ms);
    sub_event();
    return came;
}

unsigned short ZOCondition::number() {
    ZOSmartLock lock(&m_countMutex);
    return m_count;
}

void ZOCondition::add_event() {
    ZOSmartLock lock(&m_countMutex);
    m_count = static_cast<unsigned short>(m_count + 1);
}

void ZOCondition::sub_event() {
    ZOSmartLock lock(&m_countMutex);
    m_count = static_cast<unsigned short>(m_count - 1);
}

// ---------------------------------------------------------------------------------------------
// CReadWriteLock

namespace {

// Binary semaphore: released by whichever thread, not only by the one that took it.
class ResourceLock {
public:
    void take() {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_cv.wait(lock, [this] { return m_free; });
        m_free = false;
    }
    void release() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_free = true;
        }
        m_cv.notify_one();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_free = true;
};

}  // namespace

struct CReadWriteLock::Inner {
    pthread_mutex_t gate;
    ResourceLock resource;
    std::atomic<int32_t> readers{0};
};

CReadWriteLock::CReadWriteLock() : m_inner(new (std::nothrow) Inner()) {
    if (m_inner != nullptr) {
        initRecursive(&m_inner->gate);
    }
}

CReadWriteLock::~CReadWriteLock() {
    if (m_inner != nullptr) {
        pthread_mutex_destroy(&m_inner->gate);
        delete m_inner;
        m_inner = nullptr;
    }
}

// The first reader in takes the resource for all readers. New readers pass the gate one at a
// time, so a writer waiting at the resource (holding the gate) holds them back.
void CReadWriteLock::ReadLock() {
    if (m_inner == nullptr) {
        return;
    }
    pthread_mutex_lock(&m_inner->gate);
    if (m_inner->readers.fetch_add(1) + 1 == 1) {
        m_inner->resource.take();
    }
    pthread_mutex_unlock(&m_inner->gate);
}

// Leaving readers do not pass the gate: a writer waits for the resource while holding the gate,
// and the last reader must be able to release the resource to it.
void CReadWriteLock::ReadUnlock() {
    if (m_inner == nullptr) {
        return;
    }
    if (m_inner->readers.fetch_sub(1) - 1 == 0) {
        m_inner->resource.release();
    }
}

// A writer must not already hold the read side: it would wait for itself.
void CReadWriteLock::WriteLock() {
    if (m_inner == nullptr) {
        return;
    }
    pthread_mutex_lock(&m_inner->gate);
    m_inner->resource.take();
}

void CReadWriteLock::WriteUnlock() {
    if (m_inner == nullptr) {
        return;
    }
    pthread_mutex_unlock(&m_inner->gate);
    m_inner->resource.release();
}

CReadLockGuard::CReadLockGuard(CReadWriteLock& lock) : m_lock(&lock) {
    m_lock->ReadLock();
}

CReadLockGuard::~CReadLockGuard() {
    m_lock->ReadUnlock();
}

CWriteLockGuard::CWriteLockGuard(CReadWriteLock& lock) : m_lock(&lock) {
    m_lock->WriteLock();
}

CWriteLockGuard::~CWriteLockGuard() {
    m_lock->WriteUnlock();
}
