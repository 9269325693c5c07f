// The payload Base64 codec: known texts, capacity rules of both buffer forms, where decoding
// stops, and the fast encoder checked against a bit-by-bit one.
#include "link/base64.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Checks the encoder and decoder in two forms, one writing to a caller's buffer and one to a
// std::string. In the buffer form the size argument is the capacity on entry and the written
// length on return, so it has to be set again before each call. Buffers are filled with '#' to
// reveal writes beyond the result. The fast encoder is also compared with a slow one built on
// separate logic, and its output is decoded back.
std::string EncodeBuffer(const std::string& in) {
    // Leaves room beyond the output for each length: 5 bytes give a capacity of 12 for 8
    // characters.
    std::vector<char> out(in.size() / 3 * 4 + 8, '#');
    unsigned int size = static_cast<unsigned int>(out.size());
    EXPECT_EQ(base64_encode(reinterpret_cast<const unsigned char*>(in.data()),
                            static_cast<int>(in.size()), out.data(), &size),
              0);
    return std::string(out.data(), size);
}

// Reference: six bits at a time, as slowly as it can be written.
std::string SlowEncode(const std::string& in) {
    static const char* alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    const std::size_t bits = in.size() * 8;
    for (std::size_t bit = 0; bit < bits; bit += 6) {
        unsigned v = 0;
        // Bits past the end count as zero. For "a" the groups are 011000 and 01 filled up to
        // 010000, that is 24 and 16, or "YQ"; padding then makes "YQ==".
        for (std::size_t k = bit; k < bit + 6; ++k) {
            const unsigned b =
                k < bits ? (static_cast<unsigned char>(in[k / 8]) >> (7 - k % 8)) & 1u : 0u;
            v = v << 1 | b;
        }
        out += alphabet[v];
    }
    while (out.size() % 4 != 0) out += '=';
    return out;
}

}  // namespace

TEST(Base64, KnownTextsBothForms) {
    struct Case {
        const char* plain;
        const char* encoded;
    };
    // The lengths cover no, one and two padding characters. The last case has bytes above 127,
    // which would go wrong if treated as signed.
    for (const Case c : {Case{"abc", "YWJj"}, Case{"ab", "YWI="}, Case{"a", "YQ=="},
                         Case{"abcd", "YWJjZA=="}, Case{"\xff\xfe\xfd", "//79"}}) {
        EXPECT_EQ(EncodeBuffer(c.plain), c.encoded);
        std::string s;
        ASSERT_EQ(base64_encode(reinterpret_cast<const unsigned char*>(c.plain),
                                static_cast<unsigned int>(std::strlen(c.plain)), s),
                  0);
        EXPECT_EQ(s, c.encoded);
        std::string back;
        ASSERT_EQ(base64_decode(c.encoded, back), 0);
        EXPECT_EQ(back, c.plain);
    }
}

TEST(Base64, EncoderNeedsOneCharacterMoreThanItWrites) {
    const unsigned char in[] = {'a', 'b', 'c', 'd', 'e'};  // 8 characters
    char out[16];
    std::memset(out, '#', sizeof out);
    unsigned int size = 8;
    EXPECT_EQ(base64_encode(in, 5, out, &size), -1);
    EXPECT_EQ(out[0], '#') << "a refused encode writes nothing";
    size = 9;
    ASSERT_EQ(base64_encode(in, 5, out, &size), 0);
    EXPECT_EQ(size, 8u);
    EXPECT_EQ(std::string(out, 8), "YWJjZGU=");
    EXPECT_EQ(out[8], '#') << "no terminating zero";

    // Empty input follows the same rule: nothing is written, yet a capacity of 1 is needed and 0
    // is refused.
    size = 1;
    EXPECT_EQ(base64_encode(in, 0, out, &size), 0);
    EXPECT_EQ(size, 0u);
    size = 0;
    EXPECT_EQ(base64_encode(in, 0, out, &size), -1);
    size = 16;
    EXPECT_EQ(base64_encode(nullptr, 1, out, &size), -1);
    EXPECT_EQ(base64_encode(in, 1, nullptr, &size), -1);
    EXPECT_EQ(base64_encode(in, 1, out, nullptr), -1);
    EXPECT_EQ(base64_encode(in, -1, out, &size), -1);
    std::string s;
    // The string form refuses a length of 0, which the buffer form accepts.
    EXPECT_EQ(base64_encode(in, 0u, s), -1);
    EXPECT_EQ(base64_encode(nullptr, 1u, s), -1);
}

