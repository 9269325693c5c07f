// Blocking and posted hand-off of work to the UI thread.
#include "platform/threadcall.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace zo {

namespace {

// Shared by the waiting caller and the queued call, and held by shared_ptr because either may
// finish first. The mutex guards the flags.
struct CallState {
    std::mutex mutex;
    std::condition_variable cv;
    bool started = false;
    bool done = false;
    bool abandoned = false;
};

}  // namespace

bool BlockingCall(QObject* context, std::function<void()> work, std::function<bool()> keepWaiting) {
    if (!context || !work) return false;
    // Queueing to the current thread and then waiting would block the very event loop that has to
    // run the work.
    if (QThread::currentThread() == context->thread()) {
        work();
        return true;
    }
    auto state = std::make_shared<CallState>();
    QMetaObject::invokeMethod(
        context,
        [state, work = std::move(work)] {
            {
                std::lock_guard<std::mutex> lock(state->mutex);
                // The caller gave up before the work began, so it is dropped.
                if (state->abandoned) return;
                state->started = true;
            }
            work();
            {
                std::lock_guard<std::mutex> lock(state->mutex);
                state->done = true;
            }
            state->cv.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock<std::mutex> lock(state->mutex);
    for (;;) {
        if (state->cv.wait_for(lock, std::chrono::milliseconds(5), [&] { return state->done; })) {
            return true;
        }
        // keepWaiting runs unlocked, so a slow callback does not hold up the UI thread when it
        // sets its flags.
        lock.unlock();
        const bool keep = !keepWaiting || keepWaiting();
        lock.lock();
        // The work may have finished while the lock was released; that counts as success even if
        // keepWaiting said stop.
        if (state->done) return true;
        if (!keep) {
            state->abandoned = true;
            return false;
        }
    }
}

// Always queued, even from the context's own thread, so the work runs after the caller returns to
// the event loop.
void PostCall(QObject* context, std::function<void()> work) {
    if (!context || !work) return;
    QMetaObject::invokeMethod(context, std::move(work), Qt::QueuedConnection);
}

}  // namespace zo
