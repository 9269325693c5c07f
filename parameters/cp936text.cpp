// Conversions between UTF-8 and code page 936 through iconv.
#include "parameters/cp936text.h"

#include <iconv.h>

#include <cerrno>
#include <cstddef>

namespace {

// Length of the well-formed UTF-8 character at the start of s, or 0 when there is none.
std::size_t Utf8CharLength(std::string_view s) {
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const auto cont = [&](std::size_t i) { return i < s.size() && (b(i) & 0xC0) == 0x80; };
    if (s.empty()) return 0;
    const unsigned char c = b(0);
    if (c < 0x80) return 1;
    if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (!cont(1) || !cont(2)) return 0;
        if (c == 0xE0 && b(1) < 0xA0) return 0;   // overlong
        if (c == 0xED && b(1) >= 0xA0) return 0;  // surrogate
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (!cont(1) || !cont(2) || !cont(3)) return 0;
        if (c == 0xF0 && b(1) < 0x90) return 0;  // overlong
        if (c == 0xF4 && b(1) >= 0x90) return 0;  // above U+10FFFF
        return 4;
    }
    return 0;
}

// One iconv descriptor, opened on first use and kept for the thread's life.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (Ok()) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool Ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts all of in; false on an invalid or incomplete sequence (out then holds what came
    // before it, *consumed how much of in was used).
    bool Convert(std::string_view in, std::string* out, std::size_t* consumed) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char* src = const_cast<char*>(in.data());
        std::size_t srcLeft = in.size();
        char chunk[512];
        bool ok = true;
        while (srcLeft > 0) {
            char* dst = chunk;
            std::size_t dstLeft = sizeof chunk;
            const std::size_t r = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
            out->append(chunk, sizeof chunk - dstLeft);
            if (r != static_cast<std::size_t>(-1)) continue;
            if (errno == E2BIG) continue;
            ok = false;
            break;
        }
        *consumed = in.size() - srcLeft;
        return ok;
    }

private:
    iconv_t cd_;
};

Converter& ToCp936() {
    thread_local Converter c("CP936", "UTF-8");
    return c;
}

Converter& FromCp936() {
    thread_local Converter c("UTF-8", "CP936");
    return c;
}

bool IsAscii(std::string_view text) {
    for (char ch : text)
        if (static_cast<unsigned char>(ch) >= 0x80) return false;
    return true;
}

}  // namespace

bool IsUtf8(std::string_view text) {
    while (!text.empty()) {
        const std::size_t n = Utf8CharLength(text);
        if (n == 0) return false;
        text.remove_prefix(n);
    }
    return true;
}

std::string Utf8ToCp936(std::string_view utf8) {
    if (IsAscii(utf8)) return std::string(utf8);
    std::string out;
    out.reserve(utf8.size());
    Converter& c = ToCp936();
    while (!utf8.empty()) {
        // Hand iconv whole well-formed runs; what it cannot take becomes '?'.
        std::size_t run = 0;
        while (run < utf8.size()) {
            const std::size_t n = Utf8CharLength(utf8.substr(run));
            if (n == 0) break;
            run += n;
        }
        if (run == 0) {
            out.push_back('?');
            utf8.remove_prefix(1);
            continue;
        }
        std::size_t used = 0;
        if (!c.Ok()) {
            out.push_back('?');
            utf8.remove_prefix(Utf8CharLength(utf8));
            continue;
        }
        if (c.Convert(utf8.substr(0, run), &out, &used)) {
            utf8.remove_prefix(run);
        } else {
            // The character at `used` has no code page 936 form.
            out.push_back('?');
            const std::size_t n = Utf8CharLength(utf8.substr(used));
            utf8.remove_prefix(used + (n == 0 ? 1 : n));
        }
    }
    return out;
}

bool Cp936ToUtf8(std::string_view cp936, std::string* utf8) {
    if (utf8 == nullptr) return false;
    utf8->clear();
    if (IsAscii(cp936)) {
        utf8->assign(cp936);
        return true;
    }
    Converter& c = FromCp936();
    std::size_t used = 0;
    if (!c.Ok() || !c.Convert(cp936, utf8, &used)) {
        utf8->clear();
        return false;
    }
    return true;
}
