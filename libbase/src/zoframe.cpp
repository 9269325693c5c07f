// Frame buffers of libzoBase: the pooled FIFO of frames and the newest-frame double buffer.
#include "zobase/zoframe.h"

#include <cstdlib>
#include <cstring>
#include <deque>
#include <new>

struct CArrayFrame::Pool {
    unsigned int count = 0;
    std::deque<CArrayFrameData*> freeList;
    std::deque<CArrayFrameData*> readyList;
    ZOMutex freeMutex;
    ZOMutex readyMutex;
};

namespace {

void freeBuffer(CArrayFrameData* buffer) {
    std::free(buffer->data);
    delete buffer;
}

}  // namespace

CArrayFrame::CArrayFrame(unsigned short n) : m_pool(new (std::nothrow) Pool) {
    if (m_pool == nullptr) {
        return;
    }
    m_pool->count = static_cast<unsigned int>(n) + 1;
    for (unsigned int i = 0; i < m_pool->count; ++i) {
        if (auto* buffer = new (std::nothrow) CArrayFrameData) {
            m_pool->freeList.push_back(buffer);
        }
    }
}

CArrayFrame::~CArrayFrame() {
    if (m_pool == nullptr) {
        return;
    }
    for (CArrayFrameData* buffer : m_pool->freeList) {
        freeBuffer(buffer);
    }
    for (CArrayFrameData* buffer : m_pool->readyList) {
        freeBuffer(buffer);
    }
    delete m_pool;
}

void CArrayFrame::Push(const CArrayFrameData& frame) {
    if (m_pool == nullptr || frame.data == nullptr) {
        return;
    }
    CArrayFrameData* buffer = nullptr;
    {
        ZOSmartLock lock(&m_pool->freeMutex);
        if (m_pool->freeList.empty()) {
            return;  // every buffer is queued or pulled: the frame is dropped
        }
        buffer = m_pool->freeList.back();
        m_pool->freeList.pop_back();
    }
    buffer->param1 = frame.param1;
    buffer->param2 = frame.param2;
    buffer->timestamp = frame.timestamp;
    if (buffer->data == nullptr || buffer->size < frame.size) {
        // A new allocation rather than a reallocation: the old bytes need no copying.
        std::free(buffer->data);
        buffer->data = static_cast<unsigned char*>(std::malloc(frame.size ? frame.size : 1));
        if (buffer->data == nullptr) {
            buffer->size = 0;
            ZOSmartLock lock(&m_pool->freeMutex);
            m_pool->freeList.push_back(buffer);
            return;
        }
    }
    buffer->size = frame.size;
    std::memcpy(buffer->data, frame.data, frame.size);
    ZOSmartLock lock(&m_pool->readyMutex);
    m_pool->readyList.push_front(buffer);
}

CArrayFrameData* CArrayFrame::Pull() {
    if (m_pool == nullptr) {
        return nullptr;
    }
    ZOSmartLock lock(&m_pool->readyMutex);
    if (m_pool->readyList.empty()) {
        return nullptr;
    }
    CArrayFrameData* buffer = m_pool->readyList.back();
    m_pool->readyList.pop_back();
    return buffer;
}

void CArrayFrame::Recycle(CArrayFrameData* buffer) {
    if (m_pool == nullptr || buffer == nullptr) {
        return;
    }
    ZOSmartLock lock(&m_pool->freeMutex);
    m_pool->freeList.push_front(buffer);
}

bool CArrayFrame::IsEmpty() {
    if (m_pool == nullptr) {
        return false;
    }
    ZOSmartLock lock(&m_pool->readyMutex);
    return m_pool->readyList.empty();
}

void CArrayFrame::Clean() {
    if (m_pool == nullptr) {
        return;
    }
    // The ready lock is released before the free lock is taken: no path holds both.
    std::deque<CArrayFrameData*> ready;
    {
        ZOSmartLock lock(&m_pool->readyMutex);
        ready.swap(m_pool->readyList);
    }
    ZOSmartLock lock(&m_pool->freeMutex);
    while (!ready.empty()) {
        m_pool->freeList.push_front(ready.back());
        ready.pop_back();
    }
}

CArrayFrameRecycleGraud::CArrayFrameRecycleGraud(CArrayFrame* pool, CArrayFrameData* buffer)
    : m_pool(pool), m_buffer(buffer) {}

CArrayFrameRecycleGraud::~CArrayFrameRecycleGraud() {
    if (m_pool != nullptr && m_buffer != nullptr) {
        m_pool->Recycle(m_buffer);
    }
}

ZODoubleFrame::ZODoubleFrame() : m_fresh(false), m_back(nullptr), m_front(nullptr) {}

ZODoubleFrame::~ZODoubleFrame() {
    Zero();
}

bool ZODoubleFrame::Push(const ZoFrameData_t& frame) {
    if (frame.data == nullptr || frame.size == 0) {
        return false;
    }
    ZOSmartLock lock(&m_mutex);
    if (m_back == nullptr) {
        m_back = new (std::nothrow) ZoFrameData_t;
        if (m_back == nullptr) {
            return false;
        }
        m_back->info[4] = 1;
    }
    if (m_back->data == nullptr || m_back->room < frame.size) {
        std::free(m_back->data);
        m_back->room = 0;
        m_back->data = static_cast<unsigned char*>(std::malloc(frame.size));
        if (m_back->data == nullptr) {
            return false;
        }
        m_back->room = frame.size;
    }
    m_fresh = true;
    std::memcpy(m_back->info, frame.info, sizeof(m_back->info));
    m_back->size = frame.size;
    std::memcpy(m_back->data, frame.data, frame.size);
    m_condition.notify();
    return true;
}

const ZODoubleFrame::ZoFrameData_t* ZODoubleFrame::Pop() {
    ZOSmartLock lock(&m_mutex);
    if (!m_fresh || m_back == nullptr) {
        return nullptr;
    }
    m_fresh = false;
    ZoFrameData_t* newest = m_back;
    m_back = m_front;
    m_front = newest;
    return m_front;
}

bool ZODoubleFrame::Wait(unsigned int ms) {
    return m_condition.wait(ms);
}

bool ZODoubleFrame::Wait() {
    return m_condition.wait(0xFFFFFFFFu);
}

void ZODoubleFrame::Quit() {
    m_condition.notify();
}

void ZODoubleFrame::Zero() {
    ZOSmartLock lock(&m_mutex);
    for (ZoFrameData_t** buffer : {&m_back, &m_front}) {
        if (*buffer != nullptr) {
            std::free((*buffer)->data);
            delete *buffer;
            *buffer = nullptr;
        }
    }
}
