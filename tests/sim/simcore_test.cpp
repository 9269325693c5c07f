// Unit tests of the simulated panels' behaviour, driven through Simulator::Handle without
// sockets: request checks, answers, and the device state each command changes.
#include <gtest/gtest.h>
#include <json/reader.h>

#include <fstream>
#include <memory>
#include <set>
#include <sstream>

#include "device.h"
#include "params.h"
#include "record.h"
#include "simulator.h"
#include "wire.h"

using namespace panelsim;

namespace {

// Numeric form with the first octet in the top byte, the form in which Outgoing carries
// destination and source, so tests can compare the two directly. Send uses it as the peer of every
// request, and the request bodies repeat the same address as text.
constexpr uint32_t kPc = (10u << 24) | (77u << 16) | 1u;  // 10.77.0.1
const char kPcText[] = "10.77.0.1";

// Builds the seven-byte header ahead of the body: command, final-fragment flag, direction, then
// the body length in four bytes, lowest byte first. A body of 300 bytes (0x012C) gives 2C 01 00
// 00. The defaults make a complete request; tests override fin or dir to build one that must be
// rejected.
std::string Request(uint8_t cmd, const std::string& body, uint8_t fin = 1, uint8_t dir = 2) {
    std::string d(7, '\0');
    d[0] = static_cast<char>(cmd);
    d[1] = static_cast<char>(fin);
    d[2] = static_cast<char>(dir);
    uint32_t n = static_cast<uint32_t>(body.size());
    for (int i = 0; i < 4; ++i) d[3 + i] = static_cast<char>((n >> (8 * i)) & 0xFF);
    return d + body;
}

// A text that does not parse is reported as a non-fatal failure together with the text itself, and
// the caller still gets a value back, so the checks after it run as well.
Json::Value Parse(const std::string& text) {
    Json::Value v;
    std::string err;
    EXPECT_EQ(0, ParseStrictObject(text, v, false, err)) << err << "\n" << text;
    return v;
}

// Holds one simulator and the verdict of the latest datagram. Each test builds its own Rig, so
// passwords, counters and parameters changed by one test never reach another.
struct Rig {
    std::unique_ptr<Simulator> sim;
    Verdict last;

    // Loads the default parameter document first, because GenerateDevices takes it as the source
    // of the devices' parameters. Device 0 gets the base address itself, and with a 16-bit prefix
    // it shares a subnet with the simulated PC. The check is EXPECT because the fatal ASSERT
    // macros cannot be used in a constructor.
    explicit Rig(int count = 3, SimConfig config = {}) {
        Json::Value params;
        std::string why;
        EXPECT_EQ(0, LoadDocument(DefaultDocumentText(), params, why)) << why;
        GenerateOptions g;
        g.count = count;
        g.ipBase = "10.77.1.1";
        g.prefix = 16;
        sim = std::make_unique<Simulator>(config, GenerateDevices(g, params));
    }

    // Returns a reference into the simulator's own list, so a test can read the state a command
    // left behind and also prepare a device by writing to it before sending.
    Device& Dev(int i) { return sim->Devices()[static_cast<size_t>(i)]; }
    std::string Mac(int i) { return Dev(i).mac; }

    // Feeds one datagram through Handle and returns what the devices would send, in sending order.
    // The clock stays at 0 unless a caller passes a time. The same verdict object goes into every
    // call, so look at it before the next Send.
    std::vector<Outgoing> Send(const std::string& datagram, long long now = 0) {
        std::vector<Outgoing> out;
        Peer from{kPc, 9999, 2};
        sim->Handle(reinterpret_cast<const uint8_t*>(datagram.data()), datagram.size(), from, now,
                    out, last);
        return out;
    }

    // Answer bodies, fragments joined per answer.
    std::vector<std::string> Bodies(const std::string& datagram) {
        // Fragments are joined purely by arrival order: the seven header bytes are dropped and the
        // text is collected until a fragment has its final flag set. This holds while each
        // device's fragments arrive together; when answers of several devices interleave, a test
        // must use Send and sort the fragments itself.
        std::vector<std::string> bodies;
        std::string acc;
        for (const Outgoing& o : Send(datagram)) {
            EXPECT_EQ(1, o.bytes[2]) << "answers carry direction 1";
            acc += o.bytes.substr(7);
            if (o.bytes[1] != 0) {
                bodies.push_back(acc);
                acc.clear();
            }
        }
        // Text left over here means that the last answer never had its final flag set, which would
        // otherwise go unnoticed because the unfinished body is not in the list.
        EXPECT_TRUE(acc.empty()) << "answer without its final fragment";
        return bodies;
    }

    // The one result answer of a request.
    Json::Value Result(const std::string& datagram) {
        // For commands that must give exactly one answer. With none, a null value is returned,
        // whose errorCode reads as 0, so it is the size check here that reports the missing answer
        // and not the caller's comparison.
        auto bodies = Bodies(datagram);
        EXPECT_EQ(1u, bodies.size()) << last.error;
        return bodies.empty() ? Json::Value() : Parse(bodies[0]);
    }

