// Tests of CIniStream: line syntax, first-match lookups, the current-section cache, typed reads.
#include <gtest/gtest.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "zobase/zoini.h"

namespace {

// Opens the raw lookup for the tests.
class Ini : public CIniStream {
public:
    using CIniStream::read;
    using CIniStream::trimContext;
};

Ini parsed(const std::vector<std::string>& lines) {
    Ini ini;
    ini.setString(lines);
    return ini;
}

TEST(IniStream, SampleDocument) {
    Ini ini = parsed({"[net]", "ip = 10.0.0.5 ", "port=9090", "#port=1", "[log]", "level=2"});
    EXPECT_STREQ(ini.readValue("net", "ip", "none"), "10.0.0.5");
    EXPECT_EQ(ini.readValue("net", "port", 0), 9090);
    EXPECT_EQ(ini.readValue("log", "level", 0), 2);
    EXPECT_EQ(ini.readValue("net", "level", 7), 7);
    EXPECT_EQ(ini.readValue("net", "port", 0L), 9090L);
    EXPECT_DOUBLE_EQ(ini.readValue("net", "port", 0.0), 9090.0);
    EXPECT_FLOAT_EQ(ini.readValue("log", "level", 0.5f), 2.0f);
    EXPECT_EQ(ini.readValue("nosuch", "port", -1), -1);
}

TEST(IniStream, FirstKeyAndFirstSectionWin) {
    // Parsing leaves the second [a] current; the lookup must still find the first.
    Ini ini = parsed({"[a]", "k=1", "k=2", "[b]", "k=3", "[a]", "k=4", "only=5"});
    EXPECT_EQ(ini.readValue("a", "k", 0), 1);
    EXPECT_EQ(ini.readValue("a", "only", 0), 0);
    EXPECT_EQ(ini.readValue("b", "k", 0), 3);
    EXPECT_EQ(ini.readValue("a", "only", 0), 0) << "the second [a] is never searched";
}

TEST(IniStream, EmptyValueGivesEveryDefault) {
    Ini ini = parsed({"[s]", "name=", "blank=   "});
    for (const char* key : {"name", "blank"}) {
        EXPECT_STREQ(ini.read("s", key), "") << key;
        EXPECT_EQ(ini.readValue("s", key, 11), 11);
        EXPECT_EQ(ini.readValue("s", key, 12L), 12L);
        EXPECT_FLOAT_EQ(ini.readValue("s", key, 1.5f), 1.5f);
        EXPECT_DOUBLE_EQ(ini.readValue("s", key, 2.5), 2.5);
        EXPECT_STREQ(ini.readValue("s", key, "dflt"), "dflt");
        EXPECT_TRUE(ini.readValue("s", key, true));
    }
    EXPECT_EQ(ini.read("s", "missing"), nullptr);
}

TEST(IniStream, NullSectionOrKeyGivesDefault) {
    Ini ini = parsed({"[s]", "k=1"});
    EXPECT_EQ(ini.readValue(nullptr, "k", 5), 5);
    EXPECT_EQ(ini.readValue("s", nullptr, 5), 5);
    EXPECT_STREQ(ini.readValue(nullptr, nullptr, "d"), "d");
    EXPECT_FALSE(ini.readValue(nullptr, "k", false));
    EXPECT_TRUE(ini.readValue("s", nullptr, true));
}

TEST(IniStream, BoolValues) {
    struct Case {
        const char* value;
        bool withFalseDefault;
        bool withTrueDefault;
    };
    const Case cases[] = {
        {"1", true, true},
        {"0", false, false},
        {"-3", true, true},
        {"000", false, false},
        {"-0", false, false},
        {"007", true, true},
        {"yes", false, true},
        {"true", false, true},
        {"false", false, true},
        {"-", false, true},
        {"1x", false, true},
        {"+1", false, true},
        {"99999999999999999999", true, true},
    };
    for (const Case& c : cases) {
        Ini ini = parsed({"[b]", std::string("v=") + c.value});
        EXPECT_EQ(ini.readValue("b", "v", false), c.withFalseDefault) << c.value;
        EXPECT_EQ(ini.readValue("b", "v", true), c.withTrueDefault) << c.value;
    }
}

TEST(IniStream, LineSyntax) {
    Ini ini = parsed({"k=before any header", " [x]", "[ spaced ]x", "[open", " #c=1", "#d=2",
                      "\tt\t = v\t", "a=b=c", "noequals", "  key  =  two words  "});
    EXPECT_EQ(ini.read("x", "k"), nullptr) << "a space before [ is no header";
    EXPECT_EQ(ini.read(" x", "k"), nullptr);
    EXPECT_EQ(ini.read("spaced", "a"), nullptr) << "names are not trimmed";
    EXPECT_NE(ini.read("open", "a"), nullptr) << "without ] the name is the rest of the line";
    EXPECT_STREQ(ini.read("open", "#c"), "1") << "# counts only in the first column";
    EXPECT_EQ(ini.read("open", "#d"), nullptr);
    EXPECT_STREQ(ini.read("open", "\tt\t"), "v\t") << "only spaces are trimmed";
    EXPECT_STREQ(ini.read("open", "a"), "b=c");
    EXPECT_STREQ(ini.read("open", "key"), "two words");
    EXPECT_EQ(ini.read("open", "noequals"), nullptr);
}

TEST(IniStream, TrimOnlySpaces) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""}, {"   ", ""}, {" a b ", "a b"}, {"\ta ", "\ta"}, {"x", "x"}};
    for (const auto& c : cases) {
        std::string text = c.first;
        Ini::trimContext(text);
        EXPECT_EQ(text, c.second) << "[" << c.first << "]";
    }
}