TEST(Base64, DecodingStopsAtTheFirstForeignCharacter) {
    struct Case {
        const char* text;
        std::string bytes;
    };
    // Two characters left over still give one byte and three give two, with or without padding. A
    // single one holds only six bits and is dropped, so "YWJjZ" gives "abc". After a foreign
    // character nothing more is read, even if valid text follows.
    const Case cases[] = {
        {"YWJj", "abc"},      {"YWI=", "ab"},
        {"YWI", "ab"},        {"YWJjZA", "abcd"},
        {"YWJjZ", "abc"},     {"YWJj\r\nZGVm", "abc"},
        {"YWJj ZGVm", "abc"}, {"YWJj=ZGVm", "abc"},
        {"YW-Jj", "a"},       {"YWJjZGVmZ2hp", "abcdefghi"},
        {"!YWJj", ""},
    };
    for (const Case& c : cases) {
        // The old content must be replaced, also when nothing decodes, as with "!YWJj".
        std::string s = "old";
        ASSERT_EQ(base64_decode(c.text, s), 0) << c.text;
        EXPECT_EQ(s, c.bytes) << c.text;
        char out[32];
        std::memset(out, '#', sizeof out);
        unsigned int size = sizeof out;
        // With an ordinary capacity the buffer form refuses texts under four characters, so "YWI"
        // succeeds only in the string form.
        if (std::strlen(c.text) < 4) {
            EXPECT_EQ(base64_decode(c.text, out, &size), -1) << "short text, " << c.text;
            continue;
        }
        ASSERT_EQ(base64_decode(c.text, out, &size), 0) << c.text;
        EXPECT_EQ(std::string(out, size), c.bytes) << c.text;
        EXPECT_EQ(out[size], '#') << "no terminating zero, " << c.text;
    }
    std::string s;
    EXPECT_EQ(base64_decode("YQ", s), 0) << "the string form takes short texts";
    EXPECT_EQ(s, "a");
    EXPECT_EQ(base64_decode(nullptr, s), -1);
}

TEST(Base64, BufferDecoderCapacityRules) {
    char out[8];
    unsigned int size = 4000000000u;
    EXPECT_EQ(base64_decode("YQ", out, &size), -1) << "a short text wraps the minimum";
    size = 4294967295u;
    EXPECT_EQ(base64_decode("YQ", out, &size), 0) << "only the largest capacity passes it";
    EXPECT_EQ(size, 1u);
    EXPECT_EQ(out[0], 'a');

    // "YWJj" passes the capacity test with 1 (3 * 1 - 2), but its 3 bytes do not fit:
    // refused, and nothing is written beyond (or within) the capacity.
    std::memset(out, '#', sizeof out);
    size = 1;
    EXPECT_EQ(base64_decode("YWJj", out, &size), -1);
    EXPECT_EQ(out[0], '#');
    // An exact fit is enough here, whereas the encoder wants one character to spare.
    size = 3;
    ASSERT_EQ(base64_decode("YWJj", out, &size), 0);
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(std::string(out, 3), "abc");
    EXPECT_EQ(out[3], '#');

    size = 8;
    EXPECT_EQ(base64_decode(nullptr, out, &size), -1);
    EXPECT_EQ(base64_decode("YWJj", nullptr, &size), -1);
    EXPECT_EQ(base64_decode("YWJj", out, nullptr), -1);
}

TEST(Base64, FastEncoderAgreesWithReferenceAndRoundTrips) {
    // The fixed seed gives the same bytes in each run, so a failing length can be reproduced.
    std::mt19937 random(12345);
    // Lengths 1 to 199 pass through each remainder modulo 3, and so through each padding.
    for (std::size_t n = 1; n < 200; ++n) {
        std::string in(n, '\0');
        for (char& c : in) c = static_cast<char>(random());
        const std::string encoded = EncodeBuffer(in);
        ASSERT_EQ(encoded, SlowEncode(in)) << "length " << n;
        std::vector<char> back(n + 4);
        unsigned int size = static_cast<unsigned int>(back.size());
        ASSERT_EQ(base64_decode(encoded.c_str(), back.data(), &size), 0);
        // The bytes may include zeros, so the comparison uses the returned size and not a
        // terminator.
        ASSERT_EQ(std::string(back.data(), size), in) << "length " << n;
    }
    // One upgrade chunk: 32768 bytes give 43692 characters.
    std::string chunk(32768, '\0');
    for (char& c : chunk) c = static_cast<char>(random());
    const std::string encoded = EncodeBuffer(chunk);
    // 32768 is 3 * 10922 + 2, so the last group is padded: 10923 groups of 4 characters.
    EXPECT_EQ(encoded.size(), 43692u);
    EXPECT_EQ(encoded, SlowEncode(chunk));
}
