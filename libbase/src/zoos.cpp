// Operating-system queries of libzoBase on Linux: /proc and XDG folders, CPUID, /proc/stat load,
// monotonic clocks, exitable sleeps and the TCP network time client.
#include "zobase/zoos.h"

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>
#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "zothreadinternal.h"

namespace {

// UTF-8 bytes of a path to wide characters; a byte that starts no well-formed sequence becomes
// U+FFFD.
std::wstring widen(const std::string& bytes) {
    std::wstring out;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char b = p[i];
        size_t len = 1;
        unsigned long c = b;
        if (b >= 0xC2 && b <= 0xDF) {
            len = 2;
            c = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            len = 3;
            c = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            len = 4;
            c = b & 0x07;
        } else if (b >= 0x80) {
            len = 0;
        }
        bool ok = len != 0 && i + len <= n;
        for (size_t k = 1; ok && k < len; ++k) {
            ok = (p[i + k] & 0xC0) == 0x80;
            c = (c << 6) | (p[i + k] & 0x3F);
        }
        if (ok && len > 1) {
            const unsigned long minimum = len == 2 ? 0x80 : (len == 3 ? 0x800 : 0x10000);
            ok = c >= minimum && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
        }
        if (ok) {
            out += static_cast<wchar_t>(c);
            i += len;
        } else {
            out += static_cast<wchar_t>(0xFFFD);
            i += 1;
        }
    }
    return out;
}

bool executablePath(std::string* path) {
    char buffer[4096];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer));
    if (n <= 0 || static_cast<size_t>(n) >= sizeof(buffer)) {
        return false;
    }
    path->assign(buffer, static_cast<size_t>(n));
    return true;
}

// Length of the folder part of a path: up to and including its last "/", else its last "\",
// else 0.
size_t folderLength(const wchar_t* path, size_t length) {
    for (wchar_t separator : {L'/', L'\\'}) {
        for (size_t i = length; i > 0; --i) {
            if (path[i - 1] == separator) {
                return i;
            }
        }
    }
    return 0;
}

// Copies at most size - 1 characters and a terminator; the characters copied.
size_t copyWide(const std::wstring& text, wchar_t* buffer, int size) {
    const size_t room = static_cast<size_t>(size) - 1;
    const size_t n = text.size() < room ? text.size() : room;
    std::memcpy(buffer, text.data(), n * sizeof(wchar_t));
    buffer[n] = L'\0';
    return n;
}

uint64_t monotonicMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000u +
           static_cast<uint64_t>(now.tv_nsec) / 1000000u;
}

