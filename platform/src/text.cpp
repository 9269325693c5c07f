// Code page 936 conversions through iconv.
#include "platform/text.h"

#include <iconv.h>

#include <QList>
#include <cerrno>
#include <cstring>
#include <new>

namespace zo {

namespace {

// Converts in to the code set to, replacing what cannot be converted by replacement.
std::string Convert(const char* to, const char* from, const char* in, std::size_t length,
                    const char* replacement, std::size_t fromUnit) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::string();
    std::string out;
    // Only a first guess: five characters of UTF-32 are 20 bytes and get 56. Output that needs
    // more goes through the E2BIG branch.
    out.resize(length * 2 + 16);
    char* src = const_cast<char*>(in);
    std::size_t srcLeft = length;
    std::size_t used = 0;
    while (srcLeft > 0) {
        // Taken afresh on each pass, because a resize in the previous pass may have moved the
        // buffer.
        char* dst = out.data() + used;
        std::size_t dstLeft = out.size() - used;
        const std::size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        // iconv lowers dstLeft by what it wrote even when it fails, so the part converted before
        // an error is kept.
        used = out.size() - dstLeft;
        if (r != static_cast<std::size_t>(-1)) break;
        if (errno == E2BIG) {
            // src and srcLeft already stand past the converted input, so the next pass resumes
            // there with more room.
            out.resize(out.size() * 2);
        } else {
            // EILSEQ or EINVAL: replace one unit of input and go on.
            const std::size_t rl = std::strlen(replacement);
            if (out.size() - used < rl) out.resize(out.size() * 2 + rl);
            std::memcpy(out.data() + used, replacement, rl);
            used += rl;
            // A tail shorter than one unit is skipped whole; otherwise srcLeft would wrap below
            // zero and the loop would run past the input.
            const std::size_t skip = srcLeft < fromUnit ? srcLeft : fromUnit;
            src += skip;
            srcLeft -= skip;
        }
    }
    iconv_close(cd);
    out.resize(used);
    return out;
}

const char* kAnsi = "CP936";

}  // namespace

std::string ToAnsi(const QString& text) {
    // Replace whole UTF-8 characters: go through UTF-32 so one unit is one character.
    const QList<uint> ucs = text.toUcs4();
    return Convert(kAnsi, "UTF-32LE", reinterpret_cast<const char*>(ucs.constData()),
                   static_cast<std::size_t>(ucs.size()) * 4, "?", 4);
}

QString FromAnsi(const char* bytes, std::size_t length) {
    if (!bytes || length == 0) return QString();
    // With a unit of one byte, a bad byte becomes one U+FFFD and the byte after it is tried as the
    // start of a new character.
    const std::string utf8 = Convert("UTF-8", kAnsi, bytes, length, "\xEF\xBF\xBD", 1);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QString FromAnsi(const std::string& bytes) {
    return FromAnsi(bytes.data(), bytes.size());
}

QString FromUtf8(const std::string& bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// Counts bytes, not characters: "中a" gives 3. The terminating zero is not included.
std::size_t AnsiLength(const QString& text) {
    return ToAnsi(text).size();
}

}  // namespace zo

// The caller owns the array and must release it with delete[]. Empty text still gives a one-byte
// array holding the terminator; null means the allocation failed.
char* CTSTR2STR(const QString& text) {
    const std::string ansi = zo::ToAnsi(text);
    char* out = new (std::nothrow) char[ansi.size() + 1];
    if (!out) return nullptr;
    std::memcpy(out, ansi.data(), ansi.size());
    out[ansi.size()] = '\0';
    return out;
}

QString CSTR2TSTR(const char* bytes) {
    if (!bytes) return QString();
    return zo::FromAnsi(bytes, std::strlen(bytes));
}
