// Tests of the thread functions: creation, identifiers, priorities, suspension and resumption.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "zobase/zothread.h"

namespace {

// Drives the zoThread functions with small routines whose effects show in shared atomics: Capture
// records what a thread was given, Counter lets a test watch and stop one. The fixture's start
// creates a thread and keeps its handle and id; the test then calls finish or does its own wait
// and close. Routines usually work on a local object of the test, so the thread must have ended
// before that object goes out of scope. Pauses only give other threads time to run; the verdict
// comes from the atomics.
void pause(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

struct Capture {
    std::atomic<void*> argument{nullptr};
    std::atomic<uint32_t> id{0};
};

// The routine's argument is itself under test, so the results travel through this global. It must
// be set before a thread runs storeArgument and stay valid until that thread has ended.
Capture* g_capture = nullptr;

uint32_t storeArgument(void* argument) {
    g_capture->argument = argument;
    g_capture->id = zoThreadGetCurrentID();
    return 7;
}

// Counts until told to stop; a suspended counter stops counting.
struct Counter {
    std::atomic<uint64_t> count{0};
    std::atomic<bool> stop{false};
    // This flag and the next enclose the call in suspendSelf: the first set and the second clear
    // means the thread is held inside it.
    std::atomic<bool> beforeSelfSuspend{false};
    std::atomic<bool> afterSelfSuspend{false};
    // Filled in by the test, since the routine is not given its own handle.
    std::atomic<zoThreadHandle> self{nullptr};
};

// Counts without sleeping, so that even a short run of the thread changes the count.
uint32_t countUp(void* raw) {
    auto* counter = static_cast<Counter*>(raw);
    while (!counter->stop.load()) {
        counter->count.fetch_add(1);
    }
    return 0;
}

// Keeps a thread alive without loading a processor, for tests that only look at its attributes.
uint32_t waitForStop(void* raw) {
    auto* counter = static_cast<Counter*>(raw);
    while (!counter->stop.load()) {
        pause(1);
    }
    return 0;
}

class Threads : public ::testing::Test {
protected:
    // A failed ASSERT here leaves only this helper, not the test that called it.
    void start(zoThreadRoutine routine, void* argument) {
        ASSERT_EQ(zoThreadCreate(&m_handle, &m_id, routine, argument), 0u);
        ASSERT_NE(m_handle, nullptr);
        ASSERT_NE(m_id, 0u);
    }
    // Stops, waits and closes in that order, because the counter is usually a local of the test.
    // The thread must not be suspended at this point: it would never see the flag and the wait
    // would run out.
    void finish(Counter& counter) {
        counter.stop = true;
        EXPECT_EQ(zoThreadWait(m_handle, 10000), 0u);
        EXPECT_EQ(zoThreadClose(m_handle), 0u);
        m_handle = nullptr;
    }
    zoThreadHandle m_handle = nullptr;
    uint32_t m_id = 0;
};

TEST(ThreadCreate, NullOutPointerCreatesNothing) {
    Capture capture;
    g_capture = &capture;
    zoThreadHandle handle = reinterpret_cast<zoThreadHandle>(1);
    uint32_t id = 99;
    EXPECT_EQ(zoThreadCreate(&handle, nullptr, storeArgument, &id), ZO_THREAD_NULL_ARGUMENT);
    EXPECT_EQ(zoThreadCreate(nullptr, &id, storeArgument, &id), ZO_THREAD_NULL_ARGUMENT);
    // Gives a wrongly started thread time to leave its trace in capture.
    pause(50);
    EXPECT_EQ(capture.argument.load(), nullptr) << "no routine ran";
    EXPECT_EQ(id, 99u);
    // Without a routine both outputs are cleared, whereas the refused calls above left id at 99.
    EXPECT_EQ(zoThreadCreate(&handle, &id, nullptr, nullptr), ZO_THREAD_NOT_CREATED);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(id, 0u);
    g_capture = nullptr;
}

TEST_F(Threads, RoutineGetsItsArgumentAndTheReportedId) {
    Capture capture;
    g_capture = &capture;
    int token = 0;
    start(storeArgument, &token);
    // The wait comes before the checks, so both values have been stored by the time they are read.
    ASSERT_EQ(zoThreadWait(m_handle, 10000), 0u);
    EXPECT_EQ(capture.argument.load(), &token);
    EXPECT_EQ(capture.id.load(), m_id);
    EXPECT_NE(m_id, zoThreadGetCurrentID());
    EXPECT_EQ(zoThreadGetCurrentID(), static_cast<uint32_t>(syscall(SYS_gettid)));
    EXPECT_EQ(zoThreadClose(m_handle), 0u);
    g_capture = nullptr;
}

TEST_F(Threads, CloseLeavesTheThreadRunning) {
    static Counter counter;  // the thread outlives its handle and this test
    // A static keeps its value when the test is repeated in one process, where stop would still be
    // true from the last round.
    counter.stop = false;
    start(countUp, &counter);
    zoThreadHandle handle = m_handle;
    // countUp does not end by itself, so a wait of 20 ms has to time out.
    EXPECT_EQ(zoThreadWait(handle, 20), ZO_THREAD_TIMEOUT);
    EXPECT_EQ(zoThreadClose(handle), 0u);
    const uint64_t before = counter.count.load();
    pause(30);
    EXPECT_GT(counter.count.load(), before);
    counter.stop = true;  // the detached thread ends by itself
}

TEST(ThreadNullHandle, EveryCallRejectsIt) {
    int level = 4;
    EXPECT_EQ(zoThreadClose(nullptr), ZO_THREAD_NULL_ARGUMENT);
    EXPECT_EQ(zoThreadSuspend(nullptr), ZO_THREAD_NULL_ARGUMENT);
    EXPECT_EQ(zoThreadResume(nullptr), ZO_THREAD_NULL_ARGUMENT);
    EXPECT_EQ(zoThreadGetPriority(nullptr, &level), ZO_THREAD_NULL_ARGUMENT);
    EXPECT_EQ(zoThreadSetPriority(nullptr, 3), ZO_THREAD_NULL_ARGUMENT);
    EXPECT_EQ(zoThreadWait(nullptr, 0), ZO_THREAD_NULL_ARGUMENT);
    // The refused zoThreadGetPriority must not have touched its output.
    EXPECT_EQ(level, 4);
}

TEST(ThreadPriority, ConvertFollowsTheTable) {
    // Each row pairs a level with its platform priority. The last argument picks the direction: 1
    // turns level 5 into -2, 0 turns -2 back into 5.
    const int table[][2] = {{0, 15}, {1, 2}, {2, 1}, {3, 0}, {4, -1}, {5, -2}, {6, -15}};
    for (const auto& row : table) {
        int level = row[0], platform = 1234;
        EXPECT_EQ(zoThreadConvertPriority(&level, &platform, 1), 0u);
        EXPECT_EQ(platform, row[1]);
        // A value outside the table, so the level found afterwards must come from the conversion.
        level = -77;
        EXPECT_EQ(zoThreadConvertPriority(&level, &platform, 0), 0u);
        EXPECT_EQ(level, row[0]);
    }
    // Values missing from the table leave the output as it was, hence the 42 here and below.
    for (int unknown : {7, -3, 3, 100}) {
        int level = 42, platform = unknown;
        zoThreadConvertPriority(&level, &platform, 0);
        EXPECT_EQ(level, 42) << "platform priority " << unknown;
    }
    for (int unknown : {7, -1, 9, 100}) {
        int level = unknown, platform = 42;
        zoThreadConvertPriority(&level, &platform, 1);
        EXPECT_EQ(platform, 42) << "level " << unknown;
    }
}

int niceOf(uint32_t tid) {
    errno = 0;
    // On Linux PRIO_PROCESS with a thread id reads the nice value of that one thread.
    return getpriority(PRIO_PROCESS, tid);
}

bool mayLowerNice() {
    if (geteuid() == 0) {
        return true;
    }
    rlimit limit{};
    // The limit allows nice values down to 20 minus rlim_cur, so 20 is enough to return to nice 0.
    return getrlimit(RLIMIT_NICE, &limit) == 0 && limit.rlim_cur >= 20;
}

TEST_F(Threads, SetThenGetGivesTheLevelAndMovesTheNiceValue) {
    Counter counter;
    start(waitForStop, &counter);
    const int base = niceOf(m_id);
    int level = -1;
    EXPECT_EQ(zoThreadGetPriority(m_handle, &level), 0u);
    EXPECT_EQ(level, ZO_THREAD_PRIORITY_NORMAL);

    EXPECT_EQ(zoThreadSetPriority(m_handle, ZO_THREAD_PRIORITY_LOWEST), 0u);
    EXPECT_EQ(zoThreadGetPriority(m_handle, &level), 0u);
    EXPECT_EQ(level, ZO_THREAD_PRIORITY_LOWEST);
    // Lowest adds 10 to the starting nice value, capped at 19: base 0 gives 10, base 12 gives 19.
    EXPECT_EQ(niceOf(m_id), std::min(base + 10, 19));

    EXPECT_EQ(zoThreadSetPriority(m_handle, 9), 0u);
    EXPECT_EQ(zoThreadGetPriority(m_handle, &level), 0u);
    EXPECT_EQ(level, ZO_THREAD_PRIORITY_NORMAL) << "an unknown level sets normal";
    // Any thread may raise its nice value but lowering it needs a privilege, so the level is
    // always checked and the nice value only where it can go back.
    if (mayLowerNice()) {
        EXPECT_EQ(niceOf(m_id), base);
    }
    for (int each = 0; each <= 6; ++each) {
        EXPECT_EQ(zoThreadSetPriority(m_handle, each), 0u);
        EXPECT_EQ(zoThreadGetPriority(m_handle, &level), 0u);
        EXPECT_EQ(level, each);
    }
    EXPECT_EQ(niceOf(m_id), 19) << "idle";
    finish(counter);
}

// The counter must not move at all while suspended, and must move again once resumed as often
// as it was suspended.
TEST_F(Threads, SuspendedThreadMakesNoProgressUntilFullyResumed) {
    Counter counter;
    start(countUp, &counter);
    // Waits for the first count, so that a standing count later means suspended and not merely
    // unstarted.
    while (counter.count.load() == 0) {
        pause(1);
    }
    EXPECT_EQ(zoThreadSuspend(m_handle), 0u);
    // Read right after the call returns: the thread must be stopped by then, or the count would
    // move on during the pause.
    const uint64_t frozen = counter.count.load();
    pause(50);
    EXPECT_EQ(counter.count.load(), frozen);

    // Suspensions add up: two less one resume leaves one, so the thread stays held.
    EXPECT_EQ(zoThreadSuspend(m_handle), 0u);
    EXPECT_EQ(zoThreadResume(m_handle), 0u);
    pause(50);
    EXPECT_EQ(counter.count.load(), frozen) << "suspended twice, resumed once";

    EXPECT_EQ(zoThreadResume(m_handle), 0u);
    pause(50);
    const uint64_t moving = counter.count.load();
    EXPECT_GT(moving, frozen);
    EXPECT_EQ(zoThreadResume(m_handle), 0u) << "a resume too many does nothing";

    for (int round = 0; round < 20; ++round) {  // quick alternation must not lose a wake-up
        zoThreadSuspend(m_handle);
        const uint64_t held = counter.count.load();
        EXPECT_EQ(counter.count.load(), held);
        zoThreadResume(m_handle);
    }
    const uint64_t last = counter.count.load();
    pause(20);
    EXPECT_GT(counter.count.load(), last);
    finish(counter);
}

uint32_t suspendSelf(void* raw) {
    auto* counter = static_cast<Counter*>(raw);
    // The test stores the handle only after creation returns. Suspending with null would be
    // rejected and the thread would run on.
    while (counter->self == nullptr) {
        pause(1);
    }
    counter->beforeSelfSuspend = true;
    zoThreadSuspend(counter->self);
    counter->afterSelfSuspend = true;
    return 0;
}

TEST_F(Threads, ThreadMaySuspendItself) {
    Counter counter;
    start(suspendSelf, &counter);
    counter.self = m_handle;
    while (!counter.beforeSelfSuspend.load()) {
        pause(1);
    }
    // The flag is set just before the suspension, so the thread gets time to enter it. A resume
    // that came earlier would have no effect, and the thread would then stay suspended.
    pause(50);
    EXPECT_FALSE(counter.afterSelfSuspend.load());
    EXPECT_EQ(zoThreadResume(m_handle), 0u);
    EXPECT_EQ(zoThreadWait(m_handle, 10000), 0u);
    EXPECT_TRUE(counter.afterSelfSuspend.load());
    zoThreadClose(m_handle);
}

TEST_F(Threads, SuspendingAFinishedThreadDoesNothing) {
    Counter counter;
    // Set before the start, so the routine returns without counting.
    counter.stop = true;
    start(countUp, &counter);
    ASSERT_EQ(zoThreadWait(m_handle, 10000), 0u);
    EXPECT_EQ(zoThreadSuspend(m_handle), 0u);
    EXPECT_EQ(zoThreadResume(m_handle), 0u);
    int level = 0;
    // The handle stays usable until it is closed and still remembers a level, though no thread is
    // left to apply it to.
    EXPECT_EQ(zoThreadSetPriority(m_handle, 5), 0u);
    EXPECT_EQ(zoThreadGetPriority(m_handle, &level), 0u);
    EXPECT_EQ(level, 5);
    zoThreadClose(m_handle);
}

TEST(ThreadName, CopiesTheKernelNameWithinTheSize) {
    // Linux limits thread names to 16 bytes including the terminator.
    char expected[16] = {};
    ASSERT_EQ(pthread_getname_np(pthread_self(), expected, sizeof(expected)), 0);
    char buffer[32];
    std::memset(buffer, 'x', sizeof(buffer));
    EXPECT_EQ(zoThreadGetName(buffer, sizeof(buffer)), 0u);
    EXPECT_STREQ(buffer, expected);

    char small[4];
    std::memset(small, 'x', sizeof(small));
    // Size 3 leaves room for two characters and the terminator; the fourth byte must stay 'x'.
    EXPECT_EQ(zoThreadGetName(small, 3), 0u);
    EXPECT_EQ(std::string(small, 2), std::string(expected, 2));
    EXPECT_EQ(small[2], '\0');
    EXPECT_EQ(small[3], 'x');
    EXPECT_EQ(zoThreadGetName(nullptr, 10), ZO_THREAD_NULL_ARGUMENT);
    EXPECT_EQ(zoThreadSetName(), 0u);
}

}  // namespace