    // The account, address and MAC members: "ip" ahead of the MAC as in restart, restore and
    // address changes, or behind it (macFirst) as in time, export, parameters and log requests.
    std::string Account(int i, const std::string& password = "123456", bool macFirst = false) {
        // The result has no braces, so callers can append further members before closing the
        // object. The password goes into the text unchanged, so one that contains a quote must be
        // passed already escaped for JSON.
        const std::string ip = "\"ip\":\"10.77.0.1\"";
        const std::string mac = "\"netWorkMacAddress\":\"" + Mac(i) + "\"";
        return "\"userName\":\"admin\",\"userPassword\":\"" + password + "\"," +
               (macFirst ? mac + "," + ip : ip + "," + mac);
    }
};

// Calls the header check directly, without a device. The truncated case keeps 8 bytes, the 7 of
// the header and 1 of the body, while the length field still says 2. The short case gives its
// length explicitly, since its zero bytes would otherwise end the string.
TEST(SimHeader, AcceptsOnlyWellFormedRequests) {
    struct Case {
        std::string datagram;
        bool ok;
    } cases[] = {
        {Request(0, "{\"ip\":\"1.2.3.4\"}"), true},
        {Request(11, "{}"), true},
        {Request(12, "{}"), false},                       // unknown command
        {Request(0, "{}", 0), false},                     // a request is never a fragment
        {Request(0, "{}", 1, 1), false},                  // an answer, not a request
        {std::string("\x00\x01\x02\x02\x00", 5), false},  // shorter than the header
        {Request(0, "{}").substr(0, 8), false},           // body shorter than bodyLength
        {Request(0, "{}") + "x", false},                  // body longer than bodyLength
    };
    for (const Case& c : cases) {
        // A fresh header and reason for each case keep a rejected datagram from leaving values
        // behind for the next one.
        Header h;
        std::string why;
        EXPECT_EQ(c.ok ? 0 : -1,
                  CheckRequestHeader(reinterpret_cast<const uint8_t*>(c.datagram.data()),
                                     c.datagram.size(), h, why))
            << Hex(reinterpret_cast<const uint8_t*>(c.datagram.data()), c.datagram.size());
    }
}

// Sends the restart command with one well-formed body and seven damaged ones. The command has a
// counter, so a damaged body that was obeyed without an answer would show up too.
TEST(SimHeader, MalformedRequestsAreNotAnswered) {
    Rig rig;
    const std::string good = "{" + rig.Account(0) + "}";
    const std::string bodies[] = {
        "{" + rig.Account(0) + "}",
        "{" + rig.Account(0) + "}x",                        // trailing text
        "/*c*/{" + rig.Account(0) + "}",                    // comment
        "{" + rig.Account(0) + ",}",                        // trailing comma
        "{" + rig.Account(0) + ",\"ip\":\"10.77.0.1\"}",    // duplicate member
        "[" + good + "]",                                   // not an object
        std::string(5000, '[') + std::string(5000, ']'),    // nesting beyond any limit
        "{" + rig.Account(0) + "}" + std::string(1, '\0'),  // a terminating zero
    };
    // The control case: the undamaged body must be answered, or the silence checked in the loop
    // would prove nothing.
    EXPECT_EQ(1u, rig.Send(Request(2, bodies[0])).size());
    // Starts at 1 to skip the control. Each damaged body must leave no answer, an invalid verdict
    // and a reason in the verdict, since the reason is the one trace a dropped request leaves.
    for (size_t i = 1; i < sizeof bodies / sizeof bodies[0]; ++i) {
        EXPECT_TRUE(rig.Send(Request(2, bodies[i])).empty()) << bodies[i].substr(0, 80);
        EXPECT_FALSE(rig.last.valid);
        EXPECT_FALSE(rig.last.error.empty());
    }
    // The single restart is the one from the control body.
    EXPECT_EQ(1, rig.Dev(0).restarts);
}

TEST(SimSearch, EveryDeviceAnswersWithAllMembersInOrder) {
    Rig rig(4);
    auto bodies = rig.Bodies(Request(0, "{\"ip\":\"10.77.0.1\"}"));
    ASSERT_EQ(4u, bodies.size());
    // Member order is part of the answer. It has to be checked on the text through
    // TopLevelMembers, because a parsed Json::Value keeps its members sorted by name and loses the
    // order in which they were written.
    const char* order[] = {
        "pcServerIp",     "deviceId",          "netWorkType",      "authorization",
        "hardVersion",    "deviceModel",       "softVersion",      "arithmeticVersion",
        "modelVersion",   "netWorkMacAddress", "netWorkIpAddress", "netWorkmask",
        "netWorkGateway", "netWorkDns1",       "netWorkDns2",      "simNo",
        "productModel"};
    // Sets drop duplicates, so four entries in each at the end prove that no two of the four
    // devices share a MAC, an id or an address.
    std::set<std::string> macs, ids, ips;
    for (const std::string& b : bodies) {
        auto members = TopLevelMembers(b);
        // Fatal on purpose: the loop below indexes 17 members and would run past the end of a
        // shorter list.
        ASSERT_EQ(17u, members.size()) << b;
        for (size_t k = 0; k < 17; ++k) EXPECT_EQ(order[k], members[k].first);
        Json::Value v = Parse(b);
        EXPECT_EQ(kPcText, v["pcServerIp"].asString());
        // The type must be a bare number in the answer; a quoted digit would fail here.
        EXPECT_TRUE(v["netWorkType"].isInt());
        macs.insert(v["netWorkMacAddress"].asString());
        ids.insert(v["deviceId"].asString());
        ips.insert(v["netWorkIpAddress"].asString());
    }
    EXPECT_EQ(4u, macs.size());
    EXPECT_EQ(4u, ids.size());
    EXPECT_EQ(4u, ips.size());
}

TEST(SimSearch, FragmentsInterleaveAndRouteByMode) {
    SimConfig c;
    c.fragments = 3;
    c.interleave = true;
    c.reply = ReplyMode::Auto;
    Rig rig(2, c);
    // Device 1 sits on a factory subnet: in auto mode it must answer by broadcast.
    rig.Dev(1).ip = "192.168.1.10";
    // With this 24-bit mask the PC's address lies outside the device's subnet, while device 0
    // keeps its generated address in the PC's subnet. The two devices therefore cover both
    // branches of the automatic reply mode.
    rig.Dev(1).mask = "255.255.255.0";
    auto out = rig.Send(Request(0, "{\"ip\":\"10.77.0.1\"}"));
    // Two devices with three fragments each. The count is fatal because the loop and the joining
    // below index all six.
    ASSERT_EQ(6u, out.size());
    uint32_t a0 = 0, a1 = 0;
    ParseIpv4(rig.Dev(0).ip, a0);
    ParseIpv4(rig.Dev(1).ip, a1);
    // Even positions belong to device 0 and odd ones to device 1, so the order is first fragment
    // of both, second of both, third of both. Positions 4 and 5 are therefore the final ones. The
    // broadcast flag is set for device 1 alone, yet the destination still names the PC in both
    // cases.
    for (size_t k = 0; k < 6; ++k) {
        EXPECT_EQ(k % 2 == 0 ? a0 : a1, out[k].source) << "fragments alternate between devices";
        EXPECT_EQ(k >= 4 ? 1 : 0, out[k].bytes[1]) << "only the third fragment is final";
        EXPECT_EQ(k % 2 == 1, out[k].broadcast);
        EXPECT_EQ(kPc, out[k].destination);
        EXPECT_EQ(9999, out[k].port);
    }
    // Positions 0, 2 and 4 are device 0's fragments. No single fragment has to be valid JSON, so
    // they are joined without their headers before parsing.
    std::string joined = out[0].bytes.substr(7) + out[2].bytes.substr(7) + out[4].bytes.substr(7);
    EXPECT_EQ(rig.Mac(0), Parse(joined)["netWorkMacAddress"].asString());
}

TEST(SimAccount, WrongUserOrPasswordIsRefused) {
    SimConfig c;
    // The index is the command byte and the value is the error to answer with: a password change
    // is refused with 3 even though the account in the request is right.
    c.forcedErrors[5] = 3;
    Rig rig(1, c);
    struct Case {
        uint8_t cmd;
        std::string extra;
        std::string user, password;
        int code;
    } cases[] = {
        {2, "", "admin", "bad", 2},
        {2, "", "root", "123456", 1},
        {1, "", "admin", "", 2},
        {5, ",\"newPassword\":\"abc\"", "admin", "123456", 3},  // forced by --error
    };
    // Every row goes to the same device, and each refusal must still name that device's MAC and
    // the PC's address, so the tool can tell which panel refused.
    for (const Case& k : cases) {
        const std::string head =
            "{\"userName\":\"" + k.user + "\",\"userPassword\":\"" + k.password + "\",";
        const std::string ip = "\"ip\":\"10.77.0.1\"";
        const std::string mac = "\"netWorkMacAddress\":\"" + rig.Mac(0) + "\"";
        // The members have to follow the order of the command, or the answer would be the format
        // error 6 and not the account error under test. A password change puts the new password
        // between MAC and address, commands 1 and 2 put the address first, and the remaining form
        // puts the MAC first.
        std::string body = k.cmd == 5   ? head + mac + k.extra + "," + ip + "}"
                           : k.cmd <= 2 ? head + ip + "," + mac + k.extra + "}"
                                        : head + mac + "," + ip + k.extra + "}";
        Json::Value r = rig.Result(Request(k.cmd, body));
        EXPECT_EQ(k.code, r["errorCode"].asInt()) << body;
        EXPECT_EQ(rig.Mac(0), r["netWorkMacAddress"].asString());
        EXPECT_EQ(kPcText, r["pcServerIp"].asString());
    }
    // An account of the wrong type, or a member the command does not have, is a format error.
    const std::string odd[] = {
        "{\"userName\":5,\"userPassword\":\"123456\",\"ip\":\"10.77.0.1\",\"netWorkMacAddress\":"
        "\"" +
            rig.Mac(0) + "\"}",
        "{" + rig.Account(0) + ",\"force\":1}",
        "{\"userName\":\"admin\",\"ip\":\"10.77.0.1\",\"netWorkMacAddress\":\"" + rig.Mac(0) +
            "\"}",
    };
    for (const std::string& body : odd)
        EXPECT_EQ(6, rig.Result(Request(2, body))["errorCode"].asInt()) << body;
    // A refused export or log download gets a result reply instead of its data, as the panels
    // answer: the MAC and errorCode 2, no piece, no document.
    const std::string wrong =
        "{\"userName\":\"admin\",\"userPassword\":\"x\",\"netWorkMacAddress\":\"" + rig.Mac(0) +
        "\",\"ip\":\"10.77.0.1\"";
    // Both downloads would normally answer with data, so the same wrong password is tried on each.
    // The log request ends after the address, while the export also needs the device's own product
    // model.
    for (const std::string& request :
         {Request(10, wrong + "}"),
          Request(8, wrong + ",\"productModel\":\"" + rig.Dev(0).productModel + "\"}")}) {
        const Json::Value answer = rig.Result(request);
        EXPECT_EQ(2, answer["errorCode"].asInt());
        EXPECT_EQ(rig.Mac(0), answer["netWorkMacAddress"].asString());
        EXPECT_EQ("10.77.0.1", answer["pcServerIp"].asString());
        // Three members are the address, the MAC and the error code, which rules out a refusal
        // that carries part of the data along.
        EXPECT_EQ(3u, answer.size()) << answer.toStyledString();
        EXPECT_EQ("wrong password", rig.last.error);
    }
    // None of the refusals above may count as a performed action. The password check matters most
    // for the forced error: that request had a valid account and a usable new password, and still
    // must not change anything.
    EXPECT_EQ(0, rig.Dev(0).exports + rig.Dev(0).logDownloads);
    EXPECT_EQ(0, rig.Dev(0).restarts);
    EXPECT_EQ(0, rig.Dev(0).restores);
    EXPECT_EQ("123456", rig.Dev(0).userPassword);
}

TEST(SimPassword, NewPasswordIsStored) {
    Rig rig(2);
    // Sends a password change to device 0 and returns its error code. Both passwords are pasted
    // into the JSON text as they are, so the caller writes escapes as they appear in JSON.
    auto change = [&](const std::string& old, const std::string& neu) {
        return rig
            .Result(Request(5, "{\"userName\":\"admin\",\"userPassword\":\"" + old +
                                   "\",\"netWorkMacAddress\":\"" + rig.Mac(0) +
                                   "\",\"newPassword\":\"" + neu +
                                   "\",\"ip\":\"10.77.0.1\"}"))["errorCode"]
            .asInt();
    };
    // The request holds a backslash and a quote, and the device must store the quote alone: the
    // password is kept in its decoded form, not as the text of the request.
    EXPECT_EQ(0, change("123456", "pa\\\"ss"));
    EXPECT_EQ("pa\"ss", rig.Dev(0).userPassword);
    EXPECT_EQ("123456", rig.Dev(1).userPassword) << "only the named device changes";
    // The old password has just been replaced, so using it again is an account error (2). The next
    // call has the right old password but an empty new one, which is refused for its content (3).
    EXPECT_EQ(2, change("123456", "again"));
    EXPECT_EQ(3, change("pa\\\"ss", "")) << "an empty password does not conform";
    // A PC writes its own code page (here GBK): the bytes are kept as they came.
    EXPECT_EQ(0, change("pa\\\"ss",
                        "\xC3\xDC\xC2\xEB"
                        "1"));
    // The literal is split before the digit because a hex escape takes as many hex digits as
    // follow; written in one piece, the 1 would become part of the last escape.
    EXPECT_EQ(
        "\xC3\xDC\xC2\xEB"
        "1",
        rig.Dev(0).userPassword);
    // The state text must carry the same raw bytes, neither converted to UTF-8 nor escaped.
    EXPECT_NE(std::string::npos, DeviceStateText(rig.Dev(0))
                                     .find("\"userPassword\":\"\xC3\xDC\xC2\xEB"
                                           "1\""));
    // Using the raw bytes as the old password proves that the comparison works on bytes as well,
    // and it puts the earlier password back for the restart below.
    EXPECT_EQ(0, change("\xC3\xDC\xC2\xEB"
                        "1",
                        "pa\\\"ss"));
    // The changed password must be the one other commands check against, not just the password
    // command itself.
    Json::Value r = rig.Result(Request(2, "{" + rig.Account(0, "pa\\\"ss") + "}"));
    EXPECT_EQ(0, r["errorCode"].asInt());
}

TEST(SimAddress, StaticAndDhcpChanges) {
    Rig rig(1);
    // Returns the whole outgoing packet rather than its parsed body, since a later check needs the
    // source address. Callers skip the seven header bytes before parsing.
    auto change = [&](const std::string& info) {
        std::vector<Outgoing> out =
            rig.Send(Request(3, "{" + rig.Account(0) + ",\"addressInfo\":" + info + "}"));
        EXPECT_EQ(1u, out.size());
        return out.empty() ? Outgoing() : out[0];
    };
    // Builds the static form with all its members in the order the device expects, so that a row
    // using it can fail through the values alone.
    auto info = [](const std::string& ip, const std::string& mask, const std::string& gw) {
        return "{\"dhcp\":0,\"wiredIpv4Address\":\"" + ip + "\",\"wiredIpv4Netmask\":\"" + mask +
               "\",\"wiredIpv4Gateway\":\"" + gw +
               "\",\"wiredIpv4dDns1\":\"10.77.0.1\",\"wiredIpv4dDns2\":\"0.0.0.0\"}";
    };
    // The rows separate two kinds of refusal: 7 for a complete request whose values cannot be
    // used, 6 for one whose members or types are wrong. In the gateway row the mask covers two
    // octets, and 10.78 differs from the address's 10.77. An empty gateway counts as a bad value,
    // not as a missing member.
    struct Case {
        std::string info;
        int code;
    } refused[] = {
        {info("10.77.1.300", "255.255.0.0", "10.77.0.1"), 7},  // octet above 255
        {info("10.77.1.9", "255.0.255.0", "10.77.0.1"), 7},    // mask with holes
        {info("10.77.1.9", "255.255.0.0", "10.78.0.1"), 7},    // gateway off the subnet
        {info("10.77.1.9", "255.255.0.0", ""), 7},
        {"{\"dhcp\":0,\"wiredIpv4Address\":\"10.77.1.9\"}", 6},  // members missing
        {"{\"dhcp\":2}", 6},
        {"{\"dhcp\":1,\"wiredIpv4dns1\":\"1.1.1.1\"}", 6},   // misspelt key
        {"{\"dhcp\":1,\"wiredIpv4dDns1\":\"1.1.1.1\"}", 6},  // DHCP carries dhcp alone
    };
    for (const Case& c : refused)
        EXPECT_EQ(c.code, Parse(change(c.info).bytes.substr(7))["errorCode"].asInt()) << c.info;
    // None of the eight refusals may have touched the address.
    EXPECT_EQ("10.77.1.1", rig.Dev(0).ip);

    // Keeps the old address as a number, because the answer to the accepted change is compared by
    // its source.
    uint32_t oldIp = 0;
    ParseIpv4("10.77.1.1", oldIp);
    Outgoing ok = change(info("10.77.2.50", "255.255.0.0", "10.77.0.1"));
    EXPECT_EQ(0, Parse(ok.bytes.substr(7))["errorCode"].asInt());
    EXPECT_EQ(oldIp, ok.source) << "the answer leaves before the change applies";
    EXPECT_EQ("10.77.2.50", rig.Dev(0).ip);
    auto events = rig.sim->TakeAddressEvents();
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ("10.77.1.1", events[0].oldIp);
    EXPECT_EQ("10.77.2.50", events[0].newIp);
    EXPECT_EQ(16, events[0].newPrefix);

    // DHCP is accepted when dhcp is the sole member, the counterpart of the refused row that added
    // a DNS server to it.
    EXPECT_EQ(0, Parse(change("{\"dhcp\":1}").bytes.substr(7))["errorCode"].asInt());
    EXPECT_TRUE(rig.Dev(0).dhcp);
    // One static and one DHCP change were accepted; the refused ones are not counted.
    EXPECT_EQ(2, rig.Dev(0).addressChanges);
}

TEST(SimTime, ManualAndNtpSynchronisation) {
    Rig rig(1);
    // The tail is everything behind the address, starting without a comma and without the closing
    // brace, so each call can vary the members of the time request itself.
    auto sync = [&](const std::string& tail) {
        return rig
            .Result(Request(7,
                            "{\"userName\":\"admin\",\"userPassword\":\"123456\","
                            "\"netWorkMacAddress\":\"" +
                                rig.Mac(0) + "\",\"ip\":\"10.77.0.1\"," + tail + "}"))["errorCode"]
            .asInt();
    };
    // These four are complete requests with unusable values, hence 7: a 29 February in a year that
    // is not a leap year, hour 24, a sign in place of a digit, and fields without their leading
    // zero. The last two would pass a lenient number reader.
    EXPECT_EQ(
        7, sync("\"ntp\":0,\"synPlatformTime\":0,\"date\":\"2023/02/29\",\"time\":\"07:08:09\""));
    EXPECT_EQ(
        7, sync("\"ntp\":0,\"synPlatformTime\":0,\"date\":\"2024/03/05\",\"time\":\"24:00:00\""));
    EXPECT_EQ(
        7, sync("\"ntp\":0,\"synPlatformTime\":0,\"date\":\"2024/+3/05\",\"time\":\"07:08:09\""));
    EXPECT_EQ(7,
              sync("\"ntp\":0,\"synPlatformTime\":0,\"date\":\"2024/3/5\",\"time\":\"7:08:09\""));
    // Manual time without date and time lacks members, and a quoted ntp has the wrong type, so
    // both are format errors (6) and not bad values.
    EXPECT_EQ(6, sync("\"ntp\":0,\"synPlatformTime\":0"));
    EXPECT_EQ(6, sync("\"ntp\":\"1\",\"synPlatformTime\":0"));
    // The clock stays null until a request is accepted, which shows that none of the six refusals
    // stored anything.
    EXPECT_TRUE(rig.Dev(0).clock.isNull());
    EXPECT_EQ(
        0, sync("\"ntp\":0,\"synPlatformTime\":1,\"date\":\"2024/03/05\",\"time\":\"07:08:09\""));
    EXPECT_EQ("2024/03/05", rig.Dev(0).clock["date"].asString());
    EXPECT_EQ("07:08:09", rig.Dev(0).clock["time"].asString());
    // Switching to NTP must replace the stored clock and not merge into it: the date from the
    // manual setting has to be gone afterwards.
    EXPECT_EQ(0, sync("\"ntp\":1,\"synPlatformTime\":1"));
    EXPECT_EQ(1, rig.Dev(0).clock["ntp"].asInt());
    EXPECT_FALSE(rig.Dev(0).clock.isMember("date"));
}

// The set request as the tool writes it: restoreDefault first in every entity, items with the
// members of their kind, floats with two decimals, tips with the current prompt first.
std::string SetBody(Rig& rig, int dev, const std::string& algoItems, const std::string& vaItems) {
    // The account members have an order of their own here, with deviceRequestParams 1 marking a
    // set between user name and password. It differs from Account, which is why that helper is not
    // used.
    std::string b =
        "{\"ip\":\"10.77.0.1\",\"userName\":\"admin\",\"deviceRequestParams\":1,"
        "\"userPassword\":\"123456\",\"netWorkMacAddress\":\"" +
        rig.Mac(dev) + "\"";
    const std::string rd = "\"restoreDefault\":{\"value\":0,\"defaultValue\":0}";
    // Every entity is written even when nothing is put into it, because a set that lacks one is a
    // format error. The entities follow the order of Entities(), and the caller's items go behind
    // restoreDefault, so each item string must begin with a comma.
    for (const EntitySpec& e : Entities()) {
        b += std::string(",\"") + e.key + "\":{" + rd;
        if (std::string(e.key) == "panelAlgoParamsEntity") b += algoItems;
        if (std::string(e.key) == "panelVideoAudioEntity") b += vaItems;
        // The restart time is always written, since a set without it is refused. It is 4:30
        // against a default of 3:00, so a test can tell a stored value from a default one.
        if (std::string(e.key) == "panelRestartManagerEntity")
            b += ",\"scheduledRestartTime\":{\"hour\":4,\"minute\":30,\"defaultHour\":3,"
                 "\"defaultMinute\":0}";
        b += "}";
    }
    return b + "}";
}

TEST(SimParameters, GetAnswerCarriesTheWholeDocument) {
    Rig rig(1);
    auto bodies =
        rig.Bodies(Request(9,
                           "{\"userName\":\"admin\",\"userPassword\":\"123456\","
                           "\"netWorkMacAddress\":\"" +
                               rig.Mac(0) + "\",\"ip\":\"10.77.0.1\",\"deviceRequestParams\":0}"));
    ASSERT_EQ(1u, bodies.size());
    const std::string& text = bodies[0];
    auto members = TopLevelMembers(text);
    // The address and the MAC take the first two places, and the entities follow from index 2 in
    // the order of Entities(). The count is fatal because the loop indexes with that offset.
    ASSERT_EQ(13u, members.size());
    EXPECT_EQ("pcServerIp", members[0].first);
    EXPECT_EQ("netWorkMacAddress", members[1].first);
    size_t items = 0;
    for (size_t k = 0; k < Entities().size(); ++k) {
        EXPECT_EQ(Entities()[k].key, members[k + 2].first);
        Json::Value entity;
        // Each member's text is parsed by itself, so the number of items can be compared with the
        // specification entity by entity.
        ASSERT_EQ(0, ParseValue(members[k + 2].second, entity));
        EXPECT_EQ(Entities()[k].items.size(), entity.size())
            << "every item of " << Entities()[k].key;
        items += entity.size();
    }
    EXPECT_EQ(75u, items);
    // The audio/video entity: numbers as quoted decimals, default prompt ahead of the current.
    std::string va(members[6].second);
    // The searches run on the raw text, since whether a number is quoted and which member comes
    // first are lost or blurred after parsing.
    EXPECT_NE(std::string::npos,
              va.find("\"audioVolumeValue\":{\"min\":\"0\",\"max\":\"15\",\"value\":\"8\""));
    // Both positions are searched from the key of the prompt item. The marker for the current
    // prompt includes its opening quote, so it cannot match inside defaultValue.
    size_t tips = va.find("\"audioVolumeSuccessTips\"");
    ASSERT_NE(std::string::npos, tips);
    size_t def = va.find("defaultValue", tips);
    size_t cur = va.find("\"value\"", tips);
    EXPECT_LT(def, cur);
    EXPECT_NE(std::string::npos,
              va.find("\"index\":\"1\",\"type\":\"0\",\"fileName\":\"欢迎光临\"", cur));
    // A colon directly followed by 0 would be an unquoted number, which must not occur anywhere in
    // this entity.
    EXPECT_EQ(std::string::npos, va.find(":0"));
    // Elsewhere numbers are numbers.
    EXPECT_NE(
        std::string::npos,
        text.find("\"threshold\":{\"min\":0.0,\"max\":1.0,\"value\":0.8,\"defaultValue\":0.8}"));
}

TEST(SimParameters, SetIsCheckedStrictlyAndStored) {
    Rig rig(1);
    // A complete prompt item for the accepted set: current prompt, default prompt, then the range,
    // which contains the chosen prompt with index 3.
    const std::string tips =
        ",\"audioVolumeSuccessTips\":{\"value\":{\"index\":3,\"type\":1,\"fileName\":\"welcome\"},"
        "\"defaultValue\":{\"index\":0,\"type\":0,\"fileName\":\"识别成功\"},\"range\":["
        "{\"index\":0,\"type\":0,\"fileName\":\"识别成功\"},{\"index\":3,\"type\":1,\"fileName\":"
        "\"welcome\"}]}";
    // Each row damages one item of an otherwise acceptable set. A value outside its min and max,
    // or an hour of 25, gives 7. A wrong type, an unknown key, an extra member or a missing one
    // gives 6. The value 18446744073709551615 is 2^64-1, too large for any signed 64-bit integer,
    // and is expected to count as a format error.
    struct Case {
        std::string algo, va;
        int code;
    } refused[] = {
        {",\"threshold\":{\"min\":0.00,\"max\":1.00,\"value\":1.20,\"defaultValue\":0.80}", "", 7},
        {",\"threshold\":{\"min\":0.00,\"max\":1.00,\"value\":\"0.5\",\"defaultValue\":0.80}", "",
         6},
        {",\"thresh\":{\"value\":1,\"defaultValue\":1}", "", 6},
        {",\"liveStateSwitch\":{\"value\":1,\"defaultValue\":1,\"extra\":0}", "", 6},
        {",\"liveStateSwitch\":{\"value\":true,\"defaultValue\":1}", "", 6},
        {",\"minFaceSize\":{\"min\":40,\"max\":400,\"value\":20,\"defaultValue\":80}", "", 7},
        {",\"liveDetectionTime\":{\"start\":{\"hour\":25,\"minute\":0,\"defaultHour\":0,"
         "\"defaultMinute\":0},"
         "\"end\":{\"hour\":23,\"minute\":59,\"defaultHour\":23,\"defaultMinute\":59}}",
         "", 7},
        {"",
         ",\"audioVolumeValue\":{\"min\":\"0\",\"max\":\"15\",\"value\":\"9\",\"defaultValue\":"
         "\"8\"}",
         6},
        {"", ",\"audioVolumeSuccessTips\":{\"value\":{\"index\":3,\"type\":1}}", 6},
        {",\"roiWidth\":{\"min\":0,\"max\":800,\"value\":18446744073709551615,\"defaultValue\":"
         "600}",
         "", 6},
        {",\"compareIntervalTime\":{\"min\":1,\"max\":10,\"value\":[3],\"defaultValue\":3}", "", 6},
        {",\"liveDetectionTime\":{\"start\":7,\"end\":{}}", "", 6},
    };
    // A copy, not a reference, so it still holds the old state when the device is compared with it
    // after all the refusals.
    Json::Value before = rig.Dev(0).params;
    for (const Case& c : refused) {
        Json::Value r = rig.Result(Request(9, SetBody(rig, 0, c.algo, c.va)));
        EXPECT_EQ(c.code, r["errorCode"].asInt()) << c.algo << c.va;
        // Unlike the refusals of the other commands, the answer to a refused parameter set carries
        // no MAC.
        EXPECT_FALSE(r.isMember("netWorkMacAddress"));
    }
    EXPECT_EQ(before, rig.Dev(0).params) << "a refused set changes nothing";
    // A set that misses an entity is a format error too.
    std::string missing = SetBody(rig, 0, "", "");
    // Cuts the text at the comma before the entity and closes the object again, so the request
    // stays valid JSON and the missing entity is its one defect.
    size_t rom = missing.find(",\"panelRomSettingEntity\"");
    missing = missing.substr(0, rom) + "}";
    EXPECT_EQ(6, rig.Result(Request(9, missing))["errorCode"].asInt());

    const std::string algo =
        ",\"liveStateSwitch\":{\"value\":0,\"defaultValue\":1}"
        ",\"threshold\":{\"min\":0.00,\"max\":1.00,\"value\":0.75,\"defaultValue\":0.80}";
    // A set sends the volume as bare numbers, although the device's own answer quotes them. The
    // refused row above shows that the quoted form is not taken back.
    const std::string va =
        ",\"audioVolumeValue\":{\"min\":0,\"max\":15,\"value\":12,\"defaultValue\":8}" + tips;
    Json::Value r = rig.Result(Request(9, SetBody(rig, 0, algo, va)));
    EXPECT_EQ(0, r["errorCode"].asInt()) << rig.last.error;
    EXPECT_EQ(kPcText, r["pcServerIp"].asString());
    const Json::Value& p = rig.Dev(0).params;
    EXPECT_EQ(0, p["panelAlgoParamsEntity"]["liveStateSwitch"]["value"].asInt());
    // Value and default are separate: the set changed the value to 0, and the default must still
    // be 1 for the resets below to work.
    EXPECT_EQ(1, p["panelAlgoParamsEntity"]["liveStateSwitch"]["defaultValue"].asInt());
    EXPECT_DOUBLE_EQ(0.75, p["panelAlgoParamsEntity"]["threshold"]["value"].asDouble());
    EXPECT_EQ(12, p["panelVideoAudioEntity"]["audioVolumeValue"]["value"].asInt());
    EXPECT_EQ("welcome",
              p["panelVideoAudioEntity"]["audioVolumeSuccessTips"]["value"]["fileName"].asString());
    EXPECT_EQ(2u, p["panelVideoAudioEntity"]["audioVolumeSuccessTips"]["range"].size());
    EXPECT_EQ(4, p["panelRestartManagerEntity"]["scheduledRestartTime"]["hour"].asInt());
    // One write after many refused sets: only the accepted request counts.
    EXPECT_EQ(1, rig.Dev(0).parameterWrites);

    // restoreDefault 1 brings one entity back to its defaults and leaves the others.
    std::string reset = SetBody(rig, 0, "", "");
    // Finds the start of the one entity to reset, so that the replacement below cannot hit an
    // earlier entity with the same text.
    size_t algoAt = reset.find("\"panelAlgoParamsEntity\":{\"restoreDefault\":{\"value\":0");
    ASSERT_NE(std::string::npos, algoAt);
    // The nine characters are the quoted key, the colon and the 0. The first match behind the
    // entity's start is its restoreDefault flag, because that item is written first.
    reset.replace(reset.find("\"value\":0", algoAt), 9, "\"value\":1");
    EXPECT_EQ(0, rig.Result(Request(9, reset))["errorCode"].asInt()) << rig.last.error;
    // The switch went from 0 back to its default 1, while the volume in another entity keeps the
    // 12 set before.
    EXPECT_EQ(1, rig.Dev(0).params["panelAlgoParamsEntity"]["liveStateSwitch"]["value"].asInt());
    EXPECT_EQ(12, rig.Dev(0).params["panelVideoAudioEntity"]["audioVolumeValue"]["value"].asInt());

    // Restore defaults brings every value back.
    EXPECT_EQ(0, rig.Result(Request(1, "{" + rig.Account(0) + "}"))["errorCode"].asInt());
    EXPECT_EQ(1, rig.Dev(0).params["panelAlgoParamsEntity"]["liveStateSwitch"]["value"].asInt());
    // The sets above had stored hour 4, so reading 3 here shows that restoring reached an entity
    // the single reset had left alone.
    EXPECT_EQ(
        3, rig.Dev(0).params["panelRestartManagerEntity"]["scheduledRestartTime"]["hour"].asInt());
}

TEST(SimExportImport, ExportedFileImportsIntoAnotherDevice) {
    SimConfig c;
    // Three fragments per answer, so the export also proves that a long document is split and
    // joined without loss.
    c.fragments = 3;
    Rig rig(12, c);
    int a = -1, b = -1;
    // Takes the first pair of devices with the same product model, since an import is refused when
    // the model does not match. Setting b ends both loops through their conditions.
    for (int i = 0; i < 12 && b < 0; ++i)
        for (int j = i + 1; j < 12 && b < 0; ++j)
            if (rig.Dev(i).productModel == rig.Dev(j).productModel) a = i, b = j;
    // Without a pair b is still -1 and would be used as an index, so the test has to stop here.
    ASSERT_GE(b, 0);
    // Changes two values on the source in different entities. Without them both devices could be
    // equal from the start and the comparison at the end would show nothing.
    rig.Dev(a).params["panelSleepManagerEntity"]["sleepTime"]["value"] = 300;
    rig.Dev(a).params["panelVideoAudioEntity"]["audioVolumeValue"]["value"] = 3;
    const std::string model = rig.Dev(a).productModel;
    auto exported = rig.Bodies(
        Request(8,
                "{\"userName\":\"admin\",\"userPassword\":\"123456\","
                "\"netWorkMacAddress\":\"" +
                    rig.Mac(a) + "\",\"ip\":\"10.77.0.1\",\"productModel\":\"" + model + "\"}"));
    ASSERT_EQ(1u, exported.size()) << "three fragments, one answer";
    EXPECT_EQ(0u, exported[0].find("{\"pcServerIp\":\"10.77.0.1\",\"netWorkMacAddress\":"));
    // The tool's file: "{" and everything after the first comma; its import sends the file
    // from its second character behind the identity members.
    std::string file = "{" + exported[0].substr(exported[0].find(',') + 1);
    // Puts the target's identity in front of the file's text without its opening brace; the
    // closing brace is the file's own. The file still begins with the source device's MAC, so the
    // request names two MACs.
    auto import = [&](int target, const std::string& productModel) {
        return rig.Result(Request(6,
                                  "{\"userName\":\"admin\",\"userPassword\":\"123456\","
                                  "\"netWorkMacAddress\":\"" +
                                      rig.Mac(target) +
                                      "\",\"ip\":\"10.77.0.1\",\"productModel\":\"" + productModel +
                                      "\"," + file.substr(1)));
    };
    // A product model that is not the target's is refused with error 4, and the import counter at
    // the end shows that this attempt was not counted.
    Json::Value wrong = import(b, "OTHER");
    EXPECT_EQ(4, wrong["errorCode"].asInt());
    Json::Value r = import(b, model);
    EXPECT_EQ(0, r["errorCode"].asInt()) << rig.last.error;
    EXPECT_EQ(rig.Mac(b), r["netWorkMacAddress"].asString()) << "the first MAC names the target";
    EXPECT_EQ(300, rig.Dev(b).params["panelSleepManagerEntity"]["sleepTime"]["value"].asInt());
    EXPECT_EQ(3, rig.Dev(b).params["panelVideoAudioEntity"]["audioVolumeValue"]["value"].asInt());
    // Compares the whole parameter sets, not just the two changed values, so an item lost or
    // altered on the way would be found.
    EXPECT_EQ(rig.Dev(a).params, rig.Dev(b).params);
    EXPECT_EQ(1, rig.Dev(b).imports);
    EXPECT_EQ(0, rig.Dev(a).imports);
}

TEST(SimTransfers, UpgradeReassemblesAndFailsOnAGap) {
    SimConfig c;
    Rig rig(3, c);
    std::string data;
    // The division by 7 matters: i * 131 alone repeats every 256 bytes, and two chunks of 32768
    // bytes would then be identical. With it, swapping or repeating a chunk changes the hash.
    for (int i = 0; i < 70000; ++i) data.push_back(static_cast<char>((i * 131 + i / 7) & 0xFF));
    // One upgrade addresses several devices through an array of MACs, and the same array stands in
    // each chunk. Device 2 is left out to show that it ignores the transfer.
    const std::string macs = "[\"" + rig.Mac(0) + "\",\"" + rig.Mac(1) + "\"]";
    auto start =
        rig.Send(Request(4,
                         "{\"userName\":\"admin\",\"userPassword\":\"123456\",\"ip\":\"10.77.0.1\","
                         "\"netWorkMacAddress\":" +
                             macs + "}"));
    ASSERT_EQ(2u, start.size());
    // Chunks carry no account; the transfer opened by the start request is what lets them in.
    // Numbers count from 0 and the last chunk has isEnd 1.
    auto chunk = [&](int number, bool last, const std::string& bytes) {
        return Request(4, "{\"netWorkMacAddress\":" + macs + ",\"number\":" +
                              std::to_string(number) + ",\"isEnd\":" + (last ? "1" : "0") +
                              ",\"data\":\"" + Base64Encode(bytes) + "\"}");
    };
    // Accepted chunks are not answered until the last one arrives, so silence is the expected
    // result here.
    EXPECT_TRUE(rig.Send(chunk(0, false, data.substr(0, 32768))).empty());
    EXPECT_TRUE(rig.Send(chunk(0, false, data.substr(0, 32768))).empty())
        << "a repeated chunk is ignored";
    EXPECT_TRUE(rig.Send(chunk(1, false, data.substr(32768, 32768))).empty());
    // The rest is 70000 - 65536 = 4464 bytes. With isEnd set, each target answers once.
    auto done = rig.Send(chunk(2, true, data.substr(65536)));
    ASSERT_EQ(2u, done.size());
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(0, Parse(done[i].bytes.substr(7))["errorCode"].asInt());
        EXPECT_TRUE(rig.Dev(i).upgrade.complete);
        EXPECT_EQ(70000, rig.Dev(i).upgrade.size);
        // Three chunks, not four: the repeated chunk 0 is neither counted nor added to the size or
        // the hash.
        EXPECT_EQ(3, rig.Dev(i).upgrade.chunks);
        EXPECT_EQ(Sha256::Of(data), rig.Dev(i).upgrade.hash.HexDigest());
    }
    EXPECT_FALSE(rig.Dev(2).upgrade.active) << "not a target";

