// Threads of libzoBase on pthreads: a shared record per thread carries its kernel id, its
// suspension count and its priority level; suspension is a signal whose handler parks the thread.
#include "zobase/zothread.h"

#include <errno.h>
#include <linux/futex.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstring>
#include <ctime>
#include <new>

#include "zothreadinternal.h"

namespace {

// Shared by the holder of the handle and the running thread. Each side drops its reference through
// release, so the record outlives whichever of them ends first, and the handle stays usable after
// the routine has returned.
struct ThreadRecord {
    zoThreadRoutine routine = nullptr;
    void* argument = nullptr;
    pthread_t thread{};
    std::atomic<int> refs{2};  // the handle and the thread itself

    // Guards started, finished, level and the sending of the suspend signal.
    pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
    pthread_cond_t changed = PTHREAD_COND_INITIALIZER;
    bool started = false;
    bool finished = false;
    uint32_t tid = 0;
    // Nice value the thread had when it started. zoThreadSetPriority adds its offset to this and
    // not to the current value, so repeated calls do not add up.
    int baseNice = 0;
    int level = ZO_THREAD_PRIORITY_NORMAL;

    // Touched by the signal handler: plain futex words only.
    std::atomic<int> suspendCount{0};
    // 1 while the thread sits in park; zoThreadSuspend sleeps on this word until it changes.
    std::atomic<int> parked{0};
};

static_assert(sizeof(std::atomic<int>) == sizeof(int), "futex words must be plain ints");

// Set by threadMain and null on threads not made by zoThreadCreate, where the suspend handler then
// does nothing.
thread_local ThreadRecord* t_record = nullptr;

int futexWord(std::atomic<int>& word) {
    return word.load(std::memory_order_acquire);
}

// The kernel sleeps only if the word still equals expected, so a change made just before the call
// is not missed. It can also return on a signal or a timeout. The result is dropped, so callers
// must test their condition again. The timeout is relative, and null means no limit.
void futexWait(std::atomic<int>& word, int expected, const timespec* timeout) {
    syscall(SYS_futex, reinterpret_cast<int*>(&word), FUTEX_WAIT_PRIVATE, expected, timeout,
            nullptr, 0);
}

void futexWake(std::atomic<int>& word) {
    syscall(SYS_futex, reinterpret_cast<int*>(&word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr,
            0);
}

// Runs on the suspended thread, inside the signal handler or for a self-suspension: only
// atomics and futex calls, both safe there.
void park(ThreadRecord* record) {
    for (;;) {
        const int count = futexWord(record->suspendCount);
        if (count <= 0) {
            break;
        }
        // The flag is raised before sleeping, so the suspending thread can return. Sleeping with
        // the count just read closes the gap to a concurrent resume: if the count went from 1 to 0
        // in between, the wait returns at once and the loop ends. With two suspends, a resume from
        // 2 to 1 leaves the thread parked.
        record->parked.store(1, std::memory_order_release);
        futexWake(record->parked);
        futexWait(record->suspendCount, count, nullptr);
    }
    record->parked.store(0, std::memory_order_release);
}

// A function and not a constant, because SIGRTMIN is a value the C library supplies at run time.
int suspendSignal() {
    return SIGRTMIN + 5;
}

void onSuspendSignal(int) {
    // The futex calls in park may change errno, and the interrupted code may be about to read it.
    const int savedErrno = errno;
    if (ThreadRecord* record = t_record) {
        park(record);
    }
    errno = savedErrno;
}

void installSuspendHandler() {
    // The static initialiser runs once even when several threads create their first thread
    // together. SA_RESTART lets many system calls interrupted by the signal carry on instead of
    // failing with EINTR.
    static const bool installed = [] {
        struct sigaction action;
        std::memset(&action, 0, sizeof(action));
        action.sa_handler = onSuspendSignal;
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        return sigaction(suspendSignal(), &action, nullptr) == 0;
    }();
    (void)installed;
}

void release(ThreadRecord* record) {
    // fetch_sub returns the old value, so 1 means this was the last reference. The acquire-release
    // order makes the other side's writes visible before the record is destroyed.
    if (record->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        pthread_cond_destroy(&record->changed);
        pthread_mutex_destroy(&record->mutex);
        delete record;
    }
}

uint32_t currentTid() {
    return static_cast<uint32_t>(syscall(SYS_gettid));
}

// Marks the record finished even when the routine leaves through pthread_exit (whose unwinding
// runs this destructor).
struct FinishGuard {
    ThreadRecord* record;
    ~FinishGuard() {
        pthread_mutex_lock(&record->mutex);
        record->finished = true;
        pthread_cond_broadcast(&record->changed);
        pthread_mutex_unlock(&record->mutex);
        // Cleared before the reference is dropped, so that the signal handler cannot reach a
        // deleted record.
        t_record = nullptr;
        release(record);
    }
};

void* threadMain(void* raw) {
    auto* record = static_cast<ThreadRecord*>(raw);
    t_record = record;  // first touch of the slot happens here, not in the signal handler
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, suspendSignal());
    // A new thread inherits the signal mask of its creator. If the suspend signal stayed blocked,
    // the thread would not stop when asked.
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);

