// Plain names out of device texts, and the files made for device data.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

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
        // Device bytes that are no UTF-8 (a run of continuation bytes) are cut where they are.
        {"_" + std::string(300, '\xb7'), 8, "_" + std::string(7, '\xb7')},
    };
    for (const auto& c : cases) EXPECT_EQ(SafeFileName(c.in, c.max), c.out) << c.in;
    // The partial file of such a name keeps the name's head: never ".partial" alone, which would
    // be a hidden file and the same for every such device.
    const std::string partial = PartialFileName("_" + std::string(300, '\xb7'));
    EXPECT_EQ(partial.size(), 255u);
    EXPECT_EQ(partial.substr(0, 2), "_\xb7");
    EXPECT_EQ(partial.substr(partial.size() - 8), ".partial");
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
    CDeviceFileWriter writer;
    ::umask(0277);  // even a umask that takes the owner's write bit
    ASSERT_EQ(writer.Open(dir.Path(), "a.log"), 0);
    ::umask(022);
    ASSERT_EQ(writer.Write("abc", 3), 0);
    ASSERT_EQ(writer.Commit(), 0);
    EXPECT_EQ(transfertest::ReadFile(dir.File("a.log")), "abc");
    EXPECT_EQ(transfertest::Mode(dir.File("a.log")), 0600u);

    // A link planted under either name is replaced, never written through.
    transfertest::WriteFile(dir.File("target"), "keep");
    ASSERT_EQ(::symlink(dir.File("target").c_str(), dir.File("link.json").c_str()), 0);
    ASSERT_EQ(::symlink(dir.File("target").c_str(), dir.File("link.json.partial").c_str()), 0);
    ASSERT_EQ(WriteDeviceFile(dir.Path(), "link.json", "new"), 0);
    EXPECT_EQ(transfertest::ReadFile(dir.File("target")), "keep");
    EXPECT_EQ(transfertest::ReadFile(dir.File("link.json")), "new");
    EXPECT_FALSE(std::filesystem::is_symlink(dir.File("link.json")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("link.json.partial")));

    // A FIFO under the name never blocks the writer: it is replaced too.
    ASSERT_EQ(::mkfifo(dir.File("fifo.log").c_str(), 0600), 0);
    EXPECT_EQ(WriteDeviceFile(dir.Path(), "fifo.log", "x"), 0);
    EXPECT_TRUE(std::filesystem::is_regular_file(dir.File("fifo.log")));

    // A folder under the name: the file cannot take it, and nothing is left.
    std::filesystem::create_directory(dir.File("taken"));
    EXPECT_NE(WriteDeviceFile(dir.Path(), "taken", "x"), 0);
    EXPECT_FALSE(std::filesystem::exists(dir.File("taken.partial")));
    EXPECT_EQ(WriteDeviceFile(dir.Path(), "../up", "x"), -1);
}

TEST(SafeFileName, TheNameHoldsAWholeFileOrWhatItHeldBefore) {
    transfertest::TempDir dir;
    transfertest::WriteFile(dir.File("device.log"), "earlier whole log");
    {
        CDeviceFileWriter writer;
        ASSERT_EQ(writer.Open(dir.Path(), "device.log"), 0);
        ASSERT_EQ(writer.Write("cut", 3), 0);
        EXPECT_EQ(writer.PartialPath(), dir.File("device.log.partial"));
        EXPECT_EQ(transfertest::ReadFile(dir.File("device.log")), "earlier whole log");
        writer.Discard();
    }
    EXPECT_EQ(transfertest::ReadFile(dir.File("device.log")), "earlier whole log");
    EXPECT_FALSE(std::filesystem::exists(dir.File("device.log.partial")));
    {
        // Destroyed while open: discarded as well.
        CDeviceFileWriter writer;
        ASSERT_EQ(writer.Open(dir.Path(), "device.log"), 0);
        ASSERT_EQ(writer.Write("cut", 3), 0);
    }
    EXPECT_FALSE(std::filesystem::exists(dir.File("device.log.partial")));
    {
        CDeviceFileWriter writer;
        ASSERT_EQ(writer.Open(dir.Path(), "device.log"), 0);
        ASSERT_EQ(writer.Write("kept", 4), 0);
        EXPECT_EQ(writer.Keep(), 0);
    }
    EXPECT_EQ(transfertest::ReadFile(dir.File("device.log.partial")), "kept");
    EXPECT_EQ(transfertest::ReadFile(dir.File("device.log")), "earlier whole log");

    // A name at the longest still has a partial name of one component.
    const std::string longest(255, 'n');
    EXPECT_EQ(PartialFileName(longest), std::string(247, 'n') + ".partial");
    EXPECT_EQ(WriteDeviceFile(dir.Path(), longest, "x"), 0);
    EXPECT_EQ(transfertest::ReadFile(dir.File(longest)), "x");

    // A per-device folder that is a link is refused; the operator's own may be one.
    ASSERT_EQ(::symlink(dir.Path().c_str(), dir.File("linked").c_str()), 0);
    EXPECT_EQ(WriteDeviceFile(dir.File("linked"), "a", "x", true), ELOOP);
    EXPECT_EQ(WriteDeviceFile(dir.File("linked"), "a", "x"), 0);
    EXPECT_EQ(WriteDeviceFile(dir.File("missing"), "a", "x"), ENOENT);
}

TEST(SafeFileName, UniqueNamesWithinABatch) {
    const struct {
        const char* what;
        std::vector<DeviceNameChoice> choices;
        std::string extension;
        std::size_t max;
        std::vector<std::string> names;
    } cases[] = {
        {"unique", {{"a", "a_1"}, {"b", "b_2"}}, ".json", 255, {"a.json", "b.json"}},
        {"equal", {{"a", "a_1"}, {"a", "a_2"}, {"b", "b_3"}}, ".json", 255, {"a_1.json", "a_2.json", "b.json"}},
        {"case only, folders", {{"AA_01", "AA_01"}, {"aa_01", "aa_01"}}, "", 255, {"AA_01", "aa_01_2"}},
        {"numbered within the bound",
         {{"nnnnnn", "nnnnnn"}, {"nnnnnn", "nnnnnn"}}, ".j", 8, {"nnnnnn.j", "nnnn_2.j"}},
        {"cut on a character", {{"ab日", "ab日"}, {"ab日", "ab日"}}, "", 6, {"ab日", "ab_2"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UniqueDeviceNames(c.choices, c.extension, c.max), c.names) << c.what;
}

}  // namespace