    // A new start on a device whose last transfer was completed begins again at chunk 0.
    rig.Send(Request(4,
                     "{\"userName\":\"admin\",\"userPassword\":\"123456\",\"ip\":\"10.77.0.1\","
                     "\"netWorkMacAddress\":" +
                         macs + "}"));
    rig.Send(chunk(0, false, "abc"));
    // Chunk 1 is missing, so both targets report error 5 at once, although this chunk is not the
    // last.
    auto gap = rig.Send(chunk(2, false, "def"));
    ASSERT_EQ(2u, gap.size());
    EXPECT_EQ(5, Parse(gap[0].bytes.substr(7))["errorCode"].asInt());
    EXPECT_TRUE(rig.Send(chunk(3, true, "ghi")).empty())
        << "a failed transfer takes no more chunks";

    // --upgrade-fail-at: the named chunk is answered with "upgrade failed".
    SimConfig failing;
    failing.upgradeFailAt = 1;
    Rig other(1, failing);
    const std::string one = "[\"" + other.Mac(0) + "\"]";
    other.Send(Request(4,
                       "{\"userName\":\"admin\",\"userPassword\":\"123456\",\"ip\":\"10.77.0.1\","
                       "\"netWorkMacAddress\":" +
                           one + "}"));
    // The data decodes to the three bytes "abc", which makes the size check below easy to follow.
    auto part = [&](int n) {
        return Request(4, "{\"netWorkMacAddress\":" + one + ",\"number\":" + std::to_string(n) +
                              ",\"isEnd\":0,\"data\":\"YWJj\"}");
    };
    EXPECT_TRUE(other.Send(part(0)).empty());
    EXPECT_EQ(5, other.Result(part(1))["errorCode"].asInt());
    EXPECT_EQ(5, other.Dev(0).upgrade.errorCode);
    // Just chunk 0 was stored: the chunk that triggers the failure adds nothing to the size.
    EXPECT_EQ(3, other.Dev(0).upgrade.size);
}

