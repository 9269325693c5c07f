// Tests of the frame buffers: the pooled FIFO, its recycler and the newest-frame double buffer,
// alone and between producer and consumer threads.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "zobase/zoframe.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZO_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ZO_TEST_SANITIZED 1
#endif
#endif

namespace {

// A frame whose bytes all hold its tag, so a torn or mixed copy shows.
struct TaggedFrame {
    std::vector<unsigned char> bytes;
    CArrayFrameData frame;
    TaggedFrame(unsigned char tag, uint32_t size) : bytes(size, tag) {
        frame.data = bytes.data();
        frame.size = size;
        frame.timestamp = 1000u + tag;
        frame.param1 = tag;
        frame.param2 = static_cast<uint16_t>(tag * 2);
    }
};

bool allBytesAre(const unsigned char* data, uint32_t size, unsigned char tag) {
    for (uint32_t i = 0; i < size; ++i) {
        if (data[i] != tag) {
            return false;
        }
    }
    return true;
}

TEST(ArrayFrame, NewFrameDataIsZero) {
    CArrayFrameData data;
    EXPECT_EQ(data.data, nullptr);
    EXPECT_EQ(data.size, 0u);
    EXPECT_EQ(data.timestamp, 0u);
    EXPECT_EQ(data.param1, 0);
    EXPECT_EQ(data.param2, 0);
}

TEST(ArrayFrame, HoldsNPlusOneAndKeepsPushOrder) {
    CArrayFrame pool(2);
    EXPECT_TRUE(pool.IsEmpty());
    EXPECT_EQ(pool.Pull(), nullptr);
    for (unsigned char tag = 1; tag <= 4; ++tag) {
        pool.Push(TaggedFrame(tag, 10u * tag).frame);  // the fourth finds no free buffer
    }
    EXPECT_FALSE(pool.IsEmpty());
    std::vector<CArrayFrameData*> pulled;
    for (unsigned char tag = 1; tag <= 3; ++tag) {
        CArrayFrameData* buffer = pool.Pull();
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(buffer->size, 10u * tag);
        EXPECT_TRUE(allBytesAre(buffer->data, buffer->size, tag));
        EXPECT_EQ(buffer->timestamp, 1000u + tag);
        EXPECT_EQ(buffer->param1, tag);
        EXPECT_EQ(buffer->param2, tag * 2);
        pulled.push_back(buffer);
    }
    EXPECT_EQ(pool.Pull(), nullptr) << "the fourth frame was dropped";
    EXPECT_TRUE(pool.IsEmpty());
    for (CArrayFrameData* buffer : pulled) {
        pool.Recycle(buffer);
    }
    pool.Recycle(nullptr);
    pool.Push(TaggedFrame(9, 5).frame);
    CArrayFrameData* again = pool.Pull();
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(allBytesAre(again->data, 5, 9));
    pool.Recycle(again);
}

TEST(ArrayFrame, NullDataIsIgnored) {
    CArrayFrame pool(0);
    CArrayFrameData empty;
    empty.size = 100;
    pool.Push(empty);
    EXPECT_TRUE(pool.IsEmpty());
    pool.Push(TaggedFrame(3, 4).frame);
    EXPECT_FALSE(pool.IsEmpty()) << "the null frame took no buffer";
}

TEST(ArrayFrame, LargerBuffersAreReusedSmallerOnesGrow) {
    CArrayFrame pool(0);  // one buffer: every push lands in it
    pool.Push(TaggedFrame(1, 300).frame);
    CArrayFrameData* buffer = pool.Pull();
    ASSERT_NE(buffer, nullptr);
    unsigned char* bytes = buffer->data;
    pool.Recycle(buffer);

    pool.Push(TaggedFrame(2, 100).frame);
    buffer = pool.Pull();
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->data, bytes) << "a large enough buffer keeps its allocation";
    EXPECT_EQ(buffer->size, 100u);
    pool.Recycle(buffer);

    pool.Push(TaggedFrame(3, 200).frame);  // room is now 100: a new allocation of 200
    buffer = pool.Pull();
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->size, 200u);
    EXPECT_TRUE(allBytesAre(buffer->data, 200, 3));
    pool.Recycle(buffer);
}