    pthread_mutex_lock(&record->mutex);
    record->tid = currentTid();
    // -1 is a valid nice value, so only errno tells an error from a result; it has to be cleared
    // first.
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, record->tid);
    record->baseNice = errno == 0 ? nice : 0;
    record->started = true;
    pthread_cond_broadcast(&record->changed);
    pthread_mutex_unlock(&record->mutex);

    FinishGuard guard{record};
    record->routine(record->argument);
    return nullptr;
}

struct PriorityStep {
    int level;
    int platform;
    int niceOffset;
};

// Each row ties a level to its platform priority and to a nice offset; level 0 is the most urgent.
// Levels and platform values are each unique, so a conversion can be reversed: level 1 gives 2,
// and 2 gives level 1.
constexpr PriorityStep kPriorities[] = {
    {0, 15, -15}, {1, 2, -10}, {2, 1, -5}, {3, 0, 0}, {4, -1, 5}, {5, -2, 10}, {6, -15, 19},
};

const PriorityStep* stepOfLevel(int level) {
    for (const PriorityStep& step : kPriorities) {
        if (step.level == level) {
            return &step;
        }
    }
    return nullptr;
}

const PriorityStep* stepOfPlatform(int platform) {
    for (const PriorityStep& step : kPriorities) {
        if (step.platform == platform) {
            return &step;
        }
    }
    return nullptr;
}

// Keeps the sum of base and offset in the range of nice values: base 5 with level 6 gives 24,
// which becomes 19.
int clampNice(int nice) {
    return nice < -20 ? -20 : (nice > 19 ? 19 : nice);
}

// Best effort: the exact nice value, else the lowest one this process may still set.
void applyNice(uint32_t tid, int nice) {
    if (setpriority(PRIO_PROCESS, tid, nice) == 0) {
        return;
    }
    if (errno != EACCES && errno != EPERM) {
        return;
    }
    rlimit limit{};
    if (getrlimit(RLIMIT_NICE, &limit) != 0) {
        return;
    }
    // RLIMIT_NICE counts from 20 downwards: a limit of 30 allows nice values down to -10, so a
    // refused -15 is tried again as -10. A limit of 0 gives 20, which is outside the range, and
    // nothing more is tried.
    const long lowest = 20 - static_cast<long>(limit.rlim_cur);
    if (lowest > nice && lowest <= 19) {
        setpriority(PRIO_PROCESS, tid, static_cast<int>(lowest));
    }
}

void deadlineAfter(uint32_t ms, timespec* deadline) {
    clock_gettime(CLOCK_MONOTONIC, deadline);
    deadline->tv_sec += ms / 1000;
    deadline->tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
    // The nanoseconds must stay below one second or the wait rejects the deadline. With 2500 ms at
    // 0.7 s past a second, 2 s and 500000000 ns are added; the resulting 1200000000 ns becomes one
    // more second and 200000000 ns.
    if (deadline->tv_nsec >= 1000000000L) {
        deadline->tv_sec += 1;
        deadline->tv_nsec -= 1000000000L;
    }
}

}  // namespace

bool zoThreadCpuClock(zoThreadHandle handle, clockid_t* clock) {
    auto* record = static_cast<ThreadRecord*>(handle);
    if (record == nullptr || clock == nullptr) {
        return false;
    }
    pthread_mutex_lock(&record->mutex);
    // The thread is detached, so its pthread_t may be used only until it ends. Holding the mutex
    // with finished still false keeps it from ending during the call.
    const bool ok = !record->finished && pthread_getcpuclockid(record->thread, clock) == 0;
    pthread_mutex_unlock(&record->mutex);
    return ok;
}

