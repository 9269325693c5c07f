// Operating-system queries of libzoBase: the program's folders, the processor, clocks and
// sleeps, and a network time query. Plain exported functions; only zoOS_GetCpuUsage keeps state.
#pragma once

#include <cstdint>

#include "zobase_export.h"

// Size of the network time request sent by zoOS_SendPacket.
#define ZO_OS_TIME_REQUEST_SIZE 48
// The fixed home folder written by zoOS_GetZOHomeDir, and its length.
#define ZO_OS_HOME_DIR "/opt/vintrel/"
#define ZO_OS_HOME_DIR_LENGTH 13

extern "C" {
// Folders and names -----------------------------------------------------------------------

// Writes the folder of the running executable (from /proc/self/exe), ending in its separator:
// the path is cut just after its last "/" or, without one, after its last "\". Returns 0; -1
// (with an empty text when size > 0) when the path cannot be read or the folder and its
// terminator do not fit in size characters. A path without any separator gives an empty text.
ZOBASE_API int zoOS_GetAppFolder(wchar_t* buffer, int size);
// Cuts path in place by the same rule. A null path is ignored. Returns 0.
ZOBASE_API int zoOS_GetLibraryFolder(wchar_t* path);
// The file of a module: module null is the executable, otherwise any address inside the module
// (a module handle is its base address) names the shared object that holds it. Writes at most
// size - 1 characters and a terminator; returns the characters of the full name, or size when it
// was cut, 0 on failure.
ZOBASE_API int zoOS_GetModuleFileName(void* module, wchar_t* buffer, int size);
// The user's local application-data folder: $XDG_DATA_HOME when it is an absolute path, else
// $HOME/.local/share, with no trailing separator (Linux has no short 8.3 form; the path is its
// UTF-8 bytes). At most size - 2 characters and a terminator. Returns 1; when no folder can be
// found (no $HOME) the text is the root folder "/" and the result is still 1. When the folder
// does not fit, an empty text is written and the result is 0; a null buffer or size < 3 gives 0.
ZOBASE_API int zoOS_GetAppDataLocalDir(char* buffer, int size);
// Copies the ZO_OS_HOME_DIR_LENGTH characters of ZO_OS_HOME_DIR, without a terminator: the
// buffer must hold them. Returns 1 (0 for a null buffer).
ZOBASE_API int zoOS_GetZOHomeDir(char* buffer);
// "Linux_PC".
ZOBASE_API const char* zoOS_GetOSName();

// Processor ------------------------------------------------------------------------------

// The number of processors online.
ZOBASE_API int zoOS_GetCPUNum();
ZOBASE_API int zoOS_GetLogicalCPUNum();
// Zeroes size bytes of buffer, then writes the 48-byte processor brand string (x86 CPUID leaves
// 0x80000002-0x80000004) where the processor has one; at most size bytes are written, so give
// 49 to keep a terminator after a brand string that uses all 48. Other processors: zeroes only.
ZOBASE_API void zoOS_GetCPUType(char* buffer, int size);
// Counts per second of the high-resolution clock: 1000000000 (the monotonic clock counts
// nanoseconds).
ZOBASE_API uint32_t zoOS_GetCPUFrequency();
// Processor load in percent over the interval since the previous call, from /proc/stat; each
// call sleeps 500 ms first and the first call of the process gives 0. Sets *first to 0 and
// *load to the load and returns 0; -1 (outs untouched) when /proc/stat cannot be read or an
// out-pointer is null. Diagnostics go to standard output. One thread at a time.
ZOBASE_API int zoOS_GetCpuUsage(int* first, int* load);
// 0.
ZOBASE_API int zoOS_GetCurrentCpuFrequencyPercent();

// Clocks and sleeping ---------------------------------------------------------------------

// Milliseconds of the monotonic clock, wrapping at 2^32 (high half 0).
ZOBASE_API uint64_t zoOS_GetSysTime();
// Milliseconds of the monotonic clock times 1000000, in 64 bits: no 32-bit wrap.
ZOBASE_API uint64_t zoOS_GetNanoTime();
// Processor time (kernel plus user) of a thread made by zoThreadCreate in milliseconds, null
// for the calling thread; -1 when the thread has finished or the query fails.
ZOBASE_API int zoOS_GetThreadTime(void* thread);
// Seconds since 1970-01-01 UTC.
ZOBASE_API int64_t zoOS_GetUTC();
// Sleeps ms milliseconds; 0 or less returns at once.
ZOBASE_API void zoOS_Sleep(int ms);
// Sleeps ms milliseconds in 5 ms steps, ending early when *exitFlag (read atomically; may be
// null) holds exactly 1. The elapsed time is taken modulo 2^32 ms, so the clock's wrap does not
// prolong the wait; a wait of 0 returns at once.
ZOBASE_API void zoOS_SleepExitable(unsigned int ms, int* exitFlag);
// Gives up the rest of the calling thread's time slice; 0.
ZOBASE_API int zoOS_NanoSleep();
// Linux timers need no resolution request: checks the period (1 to 1000000 ms) and returns 0,
// or 97 when it is out of range. flag is not used beyond that.
ZOBASE_API int zoOS_SetTimePeriod(int flag, unsigned int period);

// Network time ---------------------------------------------------------------------------

// Asks host at service (a name or a port number as text) over TCP/IPv4 for the time: connects
// (up to 2 s, then up to 2 s more for the socket to be writable), sends the 48-byte request,
// waits at most 1 s for one reply of up to 100 bytes, and reads "%2d-%2d-%2d %2d:%2d:%2d" (year
// of the 2000s, month, day, hour, minute, second) after the reply's first space, as local
// time. Returns 1 with *utc set; 0 on any failure (*utc untouched): no host, a failed
// connection, a reply under 20 bytes, or one without a space.
ZOBASE_API int zoOS_GetUTCFromNetwork(const char* host, int64_t* utc, const char* service);
// Sends the 48-byte time request on a connected socket (never raising SIGPIPE); the result
// of send: bytes sent, or -1.
ZOBASE_API int zoOS_SendPacket(int socket);
// 1.
ZOBASE_API int zoOS_GetUTCServer();

// Members that keep the family complete; their arguments are not used ------------------------
ZOBASE_API int zoOS_EnableDebugMode();              // 0
ZOBASE_API int zoOS_GetAppResourceFolder();         // -1
ZOBASE_API int zoOS_GetAppResourcePath();           // 1
ZOBASE_API int zoOS_GetApplicationID();             // -1
ZOBASE_API int zoOS_GetBundleFolderByIdentifier();  // 1
ZOBASE_API int zoOS_GetPluginModuleFolder();        // 0
ZOBASE_API int zoOS_Log();                          // 0
}