TEST(ArrayFrame, CleanFreesEveryQueuedBuffer) {
    CArrayFrame pool(1);
    pool.Push(TaggedFrame(1, 8).frame);
    pool.Push(TaggedFrame(2, 8).frame);
    pool.Clean();
    EXPECT_TRUE(pool.IsEmpty());
    EXPECT_EQ(pool.Pull(), nullptr);
    pool.Push(TaggedFrame(3, 8).frame);
    pool.Push(TaggedFrame(4, 8).frame);
    CArrayFrameData* first = pool.Pull();
    CArrayFrameData* second = pool.Pull();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr) << "both buffers were free again";
    EXPECT_EQ(first->param1, 3);
    EXPECT_EQ(second->param1, 4);
    pool.Recycle(first);
    pool.Recycle(second);
}

TEST(ArrayFrame, GuardRecyclesItsBuffer) {
    CArrayFrame pool(0);
    pool.Push(TaggedFrame(1, 8).frame);
    {
        CArrayFrameRecycleGraud guard(&pool, pool.Pull());
        pool.Push(TaggedFrame(2, 8).frame);
        EXPECT_TRUE(pool.IsEmpty()) << "the only buffer is still held";
    }
    pool.Push(TaggedFrame(3, 8).frame);
    CArrayFrameData* buffer = pool.Pull();
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->param1, 3);
    { CArrayFrameRecycleGraud nothing(&pool, nullptr); }
    { CArrayFrameRecycleGraud noPool(nullptr, buffer); }
    pool.Push(TaggedFrame(4, 8).frame);
    EXPECT_TRUE(pool.IsEmpty()) << "neither guard recycled anything";
    pool.Recycle(buffer);
}

#if !defined(ZO_TEST_SANITIZED)
size_t addressSpaceInUse() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmSize:", 0) == 0) {
            return std::stoul(line.substr(7)) * 1024u;
        }
    }
    return 0;
}

// When a buffer's bytes cannot be allocated, the buffer must go back to the free list: with a
// one-buffer pool, losing it would drop every later frame.
TEST(ArrayFrameDeathTest, FailedAllocationKeepsTheBuffer) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const size_t big = 256u << 20;
            void* source = mmap(nullptr, big, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (source == MAP_FAILED) {
                _exit(3);
            }
            CArrayFrame pool(0);
            TaggedFrame small(5, 64);
            rlimit limit{};
            limit.rlim_cur = limit.rlim_max = addressSpaceInUse() + (64u << 20);
            if (setrlimit(RLIMIT_AS, &limit) != 0) {
                _exit(4);
            }
            CArrayFrameData huge;
            huge.data = static_cast<unsigned char*>(source);
            huge.size = static_cast<uint32_t>(big);
            pool.Push(huge);
            if (!pool.IsEmpty()) {
                _exit(5);  // the allocation was expected to fail
            }
            pool.Push(small.frame);
            CArrayFrameData* buffer = pool.Pull();
            _exit(buffer != nullptr && allBytesAre(buffer->data, 64, 5) ? 0 : 6);
        },
        ::testing::ExitedWithCode(0), "");
}
#endif

// One producer, one consumer: whatever is not dropped arrives whole and in order.
TEST(ArrayFrameThreads, ProducerAndConsumerKeepOrderAndContent) {
    constexpr int kFrames = 20000;
    CArrayFrame pool(8);
    std::atomic<bool> produced{false};
    std::thread producer([&] {
        for (int i = 1; i <= kFrames; ++i) {
            TaggedFrame frame(static_cast<unsigned char>(i & 0xFF), 16 + (i % 64));
            frame.frame.timestamp = static_cast<uint64_t>(i);
            pool.Push(frame.frame);
            if (i % 64 == 0) {
                std::this_thread::yield();
            }
        }
        produced = true;
    });
    uint64_t last = 0;
    int received = 0;
    bool ordered = true, whole = true;
    for (;;) {
        CArrayFrameData* buffer = pool.Pull();
        if (buffer == nullptr) {
            if (produced.load() && pool.IsEmpty()) {
                break;
            }
            std::this_thread::yield();
            continue;
        }
        CArrayFrameRecycleGraud guard(&pool, buffer);
        ordered = ordered && buffer->timestamp > last;
        whole = whole && buffer->size == 16u + (buffer->timestamp % 64) &&
                allBytesAre(buffer->data, buffer->size,
                            static_cast<unsigned char>(buffer->timestamp & 0xFF));
        last = buffer->timestamp;
        ++received;
    }
    producer.join();
    EXPECT_TRUE(ordered);
    EXPECT_TRUE(whole);
    EXPECT_GT(received, 0);
    EXPECT_LE(received, kFrames);
}

