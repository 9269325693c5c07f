// Tests of the file, folder, free-space and clock helpers, each in a temporary folder of its own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zobase/zofile.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

// The temporary paths are ASCII, so widening is a plain copy.
std::wstring widen(const std::string& ascii) {
    return std::wstring(ascii.begin(), ascii.end());
}

void writeFile(const std::string& path) {
    std::ofstream(path) << "content";
}

bool exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

class FileHelpersTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = ::testing::TempDir() + "zobase_XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        for (const auto& entry : fs::recursive_directory_iterator(root_, ec)) {
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ec);
        }
        fs::remove_all(root_, ec);
    }
    std::string path(const std::string& name) const { return root_ + "/" + name; }

    // Runs body as the unprivileged user nobody when this process is root (root may write any
    // file, which would hide read-only rules). Returns body's result, or -1 when the identity
    // cannot be changed here.
    int runUnprivileged(const std::function<int()>& body) {
        if (geteuid() != 0) {
            return body();
        }
        chmod(root_.c_str(), 0777);
        const pid_t child = fork();
        if (child == 0) {
            if (setgid(65534) != 0 || setuid(65534) != 0) {
                _exit(255);
            }
            _exit(body());
        }
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
            WEXITSTATUS(status) == 255) {
            return -1;
        }
        return WEXITSTATUS(status);
    }

    std::string root_;
};

TEST_F(FileHelpersTest, AccessModes) {
    const std::string file = path("file.txt");
    writeFile(file);
    struct Case {
        const char* path;
        int mode;
        int expected;
    };
    const Case cases[] = {
        {nullptr, 0, 0},       {nullptr, 6, 0},       {file.c_str(), 0, 0},
        {file.c_str(), 2, 0},  {file.c_str(), 4, 0},  {file.c_str(), 6, 0},
        {root_.c_str(), 0, 0}, {file.c_str(), 1, -1},  // execute is not a mode of this test
    };
    for (const Case& c : cases) {
        EXPECT_EQ(zoAccess(c.path, c.mode), c.expected)
            << (c.path ? c.path : "(null)") << " mode " << c.mode;
    }
    const std::string missing = path("missing");
    EXPECT_EQ(zoAccess(missing.c_str(), 0), -1);
    EXPECT_EQ(zoAccess(missing.c_str(), 4), -1);
}

TEST_F(FileHelpersTest, DeleteFile) {
    const std::string file = path("file.txt");
    writeFile(file);
    EXPECT_EQ(zoDeleteFile(nullptr), 0);
    EXPECT_EQ(zoDeleteFile(path("missing").c_str()), 0);
    EXPECT_EQ(zoDeleteFile(root_.c_str()), 0) << "a folder is not a file";
    EXPECT_TRUE(exists(root_));
    EXPECT_NE(zoDeleteFile(file.c_str()), 0);
    EXPECT_FALSE(exists(file));
}

TEST_F(FileHelpersTest, CreateFolderMakesExactlyOneFolder) {
    using Create = std::function<int(const std::string&)>;
    const std::pair<const char*, Create> creators[] = {
        {"zoCreateFolder", [](const std::string& p) { return zoCreateFolder(widen(p).c_str()); }},
        {"zoCreateFolderA", [](const std::string& p) { return zoCreateFolderA(p.c_str()); }},
        {"zoMakeDir", [](const std::string& p) { return zoMakeDir(p.c_str()); }},
    };
    for (const auto& [name, create] : creators) {
        const std::string folder = path(name);
        EXPECT_EQ(create(folder), 0) << name;
        EXPECT_TRUE(fs::is_directory(folder)) << name;
        EXPECT_EQ(create(folder), -1) << name << ": folder exists already";
        const std::string orphan = path(std::string(name) + "_missing/child");
        EXPECT_EQ(create(orphan), -1) << name << ": parent is missing";
        EXPECT_FALSE(exists(path(std::string(name) + "_missing"))) << name;
    }
    EXPECT_EQ(zoCreateFolder(nullptr), 0);
    EXPECT_EQ(zoCreateFolderA(nullptr), 0);
    EXPECT_EQ(zoMakeDir(nullptr), 0);
}

TEST_F(FileHelpersTest, WideFolderNamesReachTheFileSystemAsUtf8) {
    const std::wstring wide = widen(root_) + L"/\u65e5\u5fd7";
    EXPECT_EQ(zoCreateFolder(wide.c_str()), 0);
    EXPECT_TRUE(fs::is_directory(root_ + "/\xe6\x97\xa5\xe5\xbf\x97"));
    writeFile(root_ + "/\xe6\x97\xa5\xe5\xbf\x97/a.log");
    EXPECT_EQ(zoDeleteFolder(wide.c_str()), 0);
    EXPECT_FALSE(exists(root_ + "/\xe6\x97\xa5\xe5\xbf\x97"));

    const wchar_t notUnicode[] = {L'/', L't', L'm', L'p', L'/', static_cast<wchar_t>(0xD800), 0};
    EXPECT_EQ(zoCreateFolder(notUnicode), -1);
}

