// The bounded request writer: format pieces behind the header, text values JSON-escaped, a
// request that does not fit refused whole.
#include "link/request.h"

#include <locale.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "link/base64.h"

namespace {

constexpr char kHex[] = "0123456789abcdef";

// The escaped form of one byte, or nullptr when it goes out as it is. `scratch` holds \u00XX.
const char* EscapeOf(unsigned char c, char (&scratch)[7]) {
    switch (c) {
        case '"':
            return "\\\"";
        case '\\':
            return "\\\\";
        case '\b':
            return "\\b";
        case '\f':
            return "\\f";
        case '\n':
            return "\\n";
        case '\r':
            return "\\r";
        case '\t':
            return "\\t";
        default:
            break;
    }
    if (c >= 0x20) return nullptr;
    scratch[0] = '\\';
    scratch[1] = 'u';
    scratch[2] = '0';
    scratch[3] = '0';
    scratch[4] = kHex[c >> 4];
    scratch[5] = kHex[c & 0x0F];
    scratch[6] = '\0';
    return scratch;
}

// Appends bytes to a bounded area, remembering whether anything was cut.
class Sink {
public:
    Sink(char* at, std::size_t room) : at_(at), room_(room) {}

    void Put(const char* bytes, std::size_t n) {
        // One byte always stays free for the terminating zero.
        if (overflow_ || n + 1 > room_ - used_) {
            overflow_ = true;
            return;
        }
        std::memcpy(at_ + used_, bytes, n);
        used_ += n;
    }
    void Fill(char c, std::size_t n) {
        for (std::size_t i = 0; i < n && !overflow_; ++i) Put(&c, 1);
    }
    void PutEscaped(const char* text, std::size_t n) {
        char scratch[7];
        std::size_t run = 0;  // start of the bytes not yet copied
        for (std::size_t i = 0; i < n; ++i) {
            const char* esc = EscapeOf(static_cast<unsigned char>(text[i]), scratch);
            if (esc == nullptr) continue;
            Put(text + run, i - run);
            Put(esc, std::strlen(esc));
            run = i + 1;
        }
        Put(text + run, n - run);
    }
    std::size_t Used() const { return used_; }
    bool Overflow() const { return overflow_; }
    char* End() const { return at_ + used_; }
    std::size_t Free() const { return room_ - used_; }
    void Advance(std::size_t n) { used_ += n; }
    void MarkOverflow() { overflow_ = true; }

private:
    char* at_;
    std::size_t room_;
    std::size_t used_ = 0;
    bool overflow_ = false;
};

std::size_t EscapedLength(const char* text, std::size_t n) {
    char scratch[7];
    std::size_t total = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const char* esc = EscapeOf(static_cast<unsigned char>(text[i]), scratch);
        total += esc == nullptr ? 1 : std::strlen(esc);
    }
    return total;
}

// One conversion of a format, parsed.
struct Spec {
    char flags[8] = {};
    int flagCount = 0;
    bool leftAlign = false;
    int width = -1;
    int precision = -1;
    char length[3] = {};
    char conversion = 0;
};

// The wire's numbers never follow the process's locale (a program's toolkit may set it from the
// environment, and a decimal comma would change the request's JSON).
locale_t WireLocale() {
    static const locale_t c = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
    return c;
}

// Formats `value` with snprintf using the parsed spec (its width and precision given as `*`).
template <typename T>
void PutNumber(Sink& sink, const Spec& spec, T value) {
    char fmt[24];
    std::size_t k = 0;
    fmt[k++] = '%';
    for (int i = 0; i < spec.flagCount; ++i) fmt[k++] = spec.flags[i];
    fmt[k++] = '*';
    fmt[k++] = '.';
    fmt[k++] = '*';
    for (const char* l = spec.length; *l != '\0'; ++l) fmt[k++] = *l;
    fmt[k++] = spec.conversion;
    fmt[k] = '\0';
    // A negative precision means "none" to printf, as if it were not given.
    const int width = spec.width < 0 ? 0 : spec.width;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    const locale_t previous = WireLocale() ? uselocale(WireLocale()) : static_cast<locale_t>(0);
    const int n = std::snprintf(sink.End(), sink.Free(), fmt, width, spec.precision, value);
    if (previous) uselocale(previous);
#pragma GCC diagnostic pop
    if (n < 0 || static_cast<std::size_t>(n) + 1 > sink.Free()) {
        sink.MarkOverflow();
        return;
    }
    sink.Advance(static_cast<std::size_t>(n));
}