TEST(ArrayFrameThreads, ManyProducersAndConsumersLoseNoBuffer) {
    CArrayFrame pool(4);
    std::atomic<bool> stop{false};
    std::atomic<int> pulled{0};
    std::vector<std::thread> threads;
    for (int p = 0; p < 3; ++p) {
        threads.emplace_back([&, p] {
            for (int i = 0; i < 5000; ++i) {
                pool.Push(TaggedFrame(static_cast<unsigned char>(p + 1), 32).frame);
            }
        });
    }
    for (int c = 0; c < 3; ++c) {
        threads.emplace_back([&] {
            // After the stop, what is still queued is pulled too: the producers may have
            // finished before a consumer ran at all.
            for (;;) {
                const bool last = stop.load();
                CArrayFrameData* buffer = pool.Pull();
                if (buffer == nullptr) {
                    if (last) break;
                    continue;
                }
                if (buffer->param1 >= 1 && buffer->param1 <= 3 &&
                    allBytesAre(buffer->data, 32, static_cast<unsigned char>(buffer->param1))) {
                    pulled.fetch_add(1);
                }
                pool.Recycle(buffer);
            }
        });
    }
    for (int p = 0; p < 3; ++p) {
        threads[p].join();
    }
    stop = true;
    for (size_t c = 3; c < threads.size(); ++c) {
        threads[c].join();
    }
    EXPECT_GT(pulled.load(), 0);
    pool.Clean();
    // All five buffers must be free again: five pushes queue, a sixth is dropped.
    for (unsigned char tag = 1; tag <= 6; ++tag) {
        pool.Push(TaggedFrame(tag, 8).frame);
    }
    int queued = 0;
    while (CArrayFrameData* buffer = pool.Pull()) {
        ++queued;
        pool.Recycle(buffer);
        if (queued > 6) {
            break;
        }
    }
    EXPECT_EQ(queued, 5);
}

ZODoubleFrame::ZoFrameData_t doubleFrame(std::vector<unsigned char>& bytes, uint32_t first) {
    ZODoubleFrame::ZoFrameData_t frame;
    frame.data = bytes.data();
    frame.size = static_cast<uint32_t>(bytes.size());
    for (uint32_t i = 0; i < 6; ++i) {
        frame.info[i] = first + i;
    }
    frame.room = 0xDEAD;  // the client's room is never copied
    return frame;
}

TEST(DoubleFrame, PopGivesTheNewestFrameOnce) {
    ZODoubleFrame exchange;
    EXPECT_EQ(exchange.Pop(), nullptr);
    std::vector<unsigned char> a(50, 0xA1), b(20, 0xB2);
    EXPECT_TRUE(exchange.Push(doubleFrame(a, 10)));
    EXPECT_TRUE(exchange.Push(doubleFrame(b, 20)));
    const ZODoubleFrame::ZoFrameData_t* frame = exchange.Pop();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->size, 20u);
    EXPECT_EQ(frame->room, 50u) << "the back buffer kept its larger allocation";
    EXPECT_TRUE(allBytesAre(frame->data, 20, 0xB2));
    for (uint32_t i = 0; i < 6; ++i) {
        EXPECT_EQ(frame->info[i], 20 + i);
    }
    EXPECT_EQ(exchange.Pop(), nullptr);

    // The popped frame stays as it was while the next one is pushed.
    std::vector<unsigned char> c(80, 0xC3);
    EXPECT_TRUE(exchange.Push(doubleFrame(c, 30)));
    EXPECT_TRUE(allBytesAre(frame->data, 20, 0xB2));
    const ZODoubleFrame::ZoFrameData_t* next = exchange.Pop();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->size, 80u);
    EXPECT_EQ(next->room, 80u);
    EXPECT_TRUE(allBytesAre(next->data, 80, 0xC3));
}

