// Reading zobatch's passwords.
#include "batchsecret.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

bool ReadFirstLine(const std::string& path, std::string* line) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::getline(in, *line);
    if (!line->empty() && line->back() == '\r') line->pop_back();
    return true;
}

bool Prompt(const char* question, std::string* answer) {
    const int fd = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    termios saved{};
    const bool terminal = tcgetattr(fd, &saved) == 0;
    if (terminal) {
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(fd, TCSAFLUSH, &quiet);
    }
    (void)!::write(fd, question, std::strlen(question));
    answer->clear();
    char c = 0;
    while (::read(fd, &c, 1) == 1 && c != '\n') answer->push_back(c);
    if (terminal) tcsetattr(fd, TCSAFLUSH, &saved);
    (void)!::write(fd, "\n", 1);
    ::close(fd);
    return terminal;
}

int ReadPassword(const SBatchOptions& o, std::string* password, std::string* error) {
    if (!o.passwordFile.empty()) {
        if (!ReadFirstLine(o.passwordFile, password)) {
            *error = "cannot read the password file " + o.passwordFile;
            return kExitUsage;
        }
        return 0;
    }
    if (o.passwordOnCommandLine) {
        if (o.verbosity >= 0)
            std::fprintf(stderr, "zobatch: warning: --password can be read by other users in the "
                                 "process list; prefer --password-file or ZOBATCH_PASSWORD\n");
        *password = o.password;
        return 0;
    }
    if (const char* env = std::getenv("ZOBATCH_PASSWORD")) {
        *password = env;
        return 0;
    }
    if (Prompt("Device password: ", password)) return 0;
    *error = "no password: give --password-file, ZOBATCH_PASSWORD, or run on a terminal";
    return kExitUsage;
}
