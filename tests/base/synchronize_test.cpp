// Tests of the synchronisation classes: smart-lock release rules, the manual-reset condition and
// its counter, semaphore limits and time-outs, and the readers-writer lock's writer preference.
#include <gtest/gtest.h>
#include <zobase/zosynchronize.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr unsigned int kTimedOut = 0x80000001u;

// Runs fn on another thread; true when it finished within the limit (the thread is then joined).
template <typename Fn>
bool finishesOnOtherThread(Fn fn, std::chrono::milliseconds limit = 2000ms) {
    auto done = std::async(std::launch::async, fn);
    return done.wait_for(limit) == std::future_status::ready;
}

// Polls until flag is set or about two seconds passed.
bool eventually(const std::atomic<bool>& flag) {
    for (int i = 0; i < 200 && !flag.load(); ++i) {
        std::this_thread::sleep_for(10ms);
    }
    return flag.load();
}

TEST(ZOMutexTest, IsRecursiveAndFlagsTheHolder) {
    ZOMutex mutex;
    EXPECT_FALSE(mutex.islock());
    mutex.lock();
    mutex.lock();
    EXPECT_TRUE(mutex.islock());
    mutex.unlock();
    mutex.unlock();
    EXPECT_FALSE(mutex.islock());
    EXPECT_TRUE(finishesOnOtherThread([&] {
        mutex.lock();
        mutex.unlock();
    }));
}

TEST(ZOSmartLockTest, NullSmartLockDoesNothing) {
    ZOSmartLock lock(nullptr);
    lock.unlock();
    EXPECT_FALSE(lock.relock());
}

TEST(ZOSmartLockTest, HoldsFromConstructionUntilDestruction) {
    ZOMutex mutex;
    std::atomic<bool> otherIn{false};
    std::thread other;
    {
        ZOSmartLock lock(&mutex);
        EXPECT_TRUE(mutex.islock());
        other = std::thread([&] {
            ZOSmartLock second(&mutex);
            otherIn = true;
        });
        std::this_thread::sleep_for(30ms);
        EXPECT_FALSE(otherIn.load());
    }
    EXPECT_TRUE(eventually(otherIn));
    other.join();
    EXPECT_FALSE(mutex.islock());
}

TEST(ZOSmartLockTest, UnlockedSmartLockLeavesTheMutexAlone) {
    ZOMutex mutex;
    {
        ZOSmartLock lock(&mutex);
        lock.unlock();
        lock.unlock();  // a second release must not touch the mutex
        EXPECT_FALSE(mutex.islock());
        // Another thread takes the mutex while this smart lock still exists.
        EXPECT_TRUE(finishesOnOtherThread([&] {
            mutex.lock();
            mutex.unlock();
        }));
    }
    // Destroying the released smart lock released nothing: the mutex is still usable.
    EXPECT_FALSE(mutex.islock());
    EXPECT_TRUE(finishesOnOtherThread([&] { ZOSmartLock other(&mutex); }));
}

TEST(ZOSmartLockTest, RelockTakesAFreeMutexAndRefusesAMarkedOne) {
    ZOMutex mutex;
    ZOSmartLock lock(&mutex);
    EXPECT_FALSE(lock.relock()) << "already held by this smart lock";
    lock.unlock();
    EXPECT_TRUE(lock.relock());
    EXPECT_TRUE(mutex.islock());
    lock.unlock();

    // Held by another thread: relock returns at once without taking it.
    std::promise<void> taken, release;
    std::thread holder([&] {
        ZOSmartLock other(&mutex);
        taken.set_value();
        release.get_future().wait();
    });
    taken.get_future().wait();
    EXPECT_FALSE(lock.relock());
    release.set_value();
    holder.join();
    EXPECT_TRUE(lock.relock());
}

TEST(ZOConditionTest, NotifyWithNobodyWaitingReleasesOneWait) {
    ZOCondition condition;
    condition.notify();
    EXPECT_EQ(condition.number(), 1);
    EXPECT_TRUE(condition.wait(0u));
    EXPECT_FALSE(condition.wait(0u));
    EXPECT_EQ(condition.number(), 65535) << "1 notify - 2 completed waits, modulo 65536";
}

TEST(ZOConditionTest, NotificationsDoNotQueueButAreCounted) {
    ZOCondition condition;
    condition.notify();
    condition.notify();
    EXPECT_TRUE(condition.wait(0u));
    EXPECT_FALSE(condition.wait(10u));
    EXPECT_EQ(condition.number(), 0);
}

TEST(ZOConditionTest, OneNotifyReleasesEveryWaiter) {
    ZOCondition condition;
    ZOMutex mutex;
    std::atomic<int> waiting{0}, woken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i) {
        waiters.emplace_back([&] {
            ZOSmartLock lock(&mutex);
            ++waiting;
            condition.wait(&lock);
            ++woken;
        });
    }
    while (waiting.load() < 3) {
        std::this_thread::sleep_for(1ms);
    }
    // The last waiter may not have reached the event yet; it then finds it signalled.
    std::this_thread::sleep_for(50ms);
    condition.notify();
    for (int i = 0; i < 200 && woken.load() < 3; ++i) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(woken.load(), 3);
    if (woken.load() < 3) {
        for (int i = 0; i < 3; ++i) {
            condition.notify();  // do not leave the threads hanging
        }
    }
    for (auto& t : waiters) {
        t.join();
    }
    EXPECT_EQ(condition.number(), static_cast<unsigned short>(1 - 3));
}

