// Plain file names out of device texts, and owner-only files for what devices send.
#include "operations/safefilename.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <unordered_map>
#include <unordered_set>

namespace {

bool Unsafe(unsigned char c) { return c == '/' || c == '\\' || c < 0x20 || c == 0x7F; }

std::string FoldCase(std::string_view name) {
    std::string out(name);
    for (char& ch : out) {
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    }
    return out;
}

// stem + suffix + extension within maxBytes, the stem giving way.
std::string Fit(std::string_view stem, std::string_view suffix, std::string_view extension,
                std::size_t maxBytes) {
    const std::size_t fixed = suffix.size() + extension.size();
    std::string out = CutUtf8(stem, maxBytes > fixed ? maxBytes - fixed : 0);
    out += suffix;
    out += extension;
    return out;
}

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
    auto continuation = [&](std::size_t i) {
        return (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80;
    };
    // Back up over continuation bytes to the lead byte of the sequence that would be split: three
    // at most, a sequence has four bytes at the most. A longer run is no UTF-8 (device text may be
    // any bytes): it is cut where it is, not backed up to nothing.
    std::size_t end = maxBytes;
    std::size_t back = 0;
    while (end > 0 && back < 3 && continuation(end)) {
        --end;
        ++back;
    }
    if (end > 0 && continuation(end)) end = maxBytes;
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

// ---- Unique names ----

std::vector<std::string> UniqueDeviceNames(const std::vector<DeviceNameChoice>& choices,
                                           std::string_view extension, std::size_t maxBytes) {
    std::vector<std::string> plain;
    plain.reserve(choices.size());
    std::unordered_map<std::string, int> uses;
    for (const DeviceNameChoice& c : choices) {
        plain.push_back(Fit(c.plain, "", extension, maxBytes));
        ++uses[FoldCase(plain.back())];
    }
    std::vector<std::string> names(choices.size());
    std::unordered_set<std::string> taken;
    for (std::size_t i = 0; i < choices.size(); ++i) {
        const std::string key = FoldCase(plain[i]);
        if (uses[key] == 1) {
            names[i] = plain[i];
            taken.insert(key);
        }
    }
    for (std::size_t i = 0; i < choices.size(); ++i) {
        if (!names[i].empty()) continue;
        for (unsigned k = 1;; ++k) {
            const std::string suffix = k == 1 ? std::string() : "_" + std::to_string(k);
            std::string name = Fit(choices[i].distinct, suffix, extension, maxBytes);
            if (taken.insert(FoldCase(name)).second) {
                names[i] = std::move(name);
                break;
            }
        }
    }
    return names;
}

// ---- Whole files ----

std::string PartialFileName(std::string_view name) {
    std::string out = CutUtf8(name, kMaxFileNameBytes - kPartialSuffix.size());
    out += kPartialSuffix;
    return out;
}

int OpenDeviceFolder(const std::string& path, bool refuseLink, int* fd) {
    if (fd == nullptr) return -1;
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (refuseLink ? O_NOFOLLOW : 0);
    int opened;
    do {
        opened = ::open(path.empty() ? "." : path.c_str(), flags);
    } while (opened < 0 && errno == EINTR);
    if (opened < 0) {
        const int error = errno;
        // O_NOFOLLOW|O_DIRECTORY on a link may say either; a link is a link.
        struct stat info {};
        if (refuseLink && ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) return ELOOP;
        return error;
    }
    *fd = opened;
    return 0;
}

CDeviceFileWriter::~CDeviceFileWriter() { Discard(); }

void CDeviceFileWriter::CloseAll() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    if (m_folderFd >= 0) ::close(m_folderFd);
    m_folderFd = -1;
}

int CDeviceFileWriter::Open(const std::string& folder, const std::string& name,
                            bool refuseFolderLink) {
    Discard();
    if (name.empty() || name == "." || name == ".." ||
        name.find_first_of(std::string_view("/\\\0", 3)) != std::string::npos)
        return -1;
    int error = OpenDeviceFolder(folder, refuseFolderLink, &m_folderFd);
    if (error != 0) return error;
    m_name = name;
    m_partialName = PartialFileName(name);
    m_path = folder + "/" + name;
    m_partialPath = folder + "/" + m_partialName;
    m_written = 0;
    // Made afresh: what had the name before (an earlier cut download, a planted link) goes, and
    // O_EXCL never follows a link.
    if (::unlinkat(m_folderFd, m_partialName.c_str(), 0) != 0 && errno != ENOENT) {
        error = errno;
        CloseAll();
        return error;
    }
    int opened;
    do {
        opened = ::openat(m_folderFd, m_partialName.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    } while (opened < 0 && errno == EINTR);
    if (opened < 0) {
        error = errno;
        CloseAll();
        return error;
    }
    m_fd = opened;
    // The umask may have taken the owner's write bit; the file holds what only its owner reads.
    if (::fchmod(m_fd, 0600) != 0) {
        error = errno;
        Discard();
        return error;
    }
    return 0;
}

int CDeviceFileWriter::Write(const void* data, std::size_t size) {
    if (m_fd < 0) return EBADF;
    const int error = WriteAll(m_fd, data, size);
    if (error == 0) m_written += size;
    return error;
}

int CDeviceFileWriter::Commit() {
    if (m_fd < 0) return EBADF;
    int error = 0;
    // Written back before the rename: a crash must not leave an empty file under the name.
    if (::fsync(m_fd) != 0) error = errno;
    if (::close(m_fd) != 0 && error == 0) error = errno;
    m_fd = -1;
    if (error == 0 &&
        ::renameat(m_folderFd, m_partialName.c_str(), m_folderFd, m_name.c_str()) != 0)
        error = errno;
    if (error != 0) ::unlinkat(m_folderFd, m_partialName.c_str(), 0);
    CloseAll();
    return error;
}

void CDeviceFileWriter::Discard() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
        ::unlinkat(m_folderFd, m_partialName.c_str(), 0);
    }
    CloseAll();
}

int CDeviceFileWriter::Keep() {
    if (m_fd < 0) return EBADF;
    int error = 0;
    if (::close(m_fd) != 0) error = errno;
    m_fd = -1;
    if (error != 0) ::unlinkat(m_folderFd, m_partialName.c_str(), 0);
    CloseAll();
    return error;
}

int WriteDeviceFile(const std::string& folder, const std::string& name, std::string_view content,
                    bool refuseFolderLink) {
    CDeviceFileWriter writer;
    int error = writer.Open(folder, name, refuseFolderLink);
    if (error == 0) error = writer.Write(content.data(), content.size());
    if (error == 0) return writer.Commit();
    writer.Discard();
    return error;
}
