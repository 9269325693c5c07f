// Printing zobatch's results.
#include "batchoutput.h"
#include "batchlanguage.h"
#include "statustext.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "inventory/device.h"
#include "inventory/deviceresult.h"

namespace {

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The length of the well-formed UTF-8 sequence at text[i] with its code point, or 0 when the
// bytes there are not one (a stray byte, an overlong form, a surrogate, a cut sequence).
std::size_t Utf8Sequence(const std::string& text, std::size_t i, unsigned* codePoint) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    unsigned low = 0x80, high = 0xBF;  // the bounds of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (i + length > text.size()) return 0;
    const unsigned char second = static_cast<unsigned char>(text[i + 1]);
    if (second < low || second > high) return 0;
    unsigned cp = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        const unsigned char c = static_cast<unsigned char>(text[i + k]);
        if (!IsContinuation(c)) return 0;
        cp = (cp << 6) | (c & 0x3F);
    }
    *codePoint = cp;
    return length;
}

// Code points that steer a terminal or the reading order rather than show a character.
bool IsInvisibleControl(unsigned cp) {
    return (cp >= 0x80 && cp <= 0x9F) || cp == 0x061C || cp == 0x200E || cp == 0x200F ||
           (cp >= 0x2028 && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069);
}

void AppendEscape(std::string& out, const char* form, unsigned value) {
    char escaped[12];
    std::snprintf(escaped, sizeof escaped, form, value);
    out += escaped;
}

}  // namespace

std::string TerminalText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            switch (c) {
                case '\n': out += "\\n"; break;
                case '\r': out += "\\r"; break;
                case '\t': out += "\\t"; break;
                case '\0': out += "\\0"; break;
                case '\\': out += "\\\\"; break;
                default:
                    if (c < 0x20 || c == 0x7F)
                        AppendEscape(out, "\\x%02x", c);
                    else
                        out += static_cast<char>(c);
            }
            ++i;
            continue;
        }
        unsigned cp = 0;
        const std::size_t length = Utf8Sequence(text, i, &cp);
        if (length == 0) {
            AppendEscape(out, "\\x%02x", c);
            ++i;
        } else {
            if (IsInvisibleControl(cp))
                AppendEscape(out, "\\u%04x", cp);
            else
                out.append(text, i, length);
            i += length;
        }
    }
    return out;
}

std::string JsonQuoted(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                    out += escaped;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

std::string CsvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

std::size_t DisplayWidth(const std::string& text) {
    std::size_t width = 0;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        std::size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        // Three-byte sequences from U+1100 up are mostly CJK and full-width forms.
        width += (length >= 3 && !(c == 0xE1 && i + 1 < text.size() &&
                                    static_cast<unsigned char>(text[i + 1]) < 0x84))
                     ? 2
                     : 1;
        i += length;
    }
    return width;
}

namespace {

// Whole bytes, NULs included (a %s would end the line at the first one).
void Put(const std::string& text, std::FILE* out) {
    if (!text.empty()) std::fwrite(text.data(), 1, text.size(), out);
}

void PrintTable(std::vector<std::vector<std::string>> lines, std::FILE* out) {
    // Device texts are shown escaped; the columns are measured on what is shown.
    for (auto& line : lines)
        for (std::string& cell : line) cell = TerminalText(cell);
    std::vector<std::size_t> widths;
    for (const auto& line : lines) {
        if (widths.size() < line.size()) widths.resize(line.size(), 0);
        for (std::size_t i = 0; i < line.size(); ++i)
            widths[i] = std::max(widths[i], DisplayWidth(line[i]));
    }
    for (const auto& line : lines) {
        std::string text;
        for (std::size_t i = 0; i < line.size(); ++i) {
            text += line[i];
            if (i + 1 < line.size()) text.append(widths[i] - DisplayWidth(line[i]) + 2, ' ');
        }
        Put(text + "\n", out);
    }
}

void PrintCsv(const std::vector<std::vector<std::string>>& lines, std::FILE* out) {
    for (const auto& line : lines) {
        std::string text;
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (i) text += ',';
            text += CsvField(line[i]);
        }
        Put(text + "\r\n", out);
    }
}

}  // namespace

SBatchRow RowOfDevice(const SVelmoraDevice& device) {
    SBatchRow row;
    row.mac = device.netWorkMacAddress;
    row.ip = device.netWorkIpAddress;
    row.sn = device.deviceId;
    return row;
}

void SetRowResult(SBatchRow* row, int code) {
    row->answered = true;
    row->code = code;
    row->status = DeviceResultText(code);
    if (row->status.empty()) row->status = "错误码" + std::to_string(code);
}

