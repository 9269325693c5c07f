// Tests of the Base64 codec and the text helpers: both decoders' tables, formatting, code page
// 936 conversions and UTF-16 to UTF-8.
#include <gtest/gtest.h>
#include <zobase/zobase64.h>
#include <zobase/zostring.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const std::string kFillByte(1, '\xA5');

TEST(CBase64Test, EncodeFormsAgree) {
    struct Case {
        std::string bytes;
        std::string text;
    };
    const Case cases[] = {
        {"", ""},
        {"a", "YQ=="},
        {"ab", "YWI="},
        {"abc", "YWJj"},
        {"abcd", "YWJjZA=="},
        {std::string("\x00\xff\xfe\x01", 4), "AP/+AQ=="},
        {"\xfb\xff\xbf", "+/+/"},
    };
    for (const Case& c : cases) {
        const auto* data = reinterpret_cast<const unsigned char*>(c.bytes.data());
        std::vector<unsigned char> out(c.text.size() + 2, 0xA5);
        EXPECT_EQ(CBase64::Encode(data, static_cast<unsigned long>(c.bytes.size()), out.data()),
                  static_cast<int>(c.text.size()));
        EXPECT_EQ(reinterpret_cast<const char*>(out.data()), c.text);
        EXPECT_EQ(out[c.text.size() + 1], 0xA5) << "wrote past the terminator";
        EXPECT_EQ(CBase64::Encode(data, static_cast<int>(c.bytes.size())), c.text);
        EXPECT_EQ(CBase64::Encode(c.bytes), c.text);
    }
}

TEST(CBase64Test, BufferDecoderSkipsPadsAndRejects) {
    struct Case {
        const char* text;
        int result;
        std::string written;  // bytes in the buffer afterwards
    };
    const Case cases[] = {
        {"YWJj", 3, "abc"},
        {"YWI=", 2, "ab"},
        {"YQ==", 1, "a"},
        {"", 0, ""},
        {"YW Jj\r\n", 3, "abc"},  // line feed, carriage return and space are skipped
        {"YW\tJj", -1, ""},       // a tab is not
        {"YWJj\x01", -1, "abc"},  // what was decoded before the bad byte stays
        {"YWJjZA", 3, "abc"},     // an unfinished group is dropped
        {"YWJjY", 3, "abc"},
        {"YQ==YWJj", 2, "aa"},        // padding shortens every later group
        {"YWJj\xc3\xa9", -1, "abc"},  // bytes above 127 are invalid
        {"A===", 1, std::string(1, '\0')},
    };
    for (const Case& c : cases) {
        unsigned char out[32];
        std::memset(out, 0xA5, sizeof out);
        EXPECT_EQ(CBase64::Decode(reinterpret_cast<const unsigned char*>(c.text), out), c.result)
            << c.text;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out), c.written.size()), c.written) << c.text;
        EXPECT_EQ(out[c.written.size()], 0xA5) << c.text << ": wrote more than it decoded";
    }
}

TEST(CBase64Test, StringDecoderIsLenientAndBounded) {
    struct Case {
        std::string text;
        int length;
        std::string bytes;
    };
    const Case cases[] = {
        {"YWJj", 4, "abc"},
        {"YWI=", 4, "ab"},
        {"YQ==", 4, "a"},
        {"YWJjYWJj", 4, "abc"},  // only length characters are read
        {"YWJj", 0, ""},
        {"YQ", 2, std::string("a\0\0", 3)},        // positions past the end read as zero
        {"Y*Jj", 4, std::string("`\x02\x63", 3)},  // "*" counts as zero
        {"YW\nJj", 5, std::string("a`\x09\x8c\x00\x00", 6)},
    };
    for (const Case& c : cases) {
        // Exactly sized copy, so reading past length shows under the address sanitizer.
        std::vector<char> text(c.text.begin(), c.text.end());
        int count = -7;
        EXPECT_EQ(CBase64::Decode(text.data(), c.length, count), c.bytes) << c.text;
        EXPECT_EQ(count, static_cast<int>(c.bytes.size())) << c.text;
    }
    EXPECT_EQ(CBase64::Decode(std::string("YWJjZA==")), "abcd");
}

TEST(CBase64Test, BinaryRoundTrip) {
    std::string bytes;
    for (int i = 0; i < 1000; ++i) {
        bytes += static_cast<char>((i * 37 + i / 7) & 0xFF);
    }
    for (size_t n : {size_t{0}, size_t{1}, size_t{2}, size_t{3}, size_t{998}, size_t{1000}}) {
        const std::string part = bytes.substr(0, n);
        const std::string text = CBase64::Encode(part);
        std::vector<unsigned char> out(n + 3);
        const int written =
            CBase64::Decode(reinterpret_cast<const unsigned char*>(text.c_str()), out.data());
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out.data()), written), part) << n;
        EXPECT_EQ(CBase64::Decode(text), part) << n;
    }
}

TEST(IsNumberTest, Table) {
    struct Case {
        const char* text;
        int length;
        int expected;
    };
    const Case cases[] = {
        {"-12", 3, 1}, {"-", 1, 0},   {"1-2", 3, 0}, {"", 0, 1},   {nullptr, 3, -1}, {"0", 1, 1},
        {"12a", 3, 0}, {"12a", 2, 1}, {"--1", 3, 0}, {" 1", 2, 0}, {"x", -1, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isNumber(c.text, c.length), c.expected)
            << (c.text ? c.text : "(null)") << " length " << c.length;
    }
}