// One device of a stream can fail it alone, and a log can report another length than it has:
// the tool's reactions to both are worth testing against the devices.
TEST(SimTransfers, DeviceSettingsForOneFailingUpgradeAndAnOddLogLength) {
    // Here the settings are made on single devices, whereas the upgradeFailAt of SimConfig in the
    // previous test was given to the simulator. Device 1 fails at chunk 1, and device 0 reports a
    // log length of 50.
    Rig rig(2);
    rig.Dev(1).upgradeFailAt = 1;
    rig.Dev(0).logFileLength = 50;
    const std::string macs = "[\"" + rig.Mac(0) + "\",\"" + rig.Mac(1) + "\"]";
    ASSERT_EQ(2u, rig.Send(Request(4,
                                   "{\"userName\":\"admin\",\"userPassword\":\"123456\",\"ip\":"
                                   "\"10.77.0.1\",\"netWorkMacAddress\":" +
                                       macs + "}"))
                      .size());
    auto chunk = [&](int n) {
        return Request(4, "{\"netWorkMacAddress\":" + macs + ",\"number\":" + std::to_string(n) +
                              ",\"isEnd\":0,\"data\":\"YWJj\"}");
    };
    EXPECT_TRUE(rig.Send(chunk(0)).empty());
    // Result expects exactly one answer, so this also proves that device 0, which receives the
    // same chunk, stays silent and carries on.
    Json::Value failed = rig.Result(chunk(1));
    EXPECT_EQ(5, failed["errorCode"].asInt());
    EXPECT_EQ(rig.Mac(1), failed["netWorkMacAddress"].asString());
    EXPECT_TRUE(rig.Dev(0).upgrade.active);
    EXPECT_EQ(2, rig.Dev(0).upgrade.chunks);

    auto pieces = rig.Bodies(Request(10, "{" + rig.Account(0, "123456", true) + "}"));
    // Still four pieces: the setting changes the length that is reported, not the data that is
    // sent.
    ASSERT_EQ(4u, pieces.size());
    EXPECT_EQ(50, Parse(pieces[0])["fileLength"].asInt64());
}

