/*
 * Support code for the fuzz targets: it formats log lines, cuts an input into records and manages
 * files in a temporary folder. ScratchRoot creates that folder on first use, keeps its path in
 * g_root and registers RemoveRoot, which at exit clears it through Empty and then deletes it. List
 * and WriteFile keep no state and work on whatever path they are given.
 */
#include "fuzzsupport.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Every log line is formatted (no file is written), so a text handed to "%s" that does not end
// where it should shows up under the sanitizers.
extern "C" __attribute__((visibility("default"))) void AppendLogA(int, const char*, const char*,
                                                                  int, const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    // Output is cut to 511 characters and a NUL, yet a longer "%s" argument is still read to its
    // end to compute the full length.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
}

namespace fuzzsupport {

// The views point into data, so it must outlive them. Empty input gives one empty record. Both
// newlines belong to the separator: "a\n%%\n%%\nb" gives "a" and "%%\nb".
std::vector<std::string_view> Records(const std::uint8_t* data, std::size_t size) {
    static constexpr std::string_view kSeparator = "\n%%\n";
    std::vector<std::string_view> records;
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    for (;;) {
        const std::size_t at = rest.find(kSeparator);
        if (at == std::string_view::npos) break;
        records.push_back(rest.substr(0, at));
        rest.remove_prefix(at + kSeparator.size());
    }
    records.push_back(rest);
    return records;
}

namespace {

int RemoveOne(const char* path, const struct stat*, int, struct FTW* ftw) {
    // Level 0 is the folder itself, which stays. Returning 0 continues the walk even when a
    // removal fails.
    if (ftw->level > 0) ::remove(path);
    return 0;
}

std::string g_root;

void RemoveRoot() {
    if (g_root.empty()) return;
    Empty(g_root);
    ::rmdir(g_root.c_str());
}

}  // namespace

const std::string& ScratchRoot() {
    if (g_root.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") +
                              "/zo-fuzz-XXXXXX";
        // mkdtemp replaces the X's in place, so pattern then holds the real path.
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        g_root = pattern;
        std::atexit(RemoveRoot);
    }
    return g_root;
}

void Empty(const std::string& folder) {
    ::nftw(folder.c_str(), RemoveOne, 16, FTW_DEPTH | FTW_PHYS);
}

std::vector<Entry> List(const std::string& folder) {
    std::vector<Entry> entries;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return entries;
    while (const dirent* e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        struct stat st;
        // Links are not followed, so a link to a regular file counts as not regular.
        const bool regular = ::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                             S_ISREG(st.st_mode);
        entries.push_back({e->d_name, regular});
    }
    ::closedir(dir);
    return entries;
}

bool WriteFile(const std::string& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    // close comes first so that the descriptor is released even after a short write.
    return ::close(fd) == 0 && done == bytes.size();
}

}  // namespace fuzzsupport