void SetRowFailure(SBatchRow* row, const std::string& status) {
    row->answered = true;
    row->code = -1;
    row->status = status;
}

int PrintRows(std::vector<SBatchRow>& rows, BatchFormat format, std::FILE* out) {
    int succeeded = 0, failed = 0, noAnswer = 0;
    for (SBatchRow& row : rows) {
        if (!row.answered) {
            row.status = kNoAnswerText;
            ++noAnswer;
        } else if (row.code == 0) {
            ++succeeded;
        } else {
            ++failed;
        }
    }
    if (format == BatchFormat::Json) {
        std::string text = "{\"results\":[";
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const SBatchRow& r = rows[i];
            if (i) text += ",";
            text += "\n{\"mac\":" + JsonQuoted(r.mac) + ",\"ip\":" + JsonQuoted(r.ip) +
                    ",\"sn\":" + JsonQuoted(r.sn) + ",\"answered\":" +
                    (r.answered ? "true" : "false") + ",\"code\":" +
                    (r.answered ? std::to_string(r.code) : std::string("null")) +
                    ",\"status\":" + JsonQuoted(r.status) +
                    ",\"statusText\":" + JsonQuoted(EnglishStatusText(r.status)) +
                    ",\"detail\":" + JsonQuoted(r.detail) +
                    "}";
        }
        text += "],\n\"succeeded\":" + std::to_string(succeeded) +
                ",\"failed\":" + std::to_string(failed) + ",\"noAnswer\":" +
                std::to_string(noAnswer) + "}\n";
        Put(text, out);
    } else {
        std::vector<std::vector<std::string>> lines;
        lines.push_back({"MAC", "IP", "SN", "CODE", "STATUS", "DETAIL"});
        for (const SBatchRow& r : rows)
            lines.push_back({r.mac, r.ip, r.sn, r.answered ? std::to_string(r.code) : "-",
                             // CSV is read by programs: the same in every language.
                             format == BatchFormat::Csv ? EnglishStatusText(r.status)
                                                        : ShownStatusText(r.status),
                             r.detail});
        if (format == BatchFormat::Csv) {
            PrintCsv(lines, out);
        } else {
            PrintTable(lines, out);
            std::fprintf(out, "succeeded: %d, failed: %d, no answer: %d\n", succeeded, failed,
                         noAnswer);
        }
    }
    std::fflush(out);
    return failed == 0 && noAnswer == 0 ? kExitOk : kExitDeviceError;
}

void PrintDevices(const std::vector<const SVelmoraDevice*>& devices, BatchFormat format,
                  const SDiscoverySummary* summary, std::FILE* out) {
    struct Counter {
        const char* key;
        const char* label;
        std::size_t value;
    };
    std::vector<Counter> counters;
    if (summary) {
        const SDiscoveryStats& s = summary->stats;
        counters = {{"datagramsReceived", "datagrams received", summary->datagramsReceived},
                    {"answersJoined", "answers joined", s.answers},
                    {"duplicateMacs", "duplicate MACs", s.duplicates},
                    {"otherPc", "answers for another PC", s.otherPc},
                    {"unparsable", "unparsable answers", s.unparsable},
                    {"oversized", "oversized answers", s.oversized},
                    {"evictedSenders", "senders dropped by the bounds", summary->evictedSenders},
                    {"storeFull", "answers refused by the full list", s.fullStore},
                    {"systemDropped", "answers the system dropped (receive buffer full)",
                     static_cast<std::size_t>(summary->drops.system)},
                    {"queueDropped", "answers the receive queue dropped",
                     static_cast<std::size_t>(summary->drops.queue)}};
    }
    if (format == BatchFormat::Json) {
        std::string text = "{\"devices\":[";
        for (std::size_t i = 0; i < devices.size(); ++i) {
            const SVelmoraDevice& d = *devices[i];
            if (i) text += ",";
            text += "\n{\"sn\":" + JsonQuoted(d.deviceId) + ",\"model\":" +
                    JsonQuoted(d.deviceModel) + ",\"version\":" + JsonQuoted(d.softVersion) +
                    ",\"mac\":" + JsonQuoted(d.netWorkMacAddress) + ",\"ip\":" +
                    JsonQuoted(d.netWorkIpAddress) + ",\"mask\":" + JsonQuoted(d.netWorkmask) +
                    ",\"gateway\":" + JsonQuoted(d.netWorkGateway) + ",\"productModel\":" +
                    JsonQuoted(d.productModel) + "}";
        }
        text += "],\n\"count\":" + std::to_string(devices.size());
        if (summary) {
            text += ",\"stats\":{";
            for (std::size_t i = 0; i < counters.size(); ++i) {
                if (i) text += ",";
                text += JsonQuoted(counters[i].key) + ":" + std::to_string(counters[i].value);
            }
            text += "}";
        }
        text += "}\n";
        Put(text, out);
        std::fflush(out);
        return;
    }
    std::vector<std::vector<std::string>> lines;
    lines.push_back({"SN", "MODEL", "VERSION", "MAC", "IP"});
    for (const SVelmoraDevice* d : devices)
        lines.push_back({d->deviceId, d->deviceModel, d->softVersion, d->netWorkMacAddress,
                         d->netWorkIpAddress});
    if (format == BatchFormat::Csv) {
        PrintCsv(lines, out);
    } else {
        PrintTable(lines, out);
        std::fprintf(out, "devices: %zu\n", devices.size());
    }
    if (summary) {
        // Diagnostics go beside the list, never into a CSV meant for another program.
        std::FILE* to = format == BatchFormat::Csv ? stderr : out;
        for (const Counter& c : counters) std::fprintf(to, "%s: %zu\n", c.label, c.value);
    }
    std::fflush(out);
}

