// Tests of the operating-system queries: folders, processor, clocks and sleeps.
#include <gtest/gtest.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "zobase/zoos.h"
#include "zobase/zothread.h"

namespace {

using Clock = std::chrono::steady_clock;

// Compares the zoOS_ queries with what Linux itself reports through /proc/self/exe, sysconf, the
// POSIX clocks and the environment. Buffer tests fill memory with a marker first, so both the
// written part and the untouched rest can be checked. Timing tests take a steady_clock start, make
// the call and hold the elapsed whole milliseconds against bounds that leave room for rounding
// down. EnvOverride changes the state of the whole process, so its objects live in inner scopes
// that end before the next case begins.
long long msSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Widens byte by byte without decoding, so the comparison holds only for paths of plain ASCII
// characters.
std::wstring widenAscii(const std::string& text) {
    return std::wstring(text.begin(), text.end());
}

// Sets or unsets an environment variable for one test and puts it back afterwards.
class EnvOverride {
public:
    // A null value unsets the variable. Only the pointer to the name is kept, so the name must
    // outlive the object; string literals do.
    EnvOverride(const char* name, const char* value) : m_name(name) {
        const char* old = std::getenv(name);
        m_had = old != nullptr;
        if (m_had) {
            // Copied before the change below, because setenv may invalidate the text getenv
            // returned.
            m_old = old;
        }
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~EnvOverride() { m_had ? setenv(m_name, m_old.c_str(), 1) : unsetenv(m_name); }

private:
    const char* m_name;
    // Tells a variable that was absent from one that was empty, so the destructor removes the
    // first and sets the second to "" again.
    bool m_had = false;
    std::string m_old;
};

TEST(OsFolders, AppFolderIsTheExecutablesFolder) {
    char exe[4096] = {};
    // readlink writes no terminator; the zeroed array and the size less one supply it.
    ASSERT_GT(readlink("/proc/self/exe", exe, sizeof(exe) - 1), 0);
    std::string expected(exe);
    // Keeps the final slash: "/opt/t/os_test" becomes "/opt/t/".
    expected.erase(expected.rfind('/') + 1);

    wchar_t buffer[4096];
    ASSERT_EQ(zoOS_GetAppFolder(buffer, 4096), 0);
    EXPECT_EQ(std::wstring(buffer), widenAscii(expected));

    // Too small for the folder: an empty text, never a cut folder.
    wchar_t small[4] = {L'x', L'x', L'x', L'x'};
    // The array holds four characters but the call is told three, so small[3] shows whether
    // anything is written past the stated size.
    EXPECT_EQ(zoOS_GetAppFolder(small, 3), -1);
    EXPECT_EQ(small[0], L'\0');
    EXPECT_EQ(small[3], L'x');
    EXPECT_EQ(zoOS_GetAppFolder(nullptr, 10), -1);
}

TEST(OsFolders, LibraryFolderCutsAfterTheLastSeparator) {
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"C:\\dir\\app.exe", L"C:\\dir\\"}, {L"a/b\\c.so", L"a/"},  // a forward slash wins even
                                                                     // before a backslash
        {L"/usr/lib/libx.so", L"/usr/lib/"}, {L"/", L"/"},          {L"plain", L""}, {L"", L""},
    };
    for (const auto& c : cases) {
        std::wstring text = c.first;
        // The function cuts the text in place and cannot shrink the string object, so the result
        // is read back through c_str() up to the first terminator.
        text.push_back(L'\0');
        EXPECT_EQ(zoOS_GetLibraryFolder(text.data()), 0);
        EXPECT_EQ(std::wstring(text.c_str()), c.second);
    }
    // Null counts as success here, unlike zoOS_GetAppFolder, which returns -1 for it.
    EXPECT_EQ(zoOS_GetLibraryFolder(nullptr), 0);
}

TEST(OsFolders, ModuleFileName) {
    wchar_t exe[4096];
    ASSERT_GT(zoOS_GetModuleFileName(nullptr, exe, 4096), 0);
    wchar_t folder[4096];
    ASSERT_EQ(zoOS_GetAppFolder(folder, 4096), 0);
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(std::wstring(exe).rfind(folder, 0), 0u) << "the executable lies in its folder";

    wchar_t library[4096];
    // The address of a function selects the module that contains it, here the shared library; null
    // selects the executable.
    const int n = zoOS_GetModuleFileName(reinterpret_cast<void*>(&zoOS_GetUTC), library, 4096);
    ASSERT_GT(n, 0);
    EXPECT_EQ(static_cast<size_t>(n), std::wcslen(library));
    EXPECT_NE(std::wstring(library).find(L"libzoBase.so"), std::wstring::npos);

    wchar_t cut[5];
    // A cut name returns the buffer size, 5, although only 4 characters and the terminator fit. A
    // whole name returns its length, as checked above.
    EXPECT_EQ(zoOS_GetModuleFileName(nullptr, cut, 5), 5);
    EXPECT_EQ(std::wcslen(cut), 4u);
}