TEST(IniStream, SetStringOnFreshObjectOpensIt) {
    Ini ini;
    EXPECT_FALSE(ini.isOpen());
    EXPECT_TRUE(ini.setString({"[a]", "k=v"}));
    EXPECT_TRUE(ini.isOpen());
    EXPECT_STREQ(ini.readValue("a", "k", ""), "v");
    Ini empty;
    EXPECT_TRUE(empty.setString({}));
    EXPECT_TRUE(empty.isOpen());
}

// The current section is both where parsing appends and the lookup cache.
TEST(IniStream, SetStringAddsToTheSectionOfTheLastLookup) {
    Ini ini = parsed({"[a]", "x=1", "[b]", "y=2"});
    ini.setString({"z=3"});  // parsing left [b] current
    EXPECT_STREQ(ini.read("b", "z"), "3");
    EXPECT_STREQ(ini.read("a", "x"), "1");  // now [a] is current
    ini.setString({"w=4", "", "[c]", "v=5"});
    EXPECT_STREQ(ini.read("a", "w"), "4");
    EXPECT_EQ(ini.read("b", "w"), nullptr);
    EXPECT_STREQ(ini.read("c", "v"), "5");
    EXPECT_STREQ(ini.read("a", "x"), "1") << "setString clears nothing";
}

TEST(IniStream, CopiesHaveTheirOwnCurrentSection) {
    Ini original = parsed({"[a]", "x=1", "[b]", "y=2"});
    ASSERT_STREQ(original.read("a", "x"), "1");
    Ini copy = original;
    copy.setString({"added=1"});
    EXPECT_STREQ(copy.read("a", "added"), "1");
    EXPECT_EQ(original.read("a", "added"), nullptr);
    Ini assigned;
    assigned = original;
    assigned.setString({"more=2"});
    EXPECT_STREQ(assigned.read("a", "more"), "2");
    EXPECT_EQ(original.read("a", "more"), nullptr);
}