// ---- Checked standard output ----

namespace {

bool IsOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1 || errno != EBADF; }

// Puts /dev/null on the number `fd`. False when it cannot be had.
bool HoldOnNull(int fd) {
    const int null = ::open("/dev/null", O_RDWR);
    if (null < 0) return false;
    if (null == fd) return true;
    const bool held = ::dup2(null, fd) == fd;
    ::close(null);
    return held;
}

}  // namespace

void HoldStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd)
        if (!IsOpen(fd)) HoldOnNull(fd);
}

CCheckedOutput::CCheckedOutput(int fd) : m_fd(fd) {
    if (!IsOpen(fd)) {
        m_notOpen = true;
        HoldOnNull(fd);
    }
    cookie_io_functions_t io{};
    io.write = &CCheckedOutput::Write;
    io.close = &CCheckedOutput::CloseDescriptor;
    m_stream = fopencookie(this, "w", io);
    // The buffering stdio gives standard output: by line on a terminal, by block otherwise.
    if (m_stream != nullptr)
        std::setvbuf(m_stream, nullptr, isatty(fd) == 1 ? _IOLBF : _IOFBF, BUFSIZ);
}

CCheckedOutput::~CCheckedOutput() { Close(); }

ssize_t CCheckedOutput::Write(void* cookie, const char* data, std::size_t size) {
    auto* self = static_cast<CCheckedOutput*>(cookie);
    if (self->m_notOpen) {
        if (self->m_error == 0) self->m_error = EBADF;
        return 0;
    }
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(self->m_fd, data + done, size - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A descriptor left non-blocking by whoever started us: wait until it takes more.
            pollfd ready{self->m_fd, POLLOUT, 0};
            if (::poll(&ready, 1, -1) >= 0 || errno == EINTR) continue;
        }
        if (self->m_error == 0) self->m_error = n < 0 ? errno : EIO;
        break;
    }
    // Fewer bytes than asked sets the stream's error flag.
    return static_cast<ssize_t>(done);
}

int CCheckedOutput::CloseDescriptor(void* cookie) {
    auto* self = static_cast<CCheckedOutput*>(cookie);
    if (self->m_notOpen) {
        ::close(self->m_fd);  // our /dev/null
        return 0;
    }
    // A file system that writes late (NFS, a quota) reports it here. EINTR leaves the
    // descriptor closed on Linux: nothing to repeat.
    if (::close(self->m_fd) != 0 && errno != EINTR) {
        if (self->m_error == 0) self->m_error = errno;
        return -1;
    }
    return 0;
}

int CCheckedOutput::Close() {
    if (m_closed) return m_error;
    m_closed = true;
    if (m_stream == nullptr) {
        if (::close(m_fd) != 0 && errno != EINTR && !m_notOpen) m_error = errno;
        return m_error;
    }
    const bool flushed = std::fflush(m_stream) == 0;
    const bool clean = std::ferror(m_stream) == 0;
    const bool closed = std::fclose(m_stream) == 0;
    m_stream = nullptr;
    if ((!flushed || !clean || !closed) && m_error == 0) m_error = EIO;
    return m_error;
}

int ExitCodeAfterWriting(int code, int writeError, std::FILE* err) {
    if (writeError == 0) return code;
    std::fprintf(err, "zobatch: cannot write the results: %s\n", std::strerror(writeError));
    std::fflush(err);
    return code == kExitOk ? kExitDeviceError : code;
}
