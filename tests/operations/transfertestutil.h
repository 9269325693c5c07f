// Shared pieces of the transfer tests: a private temporary folder, whole-file reads, and a
// sender that keeps every datagram.
#pragma once

#include <gtest/gtest.h>
#include <json/json.h>
#include <fcntl.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "link/datagram.h"
#include "operations/upgradestream.h"

namespace transfertest {

class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "zotransfer.XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        if (!path_.empty() && !keep_) std::filesystem::remove_all(path_, ignored);
    }
    // Left in place for whoever looks into a failure.
    void Keep() { keep_ = true; }
    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
    bool keep_ = false;
};

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline unsigned Mode(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return 0;
    return info.st_mode & 07777;
}

// Bytes that differ from chunk to chunk, so a chunk sent twice or out of order shows.
inline std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 7) & 0xFF);
    return bytes;
}

// Runs `check` in a child process with a tmpfs of `size` (mount option text, e.g. "16k")
// mounted over `folder` in a mount namespace of the child's own (and a user namespace where the
// test is not root), so that a full disk is real and no disk of the machine is touched.
// `check` returns "" when what it saw was right, else what was wrong. Returns "" on success,
// "skip" when the namespaces cannot be made here, or the child's complaint.
inline std::string OnSmallDisk(const std::string& folder, const char* size,
                               const std::function<std::string()>& check) {
    int out[2];
    if (::pipe(out) != 0) return "pipe failed";
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    const pid_t pid = ::fork();
    if (pid < 0) return "fork failed";
    if (pid == 0) {
        ::close(out[0]);
        auto say = [&](const std::string& text) {
            if (::write(out[1], text.data(), text.size()) < 0) _exit(3);
        };
        auto map = [](const char* file, const std::string& text) {
            const int fd = ::open(file, O_WRONLY);
            const bool ok = fd >= 0 && ::write(fd, text.data(), text.size()) ==
                                           static_cast<ssize_t>(text.size());
            if (fd >= 0) ::close(fd);
            return ok;
        };
        bool made;
        if (uid == 0) {
            made = ::unshare(CLONE_NEWNS) == 0;
        } else {
            made = ::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0 &&
                   map("/proc/self/setgroups", "deny") &&
                   map("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") &&
                   map("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
        }
        made = made && ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
               ::mount("tmpfs", folder.c_str(), "tmpfs", 0,
                       (std::string("mode=0700,size=") + size).c_str()) == 0;
        if (!made) {
            say("skip");
            _exit(0);
        }
        say(check());
        _exit(0);
    }
    ::close(out[1]);
    std::string said;
    char chunk[512];
    ssize_t n;
    while ((n = ::read(out[0], chunk, sizeof chunk)) > 0) said.append(chunk, static_cast<std::size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the child ended abnormally: " + said;
    return said;
}

// Fills the file system of `folder` to its last byte with a file of its own.
inline void FillDisk(const std::string& folder) {
    std::ofstream filler(folder + "/filler", std::ios::binary);
    const std::string block(4096, 'f');
    while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) filler.flush();
    filler.clear();
    for (int i = 0; i < 4096 && filler.put('f'); ++i) filler.flush();
}

struct Datagram {
    DatagramHeader header;
    std::string body;
    Json::Value json;  // null when the body is not JSON
};

class CapturingSender : public IDatagramSender {
public:
    int SendTo(const SockBuffer* buffer, std::uint16_t port) override {
        EXPECT_EQ(port, zolink::kDevicePort);
        Datagram d;
        d.header = ReadDatagramHeader(buffer->data);
        d.body.assign(reinterpret_cast<const char*>(buffer->data) + zolink::kHeaderSize,
                      buffer->length - zolink::kHeaderSize);
        Json::CharReaderBuilder builder;
        std::string errors;
        std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        if (!reader->parse(d.body.data(), d.body.data() + d.body.size(), &d.json, &errors))
            d.json = Json::Value();
        sent.push_back(std::move(d));
        if (onSend) onSend(sent.back());
        return result;
    }
    std::vector<Datagram> sent;
    std::function<void(const Datagram&)> onSend;
    int result = 0;
};

}  // namespace transfertest