class IniFile : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/zoini_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
    }
    void TearDown() override {
        for (const std::string& file : m_files) {
            unlink(file.c_str());
        }
        rmdir(m_dir.c_str());
    }
    std::string write(const char* name, const std::string& content) {
        const std::string path = m_dir + "/" + name;
        std::ofstream(path, std::ios::binary) << content;
        m_files.push_back(path);
        return path;
    }
    std::string m_dir;
    std::vector<std::string> m_files;
};

TEST_F(IniFile, ReadsLinesWithEitherLineEnd) {
    const std::string path =
        write("a.ini", "#comment\r\n[net]\r\nip = 1.2.3.4\r\n\r\nport=80\n[log]\nlevel=3");
    Ini ini;
    ASSERT_TRUE(ini.openFile(path.c_str()));
    EXPECT_TRUE(ini.isOpen());
    EXPECT_STREQ(ini.readValue("net", "ip", ""), "1.2.3.4");
    EXPECT_EQ(ini.readValue("net", "port", 0), 80);
    EXPECT_EQ(ini.readValue("log", "level", 0), 3) << "a last line without a line end counts";

    CIniStream constructed(path.c_str());
    EXPECT_TRUE(constructed.isOpen());
    EXPECT_EQ(constructed.readValue("log", "level", 0), 3);
}

TEST_F(IniFile, OpenReplacesContentAndMissingFileKeepsIt) {
    const std::string first = write("1.ini", "[a]\nk=1\n");
    const std::string second = write("2.ini", "[b]\nk=2\n");
    Ini ini;
    ASSERT_TRUE(ini.openFile(first.c_str()));
    ASSERT_TRUE(ini.openFile(second.c_str()));
    EXPECT_EQ(ini.read("a", "k"), nullptr);
    EXPECT_STREQ(ini.read("b", "k"), "2");
    ini.setString({"after=1"});  // the file's last section is current
    EXPECT_STREQ(ini.read("b", "after"), "1");

    EXPECT_FALSE(ini.openFile((m_dir + "/missing.ini").c_str()));
    EXPECT_FALSE(ini.openFile(nullptr));
    EXPECT_STREQ(ini.read("b", "k"), "2");
    EXPECT_TRUE(ini.isOpen());

    CIniStream never((m_dir + "/missing.ini").c_str());
    EXPECT_FALSE(never.isOpen());
}

// A folder opens for reading on Linux but cannot be read: that is no successful open.
TEST_F(IniFile, FolderIsNotAFile) {
    const std::string good = write("g.ini", "[a]\nk=1\n");
    Ini ini;
    ASSERT_TRUE(ini.openFile(good.c_str()));
    EXPECT_FALSE(ini.openFile(m_dir.c_str()));
    EXPECT_EQ(ini.read("a", "k"), nullptr) << "the content was already cleared";

    CIniStream folder(m_dir.c_str());
    EXPECT_FALSE(folder.isOpen());
}

TEST_F(IniFile, UnreadableFileClearsContent) {
    const std::string good = write("g.ini", "[a]\nk=1\n");
    const std::string locked = write("l.ini", "[b]\nk=2\n");
    chmod(locked.c_str(), 0);
    // Root reads any file: the check then runs in a child that has become nobody.
    const bool asRoot = geteuid() == 0;
    if (asRoot) {
        chmod(m_dir.c_str(), 0755);
        chmod(good.c_str(), 0644);
    }
    const auto check = [&] {
        Ini ini;
        if (!ini.openFile(good.c_str()) || ini.read("a", "k") == nullptr) return 1;
        if (ini.openFile(locked.c_str())) return 2;  // an unreadable file opened
        if (ini.read("a", "k") != nullptr) return 3;  // the old content kept
        return 0;
    };
    if (!asRoot) {
        EXPECT_EQ(check(), 0);
        return;
    }
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(9);
        _exit(check());
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_NE(WEXITSTATUS(status), 9) << "could not become nobody";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: good file unread, 2: unreadable file opened, "
                                         "3: content kept after the failed open";
}

}  // namespace