TEST(OsFolders, AppDataLocalDir) {
    char buffer[256];
    {
        EnvOverride xdg("XDG_DATA_HOME", "/srv/data/");
        EXPECT_EQ(zoOS_GetAppDataLocalDir(buffer, sizeof(buffer)), 1);
        EXPECT_STREQ(buffer, "/srv/data");
    }
    {
        EnvOverride xdg("XDG_DATA_HOME", "relative/is/ignored");
        EnvOverride home("HOME", "/home/installer");
        EXPECT_EQ(zoOS_GetAppDataLocalDir(buffer, sizeof(buffer)), 1);
        EXPECT_STREQ(buffer, "/home/installer/.local/share");
        // size - 2 characters at most: 28 characters need 30 bytes.
        EXPECT_EQ(zoOS_GetAppDataLocalDir(buffer, 30), 1);
        // 29 bytes leave room for 27 characters, one too few, so the call returns 0 and empties
        // the text left by the call before.
        EXPECT_EQ(zoOS_GetAppDataLocalDir(buffer, 29), 0);
        EXPECT_STREQ(buffer, "");
    }
    {
        EnvOverride xdg("XDG_DATA_HOME", nullptr);
        EnvOverride home("HOME", nullptr);
        EXPECT_EQ(zoOS_GetAppDataLocalDir(buffer, sizeof(buffer)), 1) << "no home: still 1";
        EXPECT_STREQ(buffer, "/");
    }
}

TEST(OsFolders, HomeDirWritesNoTerminator) {
    char buffer[32];
    // The marker is not zero, so a terminator written after the folder would show up in the loop
    // below.
    std::memset(buffer, 0x5A, sizeof(buffer));
    EXPECT_EQ(zoOS_GetZOHomeDir(buffer), 1);
    EXPECT_EQ(std::string(buffer, ZO_OS_HOME_DIR_LENGTH), ZO_OS_HOME_DIR);
    for (size_t i = ZO_OS_HOME_DIR_LENGTH; i < sizeof(buffer); ++i) {
        EXPECT_EQ(buffer[i], 0x5A) << "byte " << i;
    }
    EXPECT_STREQ(zoOS_GetOSName(), "Linux_PC");
}

TEST(OsProcessor, CountsAndBrand) {
    EXPECT_EQ(zoOS_GetCPUNum(), static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN)));
    EXPECT_EQ(zoOS_GetLogicalCPUNum(), zoOS_GetCPUNum());
    EXPECT_EQ(zoOS_GetCPUFrequency(), 1000000000u);
    EXPECT_EQ(zoOS_GetCurrentCpuFrequencyPercent(), 0);

    char brand[64];
    std::memset(brand, 0x7F, sizeof(brand));
    // Size 49 covers the indexes 0 to 48; index 49 must keep its marker.
    zoOS_GetCPUType(brand, 49);
    EXPECT_EQ(brand[48], 0) << "the size says how much is zeroed";
    EXPECT_EQ(brand[49], 0x7F);
#if defined(__x86_64__) || defined(__i386__)
    EXPECT_GT(std::strlen(brand), 0u) << "x86 processors have a brand string";
#endif
    // A small buffer: only its size is written.
    char small[12];
    std::memset(small, 0x7F, sizeof(small));
    zoOS_GetCPUType(small, 8);
    for (size_t i = 8; i < sizeof(small); ++i) {
        EXPECT_EQ(small[i], 0x7F) << "byte " << i;
    }
    EXPECT_EQ(std::string(small, 8), std::string(brand, 8));
}

// Each test runs in its own process, so this is the first load query of the process.
TEST(OsProcessor, FirstCpuUsageIsZero) {
    // Starting at 9 proves that the zeros below were written by the call.
    int first = 9, load = 9;
    const auto start = Clock::now();
    EXPECT_EQ(zoOS_GetCpuUsage(&first, &load), 0);
    EXPECT_GE(msSince(start), 490);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(load, 0);
    EXPECT_EQ(zoOS_GetCpuUsage(nullptr, &load), -1);
}

TEST(OsProcessor, CpuUsageSeesBusyProcessors) {
    int first = 0, load = 0;
    // The first query of a process reports 0, so it is spent here before the threads start; the
    // second one can then see their load.
    ASSERT_EQ(zoOS_GetCpuUsage(&first, &load), 0);
    std::atomic<bool> stop{false};
    std::vector<std::thread> spinners;
    for (int i = 0; i < zoOS_GetCPUNum(); ++i) {
        spinners.emplace_back([&] {
            while (!stop.load(std::memory_order_relaxed)) {
            }
        });
    }
    first = 9;
    // From here to the joins only non-fatal checks are used: an early return would destroy running
    // std::thread objects and terminate the process.
    EXPECT_EQ(zoOS_GetCpuUsage(&first, &load), 0);
    stop = true;
    for (std::thread& t : spinners) {
        t.join();
    }
    EXPECT_EQ(first, 0);
    EXPECT_GT(load, 0) << "every processor was kept busy";
    EXPECT_LE(load, 100);
}