TEST_F(FileHelpersTest, DeleteFolderRemovesANestedTree) {
    const std::string tree = path("tree");
    fs::create_directories(tree + "/a/b/c");
    fs::create_directories(tree + "/empty");
    writeFile(tree + "/top.txt");
    writeFile(tree + "/a/one.txt");
    writeFile(tree + "/a/b/c/deep.txt");
    EXPECT_EQ(zoDeleteFolder(widen(tree).c_str()), 0);
    EXPECT_FALSE(exists(tree));
    EXPECT_EQ(zoDeleteFolder(widen(tree).c_str()), -1) << "missing folder";
    EXPECT_EQ(zoDeleteFolder(nullptr), 0);
}

TEST_F(FileHelpersTest, DeleteFolderRemovesLinksWithoutFollowingThem) {
    const std::string outside = path("outside");
    fs::create_directories(outside + "/keep");
    writeFile(outside + "/keep.txt");
    const std::string tree = path("tree");
    fs::create_directories(tree);
    fs::create_directory_symlink(outside, tree + "/folder_link");
    fs::create_symlink(outside + "/keep.txt", tree + "/file_link");
    fs::create_symlink(path("nowhere"), tree + "/dangling");
    EXPECT_EQ(zoDeleteFolder(widen(tree).c_str()), 0);
    EXPECT_FALSE(exists(tree));
    EXPECT_TRUE(exists(outside + "/keep.txt"));
    EXPECT_TRUE(exists(outside + "/keep"));

    // A link named as the folder itself is not a folder to walk.
    fs::create_directory_symlink(outside, path("link_root"));
    EXPECT_EQ(zoDeleteFolder(widen(path("link_root")).c_str()), -1);
    EXPECT_TRUE(exists(outside + "/keep.txt"));
}

TEST_F(FileHelpersTest, DeleteFolderRefusesEntriesBeyondThePathLimit) {
    // An entry's full name (folder, "/", name) plus terminator must fit 260 wide characters.
    const std::string tree = path("t");
    const size_t longest = 260 - 1 - 1 - tree.size();
    ASSERT_LE(longest, 255u) << "temporary folder name too short for this case";
    struct Case {
        size_t nameLength;
        int expected;
    };
    for (const Case c : {Case{longest, 0}, Case{longest + 1, -1}}) {
        fs::create_directories(tree);
        const std::string entry = tree + "/" + std::string(c.nameLength, 'n');
        writeFile(entry);
        EXPECT_EQ(zoDeleteFolder(widen(tree).c_str()), c.expected) << c.nameLength;
        EXPECT_EQ(exists(entry), c.expected != 0) << c.nameLength;
        fs::remove_all(tree);
    }
}

TEST_F(FileHelpersTest, ReadOnlyFilesAreNeitherWritableNorDeleted) {
    const std::string tree = path("tree");
    const std::string readOnly = tree + "/sub/locked.txt";
    const int failures = runUnprivileged([&] {
        int bad = 0;
        fs::create_directories(tree + "/sub/deeper");
        writeFile(tree + "/sub/deeper/plain.txt");
        writeFile(tree + "/plain.txt");
        writeFile(readOnly);
        chmod(readOnly.c_str(), 0444);
        bad |= zoAccess(readOnly.c_str(), 2) != -1 ? 1 : 0;
        bad |= zoAccess(readOnly.c_str(), 4) != 0 ? 2 : 0;
        bad |= zoDeleteFile(readOnly.c_str()) != 0 ? 4 : 0;
        bad |= zoDeleteFolder(widen(tree).c_str()) != -1 ? 8 : 0;
        bad |= !exists(readOnly) ? 16 : 0;
        bad |= !exists(tree + "/sub") ? 32 : 0;
        return bad;
    });
    if (failures == -1) {
        GTEST_SKIP() << "cannot run as an unprivileged user here; root may delete read-only files";
    }
    EXPECT_EQ(failures, 0) << "failed checks (bits): 1 access write, 2 access read, 4 delete "
                              "file, 8 delete folder result, 16 file gone, 32 folder gone";
}

TEST_F(FileHelpersTest, AvailableSpace) {
    EXPECT_EQ(zoGetAvailableSpace("/no/such/volume"), 0u);
    EXPECT_EQ(zoGetAvailableSpace(""), 0u);
    const std::string trailing = root_ + "\\";
    for (const char* p : {root_.c_str(), trailing.c_str(), "\\", "/", (const char*)nullptr}) {
        EXPECT_GT(zoGetAvailableSpace(p), 0u) << (p ? p : "(null)");
    }
}

TEST(ClockTest, LocalTimeMatchesTheCalendar) {
    LocalTimeFields fields{};
    zoGetLocalTime(&fields);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    EXPECT_EQ(fields.year, local.tm_year + 1900);
    EXPECT_EQ(fields.month, local.tm_mon + 1);
    EXPECT_EQ(fields.day, local.tm_mday);
    EXPECT_EQ(fields.dayOfWeek, local.tm_wday);
    EXPECT_LE(fields.second, 59);
    EXPECT_GE(fields.millisecond, 0);
    EXPECT_LE(fields.millisecond, 999);
    zoGetLocalTime(nullptr);
}

TEST(ClockTest, SystemTimeCountsMillisecondsIn32Bits) {
    const uint64_t first = zoGetSysTime();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const uint64_t second = zoGetSysTime();
    EXPECT_LT(first, 1ull << 32);
    EXPECT_LT(second, 1ull << 32);
    const uint64_t elapsed = (second - first) & 0xFFFFFFFFu;  // a wrap in between is allowed
    EXPECT_GE(elapsed, 100u);
    EXPECT_LT(elapsed, 5000u);
}

}  // namespace
