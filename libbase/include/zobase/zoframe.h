// Frame buffers of libzoBase: CArrayFrame, a fixed pool of reusable buffers handed from
// producers to consumers first-in first-out; its scoped recycler; and ZODoubleFrame, a two-buffer
// exchange that always offers the newest frame.
#pragma once

#include <cstdint>

#include "zobase_export.h"
#include "zosynchronize.h"

// One frame. A new one has every field zero. In a pooled buffer, size is also the room it has.
class ZOBASE_API CArrayFrameData {
public:
    unsigned char* data = nullptr;
    uint32_t size = 0;
    uint64_t timestamp = 0;  // copied as it is
    uint16_t param1 = 0;     // copied as it is
    uint16_t param2 = 0;     // copied as it is
};

// A pool of n + 1 buffers. Push and Pull may be called from any threads at once: the free and
// the ready lists each have their own lock, and a buffer's bytes are only touched by whoever
// holds it. Buffers are never allocated per frame once they are large enough.
class ZOBASE_API CArrayFrame {
public:
    explicit CArrayFrame(unsigned short n);
    // Frees the buffers on both lists; buffers pulled and not recycled are the puller's loss.
    ~CArrayFrame();
    CArrayFrame(const CArrayFrame&) = delete;
    CArrayFrame& operator=(const CArrayFrame&) = delete;

    // Copies the frame into a free buffer and queues it. Ignored when frame.data is null;
    // dropped silently when no buffer is free or the buffer's bytes cannot be allocated (the
    // buffer then stays free). Never blocks beyond the lists' locks.
    void Push(const CArrayFrameData& frame);
    // The oldest queued buffer, or null. Give it back with Recycle.
    CArrayFrameData* Pull();
    // Returns a pulled buffer to the free list; null is ignored.
    void Recycle(CArrayFrameData* buffer);
    // True when nothing is queued.
    bool IsEmpty();
    // Returns every queued buffer to the free list.
    void Clean();

private:
    struct Pool;
    Pool* m_pool;
};

// Recycles a pulled buffer into its pool when it goes out of scope (nothing when either is null).
class ZOBASE_API CArrayFrameRecycleGraud {
public:
    CArrayFrameRecycleGraud(CArrayFrame* pool, CArrayFrameData* buffer);
    ~CArrayFrameRecycleGraud();
    CArrayFrameRecycleGraud(const CArrayFrameRecycleGraud&) = delete;
    CArrayFrameRecycleGraud& operator=(const CArrayFrameRecycleGraud&) = delete;

private:
    CArrayFrame* m_pool;
    CArrayFrameData* m_buffer;
};

// The newest frame, exchanged between a producer and consumers. Push writes only the back buffer;
// Pop swaps it to the front, so a popped frame stays untouched until the next Pop.
class ZOBASE_API ZODoubleFrame {
public:
    struct ZoFrameData_t {
        unsigned char* data = nullptr;
        uint32_t info[6] = {};  // copied as they are; a buffer made here starts with info[4] = 1
        uint32_t room = 0;      // bytes allocated (kept by the double frame, never copied)
        uint32_t size = 0;      // bytes of data
    };

    ZODoubleFrame();
    ~ZODoubleFrame();
    ZODoubleFrame(const ZODoubleFrame&) = delete;
    ZODoubleFrame& operator=(const ZODoubleFrame&) = delete;

    // Copies the frame as the newest one and wakes waiting consumers. False for null data or a
    // size of 0 (nothing changes) and when memory runs out.
    bool Push(const ZoFrameData_t& frame);
    // The newest frame once, or null when nothing was pushed since the last Pop.
    const ZoFrameData_t* Pop();
    // Waits at most ms milliseconds for a Push or Quit: true when one came. A notification with
    // nobody waiting is kept for the next Wait.
    bool Wait(unsigned int ms);
    bool Wait();
    // Wakes every waiting consumer, as a Push would, so that it can see it is to stop.
    void Quit();
    // Frees both buffers. The fresh flag is kept, but Pop returns null until the next Push.
    void Zero();

private:
    bool m_fresh;
    ZoFrameData_t* m_back;
    ZoFrameData_t* m_front;
    ZOMutex m_mutex;
    ZOCondition m_condition;
};
