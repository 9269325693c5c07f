// Threads of libzoBase: create, close, suspend and resume, priorities on a seven-step scale and
// the calling thread's identifier, as plain exported functions over pthreads.
#pragma once

#include <cstdint>

#include "zobase_export.h"

// Result codes of the thread functions (shared with zoSemaphore).
#define ZO_THREAD_OK 0u
#define ZO_THREAD_TIMEOUT 0x80000001u
#define ZO_THREAD_NOT_CREATED 0x80000002u
#define ZO_THREAD_NULL_ARGUMENT 0x80000004u

// Opaque handle of a thread made by zoThreadCreate; valid until zoThreadClose.
typedef void* zoThreadHandle;
typedef uint32_t (*zoThreadRoutine)(void* argument);

// Levels of the priority scale; each stands for the platform priority beside it.
enum {
    ZO_THREAD_PRIORITY_TIME_CRITICAL = 0,  // 15
    ZO_THREAD_PRIORITY_HIGHEST = 1,        // 2
    ZO_THREAD_PRIORITY_ABOVE_NORMAL = 2,   // 1
    ZO_THREAD_PRIORITY_NORMAL = 3,         // 0
    ZO_THREAD_PRIORITY_BELOW_NORMAL = 4,   // -1
    ZO_THREAD_PRIORITY_LOWEST = 5,         // -2
    ZO_THREAD_PRIORITY_IDLE = 6            // -15
};

extern "C" {
// Starts routine(argument) on a new thread at once. Sets *handle and *id (both 0 first) and
// returns 0; ZO_THREAD_NULL_ARGUMENT when either out-pointer is null (nothing is created);
// ZO_THREAD_NOT_CREATED when the system refused the thread. The id is the kernel's thread id,
// the same value zoThreadGetCurrentID returns inside the routine; it is known before the call
// returns. The thread is detached: it runs until its routine returns, whatever becomes of the
// handle.
ZOBASE_API uint32_t zoThreadCreate(zoThreadHandle* handle, uint32_t* id, zoThreadRoutine routine,
                                   void* argument);

// Releases the handle; the thread keeps running. The handle must not be used afterwards.
ZOBASE_API uint32_t zoThreadClose(zoThreadHandle handle);

// Waits at most ms milliseconds (0xFFFFFFFF: no limit) for the thread's routine to return:
// 0 when it has, ZO_THREAD_TIMEOUT when the time ran out. Linux has no general wait on a thread
// handle; this takes its place.
ZOBASE_API uint32_t zoThreadWait(zoThreadHandle handle, uint32_t ms);

// Suspends the thread once more: when the call returns, the thread makes no progress until it
// has been resumed as many times as it was suspended. Linux has no such call: the thread is
// stopped by a real-time signal (SIGRTMIN + 5) whose handler waits until the count falls to 0,
// so a thread suspended while it holds a lock (the allocator's, for example) blocks every other
// thread that needs that lock, as on any system. A thread may suspend itself. A thread that
// blocks that signal is stopped when it unblocks it. A finished thread is left alone. Returns 0.
ZOBASE_API uint32_t zoThreadSuspend(zoThreadHandle handle);
// Takes one suspension back (none left: nothing happens). Returns 0.
ZOBASE_API uint32_t zoThreadResume(zoThreadHandle handle);

// Priorities. Linux keeps no seven-step priority, so the level is kept in the thread's record
// (read back by zoThreadGetPriority) and applied as the thread's nice value: the nice value the
// thread started with, plus -15, -10, -5, 0, 5, 10 or 19 for levels 0 to 6 (kept in -20..19).
// An unprivileged process may only raise a nice value (or lower it as far as RLIMIT_NICE
// allows), so a priority higher than the thread has is applied only as far as the system
// permits; the level recorded, and returned, is still the level set. A level outside 0..6 sets
// normal (3).
ZOBASE_API uint32_t zoThreadGetPriority(zoThreadHandle handle, int* level);
ZOBASE_API uint32_t zoThreadSetPriority(zoThreadHandle handle, int level);
// direction non-zero: *level to *platformPriority; zero: the other way. A value not on the
// scale leaves the other side unchanged. Returns 0 (ZO_THREAD_NULL_ARGUMENT for a null pointer).
ZOBASE_API uint32_t zoThreadConvertPriority(int* level, int* platformPriority, int direction);

// The calling thread's kernel thread id.
ZOBASE_API uint32_t zoThreadGetCurrentID();

// Copies the calling thread's kernel name (the process name unless someone named the thread),
// cut to size - 1 bytes and terminated. A null buffer or a size below 1 leaves the buffer as it
// was and gives ZO_THREAD_NULL_ARGUMENT; 0 otherwise.
ZOBASE_API uint32_t zoThreadGetName(char* buffer, int size);
// Names nothing; 0.
ZOBASE_API uint32_t zoThreadSetName();
// 0.
ZOBASE_API uint32_t zoThreadProtect();
}
