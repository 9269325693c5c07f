// Internal UTF-8 helpers of the libzoBase core: code points and wide (UTF-32 wchar_t) text to
// UTF-8, and counting the characters of a UTF-8 name.
#pragma once

#include <cstddef>
#include <string>

namespace zobase_core {

// Appends the UTF-8 form of one Unicode scalar value.
inline void appendCodePoint(char32_t c, std::string& out) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Appends the UTF-8 form of n wide characters; false (out unspecified) for a value that is not
// a Unicode scalar (a surrogate or above 0x10FFFF).
inline bool appendUtf8(const wchar_t* text, size_t n, std::string& out) {
    for (size_t i = 0; i < n; ++i) {
        const char32_t c = static_cast<char32_t>(text[i]);
        if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
            return false;
        }
        appendCodePoint(c, out);
    }
    return true;
}

// The number of wide characters a UTF-8 name takes. A byte that does not start a well-formed
// sequence counts as one character of its own.
inline size_t utf8Length(const char* name) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(name);
    size_t n = 0;
    while (*p != 0) {
        size_t len = 1;
        if (*p >= 0xC2 && *p <= 0xDF) {
            len = 2;
        } else if (*p >= 0xE0 && *p <= 0xEF) {
            len = 3;
        } else if (*p >= 0xF0 && *p <= 0xF4) {
            len = 4;
        }
        size_t k = 1;
        while (k < len && (p[k] & 0xC0) == 0x80) {
            ++k;
        }
        p += (k == len) ? len : 1;
        ++n;
    }
    return n;
}

}  // namespace zobase_core
