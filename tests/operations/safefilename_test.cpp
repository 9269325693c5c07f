// Plain names out of device texts, and the files made for device data.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "operations/safefilename.h"
#include "transfertestutil.h"

namespace {

TEST(SafeFileName, ReducesToOnePlainName) {
    const struct {
        std::string in;
        std::size_t max;
        std::string out;
    } cases[] = {
        {"DS-K1T671M_E1.json", 255, "DS-K1T671M_E1.json"},
        {"日志 2024.log", 255, "日志 2024.log"},
        {".hidden", 255, ".hidden"},
        {"a..b", 255, "a..b"},
        {".", 255, "_"},
        {"...", 255, "___"},
        {"../x", 255, ".._x"},
        {"a/b\\c", 255, "a_b_c"},
        {std::string("a\0b", 3), 255, "a_b"},
        {"tab\there\x7f", 255, "tab_here_"},
        {"", 255, "_"},
        // Cut on a character boundary: "日" is three bytes.
        {"ab日志", 4, "ab"},
        {"ab日志", 5, "ab日"},
        {std::string(300, 'x'), 255, std::string(255, 'x')},
    };
    for (const auto& c : cases) EXPECT_EQ(SafeFileName(c.in, c.max), c.out) << c.in;
    EXPECT_EQ(SafeFileName("", 255, "device.log"), "device.log");
    EXPECT_EQ(SafeFileName("/", 255, "device.log"), "_");
}

TEST(SafeFileName, JoinRefusesWhatIsNotAPlainNameOrTooLong) {
    std::string path = "unchanged";
    EXPECT_EQ(JoinDevicePath("/tmp", "..", &path), -1);
    EXPECT_EQ(JoinDevicePath("/tmp", "a/b", &path), -1);
    EXPECT_EQ(JoinDevicePath("/tmp", "", &path), -1);
    EXPECT_EQ(JoinDevicePath(std::string(500, 'f'), std::string(11, 'n'), &path), ENAMETOOLONG);
    EXPECT_EQ(path, "unchanged");
    ASSERT_EQ(JoinDevicePath(std::string(499, 'f'), std::string(11, 'n'), &path), 0);
    EXPECT_EQ(path.size(), kMaxDevicePathBytes);
}

TEST(SafeFileName, DeviceFilesAreOwnerOnlyAndNeverFollowALink) {
    transfertest::TempDir dir;
    int fd = -1;
    ::umask(0);
    ASSERT_EQ(OpenDeviceFile(dir.File("a.log"), true, &fd), 0);
    ::umask(022);
    ASSERT_EQ(WriteAll(fd, "abc", 3), 0);
    ::close(fd);
    EXPECT_EQ(transfertest::Mode(dir.File("a.log")), 0600u);

    transfertest::WriteFile(dir.File("target"), "keep");
    ASSERT_EQ(::symlink(dir.File("target").c_str(), dir.File("link.json").c_str()), 0);
    EXPECT_EQ(OpenDeviceFile(dir.File("link.json"), false, &fd), ELOOP);
    EXPECT_EQ(transfertest::ReadFile(dir.File("target")), "keep");

    ASSERT_EQ(::mkfifo(dir.File("fifo.log").c_str(), 0600), 0);
    EXPECT_NE(OpenDeviceFile(dir.File("fifo.log"), true, &fd), 0);  // ENXIO or EINVAL, never blocks
}

}  // namespace