TEST(DoubleFrame, RejectedPushChangesNothing) {
    ZODoubleFrame exchange;
    std::vector<unsigned char> bytes(10, 1);
    ZODoubleFrame::ZoFrameData_t frame = doubleFrame(bytes, 0);
    frame.size = 0;
    EXPECT_FALSE(exchange.Push(frame));
    EXPECT_EQ(exchange.Pop(), nullptr) << "the fresh flag stayed clear";
    frame.size = 10;
    frame.data = nullptr;
    EXPECT_FALSE(exchange.Push(frame));
    EXPECT_FALSE(exchange.Wait(0)) << "a rejected push wakes nobody";

    ASSERT_TRUE(exchange.Push(doubleFrame(bytes, 0)));
    frame.data = bytes.data();
    frame.size = 0;
    EXPECT_FALSE(exchange.Push(frame));
    EXPECT_NE(exchange.Pop(), nullptr) << "and leaves a set fresh flag set";
}

TEST(DoubleFrame, ZeroFreesBothBuffers) {
    ZODoubleFrame exchange;
    std::vector<unsigned char> bytes(10, 7);
    ASSERT_TRUE(exchange.Push(doubleFrame(bytes, 0)));
    ASSERT_NE(exchange.Pop(), nullptr);
    ASSERT_TRUE(exchange.Push(doubleFrame(bytes, 0)));
    exchange.Zero();
    EXPECT_EQ(exchange.Pop(), nullptr);
    ASSERT_TRUE(exchange.Push(doubleFrame(bytes, 0)));
    const ZODoubleFrame::ZoFrameData_t* frame = exchange.Pop();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(allBytesAre(frame->data, 10, 7));
}

TEST(DoubleFrame, WaitTimesOutOrWakes) {
    ZODoubleFrame exchange;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(exchange.Wait(50));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(45));

    std::atomic<bool> woke{false};
    std::thread consumer([&] { woke = exchange.Wait(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(woke.load());
    exchange.Quit();
    consumer.join();
    EXPECT_TRUE(woke.load());

    std::vector<unsigned char> bytes(4, 1);
    ASSERT_TRUE(exchange.Push(doubleFrame(bytes, 0)));
    EXPECT_TRUE(exchange.Wait(0)) << "a push with nobody waiting is kept";
    EXPECT_FALSE(exchange.Wait(0));
}

// A consumer that waits and pops sees frames newest-first, never older than one it already
// had, and always whole; Quit ends it.
TEST(DoubleFrameThreads, ConsumerSeesWholeIncreasingFrames) {
    ZODoubleFrame exchange;
    std::atomic<bool> done{false};
    uint32_t lastSeen = 0;
    int popped = 0;
    bool increasing = true, whole = true;
    std::thread consumer([&] {
        for (;;) {
            exchange.Wait(200);
            const bool finishing = done.load();  // every push came before it was set
            while (const ZODoubleFrame::ZoFrameData_t* frame = exchange.Pop()) {
                const uint32_t seq = frame->info[0];
                increasing = increasing && seq > lastSeen;
                whole = whole && frame->size == 100 + (seq % 200) &&
                        allBytesAre(frame->data, frame->size, static_cast<unsigned char>(seq));
                lastSeen = seq;
                ++popped;
            }
            if (finishing) {
                break;
            }
        }
    });
    for (uint32_t seq = 1; seq <= 5000; ++seq) {
        std::vector<unsigned char> bytes(100 + (seq % 200), static_cast<unsigned char>(seq));
        ASSERT_TRUE(exchange.Push(doubleFrame(bytes, seq)));
    }
    done = true;
    exchange.Quit();
    consumer.join();
    EXPECT_TRUE(increasing);
    EXPECT_TRUE(whole);
    EXPECT_GT(popped, 0);
    EXPECT_EQ(lastSeen, 5000u) << "the newest frame is never lost";
}

}  // namespace