void PutText(Sink& sink, const Spec& spec, const char* text, std::size_t n) {
    const std::size_t shown = EscapedLength(text, n);
    const std::size_t pad =
        spec.width > 0 && static_cast<std::size_t>(spec.width) > shown ? spec.width - shown : 0;
    if (!spec.leftAlign) sink.Fill(' ', pad);
    sink.PutEscaped(text, n);
    if (spec.leftAlign) sink.Fill(' ', pad);
}

// Writes the formatted text into `sink`; false on a format this writer does not know.
bool Format(Sink& sink, const char* format, va_list args) {
    const char* p = format;
    while (*p != '\0' && !sink.Overflow()) {
        const char* literal = p;
        while (*p != '\0' && *p != '%') ++p;
        sink.Put(literal, static_cast<std::size_t>(p - literal));
        if (*p == '\0') break;
        ++p;  // '%'
        Spec spec;
        while (std::strchr("-+ #0", *p) != nullptr && *p != '\0') {
            if (*p == '-') spec.leftAlign = true;
            if (spec.flagCount < 7) spec.flags[spec.flagCount++] = *p;
            ++p;
        }
        if (*p == '*') {
            spec.width = va_arg(args, int);
            if (spec.width < 0) {  // a negative `*` width means left alignment
                spec.leftAlign = true;
                if (spec.flagCount < 7) spec.flags[spec.flagCount++] = '-';
                spec.width = -spec.width;
            }
            ++p;
        } else if (*p >= '0' && *p <= '9') {
            spec.width = 0;
            while (*p >= '0' && *p <= '9') spec.width = spec.width * 10 + (*p++ - '0');
        }
        if (*p == '.') {
            ++p;
            spec.precision = 0;
            if (*p == '*') {
                spec.precision = va_arg(args, int);
                ++p;
            } else {
                while (*p >= '0' && *p <= '9') spec.precision = spec.precision * 10 + (*p++ - '0');
            }
        }
        int lengthCount = 0;
        while (std::strchr("hlzjtL", *p) != nullptr && *p != '\0' && lengthCount < 2) {
            spec.length[lengthCount++] = *p++;
        }
        spec.conversion = *p;
        if (*p == '\0') return false;
        ++p;
        const bool isLong = spec.length[0] == 'l' && spec.length[1] == '\0';
        const bool isLongLong = spec.length[0] == 'l' && spec.length[1] == 'l';
        const bool isSize = spec.length[0] == 'z' || spec.length[0] == 'j' || spec.length[0] == 't';
        switch (spec.conversion) {
            case '%':
                sink.Put("%", 1);
                break;
            case 's': {
                const char* text = va_arg(args, const char*);
                if (text == nullptr) text = "";
                const std::size_t n = spec.precision >= 0
                                          ? strnlen(text, static_cast<std::size_t>(spec.precision))
                                          : std::strlen(text);
                PutText(sink, spec, text, n);
                break;
            }
            case 'c': {
                const char c = static_cast<char>(va_arg(args, int));
                PutText(sink, spec, &c, 1);
                break;
            }
            case 'd':
            case 'i':
                if (isLongLong || isSize) {
                    PutNumber(sink, spec, va_arg(args, long long));
                } else if (isLong) {
                    PutNumber(sink, spec, va_arg(args, long));
                } else {
                    PutNumber(sink, spec, va_arg(args, int));
                }
                break;
            case 'u':
            case 'x':
            case 'X':
            case 'o':
                if (isLongLong || isSize) {
                    PutNumber(sink, spec, va_arg(args, unsigned long long));
                } else if (isLong) {
                    PutNumber(sink, spec, va_arg(args, unsigned long));
                } else {
                    PutNumber(sink, spec, va_arg(args, unsigned int));
                }
                break;
            case 'f':
            case 'F':
            case 'e':
            case 'E':
            case 'g':
            case 'G':
                if (spec.length[0] == 'L') {
                    PutNumber(sink, spec, va_arg(args, long double));
                } else {
                    PutNumber(sink, spec, va_arg(args, double));
                }
                break;
            case 'p': {
                spec.length[0] = '\0';
                PutNumber(sink, spec, va_arg(args, void*));
                break;
            }
            default:
                return false;
        }
    }
    return true;
}

}  // namespace

