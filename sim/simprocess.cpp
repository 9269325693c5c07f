// Test helper: starts panelsim as a child process, waits for its ready line, stops it and
// reads its state file.
#include "simprocess.h"

#include <dirent.h>
#include <fcntl.h>
#include <json/reader.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace panelsim {

namespace {

// Monotonic milliseconds for deadlines, so a change of the wall clock during a test neither
// shortens nor stretches a wait.
long long NowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Goes one level deep: unlink fails on a subfolder, the final rmdir then fails too, and the folder
// stays behind without an error.
void RemoveTree(const std::string& dir) {
    if (dir.empty()) return;
    // The folder is our own mkdtemp folder; tests put only plain files into it.
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
            std::string p = dir + "/" + e->d_name;
            unlink(p.c_str());
        }
        closedir(d);
    }
    rmdir(dir.c_str());
}

}  // namespace

// mkdtemp writes the final name over the XXXXXX, so it needs a writable buffer with its own
// terminating zero. If it fails, tempDir_ stays empty, and Start then adds no --state argument.
SimProcess::SimProcess() {
    const char* base = getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/panelsim-XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data())) tempDir_ = buf.data();
}

// The child is stopped before the folder goes, because it writes its state file there while
// ending.
SimProcess::~SimProcess() {
    if (pid_ > 0) Stop(2000);
    if (outFd_ >= 0) close(outFd_);
    RemoveTree(tempDir_);
}

std::string SimProcess::Executable() {
    const char* env = getenv("PANELSIM");
    if (env && *env) return env;
#ifdef ZO_PANELSIM_PATH
    return ZO_PANELSIM_PATH;
#else
    return "panelsim";
#endif
}

// Builds the command line, forks, and reads the child's output until the ready line gives the port
// and count. A failure after the fork kills and reaps the child, so the object can be started
// again.
int SimProcess::Start(const std::vector<std::string>& args, const std::string& netns,
                      int timeoutMs) {
    if (pid_ > 0) return -1;
    std::vector<std::string> argv;
    if (!netns.empty()) {
        argv = {"ip", "netns", "exec", netns};
    }
    argv.push_back(Executable());
    bool hasState = false;
    for (const std::string& a : args) {
        if (a == "--state") hasState = true;
        argv.push_back(a);
    }
    statePath_.clear();
    if (!hasState && !tempDir_.empty()) {
        statePath_ = tempDir_ + "/state.json";
        // Removes the state of an earlier run, so ReadState cannot return old data when this run
        // writes none.
        unlink(statePath_.c_str());
        argv.push_back("--state");
        argv.push_back(statePath_);
    } else {
        for (size_t i = 0; i + 1 < args.size(); ++i)
            if (args[i] == "--state") statePath_ = args[i + 1];
    }

    int fds[2];
    // Close-on-exec keeps both pipe ends out of the executed program. The copy that dup2 puts on
    // stdout does not inherit the flag and stays open.
    if (pipe2(fds, O_CLOEXEC) != 0) return -1;
    pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return -1;
    }
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        std::vector<char*> cargv;
        // These pointers refer into the strings of argv, which must stay unchanged until execvp
        // has run.
        for (std::string& a : argv) cargv.push_back(a.data());
        cargv.push_back(nullptr);
        execvp(cargv[0], cargv.data());
        fprintf(stderr, "simprocess: cannot run %s: %s\n", cargv[0], strerror(errno));
        // _exit skips the exit handlers and stdio buffers inherited from the test process, which
        // would otherwise run or be flushed twice.
        _exit(127);
    }
    // The parent must drop its copy of the write end, or read would not report end of file once
    // the child is gone.
    close(fds[1]);
    pid_ = pid;
    outFd_ = fds[0];
    pending_.clear();
    port_ = 0;
    count_ = 0;

    long long deadline = NowMs() + timeoutMs;
    std::string line;
    // Lines before the ready line are skipped. They all share the one deadline, so a talkative
    // child cannot extend the wait.
    while (true) {
        int left = static_cast<int>(deadline - NowMs());
        if (left <= 0 || ReadLine(line, left) != 0) break;
        int port = 0, count = 0;
        if (sscanf(line.c_str(), "panelsim ready %d %d", &port, &count) == 2) {
            port_ = port;
            count_ = count;
            return 0;
        }
    }
    fprintf(stderr, "simprocess: panelsim did not become ready\n");
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
        Reap(status);
    }
    return -1;
}

// Returns one line without its newline. Bytes read beyond it stay in pending_ for the next call,
// and a line already buffered is returned without looking at the time left.
int SimProcess::ReadLine(std::string& line, int timeoutMs) {
    long long deadline = NowMs() + timeoutMs;
    while (true) {
        size_t nl = pending_.find('\n');
        if (nl != std::string::npos) {
            line = pending_.substr(0, nl);
            pending_.erase(0, nl + 1);
            return 0;
        }
        int left = static_cast<int>(deadline - NowMs());
        if (left <= 0 || outFd_ < 0) return -1;
        pollfd p{outFd_, POLLIN, 0};
        int r = poll(&p, 1, left);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return -1;
        char buf[512];
        ssize_t n = read(outFd_, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return -1;  // child closed its stdout (exited)
        pending_.append(buf, static_cast<size_t>(n));
    }
}

// Brings the object back to "not running" after waitpid has collected the child; statePath_ stays,
// so the state can still be read.
void SimProcess::Reap(int status) {
    pid_ = -1;
    if (outFd_ >= 0) close(outFd_);
    outFd_ = -1;
    (void)status;
}

// Polls every 10 ms with WNOHANG, since waitpid itself has no timeout. Death by a signal gives -1
// like a forced kill, as there is no exit code to return.
int SimProcess::Stop(int timeoutMs) {
    if (pid_ <= 0) return -1;
    kill(pid_, SIGTERM);
    long long deadline = NowMs() + timeoutMs;
    int status = 0;
    while (true) {
        pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == pid_) break;
        if (r < 0 && errno != EINTR) {
            Reap(0);
            return -1;
        }
        if (NowMs() >= deadline) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            Reap(status);
            return -1;
        }
        usleep(10000);
    }
    Reap(status);
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return -1;
}

int SimProcess::Snapshot(int timeoutMs) {
    if (pid_ <= 0) return -1;
    if (kill(pid_, SIGUSR1) != 0) return -1;
    long long deadline = NowMs() + timeoutMs;
    // Output printed before the confirmation is consumed and dropped here.
    std::string line;
    while (true) {
        int left = static_cast<int>(deadline - NowMs());
        if (left <= 0 || ReadLine(line, left) != 0) return -1;
        if (line.rfind("panelsim state written", 0) == 0) return 0;
    }
}

std::string SimProcess::ReadStateText() const {
    if (statePath_.empty()) return {};
    std::ifstream in(statePath_, std::ios::binary);
    if (!in) return {};
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

int SimProcess::ReadState(Json::Value& state) const {
    std::string text = ReadStateText();
    if (text.empty()) return -1;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::istringstream in(text);
    // The reader can throw instead of returning false, for example on nesting that is too deep;
    // both count as unreadable.
    try {
        if (!Json::parseFromStream(builder, in, &state, &errors)) return -1;
    } catch (const Json::Exception&) {
        return -1;
    }
    return state.isObject() ? 0 : -1;
}

}  // namespace panelsim