TEST(UnicodeToUtf8Test, Table) {
    struct Case {
        std::vector<unsigned short> units;
        int size;
        std::string written;  // including the terminator when one is written
        int result;
    };
    const Case cases[] = {
        {{0x4E2D}, 4, std::string("\xe4\xb8\xad\0", 4), 3},
        {{0x4E2D}, 3, std::string("\0", 1), 0},
        {{0x41, 0xE9, 0x7FF, 0x800}, 16, std::string("A\xc3\xa9\xdf\xbf\xe0\xa0\x80\0", 9), 8},
        {{0xD83D, 0xDE00}, 8, std::string("\xed\xa0\xbd\xed\xb8\x80\0", 7), 6},  // not combined
        {{0x41, 0x0, 0x42}, 8, std::string("A\0B\0", 4), 3},
        {{0x41, 0x4E2D}, 3, std::string("A\0", 2), 0},  // stops early: what fitted stays
        {{0x41}, 0, "", 0},
        {{0x41}, -1, "", 0},
        {{}, 1, std::string("\0", 1), 0},
    };
    for (const Case& c : cases) {
        char out[32];
        std::memset(out, 0xA5, sizeof out);
        std::vector<unsigned short> units = c.units;
        EXPECT_EQ(ZO_UnicodeToUTF8(units.data(), static_cast<int>(units.size()), out, c.size),
                  c.result);
        EXPECT_EQ(std::string(out, c.written.size()), c.written);
        EXPECT_EQ(std::string(out + c.written.size(), 1), kFillByte) << "wrote too much";
    }
    char out[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(ZO_UnicodeToUTF8(nullptr, 3, out, 4), 0);
    EXPECT_EQ(out[0], '\0');
}

TEST(CodePage936Test, ChineseRoundTrip) {
    const std::string narrow = "\xd6\xd0\xce\xc4\xb2\xe2\xca\xd4 ok \x80";  // 中文测试 ok €
    const std::wstring wide = L"\u4e2d\u6587\u6d4b\u8bd5 ok \u20ac";
    EXPECT_EQ(s2ws(narrow), wide);
    EXPECT_EQ(ws2s(wide), narrow);
    EXPECT_EQ(s2ws(""), L"");
    EXPECT_EQ(ws2s(L""), "");
    EXPECT_EQ(zowcslen(wide.c_str()), 9);
}

TEST(CodePage936Test, UnconvertibleTextGivesAnEmptyResult) {
    const std::wstring wideCases[] = {
        L"\u4e2d\u0e01",                                    // Thai is not in the code page
        L"ok \U0001F600",                                   // nor are emoji
        std::wstring(L"a") + static_cast<wchar_t>(0xD800),  // not a character at all
    };
    for (const std::wstring& w : wideCases) {
        EXPECT_EQ(ws2s(w), "");
    }
    const std::string narrowCases[] = {
        "\xd6",        // lead byte without its second byte
        "ok\xff",      // not a lead byte
        "\xd6\x20ok",  // second byte out of range
    };
    for (const std::string& s : narrowCases) {
        EXPECT_EQ(s2ws(s), L"");
    }
}

TEST(FormatTest, FormatsWithoutTruncation) {
    EXPECT_EQ(string_format("%s-%04d-%c", "log", 7, 'x'), "log-0007-x");
    const std::string longText(5000, 'z');
    EXPECT_EQ(string_format("[%s]", longText.c_str()), "[" + longText + "]");
    EXPECT_EQ(string_format("%s", ""), "");
    EXPECT_EQ(wstring_format(L"%ls=%d", L"\u4e2d", 42), L"\u4e2d=42");
    const std::wstring longWide(5000, L'\u6587');
    EXPECT_EQ(wstring_format(L"%ls!", longWide.c_str()), longWide + L"!");
}

TEST(ConvertUnicodeToUtf8Test, CopiesOrConvertsTheBlockOnly) {
    struct Case {
        std::string block;
        std::string text;  // without the terminator
    };
    const Case cases[] = {
        {"abc", "abc"},
        {"", ""},
        {std::string("\xff\xfe\x2d\x4e\x41\x00", 6),
         "\xef\xbb\xbf\xe4\xb8\xad"
         "A"},
        {std::string("\xff\xfe\x3d\xd8\x00\xde\x41", 7),
         "\xef\xbb\xbf\xf0\x9f\x98\x80"},                                  // odd byte
        {std::string("\xff\xfe\x00\xd8", 4), "\xef\xbb\xbf\xef\xbf\xbd"},  // lone surrogate
        {std::string("\xfe\xff\x4e\x2d", 4), std::string("\xfe\xff\x4e\x2d", 4)},
    };
    char* buffer = static_cast<char*>(std::malloc(4));  // an earlier buffer is freed
    for (const Case& c : cases) {
        std::vector<unsigned char> block(c.block.begin(), c.block.end());  // exactly sized
        int length = -1;
        ASSERT_EQ(
            ConvertUnicodeToUTF8(block.data(), static_cast<int>(block.size()), &buffer, &length),
            0);
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(length, static_cast<int>(c.text.size() + 1));
        EXPECT_EQ(std::string(buffer, c.text.size() + 1), c.text + std::string(1, '\0'));
    }
    zoFreeText(buffer);
    int length = 0;
    const int nullArgument = static_cast<int>(0x80000004u);
    EXPECT_EQ(ConvertUnicodeToUTF8(nullptr, 3, &buffer, &length), nullArgument);
    EXPECT_EQ(ConvertUnicodeToUTF8(nullptr, 0, nullptr, &length), nullArgument);
}

}  // namespace
