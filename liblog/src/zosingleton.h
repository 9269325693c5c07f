// One lazily created, process-wide instance of a class, created exactly once even when several
// threads ask for it first at the same moment. It lives in static storage for as long as the
// library is mapped and is never destroyed: a thread that calls in while the process ends meets
// a logger that refuses the line, never freed memory.
#pragma once

#include <atomic>
#include <mutex>
#include <new>

template <class T>
class ZoSingleionBase {
public:
    ZoSingleionBase(const ZoSingleionBase&) = delete;
    ZoSingleionBase& operator=(const ZoSingleionBase&) = delete;

    // The instance, created on the first call.
    static T* GetInstance() {
        T* instance = s_instance.load(std::memory_order_acquire);
        if (instance != nullptr) {
            return instance;
        }
        std::call_once(s_once, [] {
            alignas(T) static unsigned char storage[sizeof(T)];
            s_instance.store(new (storage) T(), std::memory_order_release);
        });
        return s_instance.load(std::memory_order_acquire);
    }

    // The instance if it was created, without creating it.
    static T* PeekInstance() { return s_instance.load(std::memory_order_acquire); }

protected:
    ZoSingleionBase() = default;
    virtual ~ZoSingleionBase() = default;

private:
    static inline std::atomic<T*> s_instance{nullptr};
    static inline std::once_flag s_once;
};