TEST(SimTransfers, LogComesInNumberedPieces) {
    Rig rig(1);
    auto pieces = rig.Bodies(Request(10, "{" + rig.Account(0, "123456", true) + "}"));
    ASSERT_EQ(4u, pieces.size());  // 100000 bytes in pieces of 30000
    std::string joined;
    for (size_t k = 0; k < pieces.size(); ++k) {
        auto members = TopLevelMembers(pieces[k]);
        ASSERT_EQ(6u, members.size());
        Json::Value v = Parse(pieces[k]);
        EXPECT_EQ(static_cast<int>(k), v["number"].asInt());
        EXPECT_EQ(100000, v["fileLength"].asInt64());
        // Three full pieces and one of 10000 bytes make up the 100000, so piece 3 is the last.
        // Reading isEnd as a string accepts both a number and a quoted digit.
        EXPECT_EQ(k == 3 ? "1" : "0", v["isEnd"].asString());
        EXPECT_EQ(rig.Dev(0).logFileName, v["fileName"].asString());
        std::string bytes;
        ASSERT_EQ(0, Base64Decode(v["data"].asString(), bytes));
        EXPECT_EQ(k == 3 ? 10000u : 30000u, bytes.size());
        joined += bytes;
    }
    // Each piece is decoded before joining. Every piece is Base64 text of its own, so the encoded
    // strings must not be joined first.
    EXPECT_EQ(rig.Dev(0).LogText(), joined);
}

