// Text helpers of libzoBase: formatting into strings, code page 936 conversions with iconv (no
// locale is touched, so they are safe on any thread), UTF-16 to UTF-8 and a digit test.
#include "zobase/zostring.h"

#include <iconv.h>

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "zocoreutf8.h"

namespace {

constexpr const char* kCodePage936 = "CP936";

// One conversion between two encodings, opened once per call of s2ws or ws2s (a descriptor is
// not shared between threads).
class Converter {
public:
    Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Converter() {
        if (valid()) {
            iconv_close(m_cd);
        }
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Appends the conversion of n bytes to out; false when a character cannot be converted or
    // the conversion is not available.
    bool append(const char* data, size_t n, std::string& out) {
        if (n == 0) {
            return true;
        }
        if (!valid()) {
            return false;
        }
        char* in = const_cast<char*>(data);
        size_t inLeft = n;
        char chunk[1024];
        while (inLeft > 0) {
            char* outPtr = chunk;
            size_t outLeft = sizeof chunk;
            const size_t rc = iconv(m_cd, &in, &inLeft, &outPtr, &outLeft);
            out.append(chunk, sizeof chunk - outLeft);
            if (rc == static_cast<size_t>(-1) && errno != E2BIG) {
                return false;  // EILSEQ or EINVAL: unconvertible or cut-off character
            }
            if (rc != static_cast<size_t>(-1) && rc > 0) {
                return false;  // characters replaced by the converter are not a faithful result
            }
        }
        return true;
    }

private:
    bool valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    iconv_t m_cd;
};

}  // namespace

std::string string_format(const char* format, ...) {
    if (format == nullptr) {
        return {};
    }
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int size = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text;
    if (size > 0) {
        text.resize(static_cast<size_t>(size));
        std::vsnprintf(text.data(), text.size() + 1, format, again);
    }
    va_end(again);
    return text;
}

// vswprintf cannot measure, so the text is formatted into a wide memory stream of its own size.
std::wstring wstring_format(const wchar_t* format, ...) {
    std::wstring text;
    if (format == nullptr) {
        return text;
    }
    wchar_t* buffer = nullptr;
    size_t size = 0;
    FILE* stream = open_wmemstream(&buffer, &size);
    if (stream == nullptr) {
        return text;
    }
    va_list args;
    va_start(args, format);
    const int rc = std::vfwprintf(stream, format, args);
    va_end(args);
    std::fclose(stream);
    if (rc >= 0 && buffer != nullptr) {
        text.assign(buffer, size);
    }
    std::free(buffer);
    return text;
}

std::wstring s2ws(const std::string& text) {
    Converter converter("WCHAR_T", kCodePage936);
    std::string raw;  // WCHAR_T output as bytes
    if (!converter.append(text.data(), text.size(), raw) || raw.size() % sizeof(wchar_t) != 0) {
        return {};
    }
    std::wstring wide(raw.size() / sizeof(wchar_t), L'\0');
    std::memcpy(wide.data(), raw.data(), raw.size());
    return wide;
}

std::string ws2s(const std::wstring& text) {
    Converter converter(kCodePage936, "WCHAR_T");
    std::string narrow;
    narrow.reserve(text.size() * 2);
    if (!converter.append(reinterpret_cast<const char*>(text.data()),
                          text.size() * sizeof(wchar_t), narrow)) {
        return {};
    }
    return narrow;
}

namespace {

// UTF-16LE bytes to UTF-8; pairs are combined, a lone surrogate becomes U+FFFD and an odd last
// byte is dropped.
std::string utf16leToUtf8(const unsigned char* data, size_t n) {
    std::string out;
    out.reserve(n / 2 * 3);
    const size_t units = n / 2;
    for (size_t i = 0; i < units; ++i) {
        uint32_t c = data[2 * i] | (uint32_t{data[2 * i + 1]} << 8);
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units) {
            const uint32_t low = data[2 * i + 2] | (uint32_t{data[2 * i + 3]} << 8);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        zobase_core::appendCodePoint(c, out);
    }
    return out;
}

}  // namespace

extern "C" {

int isNumber(const char* text, int length) {
    if (text == nullptr) {
        return -1;
    }
    for (int i = 0; i < length; ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            continue;
        }
        if (i == 0 && c == '-' && length > 1) {
            continue;
        }
        return 0;
    }
    return 1;
}

int ZO_UnicodeToUTF8(unsigned short* units, int count, char* target, int targetSize) {
    if (targetSize <= 0 || target == nullptr) {
        return 0;
    }
    if (units == nullptr) {
        count = 0;
    }
    int written = 0;
    bool complete = true;
    for (int i = 0; i < count; ++i) {
        const unsigned int u = units[i];
        const int need = u < 0x80 ? 1 : (u >= 0x800 ? 3 : 2);
        if (written + need + 1 > targetSize) {
            complete = false;
            break;
        }
        if (need == 1) {
            target[written++] = static_cast<char>(u);
        } else if (need == 2) {
            target[written++] = static_cast<char>(0xC0 | (u >> 6));
            target[written++] = static_cast<char>(0x80 | (u & 0x3F));
        } else {
            target[written++] = static_cast<char>(0xE0 | (u >> 12));
            target[written++] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            target[written++] = static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    target[written] = 0;
    return complete ? written : 0;
}

int zowcslen(const wchar_t* text) {
    return text != nullptr ? static_cast<int>(std::wcslen(text)) : 0;
}

int ConvertUnicodeToUTF8(const unsigned char* block, int length, char** buffer, int* textLength) {
    if (buffer == nullptr || textLength == nullptr || (block == nullptr && length > 0)) {
        return static_cast<int>(0x80000004u);
    }
    std::free(*buffer);
    *buffer = nullptr;
    *textLength = 0;
    const size_t n = length > 0 ? static_cast<size_t>(length) : 0;
    std::string text;
    if (n >= 2 && block[0] == 0xFF && block[1] == 0xFE) {
        text = utf16leToUtf8(block, n);
    } else if (n > 0) {
        text.assign(reinterpret_cast<const char*>(block), n);
    }
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy == nullptr) {
        return -1;
    }
    std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = 0;
    *buffer = copy;
    *textLength = static_cast<int>(text.size() + 1);
    return 0;
}

void zoFreeText(char* text) {
    std::free(text);
}

}  // extern "C"