void sleepMs(unsigned int ms) {
    timespec left{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

// Load state between calls of zoOS_GetCpuUsage: the counters of the previous collection.
struct CpuTicks {
    unsigned long long busy = 0;
    unsigned long long total = 0;
};

bool readCpuTicks(CpuTicks* ticks) {
    FILE* file = std::fopen("/proc/stat", "re");
    if (file == nullptr) {
        return false;
    }
    unsigned long long v[8] = {};
    const int read = std::fscanf(file, "cpu %llu %llu %llu %llu %llu %llu %llu %llu", &v[0], &v[1],
                                 &v[2], &v[3], &v[4], &v[5], &v[6], &v[7]);
    const int savedErrno = errno;
    std::fclose(file);
    if (read < 4) {
        errno = savedErrno != 0 ? savedErrno : EIO;
        return false;
    }
    // user nice system idle iowait irq softirq steal; guest time is already part of user.
    unsigned long long total = 0;
    for (unsigned long long value : v) {
        total += value;
    }
    ticks->total = total;
    ticks->busy = total - v[3] - v[4];
    return true;
}

bool g_cpuFirstCall = true;
CpuTicks g_cpuPrevious;

// The 48-byte request of a time client.
void buildTimeRequest(unsigned char request[ZO_OS_TIME_REQUEST_SIZE]) {
    std::memset(request, 0, ZO_OS_TIME_REQUEST_SIZE);
    request[0] = 0x1B;  // leap 0, version 3, mode 3 (client)
    request[1] = 0;     // stratum
    request[2] = 4;     // poll interval exponent
    request[3] = 0xFA;  // precision -6
    request[5] = 0x01;  // root delay 1.0 s (16.16)
    request[9] = 0x01;  // root dispersion 1.0 s

    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    const time_t seconds = now.tv_sec;
    localtime_r(&seconds, &local);
    local.tm_isdst = -1;
    const uint32_t since1900 =
        static_cast<uint32_t>(static_cast<int64_t>(mktime(&local)) + 2208988800LL);
    const uint32_t u = static_cast<uint32_t>(now.tv_nsec / 1000000L) * 1000u;
    const uint32_t fraction = u * 4294u + ((u * 1981u) >> 11);
    for (int i = 0; i < 4; ++i) {
        request[40 + i] = static_cast<unsigned char>(since1900 >> (24 - 8 * i));
        request[44 + i] = static_cast<unsigned char>(fraction >> (24 - 8 * i));
    }
}

// poll, not select: a process with many files open has descriptors beyond select's fixed set.
bool waitWritable(int fd, int seconds) {
    const auto deadline = monotonicMs() + static_cast<uint64_t>(seconds) * 1000u;
    for (;;) {
        const uint64_t now = monotonicMs();
        const int left = now < deadline ? static_cast<int>(deadline - now) : 0;
        pollfd entry{fd, POLLOUT, 0};
        const int ready = poll(&entry, 1, left);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        return ready > 0;
    }
}

bool setBlocking(int fd, bool blocking) {
    const int flags = fcntl(fd, F_GETFL, 0);
    if (flags < 0) {
        return false;
    }
    return fcntl(fd, F_SETFL, blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK)) == 0;
}

}  // namespace