TEST(SimTransfers, AudioUploadIsReassembled) {
    Rig rig(1);
    // Opens an upload under the given file name and returns the error code. A name that does not
    // end in an audio extension such as .mp3 is expected to give 7, as the first call shows.
    auto start = [&](const std::string& name) {
        return rig
            .Result(Request(
                11, "{\"userName\":\"admin\",\"userPassword\":\"123456\",\"netWorkMacAddress\":\"" +
                        rig.Mac(0) + "\",\"audioFileType\":0,\"audioFileName\":\"" + name +
                        "\",\"ip\":\"10.77.0.1\"}"))["errorCode"]
            .asInt();
    };
    EXPECT_EQ(7, start("welcome.txt"));
    EXPECT_EQ(0, start("welcome.mp3"));
    std::string data(40000, 'w');
    // Uses audioData for the payload and a single MAC string, where the upgrade has data and an
    // array.
    auto chunk = [&](int n, int end, const std::string& b) {
        return Request(11, "{\"netWorkMacAddress\":\"" + rig.Mac(0) + "\",\"number\":" +
                               std::to_string(n) + ",\"isEnd\":" + std::to_string(end) +
                               ",\"audioData\":\"" + Base64Encode(b) + "\"}");
    };
    EXPECT_TRUE(rig.Send(chunk(0, 0, data.substr(0, 32768))).empty());
    // The second chunk holds the remaining 40000 - 32768 = 7232 bytes. It is the last one, so it
    // is the one that gets an answer.
    EXPECT_EQ(0, rig.Result(chunk(1, 1, data.substr(32768)))["errorCode"].asInt());
    ASSERT_EQ(1u, rig.Dev(0).audioFiles.size());
    // The device keeps each upload as a JSON text describing it, so state, size, name and hash are
    // read after parsing.
    Json::Value file = Parse(rig.Dev(0).audioFiles[0]);
    EXPECT_EQ("complete", file["state"].asString());
    EXPECT_EQ(40000, file["size"].asInt());
    EXPECT_EQ("welcome.mp3", file["fileName"].asString());
    EXPECT_EQ(Sha256::Of(data), file["sha256"].asString());
    EXPECT_TRUE(rig.Send(chunk(2, 1, "x")).empty()) << "no upload open any more";
}

TEST(SimWire, Base64DecoderIsStrict) {
    // The refused rows lack padding, have padding in the wrong place or in the middle, or contain
    // a line end or a space, all of which a lenient decoder might skip. Empty text is valid and
    // gives no bytes.
    struct Case {
        const char* text;
        int rc;
        const char* bytes;
    } cases[] = {{"YWJj", 0, "abc"},   {"YWI=", 0, "ab"}, {"YQ==", 0, "a"}, {"", 0, ""},
                 {"YWI", -1, ""},      {"YQ=a", -1, ""},  {"YW=j", -1, ""}, {"YWJj\r\n", -1, ""},
                 {"YQ==YWJj", -1, ""}, {"YW Jj", -1, ""}};
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(c.rc, Base64Decode(c.text, out)) << c.text;
        // The output is compared on success alone; nothing is required of it after a refusal.
        if (c.rc == 0) {
            EXPECT_EQ(c.bytes, out);
        }
    }
    std::string all;
    // All 256 byte values, the zero byte included, go through both directions. 256 is 85 groups of
    // three and one byte over, so the padding is used as well.
    for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
    std::string back;
    ASSERT_EQ(0, Base64Decode(Base64Encode(all), back));
    EXPECT_EQ(all, back);
}

TEST(SimDevices, FileEntriesOverrideGeneratedValues) {
    Json::Value params;
    std::string why;
    ASSERT_EQ(0, LoadDocument(DefaultDocumentText(), params, why));
    // The generator's defaults supply whatever an entry does not name; the second entry is empty
    // and must come out as a fully generated device.
    GenerateOptions g;
    std::vector<Device> devices;
    ASSERT_EQ(0, LoadDevices(R"([{"netWorkMacAddress":"AA:BB:CC:00:00:01","userPassword":"x",
        "errors":{"restart":5},"upgradeFailAt":1,"logFileLength":50,
        "parameters":{"panelRomSettingEntity":null,
        "panelSleepManagerEntity":{"sleepTime":null}}},{}])",
                             g, params, devices, why))
        << why;
    ASSERT_EQ(2u, devices.size());
    EXPECT_EQ("AA:BB:CC:00:00:01", devices[0].mac);
    EXPECT_EQ("x", devices[0].userPassword);
    EXPECT_EQ("123456", devices[1].userPassword);
    // The file names the command as a word, and it must land at index 2, the restart command.
    EXPECT_EQ(5, devices[0].forcedErrors[2]);
    EXPECT_EQ(1, devices[0].upgradeFailAt);
    EXPECT_EQ(50, devices[0].logFileLength);
    // -1 means that no chunk is set to fail, which is why 0 cannot stand for it: chunk numbers
    // start there.
    EXPECT_EQ(-1, devices[1].upgradeFailAt);
    // A null in the file removes an entity or a single item from the device, which is how a panel
    // without that feature is described.
    EXPECT_FALSE(devices[0].params.isMember("panelRomSettingEntity"));
    EXPECT_FALSE(devices[0].params["panelSleepManagerEntity"].isMember("sleepTime"));
    EXPECT_NE(devices[0].deviceId, devices[1].deviceId);
    // A misspelt key fails the whole load instead of being ignored, and so do two entries with the
    // same MAC, since requests pick their device by it.
    EXPECT_EQ(-1, LoadDevices(R"([{"netWorkMacAddres":"x"}])", g, params, devices, why));
    EXPECT_EQ(-1, LoadDevices(R"([{"netWorkMacAddress":"A"},{"netWorkMacAddress":"A"}])", g, params,
                              devices, why));
}

