// The bounded request writer: layout and member order kept, text values escaped, requests that
// do not fit refused whole.
#include "link/request.h"

#include <gtest/gtest.h>

#include "../support/decimalcomma.h"
#include <json/json.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "link/base64.h"
#include "link/datagram.h"

namespace {

class RequestWriterTest : public ::testing::Test {
protected:
    void SetUp() override { buffer_ = owner_.GetSockBuffer(zolink::kSockBufferSize); }
    std::string Body() const {
        return std::string(reinterpret_cast<const char*>(buffer_->data) + 7, buffer_->length - 7);
    }
    bool AllZero() const {
        for (std::uint32_t i = 0; i < buffer_->capacity; ++i) {
            if (buffer_->data[i] != 0) return false;
        }
        return true;
    }
    int WriteRestart(const char* user, const char* password) {
        RequestWriter w(buffer_);
        w.Append("{\"userName\":\"%s\",", user);
        w.Append("\"userPassword\":\"%s\",", password);
        w.Append("\"ip\":\"%s\",", "10.77.0.1");
        w.Append("\"netWorkMacAddress\":\"%s\"}", "00:11:22:33:44:55");
        return w.Finish(DeviceCommand::Restart);
    }

    SockBufferOwner owner_;
    SockBuffer* buffer_ = nullptr;
};

Json::Value Parse(const std::string& text) {
    Json::CharReaderBuilder builder;
    builder["allowComments"] = false;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &root, &errors)) << errors;
    return root;
}

}  // namespace

TEST_F(RequestWriterTest, PlainRequestKeepsOrderAndHasNoSpaces) {
    ASSERT_EQ(WriteRestart("admin", "123456"), 0);
    EXPECT_EQ(Body(),
              "{\"userName\":\"admin\",\"userPassword\":\"123456\",\"ip\":\"10.77.0.1\","
              "\"netWorkMacAddress\":\"00:11:22:33:44:55\"}");
    EXPECT_EQ(buffer_->data[0], 2);
    EXPECT_EQ(buffer_->data[1], 1);
    EXPECT_EQ(buffer_->data[2], 2);
    EXPECT_EQ(ReadDatagramHeader(buffer_->data).bodyLength, buffer_->length - 7);
}

