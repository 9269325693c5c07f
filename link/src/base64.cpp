// Base64 codec of the payload chunks: a table-driven encoder (two characters per 12-bit lookup)
// and a decoder that stops at the first character outside the alphabet.
#include "link/base64.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::uint8_t kInvalid = 0xFF;

// Two output characters for each 12-bit value, in memory order.
struct PairTable {
    std::array<std::uint16_t, 4096> pairs{};
    constexpr PairTable() {
        for (unsigned v = 0; v < 4096; ++v) {
            const auto hi = static_cast<unsigned char>(kAlphabet[v >> 6]);
            const auto lo = static_cast<unsigned char>(kAlphabet[v & 0x3F]);
            // Stored so that a memcpy of the uint16 puts hi first on a little-endian machine.
            pairs[v] = static_cast<std::uint16_t>(hi | (lo << 8));
        }
    }
};
constexpr PairTable kPairs;

struct DecodeTable {
    std::array<std::uint8_t, 256> value{};
    constexpr DecodeTable() {
        for (auto& v : value) v = kInvalid;
        for (unsigned i = 0; i < 64; ++i) value[static_cast<unsigned char>(kAlphabet[i])] = i;
    }
};
constexpr DecodeTable kDecode;

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the pair table assumes little-endian");

inline void PutPair(char* out, unsigned v) {
    const std::uint16_t p = kPairs.pairs[v];
    std::memcpy(out, &p, 2);
}

// Encodes n bytes into exactly 4 * ceil(n / 3) characters.
void EncodeInto(const unsigned char* in, std::size_t n, char* out) {
    // Twelve input bytes per round as two independent 64-bit words (14 readable bytes needed),
    // then six per round (8 readable bytes needed).
    while (n >= 14) {
        std::uint64_t w0, w1;
        std::memcpy(&w0, in, 8);
        std::memcpy(&w1, in + 6, 8);
        w0 = __builtin_bswap64(w0);
        w1 = __builtin_bswap64(w1);
        const std::uint64_t p0 =
            static_cast<std::uint64_t>(kPairs.pairs[(w0 >> 52) & 0xFFF]) |
            static_cast<std::uint64_t>(kPairs.pairs[(w0 >> 40) & 0xFFF]) << 16 |
            static_cast<std::uint64_t>(kPairs.pairs[(w0 >> 28) & 0xFFF]) << 32 |
            static_cast<std::uint64_t>(kPairs.pairs[(w0 >> 16) & 0xFFF]) << 48;
        const std::uint64_t p1 =
            static_cast<std::uint64_t>(kPairs.pairs[(w1 >> 52) & 0xFFF]) |
            static_cast<std::uint64_t>(kPairs.pairs[(w1 >> 40) & 0xFFF]) << 16 |
            static_cast<std::uint64_t>(kPairs.pairs[(w1 >> 28) & 0xFFF]) << 32 |
            static_cast<std::uint64_t>(kPairs.pairs[(w1 >> 16) & 0xFFF]) << 48;
        std::memcpy(out, &p0, 8);
        std::memcpy(out + 8, &p1, 8);
        in += 12;
        out += 16;
        n -= 12;
    }
    while (n >= 8) {
        std::uint64_t w;
        std::memcpy(&w, in, 8);
        w = __builtin_bswap64(w);
        std::uint64_t packed = static_cast<std::uint64_t>(kPairs.pairs[(w >> 52) & 0xFFF]) |
                               static_cast<std::uint64_t>(kPairs.pairs[(w >> 40) & 0xFFF]) << 16 |
                               static_cast<std::uint64_t>(kPairs.pairs[(w >> 28) & 0xFFF]) << 32 |
                               static_cast<std::uint64_t>(kPairs.pairs[(w >> 16) & 0xFFF]) << 48;
        std::memcpy(out, &packed, 8);
        in += 6;
        out += 8;
        n -= 6;
    }
    while (n >= 3) {
        const unsigned v =
            static_cast<unsigned>(in[0]) << 16 | static_cast<unsigned>(in[1]) << 8 | in[2];
        PutPair(out, v >> 12);
        PutPair(out + 2, v & 0xFFF);
        in += 3;
        out += 4;
        n -= 3;
    }
    if (n > 0) {
        const unsigned b0 = in[0];
        const unsigned b1 = n > 1 ? in[1] : 0;
        out[0] = kAlphabet[b0 >> 2];
        out[1] = kAlphabet[((b0 & 0x03) << 4) | (b1 >> 4)];
        out[2] = n > 1 ? kAlphabet[(b1 & 0x0F) << 2] : '=';
        out[3] = '=';
    }
}

