// Reading and writing of the settings file.
#include "app/settings.h"

#include <fcntl.h>
#include <json/json.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>

#include "link/replyjson.h"
#include "link/request.h"

std::string FormatSettings(std::string_view account) {
    std::string out = "{\n   \"account\" : \"";
    AppendJsonEscaped(out, account.data(), account.size());
    out += "\"\n}\n";
    return out;
}

int ParseSettings(std::string_view text, std::string* account) {
    Json::Value root;
    if (!ParseJsonObject(text, &root)) return kSettingsNotJson;
    std::string value;
    if (!JsonMemberText(root["account"], &value) || !root["account"].isString()) value.clear();
    if (account) *account = value;
    return kSettingsOk;
}

int ReadSettingsFile(const char* path, std::string* account) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return kSettingsCannotOpen;
    std::ostringstream text;
    text << in.rdbuf();
    return ParseSettings(text.str(), account);
}

int WriteSettingsFile(const char* path, std::string_view account) {
    const std::string text = FormatSettings(account);
    const std::string temp = std::string(path) + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return kSettingsCannotWrite;
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ::close(fd);
            ::unlink(temp.c_str());
            return kSettingsCannotWrite;
        }
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        ::unlink(temp.c_str());
        return kSettingsCannotWrite;
    }
    if (::rename(temp.c_str(), path) != 0) {
        ::unlink(temp.c_str());
        return kSettingsCannotWrite;
    }
    return kSettingsOk;
}
