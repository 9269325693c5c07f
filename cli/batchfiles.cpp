// zobatch's files and folders.
#include "batchfiles.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>

#include "operations/safefilename.h"

// Folders are made and files are read or written here, and failures come back as system error
// numbers that FileFailure turns into text; ReadWholeFile alone answers with a bool.
int MakeFolder(const std::string& path, bool refuseLink) {
    if (::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) {
        // mkdir reports EEXIST for a file or a link as well, so what is already there must be
        // looked at.
        struct stat info {};
        // stat follows a link and lstat does not, so the ELOOP below can arise only with
        // refuseLink.
        if ((refuseLink ? ::lstat(path.c_str(), &info) : ::stat(path.c_str(), &info)) != 0)
            return errno;
        if (S_ISLNK(info.st_mode)) return ELOOP;
        if (S_ISDIR(info.st_mode)) return 0;
        return ENOTDIR;
    }
    return errno;
}

std::string FileFailure(const std::string& path, int error) {
    if (error == ELOOP)
        return path + ": is a symbolic link, refused (a device's folder must be a real folder)";
    return path + ": " + (error > 0 ? std::strerror(error) : "not a plain name");
}

int WritePrivateFile(const std::string& path, const std::string& text) {
    // The document holds the platform secret: readable by its owner alone; written whole or
    // not at all (NAME.partial, renamed once written back).
    const std::size_t slash = path.rfind('/');
    // "a/b.json" gives folder "a", "/b.json" gives "/", and a bare "b.json" gives ".".
    const std::string folder = slash == std::string::npos ? "."
                               : slash == 0                ? "/"
                                                           : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // A path ending in a slash, such as "a/", leaves no name to write.
    if (name.empty()) return EISDIR;
    return WriteDeviceFile(folder, name, text);
}

bool ReadWholeFile(const std::string& path, std::string* text) {
    if (path == "-") {
        text->assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
        return !std::cin.bad();
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    text->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}