inline std::uint64_t EncodedLength(std::uint64_t n) {
    return (n + 2) / 3 * 4;
}

// Characters before the first one outside the alphabet, looking at no more than `limit`.
std::size_t ValidPrefix(const char* in, std::size_t limit) {
    std::size_t i = 0;
    while (i < limit && kDecode.value[static_cast<unsigned char>(in[i])] != kInvalid) ++i;
    return i;
}

inline std::size_t DecodedLength(std::size_t valid) {
    const std::size_t rest = valid % 4;
    return valid / 4 * 3 + (rest != 0 ? rest - 1 : 0);
}

// Decodes `valid` alphabet characters; writes exactly DecodedLength(valid) bytes.
void DecodeInto(const char* in, std::size_t valid, unsigned char* out) {
    const auto* s = reinterpret_cast<const unsigned char*>(in);
    std::size_t i = 0;
    for (; i + 4 <= valid; i += 4) {
        const std::uint32_t v = static_cast<std::uint32_t>(kDecode.value[s[i]]) << 18 |
                                static_cast<std::uint32_t>(kDecode.value[s[i + 1]]) << 12 |
                                static_cast<std::uint32_t>(kDecode.value[s[i + 2]]) << 6 |
                                kDecode.value[s[i + 3]];
        out[0] = static_cast<unsigned char>(v >> 16);
        out[1] = static_cast<unsigned char>(v >> 8);
        out[2] = static_cast<unsigned char>(v);
        out += 3;
    }
    const std::size_t rest = valid - i;
    if (rest >= 2) {
        const unsigned c0 = kDecode.value[s[i]];
        const unsigned c1 = kDecode.value[s[i + 1]];
        out[0] = static_cast<unsigned char>((c0 << 2) | ((c1 & 0x30) >> 4));
        if (rest == 3) {
            const unsigned c2 = kDecode.value[s[i + 2]];
            out[1] = static_cast<unsigned char>(((c1 & 0x0F) << 4) | ((c2 & 0x3C) >> 2));
        }
    }
}

}  // namespace

extern "C" int base64_encode(const unsigned char* in, int count, char* out, unsigned int* size) {
    if (in == nullptr || out == nullptr || size == nullptr || count < 0) return -1;
    const std::uint64_t need = EncodedLength(static_cast<std::uint64_t>(count));
    // The capacity must exceed the encoded length by at least one.
    if (*size <= need) return -1;
    EncodeInto(in, static_cast<std::size_t>(count), out);
    *size = static_cast<unsigned int>(need);
    return 0;
}

extern "C" int base64_decode(const char* in, char* out, unsigned int* size) {
    if (in == nullptr || out == nullptr || size == nullptr) return -1;
    const std::size_t length = std::strlen(in);
    const auto l32 = static_cast<std::uint32_t>(length);
    // Unsigned on purpose: a text shorter than 4 characters wraps to a huge minimum.
    const std::uint32_t minimum = l32 / 4 * 3 - 2;
    if (*size < minimum) return -1;
    const std::size_t valid = ValidPrefix(in, l32);
    const std::size_t bytes = DecodedLength(valid);
    if (bytes > *size) return -1;  // refused whole rather than cut at the capacity
    DecodeInto(in, valid, reinterpret_cast<unsigned char*>(out));
    *size = static_cast<unsigned int>(bytes);
    return 0;
}

int base64_encode(const unsigned char* in, unsigned int count, std::string& out) {
    if (in == nullptr || count == 0) return -1;
    out.resize(static_cast<std::size_t>(EncodedLength(count)));
    EncodeInto(in, count, out.data());
    return 0;
}

int base64_decode(const char* in, std::string& out) {
    if (in == nullptr) return -1;
    const std::size_t valid = ValidPrefix(in, std::strlen(in));
    out.resize(DecodedLength(valid));
    DecodeInto(in, valid, reinterpret_cast<unsigned char*>(out.data()));
    return 0;
}
