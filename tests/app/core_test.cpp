// The settings file's text and its safe replacement, and the reply dispatch by command code.
#include <gtest/gtest.h>
#include <json/json.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/settings.h"
#include "link/datagram.h"
#include "link/replydispatch.h"

namespace {

// Checks the settings functions and the reply dispatcher directly, with no window and no socket.
// The settings tests first take text through FormatSettings and ParseSettings in memory, then
// through a real file in a TempDir. The dispatch tests build raw bytes with Datagram, pass them to
// Dispatch with both the received length and the buffer's capacity, and compare what the bound
// lambdas recorded. Those lambdas hold references to locals of the test, so the recording vectors
// must live as long as datagrams are dispatched.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class TempDir {
public:
    TempDir() {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a pointer to a literal.
        char tmpl[] = "/tmp/zoappXXXXXX";
        path_ = mkdtemp(tmpl);
    }
    ~TempDir() { std::system(("rm -rf '" + path_ + "'").c_str()); }
    std::string File(const char* name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

}  // namespace

TEST(Settings, LayoutIsTheStyledWritersAndBytesRoundTrip) {
    const std::vector<std::string> accounts = {"", "admin", "quote\"back\\slash\ttab",
                                               "\xD5\xC5\xC8\xFD", std::string("a\x01z", 3)};
    for (const std::string& account : accounts) {
        const std::string text = FormatSettings(account);
        // A preset value shows that the parser really wrote its output, which matters for the
        // empty account.
        std::string back = "unchanged";
        ASSERT_EQ(kSettingsOk, ParseSettings(text, &back)) << text;
        EXPECT_EQ(account, back);
        // For text the styled writer keeps as it is, the layout is exactly its own.
        if (account.find('\xD5') == std::string::npos) {
            Json::Value root;
            root["account"] = account;
            EXPECT_EQ(Json::StyledWriter().write(root), text);
        }
    }
}

TEST(Settings, ReadsOnlyATextAccount) {
    struct Case {
        const char* text;
        int result;
        const char* account;
    } cases[] = {
        {"{\"account\":\"root\"}", kSettingsOk, "root"},
        {"/* c */ {\"account\":\"root\", \"x\":1}", kSettingsOk, "root"},
        {"{\"account\":7}", kSettingsOk, ""},
        {"{\"account\":[\"a\"]}", kSettingsOk, ""},
        {"{\"other\":\"a\"}", kSettingsOk, ""},
        {"\"root\"", kSettingsNotJson, ""},
        {"{\"account\":", kSettingsNotJson, ""},
        {"", kSettingsNotJson, ""},
    };
    for (const Case& c : cases) {
        // The expected "" for a non-text account is met only if ParseSettings clears what was
        // there. After kSettingsNotJson the string is not checked.
        std::string account = "before";
        EXPECT_EQ(c.result, ParseSettings(c.text, &account)) << c.text;
        if (c.result == kSettingsOk) {
            EXPECT_EQ(c.account, account) << c.text;
        }
    }
}

TEST(Settings, WriteReplacesTheFileWhole) {
    TempDir dir;
    const std::string path = dir.File("config.json");
    std::string account;
    EXPECT_EQ(kSettingsCannotOpen, ReadSettingsFile(path.c_str(), &account));
    // The long text goes first: if the second write left old bytes behind the new ones, the exact
    // comparison below would fail.
    ASSERT_EQ(kSettingsOk, WriteSettingsFile(path.c_str(), std::string(300, 'x')));
    ASSERT_EQ(kSettingsOk, WriteSettingsFile(path.c_str(), "ab"));
    EXPECT_EQ("{\n   \"account\" : \"ab\"\n}\n", ReadFile(path));
    EXPECT_NE(0, access((path + ".tmp").c_str(), F_OK));
    ASSERT_EQ(kSettingsOk, ReadSettingsFile(path.c_str(), &account));
    EXPECT_EQ("ab", account);
    // An unwritable place is reported and leaves nothing behind.
    EXPECT_EQ(kSettingsCannotWrite,
              WriteSettingsFile(dir.File("no/such/config.json").c_str(), "a"));
}

namespace {

// The -1 defaults lie outside a byte's range, so a handler that never ran differs from one that
// received 0.
struct Seen {
    int command = -1;
    int isFinal = -1;
    std::string body;
    std::size_t bodyLength = 0;
    int calls = 0;
};

std::vector<unsigned char> Datagram(std::uint8_t command, std::uint8_t isFinal,
                                    std::uint8_t direction, const std::string& body,
                                    std::uint32_t claimedLength) {
    // The filler is not zero, so the spare byte cannot end the body by chance. For "{}" the vector
    // has 10 bytes, 9 of them the datagram.
    std::vector<unsigned char> d(7 + body.size() + 1, 0xEE);  // one byte of room behind
    DatagramHeader h;
    h.command = command;
    h.isFinal = isFinal;
    h.direction = direction;
    h.bodyLength = claimedLength;
    WriteDatagramHeader(h, d.data());
    std::copy(body.begin(), body.end(), d.begin() + 7);
    return d;
}

}  // namespace

TEST(ReplyDispatch, HandsTheBodyToItsCommandAndDropsTheRest) {
    CReplyDispatcher dispatcher;
    // Sized before binding because the handlers index it by command code.
    std::vector<Seen> seen(CReplyDispatcher::kCommandCount);
    for (std::uint8_t c = 0; c < CReplyDispatcher::kCommandCount; ++c) {
        dispatcher.Bind(c, [&seen](const ReplyDatagram& r) {
            Seen& s = seen[r.command];
            s.command = r.command;
            s.isFinal = r.isFinal;
            // Copied, because the datagram's buffer is gone after each round of the loop below.
            s.body = r.body;
            s.bodyLength = r.bodyLength;
            ++s.calls;
        });
    }
    sockaddr_in from{};
    // Directions 0 and 1 both reach a handler; 2 is refused although its command is bound. Code 12
    // is the first past the table, 255 the largest a byte holds.
    struct Case {
        std::uint8_t command, isFinal, direction;
        std::string body;
        std::uint32_t claimed;
        int result;
    } cases[] = {
        {0, 1, 1, "{\"a\":1}", 7, kReplyDispatched},
        {11, 0, 0, "xyz", 9999, kReplyDispatched},  // the datagram's length counts, not the claim
        {2, 1, 2, "{}", 2, kReplyRequest},
        {12, 1, 1, "{}", 2, kReplyUnknown},
        {255, 1, 1, "{}", 2, kReplyUnknown},
    };
    for (const Case& c : cases) {
        auto d = Datagram(c.command, c.isFinal, c.direction, c.body, c.claimed);
        // Length and capacity differ by the spare byte: 10 and 11 for "xyz".
        EXPECT_EQ(c.result, dispatcher.Dispatch(d.data(), d.size() - 1, d.size(), from))
            << int(c.command);
    }
    EXPECT_EQ(1, seen[0].calls);
    EXPECT_EQ("{\"a\":1}", seen[0].body);
    EXPECT_EQ(1, seen[0].isFinal);
    EXPECT_EQ(1, seen[11].calls);
    EXPECT_EQ("xyz", seen[11].body);  // terminated right behind the datagram
    // 10 bytes received less the 7 of the header, whatever the header claims.
    EXPECT_EQ(3u, seen[11].bodyLength);
    EXPECT_EQ(0, seen[11].isFinal);
    EXPECT_EQ(0, seen[2].calls);

    // A runt, and a datagram that fills its buffer to the last byte, are refused.
    unsigned char runt[6] = {0, 1, 1, 0, 0, 0};
    // One byte short of the 7-byte header.
    EXPECT_EQ(kReplyTooShort, dispatcher.Dispatch(runt, sizeof runt, sizeof runt, from));
    auto full = Datagram(0, 1, 1, "{}", 2);
    EXPECT_EQ(kReplyNoRoom, dispatcher.Dispatch(full.data(), full.size(), full.size(), from));
    // Both refused datagrams carry command 0, so an unchanged count shows that neither reached its
    // handler.
    EXPECT_EQ(1, seen[0].calls);

    // An unbound code is dropped like an unknown one.
    dispatcher.Bind(5, nullptr);
    // The loop above had bound code 5, so the null handler must replace that one.
    auto five = Datagram(5, 1, 1, "{}", 2);
    EXPECT_EQ(kReplyUnknown, dispatcher.Dispatch(five.data(), five.size() - 1, five.size(), from));
}

TEST(ReplyDispatch, ATableBoundOutOfOrderReachesEachCommandsOwnHandler) {
    CReplyDispatcher dispatcher;
    std::vector<std::string> reached;
    // Keeps only the pointer to the name, which is enough for string literals.
    auto handler = [&reached](const char* name) {
        return [&reached, name](const ReplyDatagram&) { reached.push_back(name); };
    };
    dispatcher.Bind({
        {DeviceCommand::UploadAudio, handler("audio")},
        {DeviceCommand::Search, handler("search")},
        {DeviceCommand::Timing, handler("timing")},
        {DeviceCommand::Restart, handler("restart")},
        {DeviceCommand::Parameters, handler("parameters")},
    });
    // Codes start at 0, so the table needs one slot more than the highest code.
    static_assert(CReplyDispatcher::kCommandCount == kLastDeviceCommand + 1u);
    sockaddr_in from{};
    for (std::uint8_t c : {2, 0, 11, 9, 7, 5}) {
        auto d = Datagram(c, 1, 1, "{}", 2);
        dispatcher.Dispatch(d.data(), d.size() - 1, d.size(), from);
    }
    const std::vector<std::string> expected = {"restart", "search", "audio", "parameters",
                                               "timing"};  // 5 has no handler
    // Compares order as well as content; a handler wrongly run for 5 would add a sixth name.
    EXPECT_EQ(expected, reached);
}
