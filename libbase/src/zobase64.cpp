// Base64 codec of libzoBase: a strict buffer decoder that skips white space and rejects other
// bytes, and a lenient string decoder that reads anything outside the alphabet as zero.
#include "zobase/zobase64.h"

#include <array>
#include <climits>
#include <cstdint>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Entries of the buffer decoder's table besides the values 0-63.
constexpr int8_t kInvalid = -1;
constexpr int8_t kSkip = -2;
constexpr int8_t kPad = -3;

constexpr std::array<int8_t, 256> makeStrictTable() {
    std::array<int8_t, 256> table{};
    for (auto& entry : table) {
        entry = kInvalid;
    }
    for (int i = 0; i < 64; ++i) {
        table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int8_t>(i);
    }
    table['='] = kPad;
    table['\n'] = kSkip;
    table['\r'] = kSkip;
    table[' '] = kSkip;
    return table;
}

constexpr std::array<uint8_t, 256> makeLenientTable() {
    std::array<uint8_t, 256> table{};
    for (int i = 0; i < 64; ++i) {
        table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<uint8_t>(i);
    }
    return table;
}

constexpr std::array<int8_t, 256> kStrict = makeStrictTable();
constexpr std::array<uint8_t, 256> kLenient = makeLenientTable();

// Writes the text of n bytes (without terminator) through put; returns the characters written.
template <typename Put>
int encodeInto(const unsigned char* data, unsigned long n, Put put) {
    int written = 0;
    unsigned long i = 0;
    for (; i + 3 <= n; i += 3) {
        const unsigned b0 = data[i], b1 = data[i + 1], b2 = data[i + 2];
        put(kAlphabet[b0 >> 2]);
        put(kAlphabet[((b0 & 3) << 4) | (b1 >> 4)]);
        put(kAlphabet[((b1 & 15) << 2) | (b2 >> 6)]);
        put(kAlphabet[b2 & 63]);
        written += 4;
    }
    if (n - i == 1) {
        const unsigned b0 = data[i];
        put(kAlphabet[b0 >> 2]);
        put(kAlphabet[(b0 & 3) << 4]);
        put('=');
        put('=');
        written += 4;
    } else if (n - i == 2) {
        const unsigned b0 = data[i], b1 = data[i + 1];
        put(kAlphabet[b0 >> 2]);
        put(kAlphabet[((b0 & 3) << 4) | (b1 >> 4)]);
        put(kAlphabet[(b1 & 15) << 2]);
        put('=');
        written += 4;
    }
    return written;
}

}  // namespace

int CBase64::Encode(const unsigned char* data, unsigned long length, unsigned char* out) {
    if (out == nullptr) {
        return 0;
    }
    if (data == nullptr) {
        length = 0;
    }
    unsigned char* p = out;
    const int written =
        encodeInto(data, length, [&p](char c) { *p++ = static_cast<unsigned char>(c); });
    *p = 0;
    return written;
}

std::string CBase64::Encode(const unsigned char* data, int length) {
    std::string text;
    if (data == nullptr || length <= 0) {
        return text;
    }
    const unsigned long n = static_cast<unsigned long>(length);
    text.reserve((n + 2) / 3 * 4);
    encodeInto(data, n, [&text](char c) { text += c; });
    return text;
}

std::string CBase64::Encode(std::string data) {
    std::string text;
    text.reserve((data.size() + 2) / 3 * 4);
    encodeInto(reinterpret_cast<const unsigned char*>(data.data()), data.size(),
               [&text](char c) { text += c; });
    return text;
}

// Padding lowers the bytes per group for the rest of the text, so a "=" inside the text makes
// every later group shorter too; well-formed text pads only at its end.
int CBase64::Decode(const unsigned char* text, unsigned char* out) {
    if (text == nullptr || out == nullptr) {
        return 0;
    }
    uint32_t accumulator = 0;
    int inGroup = 0;
    int perGroup = 3;
    int written = 0;
    for (const unsigned char* p = text; *p != 0; ++p) {
        const int8_t entry = kStrict[*p];
        if (entry == kInvalid) {
            return -1;
        }
        if (entry == kSkip) {
            continue;
        }
        uint32_t value = 0;
        if (entry == kPad) {
            if (perGroup > 0) {
                --perGroup;
            }
        } else {
            value = static_cast<uint32_t>(entry);
        }
        accumulator = (accumulator << 6) | value;
        if (++inGroup == 4) {
            out[written++] = static_cast<unsigned char>(accumulator >> 16);
            if (perGroup > 1) {
                out[written++] = static_cast<unsigned char>(accumulator >> 8);
            }
            if (perGroup > 2) {
                out[written++] = static_cast<unsigned char>(accumulator);
            }
            accumulator = 0;
            inGroup = 0;
        }
    }
    return written;
}

// Each group of four positions counts four towards length, while a "=" that ends a group early
// moves the reading position on by only two or three.
std::string CBase64::Decode(const char* text, int length, int& outLength) {
    outLength = 0;
    std::string bytes;
    if (text == nullptr || length <= 0) {
        return bytes;
    }
    const auto at = [&](long pos) -> unsigned char {
        return pos < length ? static_cast<unsigned char>(text[pos]) : 0;
    };
    bytes.reserve(static_cast<size_t>(length) / 4 * 3 + 3);
    long pos = 0;
    for (long consumed = 0; consumed < length; consumed += 4) {
        uint32_t value =
            (uint32_t{kLenient[at(pos)]} << 18) | (uint32_t{kLenient[at(pos + 1)]} << 12);
        pos += 2;
        bytes += static_cast<char>(value >> 16);
        if (at(pos) != '=') {
            value |= uint32_t{kLenient[at(pos)]} << 6;
            ++pos;
            bytes += static_cast<char>(value >> 8);
            if (at(pos) != '=') {
                value |= kLenient[at(pos)];
                ++pos;
                bytes += static_cast<char>(value);
            }
        }
    }
    outLength = static_cast<int>(bytes.size());
    return bytes;
}

std::string CBase64::Decode(std::string text) {
    int count = 0;
    const int length =
        text.size() > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(text.size());
    return Decode(text.data(), length, count);
}
