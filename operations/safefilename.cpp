// Plain file names out of device texts, and owner-only files for what devices send.
#include "operations/safefilename.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

bool Unsafe(unsigned char c) { return c == '/' || c == '\\' || c < 0x20 || c == 0x7F; }

std::string Reduce(std::string_view name, std::size_t maxBytes) {
    std::string out;
    out.reserve(name.size() < maxBytes ? name.size() : maxBytes);
    for (char ch : name) out.push_back(Unsafe(static_cast<unsigned char>(ch)) ? '_' : ch);
    if (out.find_first_not_of('.') == std::string::npos) {
        for (char& ch : out) ch = '_';
    }
    return CutUtf8(out, maxBytes);
}

}  // namespace

std::string CutUtf8(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return std::string(text);
    std::size_t end = maxBytes;
    // Back up over continuation bytes to the lead byte of the sequence that would be split.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return std::string(text.substr(0, end));
}

std::string SafeFileName(std::string_view name, std::size_t maxBytes, std::string_view fallback) {
    std::string out = Reduce(name, maxBytes);
    if (out.empty()) out = Reduce(fallback, maxBytes);
    if (out.empty() && maxBytes > 0) out.push_back('_');
    return out;
}

int JoinDevicePath(std::string_view folder, std::string_view name, std::string* path) {
    if (path == nullptr || name.empty() || name == "." || name == ".." ||
        name.find_first_of("/\\", 0) != std::string_view::npos ||
        name.find('\0') != std::string_view::npos)
        return -1;
    if (folder.size() + 1 + name.size() > kMaxDevicePathBytes) return ENAMETOOLONG;
    std::string joined(folder.size() + 1 + name.size(), '/');
    folder.copy(joined.data(), folder.size());
    name.copy(joined.data() + folder.size() + 1, name.size());
    *path = std::move(joined);
    return 0;
}

int OpenDeviceFile(const std::string& path, bool append, int* fd) {
    if (fd == nullptr) return -1;
    const int flags =
        O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | (append ? O_APPEND : 0);
    int opened;
    do {
        opened = ::open(path.c_str(), flags, 0600);
    } while (opened < 0 && errno == EINTR);
    if (opened < 0) return errno;
    // Only a regular file: a FIFO or device planted under the name must not block or be fed.
    // It is emptied only once that is known.
    struct stat info {};
    int error = 0;
    if (::fstat(opened, &info) != 0) {
        error = errno;
    } else if (!S_ISREG(info.st_mode)) {
        error = EINVAL;
    } else if (::fcntl(opened, F_SETFL, flags & O_APPEND) != 0 || ::fchmod(opened, 0600) != 0 ||
               (!append && ::ftruncate(opened, 0) != 0)) {
        error = errno;
    }
    if (error != 0) {
        ::close(opened);
        return error;
    }
    *fd = opened;
    return 0;
}

int WriteAll(int fd, const void* data, std::size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}
