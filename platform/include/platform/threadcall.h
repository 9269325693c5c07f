// Hand-off of work from a background thread to the UI thread that waits for it, but gives up
// as soon as the caller's condition says it is no longer wanted (a socket that is closing), so
// the UI thread can join that background thread without a deadlock.
#pragma once

#include <cstdint>
#include <functional>

class QObject;

namespace zo {

// Runs work on the thread of context and waits until it has run. While waiting, keepWaiting is
// polled every few milliseconds; when it returns false the call gives up (the work is then
// skipped if it has not started; if it has, this returns without waiting for its end).
// Returns true when the work ran to its end before the call returned. Called on the thread of
// context itself, the work runs at once.
bool BlockingCall(QObject* context, std::function<void()> work, std::function<bool()> keepWaiting);

// Queues work for the thread of context and returns at once (for worker threads).
void PostCall(QObject* context, std::function<void()> work);

}  // namespace zo