TEST_F(RequestWriterTest, OperatorTextCannotChangeTheStructure) {
    struct Case {
        const char* password;
        const char* onWire;
    };
    const Case cases[] = {
        {"a\"b", "a\\\"b"},
        {"a\\b", "a\\\\b"},
        {"\",\"ip\":\"6.6.6.6", "\\\",\\\"ip\\\":\\\"6.6.6.6"},
        {"l\nf\tt\rc\b\f", "l\\nf\\tt\\rc\\b\\f"},
        {"\x01\x1f\x7f", "\\u0001\\u001f\x7f"},
        // A code page 936 character whose second byte is a backslash comes back byte for byte.
        {"\xd5\x5c\xb0\xa1", "\xd5\\\\\xb0\xa1"},
        {"\xe5\xaf\x86\xe7\xa0\x81", "\xe5\xaf\x86\xe7\xa0\x81"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(WriteRestart("admin", c.password), 0) << c.password;
        const std::string body = Body();
        EXPECT_EQ(body, std::string("{\"userName\":\"admin\",\"userPassword\":\"") + c.onWire +
                            "\",\"ip\":\"10.77.0.1\",\"netWorkMacAddress\":\"00:11:22:33:44:55\"}");
        const Json::Value root = Parse(body);
        ASSERT_TRUE(root.isObject());
        EXPECT_EQ(root.getMemberNames().size(), 4u) << body;
        EXPECT_EQ(root["userPassword"].asString(), c.password);
        EXPECT_EQ(root["ip"].asString(), "10.77.0.1");
    }
}

TEST_F(RequestWriterTest, ConversionsBesideTextFollowPrintf) {
    RequestWriter w(buffer_);
    ASSERT_EQ(
        w.Append("%d|%u|%.2f|%02d:%02d|%lld|%x|%5s|%-5s|%.3s|%%|%c|%*d|%ld", -5, 4000000000u, 0.756,
                 7, 5, -1234567890123LL, 255u, "ab", "ab", "abcdef", '"', 4, 42, 123456789L),
        0);
    ASSERT_EQ(w.Finish(DeviceCommand::Parameters), 0);
    EXPECT_EQ(Body(),
              "-5|4000000000|0.76|07:05|-1234567890123|ff|   ab|ab   |abc|%|\\\"|  42|123456789");
}

TEST_F(RequestWriterTest, RawTextAndBase64GoInUnchanged) {
    std::string macs;
    macs += "\"";
    AppendJsonEscaped(macs, "aa\"bb");
    macs += "\",\"cc\"";
    RequestWriter w(buffer_);
    const unsigned char chunk[] = {'a', 'b', 'c', 'd'};
    ASSERT_EQ(w.Append("{\"netWorkMacAddress\":["), 0);
    ASSERT_EQ(w.AppendRaw(macs.c_str()), 0);
    ASSERT_EQ(w.Append("],\"data\":\""), 0);
    ASSERT_EQ(w.AppendBase64(chunk, 4), 0);
    ASSERT_EQ(w.Append("\"}"), 0);
    ASSERT_EQ(w.Finish(DeviceCommand::UpgradeApk), 0);
    EXPECT_EQ(Body(), "{\"netWorkMacAddress\":[\"aa\\\"bb\",\"cc\"],\"data\":\"YWJjZA==\"}");
    EXPECT_EQ(w.TextLength(), buffer_->length - 7);
}

TEST_F(RequestWriterTest, LongestTextFitsOneMoreIsRefusedWhole) {
    const std::string longest(zolink::kMaxRequestText, 'a');
    {
        RequestWriter w(buffer_);
        ASSERT_EQ(w.Append("%s", longest.c_str()), 0);
        ASSERT_EQ(w.Finish(DeviceCommand::ImportConfig), 0);
        // The largest IPv4 datagram, not the 65536-byte buffer: the system refuses more.
        EXPECT_EQ(buffer_->length, 65507u);
    }
    // Each way of writing, pushed one byte past the limit by its last piece.
    const std::string head(zolink::kMaxRequestText - 3, 'h');
    const std::string quotes(2, '"');          // four bytes once escaped
    const unsigned char three[3] = {1, 2, 3};  // four characters of Base64
    for (int way = 0; way < 4; ++way) {
        RequestWriter w(buffer_);
        ASSERT_EQ(w.AppendRaw(head.c_str()), 0);
        int last = 0;
        switch (way) {
            case 0:
                last = w.Append("%s", "abcd");
                break;
            case 1:
                last = w.Append("%s", quotes.c_str());
                break;
            case 2:
                last = w.AppendRaw("abcd");
                break;
            case 3:
                last = w.AppendBase64(three, 3);
                break;
        }
        EXPECT_EQ(last, -1) << "way " << way;
        EXPECT_TRUE(w.Failed());
        EXPECT_EQ(w.Append("}"), -1) << "a failed request stays failed";
        EXPECT_EQ(w.Finish(DeviceCommand::ImportConfig), -1);
        EXPECT_EQ(buffer_->length, 0u);
        EXPECT_TRUE(AllZero()) << "no partial datagram is left in the buffer, way " << way;
    }
    // Three bytes less still fit, escaped or encoded.
    for (int way = 0; way < 2; ++way) {
        RequestWriter w(buffer_);
        ASSERT_EQ(w.AppendRaw(head.c_str()), 0);
        EXPECT_EQ(way == 0 ? w.Append("%s", "\"a") : w.Append("%s", "abc"), 0);
        EXPECT_EQ(w.Finish(DeviceCommand::ImportConfig), 0);
    }
    // A buffer smaller than a datagram bounds the text by its own area, zero kept.
    SockBufferOwner small;
    SockBuffer* tiny = small.GetSockBuffer(16);
    RequestWriter fits(tiny);
    EXPECT_EQ(fits.AppendRaw("12345678"), 0);
    EXPECT_EQ(fits.Finish(DeviceCommand::Search), 0);
    EXPECT_EQ(tiny->length, 15u);
    RequestWriter over(tiny);
    EXPECT_EQ(over.AppendRaw("123456789"), -1);
}

TEST_F(RequestWriterTest, MissingBufferOrUnknownConversionIsRefused) {
    RequestWriter none(nullptr);
    EXPECT_TRUE(none.Failed());
    EXPECT_EQ(none.Append("{}"), -1);
    EXPECT_EQ(none.Finish(DeviceCommand::Search), -1);
    EXPECT_EQ(none.Text(), nullptr);

    SockBufferOwner tinyOwner;
    RequestWriter tiny(tinyOwner.GetSockBuffer(4));  // no room behind a header
    EXPECT_TRUE(tiny.Failed());
    EXPECT_EQ(tiny.Text(), nullptr);

    const char* unknown = "%n";  // never writes through a pointer argument
    int target = 7;
    RequestWriter w(buffer_);
    EXPECT_EQ(w.Append(unknown, &target), -1);
    EXPECT_EQ(target, 7);
    EXPECT_EQ(w.Finish(DeviceCommand::Search), -1);
}

// A program's toolkit sets the process locale from the environment; a decimal comma there must not
// reach the wire.
TEST_F(RequestWriterTest, NumbersIgnoreTheProcessLocale) {
    char local[16] = {};
    int appended = -1;
    bool german = false;
    RequestWriter w(buffer_);
    {
        CDecimalCommaLocale comma;
        german = comma.Name() != nullptr;
        if (german) std::snprintf(local, sizeof local, "%.2f", 0.756);
        appended = w.Append("{\"v\":%.2f,\"n\":%d}", 0.756, 1234567);
    }
    if (!german) GTEST_SKIP() << "no locale with a decimal comma could be made here";
    ASSERT_STREQ(local, "0,76");  // the locale was in force
    ASSERT_EQ(appended, 0);
    ASSERT_EQ(w.Finish(DeviceCommand::Parameters), 0);
    EXPECT_EQ(Body(), "{\"v\":0.76,\"n\":1234567}");
}
