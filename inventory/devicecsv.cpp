// The device list CSV file.
#include "inventory/devicecsv.h"

#include <fcntl.h>
#include <iconv.h>
#include <unistd.h>
#include <zolog/zologmacro.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

namespace {
constexpr const char* kOperation = "CVelmora::OnBnClickedButton_CSV";
constexpr int kDevicePort = 9090;

// Length of the UTF-8 sequence a lead byte starts (1 for a stray byte).
std::size_t Utf8Length(unsigned char lead) {
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
    if (lead >= 0xC2) return 2;
    return 1;
}

// UTF-8 to code page 936; what cannot be converted becomes '?'.
std::string ToCodePage936(std::string_view text) {
    bool ascii = true;
    for (unsigned char c : text) ascii = ascii && c < 0x80;
    if (ascii) return std::string(text);

    std::string out;
    iconv_t cd = iconv_open("CP936", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        for (unsigned char c : text) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
        return out;
    }
    char buffer[256];
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    while (inLeft > 0) {
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t done = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
        if (done != static_cast<std::size_t>(-1)) break;
        if (errno == E2BIG) continue;
        // EILSEQ: a character this code page lacks, or a broken sequence; EINVAL: cut at the end.
        out.push_back('?');
        const std::size_t skip = std::min(inLeft, Utf8Length(static_cast<unsigned char>(*in)));
        in += skip;
        inLeft -= skip;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(cd);
    return out;
}

// A field that would break its line's columns is quoted, its quotes doubled; a line break in it
// (CR LF, a lone CR or a lone LF) is written CR LF like every line end of the file.
void AppendField(std::string& line, std::string_view utf8) {
    const std::string field = ToCodePage936(utf8);
    line.push_back(',');
    if (field.find_first_of(",\"\r\n") == std::string::npos) {
        line += field;
        return;
    }
    line.push_back('"');
    for (std::size_t i = 0; i < field.size(); ++i) {
        const char c = field[i];
        if (c == '\r' || c == '\n') {
            line += "\r\n";
            if (c == '\r' && i + 1 < field.size() && field[i + 1] == '\n') ++i;
            continue;
        }
        if (c == '"') line.push_back('"');
        line.push_back(c);
    }
    line.push_back('"');
}

int WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno != EINTR) {
            return errno;
        } else if (n == 0) {
            return EIO;
        }
    }
    return 0;
}

// Creates a file of its own beside `path` (same folder, so the rename cannot cross file
// systems), with the mode a new file gets. The fd, or -1 with errno set.
int CreateBeside(const std::string& path, std::string* created) {
    static std::atomic<unsigned> serial{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        *created = path + ".part" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
        int fd;
        do {
            fd = ::open(created->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        } while (fd < 0 && errno == EINTR);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}
}  // namespace

const char kDeviceCsvHeader[] = "No,Device ID,Device Model,Software Version,MAC,Address,PORT";

std::string DeviceCsvLine(const SVelmoraDevice& device) {
    std::string line = std::to_string(device.number);
    AppendField(line, device.deviceId);
    AppendField(line, device.deviceModel);
    AppendField(line, device.softVersion);
    AppendField(line, device.netWorkMacAddress);
    AppendField(line, device.netWorkIpAddress);
    line += ',';
    line += std::to_string(kDevicePort);
    line += "\r\n";
    return line;
}

std::string DeviceCsvContent(const std::vector<const SVelmoraDevice*>& devices) {
    std::string content = kDeviceCsvHeader;
    content += "\r\n";
    for (const SVelmoraDevice* device : devices) {
        if (device != nullptr) content += DeviceCsvLine(*device);
    }
    return content;
}

std::string DeviceCsvPath(std::string_view folder) {
    std::string path(folder);
    path += "/devices.csv";
    return path;
}

int WriteDeviceCsv(std::string_view folder, const std::vector<const SVelmoraDevice*>& devices) {
    const std::string path = DeviceCsvPath(folder);
    // Written beside and renamed over the name only when every byte is on disk: a full disk
    // leaves neither a cut file nor an empty one, and an earlier export stays as it was.
    std::string part;
    const int fd = CreateBeside(path, &part);
    if (fd < 0) {
        const int error = errno;
        ZOLOG(64, kOperation, "open file fail, ERROR:%d", error);
        return error != 0 ? error : EIO;
    }
    int result = WriteAll(fd, DeviceCsvContent(devices));
    // A file system that takes the bytes and fails them later says so here (EINVAL: one that
    // cannot sync at all).
    if (result == 0 && ::fsync(fd) != 0 && errno != EINVAL) result = errno;
    if (::close(fd) != 0 && errno != EINTR && result == 0) result = errno;
    if (result == 0 && ::rename(part.c_str(), path.c_str()) != 0) result = errno;
    if (result != 0) {
        ::unlink(part.c_str());
        ZOLOG(64, kOperation, "write file fail, ERROR:%d", result);
    }
    return result;
}