TEST(OsClock, SleepExitable) {
    int flag = 0;
    std::thread setter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // The flag is a plain int that another thread reads meanwhile, so it is stored atomically
        // through atomic_ref.
        std::atomic_ref<int>(flag).store(1);
    });
    auto start = Clock::now();
    zoOS_SleepExitable(1000, &flag);
    const long long early = msSince(start);
    setter.join();
    // The setter may begin its 100 ms before start is taken, hence the bound of 95.
    EXPECT_GE(early, 95);
    EXPECT_LT(early, 600) << "the flag 1 ends the wait";

    flag = 2;  // only exactly 1 ends it
    start = Clock::now();
    zoOS_SleepExitable(300, &flag);
    EXPECT_GE(msSince(start), 298) << "whole milliseconds of the clock: up to 1 ms short";

    flag = 1;
    start = Clock::now();
    zoOS_SleepExitable(0, &flag);
    zoOS_SleepExitable(0, nullptr);
    EXPECT_LT(msSince(start), 50);
    start = Clock::now();
    zoOS_SleepExitable(50, nullptr);
    EXPECT_GE(msSince(start), 48);
}

TEST(OsClock, NanoTimeIsMonotonicPastTheThirtyTwoBitSpan) {
    const uint64_t first = zoOS_GetNanoTime();
    uint64_t previous = first;
    const auto start = Clock::now();
    // 32 bits of nanoseconds wrap after 4294967296, about 4.29 s. Running for 4.4 s crosses that
    // span, so a truncated counter would step back and fail the order check.
    while (msSince(start) < 4400) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const uint64_t now = zoOS_GetNanoTime();
        ASSERT_GE(now, previous);
        previous = now;
    }
    EXPECT_GE(previous - first, 4300000000ull);
    EXPECT_EQ(first % 1000000u, 0u) << "milliseconds times a million";
}

TEST(OsClock, ClocksAndPeriods) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const uint64_t expectedMs =
        (static_cast<uint64_t>(now.tv_sec) * 1000u + now.tv_nsec / 1000000) & 0xFFFFFFFFu;
    const uint64_t sys = zoOS_GetSysTime();
    EXPECT_LE(sys >> 32, 0u);
    // The masked difference stays right when the 32-bit milliseconds wrap: expected 0xFFFFFFFE and
    // read 3 give 5.
    EXPECT_LT((sys - expectedMs) & 0xFFFFFFFFu, 1000u);

    // The second may change between the two readings, so a difference of one is allowed.
    EXPECT_LE(std::llabs(zoOS_GetUTC() - static_cast<long long>(time(nullptr))), 1);

    const auto start = Clock::now();
    zoOS_Sleep(30);
    EXPECT_GE(msSince(start), 30);
    zoOS_Sleep(-5);

    EXPECT_EQ(zoOS_SetTimePeriod(1, 1), 0);
    EXPECT_EQ(zoOS_SetTimePeriod(0, 1), 0);
    // The periods 0 and 1000001 are refused with 97, while 1 is accepted with either first
    // argument.
    EXPECT_EQ(zoOS_SetTimePeriod(1, 0), 97);
    EXPECT_EQ(zoOS_SetTimePeriod(0, 1000001), 97);
    EXPECT_EQ(zoOS_NanoSleep(), 0);
}

// Spins without sleeping so that it uses up processor time. The argument must be a
// std::atomic<bool> that outlives the thread.
uint32_t burn(void* stop) {
    while (!static_cast<std::atomic<bool>*>(stop)->load()) {
    }
    return 0;
}

// Processor time, not wall time: on a loaded machine a thread may wait long for a processor.
long long ownCpuMs() {
    timespec used{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
    return static_cast<long long>(used.tv_sec) * 1000 + used.tv_nsec / 1000000;
}

TEST(OsClock, ThreadTime) {
    while (ownCpuMs() < 60) {
    }
    const int own = zoOS_GetThreadTime(nullptr);
    EXPECT_GE(own, 60);
    // ownCpuMs is read after the query and this clock only grows, so it is an upper bound.
    EXPECT_LE(own, ownCpuMs());

    std::atomic<bool> stop{false};
    zoThreadHandle handle = nullptr;
    uint32_t id = 0;
    ASSERT_EQ(zoThreadCreate(&handle, &id, burn, &stop), 0u);
    // This thread sleeps meanwhile, so only the other thread's own time can pass its mark.
    const int mark = zoOS_GetThreadTime(nullptr) + 30;
    const auto start = Clock::now();
    // With 60 ms used by this thread the mark is 90, which a query that ignored the handle would
    // not reach while this thread sleeps. The limit of 10 s ends the loop if the mark is never
    // passed.
    while (zoOS_GetThreadTime(handle) < mark && msSince(start) < 10000) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_GE(zoOS_GetThreadTime(handle), mark) << "the other thread's time, while it burns";
    stop = true;
    // The -1 below holds only after the thread has ended, and the handle must stay open until that
    // query is made.
    ASSERT_EQ(zoThreadWait(handle, 5000), 0u);
    EXPECT_EQ(zoOS_GetThreadTime(handle), -1) << "a finished thread has no clock";
    zoThreadClose(handle);
}

}  // namespace