void AppendJsonEscaped(std::string& out, const char* text, std::size_t length) {
    if (text == nullptr) return;
    char scratch[7];
    out.reserve(out.size() + length);
    for (std::size_t i = 0; i < length; ++i) {
        const char* esc = EscapeOf(static_cast<unsigned char>(text[i]), scratch);
        if (esc == nullptr) {
            out.push_back(text[i]);
        } else {
            out.append(esc);
        }
    }
}

void AppendJsonEscaped(std::string& out, const char* text) {
    if (text != nullptr) AppendJsonEscaped(out, text, std::strlen(text));
}

RequestWriter::RequestWriter(SockBuffer* buffer) : buffer_(buffer) {
    if (buffer_ == nullptr || buffer_->capacity <= zolink::kHeaderSize) {
        failed_ = true;
        return;
    }
    ClearSockBuffer(buffer_);
}

char* RequestWriter::Cursor() const {
    return reinterpret_cast<char*>(buffer_->data) + zolink::kHeaderSize + written_;
}

std::uint32_t RequestWriter::Room() const {
    const std::uint32_t area = buffer_->capacity - zolink::kHeaderSize;
    const std::uint32_t datagram = zolink::kMaxRequestText + 1;
    return (area < datagram ? area : datagram) - written_;
}

const char* RequestWriter::Text() const {
    if (buffer_ == nullptr || buffer_->capacity <= zolink::kHeaderSize) return nullptr;
    return reinterpret_cast<const char*>(buffer_->data) + zolink::kHeaderSize;
}

void RequestWriter::Fail() {
    failed_ = true;
    written_ = 0;
    ClearSockBuffer(buffer_);
}

int RequestWriter::Append(const char* format, ...) {
    if (failed_) return -1;
    if (format == nullptr) {
        Fail();
        return -1;
    }
    Sink sink(Cursor(), Room());
    va_list args;
    va_start(args, format);
    const bool known = Format(sink, format, args);
    va_end(args);
    if (!known || sink.Overflow()) {
        Fail();
        return -1;
    }
    written_ += static_cast<std::uint32_t>(sink.Used());
    *Cursor() = '\0';
    return 0;
}

int RequestWriter::AppendRaw(const char* bytes, std::size_t length) {
    if (failed_) return -1;
    if (bytes == nullptr || length + 1 > Room()) {
        Fail();
        return -1;
    }
    std::memcpy(Cursor(), bytes, length);
    written_ += static_cast<std::uint32_t>(length);
    *Cursor() = '\0';
    return 0;
}

int RequestWriter::AppendRaw(const char* text) {
    if (failed_) return -1;
    if (text == nullptr) {
        Fail();
        return -1;
    }
    return AppendRaw(text, std::strlen(text));
}

int RequestWriter::AppendBase64(const unsigned char* bytes, int count) {
    if (failed_) return -1;
    unsigned int size = Room();
    if (base64_encode(bytes, count, Cursor(), &size) != 0) {
        Fail();
        return -1;
    }
    written_ += size;
    *Cursor() = '\0';
    return 0;
}

int RequestWriter::Finish(std::uint8_t command) {
    if (failed_) {
        if (buffer_ != nullptr) ClearSockBuffer(buffer_);
        return -1;
    }
    DatagramHeader header;
    header.command = command;
    header.isFinal = zolink::kFinalFragment;
    header.direction = zolink::kDirectionRequest;
    header.bodyLength = written_;
    WriteDatagramHeader(header, buffer_->data);
    buffer_->length = written_ + zolink::kHeaderSize;
    return 0;
}

int RequestWriter::Finish(DeviceCommand command) {
    return Finish(static_cast<std::uint8_t>(command));
}