extern "C" {

int zoOS_GetAppFolder(wchar_t* buffer, int size) {
    if (buffer == nullptr || size < 1) {
        return -1;
    }
    buffer[0] = L'\0';
    std::string path;
    if (!executablePath(&path)) {
        return -1;
    }
    const std::wstring wide = widen(path);
    const size_t folder = folderLength(wide.data(), wide.size());
    if (folder + 1 > static_cast<size_t>(size)) {
        return -1;
    }
    std::memcpy(buffer, wide.data(), folder * sizeof(wchar_t));
    buffer[folder] = L'\0';
    return 0;
}

int zoOS_GetLibraryFolder(wchar_t* path) {
    if (path != nullptr) {
        path[folderLength(path, std::wcslen(path))] = L'\0';
    }
    return 0;
}

int zoOS_GetModuleFileName(void* module, wchar_t* buffer, int size) {
    if (buffer == nullptr || size < 1) {
        return 0;
    }
    std::string path;
    if (module == nullptr) {
        if (!executablePath(&path)) {
            return 0;
        }
    } else {
        Dl_info info{};
        if (dladdr(module, &info) == 0 || info.dli_fname == nullptr) {
            return 0;
        }
        path = info.dli_fname;
    }
    const std::wstring wide = widen(path);
    const size_t copied = copyWide(wide, buffer, size);
    return copied < wide.size() ? size : static_cast<int>(copied);
}

int zoOS_GetAppDataLocalDir(char* buffer, int size) {
    if (buffer == nullptr || size < 3) {
        return 0;
    }
    std::string folder;
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    if (dataHome != nullptr && dataHome[0] == '/') {
        folder = dataHome;
    } else if (home != nullptr && home[0] != '\0') {
        folder = home;
        if (folder.back() != '/') {
            folder += '/';
        }
        folder += ".local/share";
    } else {
        folder = "/";
    }
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    if (folder.size() > static_cast<size_t>(size) - 2) {
        buffer[0] = '\0';
        return 0;
    }
    std::memcpy(buffer, folder.c_str(), folder.size() + 1);
    return 1;
}

int zoOS_GetZOHomeDir(char* buffer) {
    if (buffer == nullptr) {
        return 0;
    }
    std::memcpy(buffer, ZO_OS_HOME_DIR, ZO_OS_HOME_DIR_LENGTH);
    return 1;
}

const char* zoOS_GetOSName() {
    return "Linux_PC";
}

int zoOS_GetCPUNum() {
    const long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? static_cast<int>(n) : 1;
}

int zoOS_GetLogicalCPUNum() {
    return zoOS_GetCPUNum();
}

void zoOS_GetCPUType(char* buffer, int size) {
    if (buffer == nullptr || size <= 0) {
        return;
    }
    std::memset(buffer, 0, static_cast<size_t>(size));
#if defined(__x86_64__) || defined(__i386__)
    if (static_cast<unsigned int>(__get_cpuid_max(0x80000000u, nullptr)) < 0x80000004u) {
        return;
    }
    unsigned int brand[12] = {};
    for (unsigned int leaf = 0; leaf < 3; ++leaf) {
        __get_cpuid(0x80000002u + leaf, &brand[leaf * 4], &brand[leaf * 4 + 1],
                    &brand[leaf * 4 + 2], &brand[leaf * 4 + 3]);
    }
    const size_t n = size < 48 ? static_cast<size_t>(size) : 48u;
    std::memcpy(buffer, brand, n);
#endif
}

uint32_t zoOS_GetCPUFrequency() {
    return 1000000000u;
}

int zoOS_GetCpuUsage(int* first, int* load) {
    if (first == nullptr || load == nullptr) {
        return -1;
    }
    CpuTicks now;
    if (!readCpuTicks(&now)) {
        std::printf("Error! %d\n", errno);
        return -1;
    }
    *first = 0;
    sleepMs(500);
    int percent = 0;
    if (g_cpuFirstCall) {
        // The first collection only sets the starting point of the next interval.
        if (!readCpuTicks(&g_cpuPrevious)) {
            std::printf("PdhOpenQuery() ***Error: 0x%X\n", static_cast<unsigned>(errno));
        } else {
            g_cpuFirstCall = false;
        }
    } else if (!readCpuTicks(&now)) {
        std::printf("PhdCollectQueryData() ***Error: 0x%X\n", static_cast<unsigned>(errno));
        std::printf("Unknown error\n");
    } else {
        const unsigned long long total = now.total - g_cpuPrevious.total;
        const unsigned long long busy = now.busy - g_cpuPrevious.busy;
        g_cpuPrevious = now;
        if (total == 0) {
            std::printf("PdhGetFormattedCounterValue() ***Error: 0x%X\n", 0x800007D5u);
        } else {
            percent =
                static_cast<int>(100.0 * static_cast<double>(busy) / static_cast<double>(total));
        }
    }
    std::fflush(stdout);
    *load = percent;
    return 0;
}

int zoOS_GetCurrentCpuFrequencyPercent() {
    return 0;
}

uint64_t zoOS_GetSysTime() {
    return monotonicMs() & 0xFFFFFFFFu;
}

uint64_t zoOS_GetNanoTime() {
    return monotonicMs() * 1000000u;
}

int zoOS_GetThreadTime(void* thread) {
    clockid_t clock{};
    if (thread == nullptr) {
        clock = CLOCK_THREAD_CPUTIME_ID;
    } else if (!zoThreadCpuClock(thread, &clock)) {
        return -1;
    }
    timespec used{};
    if (clock_gettime(clock, &used) != 0) {
        return -1;
    }
    const uint64_t ms =
        static_cast<uint64_t>(used.tv_sec) * 1000u + static_cast<uint64_t>(used.tv_nsec) / 1000000u;
    return static_cast<int>(static_cast<uint32_t>(ms));
}

int64_t zoOS_GetUTC() {
    return static_cast<int64_t>(time(nullptr));
}

void zoOS_Sleep(int ms) {
    if (ms > 0) {
        sleepMs(static_cast<unsigned int>(ms));
    }
}

void zoOS_SleepExitable(unsigned int ms, int* exitFlag) {
    const uint32_t start = static_cast<uint32_t>(zoOS_GetSysTime());
    for (;;) {
        const uint32_t elapsed = static_cast<uint32_t>(zoOS_GetSysTime()) - start;
        if (elapsed >= ms) {
            return;
        }
        if (exitFlag != nullptr && std::atomic_ref<int>(*exitFlag).load() == 1) {
            return;
        }
        sleepMs(5);
    }
}

int zoOS_NanoSleep() {
    sched_yield();
    return 0;
}

int zoOS_SetTimePeriod(int flag, unsigned int period) {
    return (period >= 1 && period <= 1000000u) ? 0 : 97;
}

int zoOS_SendPacket(int socket) {
    unsigned char request[ZO_OS_TIME_REQUEST_SIZE];
    buildTimeRequest(request);
    return static_cast<int>(send(socket, request, sizeof(request), MSG_NOSIGNAL));
}

int zoOS_GetUTCFromNetwork(const char* host, int64_t* utc, const char* service) {
    if (host == nullptr || utc == nullptr) {
        return 0;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* addresses = nullptr;
    if (getaddrinfo(host, service, &hints, &addresses) != 0 || addresses == nullptr) {
        return 0;
    }
    const int fd =
        socket(addresses->ai_family, addresses->ai_socktype | SOCK_CLOEXEC, addresses->ai_protocol);
    if (fd < 0) {
        freeaddrinfo(addresses);
        return 0;
    }
    auto fail = [&](bool addressesHeld) {
        close(fd);
        if (addressesHeld) {
            freeaddrinfo(addresses);
        }
        return 0;
    };

    setBlocking(fd, false);
    if (connect(fd, addresses->ai_addr, addresses->ai_addrlen) != 0) {
        if (errno != EINPROGRESS) {
            return fail(true);
        }
        if (waitWritable(fd, 2)) {
            int error = 0;
            socklen_t length = sizeof(error);
            if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
                return fail(true);
            }
        }
        // No answer within 2 s: the writability check below decides.
    }
    setBlocking(fd, true);
    freeaddrinfo(addresses);
    if (!waitWritable(fd, 2)) {
        return fail(false);
    }
    timeval receiveLimit{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &receiveLimit, sizeof(receiveLimit));
    zoOS_SendPacket(fd);

    char reply[100];
    ssize_t received;
    do {
        received = recv(fd, reply, sizeof(reply), 0);
    } while (received < 0 && errno == EINTR);
    close(fd);
    if (received < 20) {
        return 0;
    }
    // The reply is text of exactly the received length: nothing past it is looked at.
    const char* space = static_cast<const char*>(std::memchr(reply, ' ', received));
    if (space == nullptr) {
        return 0;
    }
    char text[sizeof(reply) + 1];
    const size_t rest = static_cast<size_t>(reply + received - (space + 1));
    std::memcpy(text, space + 1, rest);
    text[rest] = '\0';
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    std::sscanf(text, "%2d-%2d-%2d %2d:%2d:%2d", &year, &month, &day, &hour, &minute, &second);
    tm fields{};
    fields.tm_year = 2000 + year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    fields.tm_isdst = -1;
    *utc = static_cast<int64_t>(mktime(&fields));
    return 1;
}

int zoOS_GetUTCServer() {
    return 1;
}

int zoOS_EnableDebugMode() {
    return 0;
}
int zoOS_GetAppResourceFolder() {
    return -1;
}
int zoOS_GetAppResourcePath() {
    return 1;
}
int zoOS_GetApplicationID() {
    return -1;
}
int zoOS_GetBundleFolderByIdentifier() {
    return 1;
}
int zoOS_GetPluginModuleFolder() {
    return 0;
}
int zoOS_Log() {
    return 0;
}

}  // extern "C"