TEST(ZOConditionTest, SmartLockWaitReleasesTheMutexEvenOnTimeOut) {
    ZOCondition condition;
    ZOMutex mutex;
    ZOSmartLock lock(&mutex);
    condition.wait(&lock, 20);
    EXPECT_FALSE(mutex.islock());
    EXPECT_EQ(condition.number(), 65535);
    EXPECT_TRUE(lock.relock());
}

TEST(ZOConditionTest, NotifyWakesATimedWaitOnAnotherThread) {
    ZOCondition condition;
    std::atomic<bool> came{false}, finished{false};
    std::thread waiter([&] {
        came = condition.wait(0xFFFFFFFFu);
        finished = true;
    });
    std::this_thread::sleep_for(20ms);
    condition.notify();
    EXPECT_TRUE(eventually(finished));
    waiter.join();
    EXPECT_TRUE(came.load());
    EXPECT_EQ(condition.number(), 0);
}

// Units a semaphore hands out without waiting (bounded by limit).
unsigned int takeAll(zoSemaphore& semaphore, unsigned int limit = 200) {
    unsigned int taken = 0;
    while (taken < limit && semaphore.wait(0) == 0) {
        ++taken;
    }
    return taken;
}

TEST(ZoSemaphoreTest, WaitTimesOutUntilAUnitArrives) {
    zoSemaphore semaphore(0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(semaphore.wait(10), kTimedOut);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 9ms);
    EXPECT_EQ(semaphore.getvalue(), 0u);
    EXPECT_EQ(semaphore.up(1), 0u);
    EXPECT_EQ(semaphore.wait(10), 0u);
    EXPECT_EQ(semaphore.getvalue(), 0u);
}

TEST(ZoSemaphoreTest, MaximumFirstThenInitialCount) {
    zoSemaphore semaphore(5, 2);
    EXPECT_EQ(semaphore.down(7), 0u);
    EXPECT_EQ(semaphore.down(7), 0u);
    std::atomic<bool> third{false};
    std::thread taker([&] {
        semaphore.down(7);
        third = true;
    });
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(third.load()) << "a third down must wait for a unit";
    semaphore.up(1);
    EXPECT_TRUE(eventually(third));
    taker.join();
}

TEST(ZoSemaphoreTest, CountLimits) {
    struct Case {
        const char* what;
        unsigned int maximum;  // 0: the one-argument constructor
        unsigned int initial, added;
        unsigned int available;
    };
    const Case cases[] = {
        {"default maximum is 100: reaching it is allowed", 0, 99, 1, 100},
        {"default maximum is 100: passing it is refused whole", 0, 99, 2, 99},
        {"an addition that would pass the maximum is refused", 5, 4, 2, 4},
        {"up to the maximum", 5, 2, 3, 5},
        {"zero units", 5, 2, 0, 2},
    };
    for (const Case& c : cases) {
        auto s = c.maximum == 0 ? std::make_unique<zoSemaphore>(c.initial)
                                : std::make_unique<zoSemaphore>(c.maximum, c.initial);
        EXPECT_EQ(s->up(c.added), 0u) << c.what;
        EXPECT_EQ(takeAll(*s), c.available) << c.what;
    }
}

TEST(ZoSemaphoreTest, UncreatableSemaphoreNeverWaits) {
    zoSemaphore semaphore(2, 3);  // initial above maximum
    semaphore.up(1);
    EXPECT_EQ(semaphore.wait(1000), 0u);
    EXPECT_TRUE(finishesOnOtherThread([&] { semaphore.down(0); }));
}

TEST(CReadWriteLockTest, ReadersShareAndAWaitingWriterHoldsBackNewReaders) {
    CReadWriteLock rw;
    std::promise<void> secondIn, secondLeave;
    std::atomic<bool> writerIn{false}, lateReaderIn{false};

    rw.ReadLock();  // first reader
    std::thread second([&] {
        CReadLockGuard guard(rw);
        secondIn.set_value();
        secondLeave.get_future().wait();
    });
    ASSERT_EQ(secondIn.get_future().wait_for(2s), std::future_status::ready)
        << "two readers must be inside at once";

    std::thread writer([&] {
        CWriteLockGuard guard(rw);
        writerIn = true;
        std::this_thread::sleep_for(30ms);
        EXPECT_FALSE(lateReaderIn.load()) << "a reader entered while the writer was inside";
    });
    std::this_thread::sleep_for(30ms);
    std::thread lateReader([&] {
        CReadLockGuard guard(rw);
        lateReaderIn = true;
    });
    std::this_thread::sleep_for(30ms);
    EXPECT_FALSE(writerIn.load());
    EXPECT_FALSE(lateReaderIn.load()) << "a new reader passed a waiting writer";

    rw.ReadUnlock();  // the first to enter leaves first
    std::this_thread::sleep_for(30ms);
    EXPECT_FALSE(writerIn.load()) << "the writer entered while a reader was inside";

    secondLeave.set_value();  // the last reader releases the resource
    EXPECT_TRUE(eventually(writerIn));
    EXPECT_TRUE(eventually(lateReaderIn));
    second.join();
    writer.join();
    lateReader.join();
}

TEST(CReadWriteLockTest, WritersExcludeEachOther) {
    CReadWriteLock rw;
    int shared = 0;
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
        writers.emplace_back([&] {
            for (int i = 0; i < 1000; ++i) {
                CWriteLockGuard guard(rw);
                shared = shared + 1;
            }
        });
    }
    for (auto& t : writers) {
        t.join();
    }
    CReadLockGuard guard(rw);
    EXPECT_EQ(shared, 4000);
}

}  // namespace