TEST(SimRecord, LinesStayJsonForAnyBytes) {
    Rig rig(1);
    // The two flags are independent: a body in another code page can be a valid request, and a
    // body in valid UTF-8 can still be refused for raw control bytes.
    struct Case {
        std::string datagram;
        bool valid;
        bool utf8;
    } cases[] = {
        {Request(2, "{" + rig.Account(0) + "}"), true, true},
        {Request(2, "{\"userName\":\"\xB9\xDC\xC0\xED\"}"), true, false},  // GBK text
        {Request(2, "{\"a\":\"\n\x01\"}"), false, true},                   // raw control bytes
        {std::string("\x02\x01", 2), false, true},
    };
    for (const Case& c : cases) {
        // Run for its verdict, which RecordLine takes below; the answers are not needed.
        rig.Send(c.datagram);
        Peer from{kPc, 9999, 2};
        std::string line = RecordLine(7, 1234, reinterpret_cast<const uint8_t*>(c.datagram.data()),
                                      c.datagram.size(), from, 0xFFFFFFFFu, rig.last);
        // One record is one line, so a line end inside a body must be escaped or the file would
        // split in the middle of a record.
        EXPECT_EQ(std::string::npos, line.find('\n'));
        Json::Value v = Parse(line);
        EXPECT_EQ(c.valid, v["valid"].asBool()) << line;
        // The hex text holds the exact datagram whatever its bytes are, so it is checked even for
        // the one too short to have a header.
        EXPECT_EQ(Hex(reinterpret_cast<const uint8_t*>(c.datagram.data()), c.datagram.size()),
                  v["hex"].asString());
        EXPECT_EQ("10.77.0.1", v["from"].asString());
        EXPECT_EQ("255.255.255.255", v["to"].asString());
        if (c.datagram.size() < 7) {
            EXPECT_TRUE(v["header"].isNull());
            continue;
        }
        EXPECT_EQ(2, v["header"]["command"].asInt());
        EXPECT_EQ(c.utf8, v["bodyUtf8"].asBool());
        if (c.utf8) {
            EXPECT_EQ(c.datagram.substr(7), v["body"].asString());
        } else {
            EXPECT_NE(std::string::npos, line.find("\\u00b9\\u00dc")) << line;
        }
    }
}

// Any JSON with the right members would parse, but the devices take a request only as the
// tool writes it: one line, its members in their order, integers as integers. Each departure
// is answered as a format error and changes nothing; the tool's own layout is taken.
TEST(SimWire, RequestsAreTakenOnlyAsTheToolWritesThem) {
    Rig rig(1);
    const std::string id = "{\"userName\":\"admin\",\"userPassword\":\"123456\",";
    const std::string mac = "\"netWorkMacAddress\":\"" + rig.Mac(0) + "\"";
    const std::string ip = "\"ip\":\"10.77.0.1\"";
    const std::string model = "\"productModel\":\"" + rig.Dev(0).productModel + "\"";
    // Ends with three braces, for the item, the entity and the whole request, so a case using it
    // must not add another.
    const std::string rom =
        "\"panelRomSettingEntity\":{\"networkAdbSwitch\":{\"value\":1,"
        "\"defaultValue\":0}}}";
    const std::string fixed =
        ",\"wiredIpv4Gateway\":\"10.77.0.1\",\"wiredIpv4dDns1\":\"10.77.0.1\","
        "\"wiredIpv4dDns2\":\"0.0.0.0\"}}";
    // Each row pairs a request that must be accepted with the same request changed in one respect.
    // The text in why must appear in the error of the changed one, so that it is refused for the
    // intended reason.
    struct Case {
        uint8_t cmd;
        std::string good, bad;
        const char* why = "as the tool writes it";
    } cases[] = {
        {2, id + ip + "," + mac + "}", id + ip + "," + mac + "} "},
        {2, id + ip + "," + mac + "}", id + ip + ",\n" + mac + "}"},
        {1, id + ip + "," + mac + "}", id + mac + "," + ip + "}"},
        {10, id + mac + "," + ip + "}", id + ip + "," + mac + "}"},
        {7, id + mac + "," + ip + ",\"ntp\":1,\"synPlatformTime\":0}",
         id + mac + "," + ip + ",\"synPlatformTime\":0,\"ntp\":1}"},
        {7, id + mac + "," + ip + ",\"ntp\":1,\"synPlatformTime\":0}",
         id + mac + "," + ip + ",\"ntp\":1.0,\"synPlatformTime\":0}", "not 0/1"},
        {3,
         id + ip + "," + mac +
             ",\"addressInfo\":{\"dhcp\":0,\"wiredIpv4Address\":\"10.77.1.1\","
             "\"wiredIpv4Netmask\":\"255.255.0.0\"" +
             fixed,
         id + ip + "," + mac +
             ",\"addressInfo\":{\"dhcp\":0,\"wiredIpv4Netmask\":\"255.255.0.0\","
             "\"wiredIpv4Address\":\"10.77.1.1\"" +
             fixed},
        {8, id + mac + "," + ip + "," + model + "}", id + mac + "," + model + "," + ip + "}"},
        {9, id + mac + "," + ip + ",\"deviceRequestParams\":0}",
         id + mac + ",\"deviceRequestParams\":0," + ip + "}"},
        {11, id + mac + ",\"audioFileType\":0,\"audioFileName\":\"a.mp3\"," + ip + "}",
         id + mac + ",\"audioFileType\":0," + ip + ",\"audioFileName\":\"a.mp3\"}"},
        // The file behind the identity members may be laid out freely; those members may not.
        {6, id + mac + "," + ip + "," + model + ",\n" + rom + "\n",
         id + mac + ", " + ip + "," + model + "," + rom},
        {6, id + mac + "," + ip + "," + model + "," + rom,
         id + mac + "," + model + "," + ip + "," + rom},
        {5, id + mac + ",\"newPassword\":\"n1\"," + ip + "}",
         id + mac + "," + ip + ",\"newPassword\":\"n1\"}"},
    };
    // The changed request goes first, then the accepted one. The row order matters as well: the
    // password row is last, because every other row still logs in with the original password.
    for (const Case& c : cases) {
        auto bad = rig.Bodies(Request(c.cmd, c.bad));
        ASSERT_EQ(1u, bad.size()) << c.bad;
        EXPECT_EQ(6, Parse(bad[0])["errorCode"].asInt()) << c.bad;
        EXPECT_NE(std::string::npos, rig.last.error.find(c.why)) << rig.last.error;
        auto good = rig.Bodies(Request(c.cmd, c.good));
        // Not limited to one answer, because the log comes in several. An answer with data instead
        // of a result, such as the parameter document, has no errorCode, and the missing member
        // reads as 0.
        ASSERT_FALSE(good.empty()) << c.good;
        EXPECT_EQ(0, Parse(good[0])["errorCode"].asInt()) << c.good << "\n" << rig.last.error;
    }
    // The table has two import rows and two time rows. Two of each means that the accepted half of
    // a row counted and the refused half did not.
    EXPECT_EQ(2, rig.Dev(0).imports);
    EXPECT_EQ(2, rig.Dev(0).timeSyncs);
    EXPECT_EQ("n1", rig.Dev(0).userPassword);

    // Chunks keep their order too; a search is not answered at all.
    const std::string chunk = "{" + mac + ",\"isEnd\":1,\"number\":0,\"audioData\":\"YWJj\"}";
    // The upload opened by the audio row above is still waiting for its first chunk. The chunk's
    // values would do, but isEnd stands before number.
    EXPECT_EQ(6, rig.Result(Request(11, chunk))["errorCode"].asInt());
    EXPECT_EQ(1u, rig.Send(Request(0, "{\"ip\":\"10.77.0.1\"}")).size());
    // One space after the colon is enough to be ignored, while the same search without it was
    // answered just before.
    EXPECT_TRUE(rig.Send(Request(0, "{\"ip\": \"10.77.0.1\"}")).empty());
    EXPECT_TRUE(rig.Send(Request(0, "{\"ip\":\"10.77.0.1\",\"x\":1}")).empty());
}

// The tool reads the audio/video entity not as JSON but by searching the reply text for
// markers from each key on ("value":" and the like), so what it reads depends on the device's
// layout: quoted numbers, value ahead of defaultValue in plain items, the default prompt ahead
// of the current one in prompt items.
struct MarkerReader {
    std::string text;  // from "panelVideoAudioEntity" to the end of the reply

