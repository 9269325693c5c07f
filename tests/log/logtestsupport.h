// Helpers of the log library's tests: a fresh process per logger, a private temporary folder,
// captured standard output, and readers of the written files.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace logtest {

// A folder of its own under the system's temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "zolog-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) {
            m_path = pattern;
        }
        m_owner = getpid();
    }
    ~TempFolder() {
        if (!m_path.empty() && getpid() == m_owner) {
            std::error_code ignored;
            std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
            std::filesystem::remove_all(m_path, ignored);
        }
    }
    const std::string& path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
    pid_t m_owner;
};

// Runs body in a child process, so it meets a logger that no earlier test touched. The child's
// failures are reported as they happen and turn into its exit code.
inline void RunIsolated(const std::function<void()>& body) {
    fflush(stdout);
    fflush(stderr);
    const pid_t child = fork();
    ASSERT_GE(child, 0) << "fork failed";
    if (child == 0) {
        body();
        fflush(stdout);
        std::exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status))
        << "the child ended abnormally, signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the child reported failures (see above)";
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteFile(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

inline bool Exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// Sets the modification time to `age` seconds ago.
inline void SetAge(const std::string& path, long age) {
    struct timeval times[2];
    gettimeofday(&times[0], nullptr);
    times[0].tv_sec -= age;
    times[1] = times[0];
    utimes(path.c_str(), times);
}

// Lines of a log file (without their "\r\n"); the file's closing bytes after the last one are
// given back in `tail`.
inline std::vector<std::string> SplitLines(const std::string& text, std::string* tail = nullptr) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
        lines.push_back(text.substr(start, end - start));
    }
    if (tail != nullptr) {
        *tail = text.substr(start);
    }
    return lines;
}

// Waits until done() holds; false after 10 s.
inline bool WaitFor(const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Sends this process's standard output into a file until Text() reads it. Test failures
// printed meanwhile are passed on to standard error if the text is never read.
class CaptureStdout {
public:
    explicit CaptureStdout(const std::string& file) : m_file(file) {
        fflush(stdout);
        m_saved = dup(1);
        const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 1);
        close(fd);
    }
    ~CaptureStdout() {
        if (m_saved >= 0) {
            const std::string text = Text();
            fprintf(stderr, "%s", text.c_str());
        }
    }
    CaptureStdout(const CaptureStdout&) = delete;
    CaptureStdout& operator=(const CaptureStdout&) = delete;

    std::string Text() {
        if (m_saved >= 0) {
            fflush(stdout);
            dup2(m_saved, 1);
            close(m_saved);
            m_saved = -1;
        }
        return ReadFile(m_file);
    }

private:
    std::string m_file;
    int m_saved;
};

// The length of "[tid  file::function->line] " for this thread, so a test can size its lines.
inline std::string Prefix(const char* file, const char* function, int line) {
    return "[" + std::to_string(gettid()) + "  " + file + "::" + function + "->" +
           std::to_string(line) + "] ";
}

}  // namespace logtest