extern "C" {

uint32_t zoThreadCreate(zoThreadHandle* handle, uint32_t* id, zoThreadRoutine routine,
                        void* argument) {
    if (handle == nullptr || id == nullptr) {
        return ZO_THREAD_NULL_ARGUMENT;
    }
    *handle = nullptr;
    *id = 0;
    if (routine == nullptr) {
        return ZO_THREAD_NOT_CREATED;
    }
    installSuspendHandler();
    auto* record = new (std::nothrow) ThreadRecord;
    if (record == nullptr) {
        return ZO_THREAD_NOT_CREATED;
    }
    record->routine = routine;
    record->argument = argument;

    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    // The record is locked across creation so the new thread cannot finish (and drop its
    // reference) before the pthread_t is stored.
    pthread_mutex_lock(&record->mutex);
    const int failed = pthread_create(&record->thread, &attributes, threadMain, record);
    pthread_attr_destroy(&attributes);
    if (failed != 0) {
        pthread_mutex_unlock(&record->mutex);
        // No thread exists to drop the second reference, so the count is set to 1 and release
        // deletes the record. The mutex is unlocked first because a locked one must not be
        // destroyed.
        record->refs.store(1);
        release(record);
        return ZO_THREAD_NOT_CREATED;
    }
    // The wait gives up the mutex, which lets threadMain fill in the kernel id. The routine may
    // already be running, or even be over, when this loop ends.
    while (!record->started) {
        pthread_cond_wait(&record->changed, &record->mutex);
    }
    *id = record->tid;
    pthread_mutex_unlock(&record->mutex);
    *handle = record;
    return ZO_THREAD_OK;
}

// Drops only the handle's reference; the thread runs on. The handle must not be used or closed
// again afterwards, since a second close would take the thread's own reference.
uint32_t zoThreadClose(zoThreadHandle handle) {
    if (handle == nullptr) {
        return ZO_THREAD_NULL_ARGUMENT;
    }
    release(static_cast<ThreadRecord*>(handle));
    return ZO_THREAD_OK;
}

uint32_t zoThreadWait(zoThreadHandle handle, uint32_t ms) {
    auto* record = static_cast<ThreadRecord*>(handle);
    if (record == nullptr) {
        return ZO_THREAD_NULL_ARGUMENT;
    }
    timespec deadline{};
    deadlineAfter(ms, &deadline);
    pthread_mutex_lock(&record->mutex);
    // The state is tested before any wait, so 0 ms is a plain poll. The deadline is absolute, so a
    // spurious wake-up does not lengthen the wait.
    while (!record->finished) {
        if (ms == 0xFFFFFFFFu) {
            pthread_cond_wait(&record->changed, &record->mutex);
        } else if (pthread_cond_clockwait(&record->changed, &record->mutex, CLOCK_MONOTONIC,
                                          &deadline) == ETIMEDOUT) {
            break;
        }
    }
    const bool finished = record->finished;
    pthread_mutex_unlock(&record->mutex);
    return finished ? ZO_THREAD_OK : ZO_THREAD_TIMEOUT;
}

uint32_t zoThreadSuspend(zoThreadHandle handle) {
    auto* record = static_cast<ThreadRecord*>(handle);
    if (record == nullptr) {
        return ZO_THREAD_NULL_ARGUMENT;
    }
    pthread_mutex_lock(&record->mutex);
    if (record->finished) {
        pthread_mutex_unlock(&record->mutex);
        return ZO_THREAD_OK;
    }
    // Only the step from 0 to 1 stops the thread. Further suspends just raise the count, and each
    // needs its own resume.
    const int before = record->suspendCount.fetch_add(1, std::memory_order_acq_rel);
    if (before != 0) {
        pthread_mutex_unlock(&record->mutex);  // already stopped (or stopping)
        return ZO_THREAD_OK;
    }
    if (pthread_equal(record->thread, pthread_self())) {
        // Unlocked before parking, otherwise other calls on this handle that need the mutex would
        // block until the thread is resumed.
        pthread_mutex_unlock(&record->mutex);
        park(record);
        return ZO_THREAD_OK;
    }
    if (pthread_kill(record->thread, suspendSignal()) != 0) {
        // Taken back so that the next suspend again starts from 0 and sends the signal.
        record->suspendCount.fetch_sub(1, std::memory_order_acq_rel);
        pthread_mutex_unlock(&record->mutex);
        return ZO_THREAD_OK;
    }
    // Hold the record until the thread is parked: it cannot finish meanwhile, and the caller
    // gets the guarantee that it is stopped. A thread that blocks the signal parks later; the
    // periodic check lets a resume from another thread end this wait.
    const timespec slice{0, 20 * 1000000L};
    while (record->parked.load(std::memory_order_acquire) == 0 &&
           record->suspendCount.load(std::memory_order_acquire) > 0) {
        futexWait(record->parked, 0, &slice);
    }
    pthread_mutex_unlock(&record->mutex);
    return ZO_THREAD_OK;
}

uint32_t zoThreadResume(zoThreadHandle handle) {
    auto* record = static_cast<ThreadRecord*>(handle);
    if (record == nullptr) {
        return ZO_THREAD_NULL_ARGUMENT;
    }
    // Works without the mutex, because zoThreadSuspend holds it while waiting for the thread to
    // park and a resume must be able to end that wait. The loop does not go below 0, so a surplus
    // resume has no effect.
    int count = record->suspendCount.load(std::memory_order_acquire);
    while (count > 0 && !record->suspendCount.compare_exchange_weak(count, count - 1,
                                                                    std::memory_order_acq_rel)) {
    }
    // After a successful exchange count holds the old value, so 1 means the last suspend was
    // undone and the thread may run.
    if (count == 1) {
        futexWake(record->suspendCount);
    }
    return ZO_THREAD_OK;
}

uint32_t zoThreadGetPriority(zoThreadHandle handle, int* level) {
    auto* record = static_cast<ThreadRecord*>(handle);
    if (record == nullptr || level == nullptr) {
        return ZO_THREAD_NULL_ARGUMENT;
    }
    pthread_mutex_lock(&record->mutex);
    int platform = 0;
    // Reports the level recorded by zoThreadSetPriority, not the nice value in force, so a change
    // the system refused does not show here.
    int recorded = record->level;
    pthread_mutex_unlock(&record->mutex);
    zoThreadConvertPriority(&recorded, &platform, 1);
    zoThreadConvertPriority(level, &platform, 0);
    return ZO_THREAD_OK;
}

uint32_t zoThreadSetPriority(zoThreadHandle handle, int level) {
    auto* record = static_cast<ThreadRecord*>(handle);
    if (record == nullptr) {
        return ZO_THREAD_NULL_ARGUMENT;
    }
    const PriorityStep* step = stepOfLevel(level);
    // An unknown level is treated as normal priority and not reported as an error.
    if (step == nullptr) {
        step = stepOfLevel(ZO_THREAD_PRIORITY_NORMAL);
    }
    pthread_mutex_lock(&record->mutex);
    record->level = step->level;
    // Once a thread has ended, the system may give its kernel id to another thread, which must not
    // be changed instead.
    if (!record->finished) {
        applyNice(record->tid, clampNice(record->baseNice + step->niceOffset));
    }
    pthread_mutex_unlock(&record->mutex);
    return ZO_THREAD_OK;
}

// A nonzero direction converts level to platform priority, zero the reverse. Both pointers are
// required either way. A value not in the table leaves the output as it was and still returns
// ZO_THREAD_OK, so callers should set the output beforehand.
uint32_t zoThreadConvertPriority(int* level, int* platformPriority, int direction) {
    if (level == nullptr || platformPriority == nullptr) {
        return ZO_THREAD_NULL_ARGUMENT;
    }
    if (direction != 0) {
        if (const PriorityStep* step = stepOfLevel(*level)) {
            *platformPriority = step->platform;
        }
    } else if (const PriorityStep* step = stepOfPlatform(*platformPriority)) {
        *level = step->level;
    }
    return ZO_THREAD_OK;
}

uint32_t zoThreadGetCurrentID() {
    return currentTid();
}

uint32_t zoThreadGetName(char* buffer, int size) {
    if (buffer == nullptr || size < 1) {
        return ZO_THREAD_NULL_ARGUMENT;
    }
    char name[64] = {};
    if (pthread_getname_np(pthread_self(), name, sizeof(name)) != 0) {
        return ZO_THREAD_OK;  // no name: the buffer stays as it was
    }
    const size_t length = std::strlen(name);
    // One byte is kept for the terminator: size 5 turns "worker" into "work", and size 1 gives an
    // empty string.
    const size_t copied = length < static_cast<size_t>(size - 1) ? length : size - 1;
    std::memcpy(buffer, name, copied);
    buffer[copied] = '\0';
    return ZO_THREAD_OK;
}

uint32_t zoThreadSetName() {
    return ZO_THREAD_OK;
}

uint32_t zoThreadProtect() {
    return ZO_THREAD_OK;
}

}  // extern "C"
