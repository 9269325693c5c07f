// File, folder, free-space and clock helpers of libzoBase on POSIX. Wide paths are UTF-32 and go
// to the file system as UTF-8; narrow paths are passed on as they are.
#include "zobase/zofile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <cwchar>
#include <string>

#include "zocoreutf8.h"

namespace {

// Full names of the entries of a deleted folder must fit this many wide characters, terminator
// included; an entry whose name would not fit stops the walk like any other failure.
constexpr size_t kFolderPathLimit = 260;

// Runs fn on the UTF-8 form of a wide path: 0 for a null path, -1 for one that is not Unicode.
template <typename Fn>
int onUtf8Path(const wchar_t* path, Fn fn) {
    if (path == nullptr) {
        return 0;
    }
    std::string narrow;
    if (!zobase_core::appendUtf8(path, std::wcslen(path), narrow)) {
        return -1;
    }
    return fn(narrow.c_str());
}

// A file the caller may not write is read-only: it is not deleted.
int deleteFileAt(int dirFd, const char* name, bool isLink) {
    if (!isLink && faccessat(dirFd, name, W_OK, AT_EACCESS) != 0) {
        return -1;
    }
    return unlinkat(dirFd, name, 0) == 0 ? 0 : -1;
}

// Deletes the folder name (relative to parentFd) with its content, stopping at the first entry
// that cannot go. Symbolic links are removed, never followed. pathLength is the length of the
// folder's full name in wide characters.
int deleteFolderAt(int parentFd, const char* name, size_t pathLength) {
    const int fd = openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        DIR* dir = fdopendir(fd);
        if (dir == nullptr) {
            close(fd);
        } else {
            const int dirFd = dirfd(dir);
            while (const dirent* entry = readdir(dir)) {
                const char* entryName = entry->d_name;
                if (std::strcmp(entryName, ".") == 0 || std::strcmp(entryName, "..") == 0) {
                    continue;
                }
                // folder, "/", entry name, terminator
                const size_t fullLength = pathLength + 1 + zobase_core::utf8Length(entryName);
                struct stat st;
                int rc = -1;
                if (fullLength + 1 <= kFolderPathLimit &&
                    fstatat(dirFd, entryName, &st, AT_SYMLINK_NOFOLLOW) == 0) {
                    rc = S_ISDIR(st.st_mode) ? deleteFolderAt(dirFd, entryName, fullLength)
                                             : deleteFileAt(dirFd, entryName, S_ISLNK(st.st_mode));
                }
                if (rc != 0) {
                    break;
                }
            }
            closedir(dir);
        }
    }
    return unlinkat(parentFd, name, AT_REMOVEDIR) == 0 ? 0 : -1;
}

}  // namespace

extern "C" {

int zoAccess(const char* path, int mode) {
    if (path == nullptr) {
        return 0;
    }
    if ((mode & ~6) != 0) {
        return -1;
    }
    int how = F_OK;
    if ((mode & 2) != 0) {
        how |= W_OK;
    }
    if ((mode & 4) != 0) {
        how |= R_OK;
    }
    return faccessat(AT_FDCWD, path, how, AT_EACCESS) == 0 ? 0 : -1;
}

int zoCreateFolder(const wchar_t* path) {
    return onUtf8Path(path, zoCreateFolderA);
}

int zoCreateFolderA(const char* path) {
    if (path == nullptr) {
        return 0;
    }
    return mkdir(path, 0777) == 0 ? 0 : -1;
}

int zoMakeDir(const char* path) {
    return zoCreateFolderA(path);
}

int zoDeleteFile(const char* path) {
    if (path == nullptr) {
        return 0;
    }
    struct stat st;
    if (lstat(path, &st) != 0 || S_ISDIR(st.st_mode)) {
        return 0;
    }
    return deleteFileAt(AT_FDCWD, path, S_ISLNK(st.st_mode)) == 0 ? 1 : 0;
}

int zoDeleteFolder(const wchar_t* path) {
    return onUtf8Path(path, [path](const char* narrow) {
        return deleteFolderAt(AT_FDCWD, narrow, std::wcslen(path));
    });
}

uint64_t zoGetAvailableSpace(const char* directory) {
    // Either separator is accepted; a trailing one names the folder itself, a lone one the root.
    std::string folder = directory != nullptr ? directory : "/";
    for (char& c : folder) {
        if (c == '\\') {
            c = '/';
        }
    }
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    struct statvfs vfs;
    if (folder.empty() || statvfs(folder.c_str(), &vfs) != 0) {
        return 0;
    }
    const uint64_t unit = vfs.f_frsize != 0 ? vfs.f_frsize : vfs.f_bsize;
    return static_cast<uint64_t>(vfs.f_bavail) * unit;
}

void zoGetLocalTime(LocalTimeFields* fields) {
    if (fields == nullptr) {
        return;
    }
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    fields->second = local.tm_sec > 59 ? 59 : local.tm_sec;  // no leap second in the record
    fields->minute = local.tm_min;
    fields->hour = local.tm_hour;
    fields->day = local.tm_mday;
    fields->month = local.tm_mon + 1;
    fields->year = local.tm_year + 1900;
    fields->dayOfWeek = local.tm_wday;
    fields->millisecond = static_cast<int>(now.tv_nsec / 1000000);
}

uint64_t zoGetSysTime() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const uint64_t ms =
        static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
    return ms & 0xFFFFFFFFu;
}

}  // extern "C"