    // Returns the quoted text behind the first marker":" at or after from, cut to 127 characters,
    // or an empty string when there is none. With marker min, the text "min":"15" gives 15. An
    // unquoted number does not match, so the search would run on and pick up a later member.
    // Matching is case-sensitive, so value does not match inside defaultValue.
    std::string Field(size_t from, const std::string& marker) const {
        size_t at = text.find(marker + "\":\"", from);
        if (at == std::string::npos) return "";
        at += marker.size() + 3;
        return text.substr(at, std::min<size_t>(text.find('"', at) - at, 127));
    }
    // A field that is not found is empty and reads as 0, so a test value of 0 alone would not show
    // that the field exists.
    int Number(size_t from, const std::string& marker) const {
        return atoi(Field(from, marker).c_str());
    }
    // Reads one prompt starting from a position. Each of the three searches starts there by
    // itself, so the position must lie ahead of the prompt's first member and behind the prompt
    // before it.
    Json::Value Volume(size_t from) const {
        Json::Value v;
        v["index"] = Number(from, "index");
        v["type"] = Number(from, "type");
        v["fileName"] = Field(from, "fileName");
        return v;
    }
};

TEST(SimParameters, TheToolsTextReaderFindsEveryAudioVideoValue) {
    Rig rig(1);
    Json::Value& va = rig.Dev(0).params["panelVideoAudioEntity"];
    // Every current value differs from its default, so a swapped layout reads wrongly.
    va["audioVolumeValue"]["value"] = 5;
    // The switches are set away from their defaults by their value; for
    // videoIntercomrestoreDefault it is the default that is changed.
    va["audioVolumeSwitch"]["value"] = 0;
    va["videoIntercomSwitch"]["value"] = 1;
    va["videoIntercomrestoreDefault"]["defaultValue"] = 1;
    va["audioVolumeForbidThrough"]["value"] = 1;
    va["audioVolumeFailTips"]["value"] = va["audioVolumeFailTips"]["range"][2];
    auto bodies = rig.Bodies(
        Request(9, "{" + rig.Account(0, "123456", true) + ",\"deviceRequestParams\":0}"));
    ASSERT_EQ(1u, bodies.size());
    MarkerReader r{bodies[0].substr(bodies[0].find("panelVideoAudioEntity"))};

    // The position of the key anchors the searches: each marker is taken from there on, so the
    // order of the members decides which number is found.
    size_t at = r.text.find("audioVolumeValue");
    for (const char* m : {"min", "max", "value", "defaultValue"})
        EXPECT_EQ(va["audioVolumeValue"][m].asInt(), r.Number(at, m)) << m;
    for (const char* key : {"audioVolumeSwitch", "audioVolumeForbidThrough", "videoIntercomSwitch",
                            "videoIntercomrestoreDefault"}) {
        at = r.text.find(key);
        ASSERT_NE(std::string::npos, at) << key;
        EXPECT_EQ(va[key]["value"].asInt(), r.Number(at, "value")) << key;
        EXPECT_EQ(va[key]["defaultValue"].asInt(), r.Number(at, "defaultValue")) << key;
    }
    for (const char* key : {"audioVolumeSuccessTips", "audioVolumeFailTips"}) {
        at = r.text.find(key);
        // Reads the prompts as the layout demands: the default first, then the current one from
        // the first "value" behind it. If the device wrote them the other way round, this search
        // would run into a later item.
        size_t def = r.text.find("defaultValue", at);
        EXPECT_EQ(va[key]["defaultValue"], r.Volume(def)) << key;
        EXPECT_EQ(va[key]["value"], r.Volume(r.text.find("value", def))) << key;
        // The list: from its "[" an entry, then one from each "{" until the "]".
        size_t open = r.text.find('[', at), close = r.text.find(']', open);
        Json::Value list(Json::arrayValue);
        // The first entry is read from the bracket itself. Searching on from e + 2 skips the brace
        // right behind the bracket, so that entry is not read twice; from then on e stands on a
        // brace and the next one is found.
        for (size_t e = open; e != std::string::npos && e < close; e = r.text.find('{', e + 2))
            list.append(r.Volume(e));
        EXPECT_EQ(va[key]["range"], list) << key;
    }
}

std::string Fixture(const std::string& name) {
    // Opened in binary so that line ends reach the test unchanged, which matters when the layout
    // is compared exactly. A missing file leaves the stream empty, and the check below reports it
    // by name.
    std::ifstream in(std::string(ZO_SIM_TEST_DATA) + "/" + name, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    EXPECT_FALSE(ss.str().empty()) << name;
    return ss.str();
}

// The whole set request as the tool's writer lays it out, every item present: the device takes
// it; each departure from the writer's pieces is a format error.
TEST(SimParameters, TheToolsFullSetRequestIsTakenAndEachDepartureRefused) {
    Rig rig(1);
    std::string set = Fixture("setrequest.txt");
    // The file holds a placeholder of five characters where the generated MAC belongs.
    set.replace(set.find("@MAC@"), 5, rig.Mac(0));
    // Returns a copy of the request with the first occurrence of a piece replaced, so each
    // departure starts from the untouched text. A piece that is not found is reported, since the
    // request would otherwise be sent unchanged.
    auto with = [&](const std::string& from, const std::string& to) {
        std::string t = set;
        size_t at = t.find(from);
        EXPECT_NE(std::string::npos, at) << from;
        if (at != std::string::npos) t.replace(at, from.size(), to);
        return t;
    };
    // In a set the current prompt comes ahead of the default, the reverse of the device's own
    // answer, so the two layouts must not be mixed up.
    const std::string tips = "\"value\":{\"index\":1,\"type\":0,\"fileName\":\"欢迎光临\"}";
    const std::string tipsDefault =
        "\"defaultValue\":{\"index\":0,\"type\":0,\"fileName\":\"识别成功\"}";
    const std::string interval = "\"temperatureInterval\":{\"value\":3,\"defaultValue\":3}";
    const std::string compensation =
        "\"temperatureCompensation\":{\"min\":-2.00,\"max\":2.00,\"value\":0.00,"
        "\"defaultValue\":0.00}";
    // Begins with its comma, so taking the piece out leaves valid JSON and the refusal comes from
    // the missing item.
    const std::string restartTime =
        ",\"scheduledRestartTime\":{\"hour\":3,\"minute\":0,\"defaultHour\":3,\"defaultMinute\":0}";
    // Most rows keep the meaning and change the form alone: 0.8 for 0.80, 1.0 for 1, or two
    // members swapped. That they are refused shows that the text is compared and not just the
    // parsed values.
    struct Case {
        std::string from, to;
    } departures[] = {
        {"\"value\":0.80,", "\"value\":0.8,"},  // decimals carry two places
        {"\"gpioActionTime\":{\"max\":60,\"min\":1,", "\"gpioActionTime\":{\"min\":1,\"max\":60,"},
        {"\"rs485DeviceBaundRate\":{\"value\"",
         "\"rs485DeviceBaundRate\":{\"min\":0,\"max\":115200,\"value\""},
        {tips + "," + tipsDefault, tipsDefault + "," + tips},  // the current prompt goes first
        {interval + "," + compensation, compensation + "," + interval},
        {"\"workModel\":{\"value\":0,\"defaultValue\":0}",
         "\"workModel\":{\"defaultValue\":0,\"value\":0}"},
        {"\"liveStateSwitch\":{\"value\":1,", "\"liveStateSwitch\":{\"value\":1.0,"},
        {"\"range\":[0,1]}", "\"range\":[0,1.0]}"},
        {"\"panelRomSettingEntity\":{\"restoreDefault\":{\"value\":0,\"defaultValue\":0},",
         "\"panelRomSettingEntity\":{"},
        {restartTime, ""},  // written even for a device without it
        {"\"deviceRequestParams\":1,\"userPassword\":\"123456\"",
         "\"userPassword\":\"123456\",\"deviceRequestParams\":1"},
    };
    const Json::Value before = rig.Dev(0).params;
    for (const Case& c : departures) {
        // The error text is checked too, because code 6 is also given for other format errors and
        // would not prove that the layout was the reason.
        EXPECT_EQ(6, rig.Result(Request(9, with(c.from, c.to)))["errorCode"].asInt()) << c.to;
        EXPECT_NE(std::string::npos, rig.last.error.find("as the tool writes it"))
            << rig.last.error;
    }
    EXPECT_EQ(before, rig.Dev(0).params);

    // Taken whole; an entity the device lacks is checked but does not appear on it.
    rig.Dev(0).params.removeMember("panelRomSettingEntity");
    // Changes the threshold within its range and keeps two decimals, so the request is in the
    // writer's layout and the new value can be recognised on the device.
    Json::Value r = rig.Result(Request(9, with("\"value\":0.80,", "\"value\":0.75,")));
    EXPECT_EQ(0, r["errorCode"].asInt()) << rig.last.error;
    EXPECT_DOUBLE_EQ(0.75,
                     rig.Dev(0).params["panelAlgoParamsEntity"]["threshold"]["value"].asDouble());
    // The request contains this entity, but the device had it removed; accepting the set must not
    // bring it back.
    EXPECT_FALSE(rig.Dev(0).params.isMember("panelRomSettingEntity"));
    // The eleven refused departures do not count as writes.
    EXPECT_EQ(1, rig.Dev(0).parameterWrites);
}

}  // namespace
