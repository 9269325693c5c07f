// panelsim over real sockets, inside the namespaces of scripts/netns-run: searches in each
// answer mode, a refused restart, an upgrade checked by SHA-256, malformed requests recorded
// and not answered. The tool side is a bare UDP socket with hand-written datagrams.
//
// Under the pair topology the simulator runs in the devices' namespace with its addresses on
// the veth; under the single topology it runs beside the test with addresses on loopback.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <json/reader.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "simprocess.h"

namespace {

// Monotonic time, so a wall clock change during a run cannot stretch or cut short the deadline in
// Collect.
long long NowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

// An unset variable and one set to nothing both come back empty, which is the case Topology reads
// as the single topology.
std::string Env(const char* name) {
    const char* v = getenv(name);
    return v ? v : "";
}

// Where the devices live for this run.
struct Topology {
    // Declaration order matters: default member initialisers run top to bottom, and pc below reads
    // pair.
    bool pair = !Env("ZO_NETNS_DEV").empty();
    std::string netns = Env("ZO_NETNS_DEV");
    std::string pc = pair ? Env("ZO_TOOL_ADDR") : "127.0.0.1";
    std::vector<std::string> SimArgs() const {
        if (pair) return {"--ip-base", "10.77.1.1/16", "--add-addresses", Env("ZO_DEV_IFACE")};
        return {"--ip-base", "127.77.1.1/16", "--add-addresses", "lo"};
    }
    // Requests are broadcast as the tool does; loopback has no broadcast route, so there the
    // request goes to the simulator's address directly.
    std::string RequestTo() const { return pair ? "255.255.255.255" : "127.0.0.1"; }
};

// Builds a request: a 7-byte header, then the body. Byte 0 is the command, byte 1 is non-zero on
// the last fragment (always 1 here, as requests go out whole), byte 2 is the direction, where 2
// means request. Bytes 3 to 6 hold the body length, low byte first, so 300 bytes gives 2C 01 00
// 00. Search and the restart and upgrade tests skip the same 7 bytes with substr(7).
std::string Datagram(uint8_t cmd, const std::string& body) {
    std::string d;
    d.push_back(static_cast<char>(cmd));
    d.push_back(1);
    d.push_back(2);
    uint32_t n = static_cast<uint32_t>(body.size());
    for (int i = 0; i < 4; ++i) d.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
    return d + body;
}

// Packs three bytes into 24 bits and emits four 6-bit digits, with '=' for digits that have no
// input byte behind them. "M" is 0x4D, so v is 0x4D0000, the first two digits are 19 and 16, and
// the result is "TQ==".
std::string B64(const std::string& in) {
    static const char* a = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < in.size(); i += 3) {
        // The cast to uint8_t keeps bytes of 0x80 and above from being sign-extended over the
        // upper bits of v, which would push a[v >> 18] out of the table.
        uint32_t v = static_cast<uint8_t>(in[i]) << 16;
        if (i + 1 < in.size()) v |= static_cast<uint8_t>(in[i + 1]) << 8;
        if (i + 2 < in.size()) v |= static_cast<uint8_t>(in[i + 2]);
        out += a[v >> 18];
        out += a[(v >> 12) & 63];
        out += i + 1 < in.size() ? a[(v >> 6) & 63] : '=';
        out += i + 2 < in.size() ? a[v & 63] : '=';
    }
    return out;
}

// Lower-case hex, two digits per byte, 64 characters in all; the upgrade test compares it as text,
// so the case matters.
std::string Sha256Hex(const std::string& data) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(data.data(), data.size(), md, &n, EVP_sha256(), nullptr);
    std::string hex;
    char b[3];
    for (unsigned i = 0; i < n; ++i) {
        snprintf(b, sizeof b, "%02x", md[i]);
        hex += b;
    }
    return hex;
}

// A parse failure is recorded but does not stop the test. The caller still gets a value back, so
// checks on its fields may fail as well.
Json::Value ParseJson(const std::string& text) {
    Json::Value v;
    Json::CharReaderBuilder builder;
    std::string err;
    std::istringstream in(text);
    EXPECT_TRUE(Json::parseFromStream(builder, in, &v, &err)) << err << ": " << text.substr(0, 200);
    return v;
}

struct Received {
    std::string data;
    std::string from;  // sender address
    std::string to;    // address it was sent to
};

// The tool's end: bound to port 9999 on every address, so broadcast answers arrive too.
class Client {
public:
    // The constructor only remembers whether bind worked, because gtest's ASSERT macros cannot be
    // used in a constructor; StartSim does the asserting.
    explicit Client(const Topology& t) : topo_(t) {
        fd_ = socket(AF_INET, SOCK_DGRAM, 0);
        int one = 1;
        setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
        // Makes the kernel attach each datagram's destination address, from which Collect fills
        // Received::to. Without it the unicast and broadcast routes could not be told apart.
        setsockopt(fd_, IPPROTO_IP, IP_PKTINFO, &one, sizeof one);
        // Asks for 8 MiB so that a burst of answers from many devices can queue; the kernel may
        // grant less.
        int big = 8 << 20;
        setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &big, sizeof big);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(9999);
        ok_ = bind(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
    }
    ~Client() { close(fd_); }
    bool Ok() const { return ok_; }

    bool Send(uint8_t cmd, const std::string& body) {
        std::string d = Datagram(cmd, body);
        return SendRaw(d);
    }
    // Sends the bytes unchecked, so tests can pass broken headers. It uses the bound socket, which
    // makes 9999 the source port that the record test expects.
    bool SendRaw(const std::string& d) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(9090);
        inet_pton(AF_INET, topo_.RequestTo().c_str(), &to.sin_addr);
        return sendto(fd_, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) ==
               static_cast<ssize_t>(d.size());
    }

    // Collects datagrams until `enough` says so or the time is up.
    std::vector<Received> Collect(int timeoutMs,
                                  const std::function<bool(const std::vector<Received>&)>& enough) {
        // The predicate runs once on the empty list before any waiting, then once after each
        // datagram, so it must cope with an empty list. On timeout the result is simply shorter
        // than wanted, and callers have to check its size.
        std::vector<Received> got;
        if (enough(got)) return got;
        long long end = NowMs() + timeoutMs;
        // Larger than any UDP payload over IPv4 (65507 bytes), so recvmsg does not truncate.
        std::vector<char> buf(70000);
        while (true) {
            int left = static_cast<int>(end - NowMs());
            if (left <= 0) break;
            pollfd p{fd_, POLLIN, 0};
            // A timeout or an interrupted poll goes back to the top, where the remaining time is
            // worked out again and ends the loop once it is used up.
            if (poll(&p, 1, left) <= 0) continue;
            sockaddr_in from{};
            iovec iov{buf.data(), buf.size()};
            // The control buffer is read through cmsghdr pointers, so it needs that type's
            // alignment.
            alignas(cmsghdr) char control[128];
            msghdr m{};
            m.msg_name = &from;
            m.msg_namelen = sizeof from;
            m.msg_iov = &iov;
            m.msg_iovlen = 1;
            m.msg_control = control;
            m.msg_controllen = sizeof control;
            ssize_t n = recvmsg(fd_, &m, 0);
            if (n < 0) continue;
            Received r;
            r.data.assign(buf.data(), static_cast<size_t>(n));
            char text[INET_ADDRSTRLEN];
            r.from = inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
            for (cmsghdr* c = CMSG_FIRSTHDR(&m); c; c = CMSG_NXTHDR(&m, c)) {
                if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
                    in_pktinfo info;
                    memcpy(&info, CMSG_DATA(c), sizeof info);
                    r.to = inet_ntop(AF_INET, &info.ipi_addr, text, sizeof text);
                }
            }
            got.push_back(r);
            if (enough(got)) break;
        }
        return got;
    }

    std::vector<Received> Wait(size_t count, int timeoutMs = 5000) {
        return Collect(timeoutMs,
                       [count](const std::vector<Received>& g) { return g.size() >= count; });
    }

private:
    // Only a reference is kept, so the Topology must outlive the client. SimNet ensures this by
    // declaring topo before client.
    const Topology& topo_;
    int fd_ = -1;
    bool ok_ = false;
};

class SimNet : public ::testing::Test {
protected:
    void StartSim(std::vector<std::string> extra) {
        std::vector<std::string> args = topo.SimArgs();
        args.insert(args.end(), extra.begin(), extra.end());
        ASSERT_EQ(0, sim.Start(args, topo.netns));
        ASSERT_TRUE(client.Ok()) << "cannot bind port 9999";
    }

    // The devices' search answers keyed by sender, fragments joined in arrival order.
    struct Answer {
        // Stays null until the last fragment has arrived and been parsed, so isObject() tells a
        // complete answer from a partial one.
        Json::Value body;
        int datagrams = 0;
        // A set, so fragments sent to differing addresses show up as more than one entry.
        std::set<std::string> to;
    };
    // Broadcasts one search and returns when the given number of devices have answered in full, or
    // after 8 seconds. On timeout the map can hold fewer devices, or some whose body is still
    // null.
    std::map<std::string, Answer> Search(size_t devices) {
        std::map<std::string, std::string> partial;
        std::map<std::string, Answer> answers;
        EXPECT_TRUE(client.Send(0, "{\"ip\":\"" + topo.pc + "\"}"));
        client.Collect(8000, [&](const std::vector<Received>& got) {
            if (got.empty()) return false;
            // Looking only at the newest entry works because Collect calls the predicate once per
            // datagram; handling the whole list again would append fragments twice.
            const Received& r = got.back();
            EXPECT_GE(r.data.size(), 7u);
            EXPECT_EQ(0, r.data[0]);
            EXPECT_NE(2, r.data[2]) << "an answer never carries the request direction";
            // Text is kept per sender, so fragments of different devices may interleave, but those
            // of one device must arrive in order.
            partial[r.from] += r.data.substr(7);
            Answer& a = answers[r.from];
            // Counted over all answers from the device, so a repeated answer also breaks the
            // fragment count that the search test expects.
            ++a.datagrams;
            a.to.insert(r.to);
            if (r.data[1] != 0) {
                a.body = ParseJson(partial[r.from]);
                // Dropping the joined text lets a further answer from the same device start from
                // empty.
                partial.erase(r.from);
            }
            size_t complete = 0;
            for (auto& [k, v] : answers) complete += v.body.isObject();
            return complete >= devices;
        });
        return answers;
    }

    Topology topo;
    panelsim::SimProcess sim;
    Client client{topo};
};

// One answer mode: the extra simulator arguments, the datagrams expected per device and the
// expected destination. BySubnet means unicast to a PC on the device's own subnet and broadcast
// otherwise.
struct SearchCase {
    const char* name;
    std::vector<std::string> args;
    int fragments;
    enum Route { Unicast, Broadcast, BySubnet } route;
};

// Whether a device of this address and mask has the PC on its own subnet.
bool SameSubnet(const std::string& device, const std::string& mask, const std::string& pc) {
    in_addr d{}, m{}, p{};
    inet_pton(AF_INET, device.c_str(), &d);
    inet_pton(AF_INET, mask.c_str(), &m);
    inet_pton(AF_INET, pc.c_str(), &p);
    return (d.s_addr & m.s_addr) == (p.s_addr & m.s_addr);
}

// WithParamInterface adds only the parameter; TestWithParam would bring in a second testing::Test
// base beside the one from SimNet.
class SimNetSearch : public SimNet, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(SimNetSearch, FiftyDevicesAnswerFromTheirOwnAddresses) {
    const SearchCase& c = GetParam();
    std::vector<std::string> args = {"--count", "50"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    StartSim(args);
    auto answers = Search(50);
    ASSERT_EQ(50u, answers.size());
    std::set<std::string> macs;
    int foreign = 0;
    for (auto& [from, a] : answers) {
        ASSERT_TRUE(a.body.isObject()) << from;
        EXPECT_EQ(from, a.body["netWorkIpAddress"].asString()) << "answers from its own address";
        EXPECT_EQ(topo.pc, a.body["pcServerIp"].asString());
        // Taken before the reads of netWorkmask and netWorkMacAddress below, because operator[] on
        // a non-const Json::Value inserts a missing key as null and would raise the count.
        EXPECT_EQ(17u, a.body.size());
        EXPECT_EQ(c.fragments, a.datagrams);
        EXPECT_EQ(1u, a.to.size());
        bool broadcast = c.route == SearchCase::Broadcast ||
                         (c.route == SearchCase::BySubnet &&
                          !SameSubnet(from, a.body["netWorkmask"].asString(), topo.pc));
        EXPECT_EQ(broadcast ? "255.255.255.255" : topo.pc, *a.to.begin()) << from;
        macs.insert(a.body["netWorkMacAddress"].asString());
        // rfind with position 0 matches only at the start, so this adds one for each address with
        // that prefix.
        foreign += a.body["netWorkIpAddress"].asString().rfind("192.168.1.", 0) == 0;
    }
    // A shared MAC would collapse in the set and leave fewer than 50.
    EXPECT_EQ(50u, macs.size());
    // With --foreign 5, 50 devices give 50 / 5 = 10 foreign ones. The std::string makes this
    // compare text, not pointers.
    EXPECT_EQ(c.name == std::string("foreign") ? 10 : 0, foreign);
}

// Each case's name becomes the test's suffix, so names must be unique and hold only letters,
// digits or underscores. Renaming "foreign" would also change the count expected at the end of the
// test.
INSTANTIATE_TEST_SUITE_P(
    Modes, SimNetSearch,
    ::testing::Values(SearchCase{"unicast", {"--reply", "unicast"}, 1, SearchCase::Unicast},
                      SearchCase{"broadcast", {"--reply", "broadcast"}, 1, SearchCase::Broadcast},
                      SearchCase{"fragments",
                                 {"--reply", "unicast", "--fragment", "3", "--interleave",
                                  "--jitter-ms", "20"},
                                 3,
                                 SearchCase::Unicast},
                      // Every fifth panel is factory-new on 192.168.1.x: it answers by broadcast.
                      SearchCase{"foreign", {"--foreign", "5"}, 1, SearchCase::BySubnet}),
    [](const ::testing::TestParamInfo<SearchCase>& i) { return std::string(i.param.name); });

TEST_F(SimNet, RestartWithWrongPasswordIsRefused) {
    StartSim({"--count", "3"});
    auto answers = Search(3);
    ASSERT_EQ(3u, answers.size());
    const std::string ip = answers.begin()->first;
    const std::string mac = answers.begin()->second.body["netWorkMacAddress"].asString();
    // Sends a restart for the chosen device and returns the parsed reply. With no reply it returns
    // null, whose errorCode reads as 0, the same as success, so the check on got.size() is what
    // catches a lost reply.
    auto restart = [&](const std::string& password) {
        EXPECT_TRUE(client.Send(2, "{\"userName\":\"admin\",\"userPassword\":\"" + password +
                                       "\",\"ip\":\"" + topo.pc + "\",\"netWorkMacAddress\":\"" +
                                       mac + "\"}"));
        auto got = client.Wait(1);
        EXPECT_EQ(1u, got.size());
        if (got.empty()) return Json::Value();
        EXPECT_EQ(ip, got[0].from);
        EXPECT_EQ(2, got[0].data[0]);
        return ParseJson(got[0].data.substr(7));
    };
    Json::Value refused = restart("654321");
    EXPECT_EQ(2, refused["errorCode"].asInt());
    EXPECT_EQ(mac, refused["netWorkMacAddress"].asString());
    EXPECT_EQ(topo.pc, refused["pcServerIp"].asString());

    Json::Value state;
    // The state is read between the two attempts, so a restart wrongly done for the bad password
    // shows here and cannot be confused with the valid one that follows.
    ASSERT_EQ(0, sim.Snapshot());
    ASSERT_EQ(0, sim.ReadState(state));
    for (const Json::Value& d : state["devices"]) EXPECT_EQ(0, d["restarts"].asInt());

    EXPECT_EQ(0, restart("123456")["errorCode"].asInt());
    ASSERT_EQ(0, sim.Stop());
    ASSERT_EQ(0, sim.ReadState(state));
    // Without this an empty device list would let the loop below pass with nothing checked.
    ASSERT_EQ(3u, state["devices"].size());
    for (const Json::Value& d : state["devices"]) {
        bool target = d["netWorkMacAddress"].asString() == mac;
        EXPECT_EQ(target ? 1 : 0, d["restarts"].asInt());
        // The one refusal comes from the first attempt and the one restart from the second; the
        // other devices must show neither.
        EXPECT_EQ(target ? 1 : 0, d["refused"].asInt());
    }
}

TEST_F(SimNet, UpgradeIsReassembledWithTheRightHash) {
    StartSim({"--count", "2"});
    auto answers = Search(2);
    ASSERT_EQ(2u, answers.size());
    const std::string mac = answers.begin()->second.body["netWorkMacAddress"].asString();
    std::string package;
    // A fixed seed with wrapping unsigned arithmetic gives the same package on every run. The
    // bytes come from bits 16 to 23, since the lowest bits of such a generator repeat quickly.
    unsigned x = 12345;
    for (int i = 0; i < 70000; ++i) {
        x = x * 1103515245u + 12345u;
        package.push_back(static_cast<char>(x >> 16));
    }
    const std::string list = "[\"" + mac + "\"]";
    // The opening request carries credentials and no data. Its answer is consumed before any chunk
    // goes out, so it cannot be mistaken for the final result.
    ASSERT_TRUE(client.Send(4, "{\"userName\":\"admin\",\"userPassword\":\"123456\",\"ip\":\"" +
                                   topo.pc + "\",\"netWorkMacAddress\":" + list + "}"));
    auto started = client.Wait(1);
    ASSERT_EQ(1u, started.size());
    EXPECT_EQ(0, ParseJson(started[0].data.substr(7))["errorCode"].asInt());
    for (int n = 0; n < 3; ++n) {
        // Chunks 0 and 1 are 32768 bytes; substr clips the last one to 70000 - 65536 = 4464. A
        // full chunk becomes 43692 base64 characters, which still fits in one UDP datagram. Each
        // chunk is encoded, and padded, on its own.
        std::string part = package.substr(static_cast<size_t>(n) * 32768, 32768);
        ASSERT_TRUE(client.Send(
            4, "{\"netWorkMacAddress\":" + list + ",\"number\":" + std::to_string(n) +
                   ",\"isEnd\":" + (n == 2 ? "1" : "0") + ",\"data\":\"" + B64(part) + "\"}"));
        // UDP has no flow control, so the pause gives the receiver time to take in one chunk
        // before the next.
        usleep(30000);
    }
    // Nothing is read during the loop, so this returns the first datagram to arrive after the
    // opening answer, which must already be the final result.
    auto done = client.Wait(1);
    ASSERT_EQ(1u, done.size());
    Json::Value result = ParseJson(done[0].data.substr(7));
    EXPECT_EQ(0, result["errorCode"].asInt());
    EXPECT_EQ(mac, result["netWorkMacAddress"].asString());

    ASSERT_EQ(0, sim.Stop());
    Json::Value state;
    ASSERT_EQ(0, sim.ReadState(state));
    for (const Json::Value& d : state["devices"]) {
        const Json::Value& u = d["upgrade"];
        // The device not named in the list must be untouched by the upgrade.
        if (d["netWorkMacAddress"].asString() != mac) {
            EXPECT_EQ("idle", u["state"].asString());
            continue;
        }
        EXPECT_EQ("complete", u["state"].asString());
        EXPECT_EQ(70000, u["size"].asInt());
        EXPECT_EQ(3, u["chunks"].asInt());
        // Size and hash are those of the decoded bytes, so a chunk lost, repeated or joined out of
        // order would show here.
        EXPECT_EQ(Sha256Hex(package), u["sha256"].asString());
    }
}

TEST_F(SimNet, MalformedRequestsAreRecordedAndNotAnswered) {
    const std::string record = sim.TempDir() + "/record.jsonl";
    StartSim({"--count", "1", "--record", record, "--reply", "unicast"});
    const std::string search = "{\"ip\":\"" + topo.pc + "\"}";
    std::string longer = Datagram(0, search);
    // Raises the low byte of the length field. For a search body of 18 bytes the header then
    // promises 19.
    longer[3] = static_cast<char>(longer[3] + 1);
    std::string reply = Datagram(0, search);
    reply[2] = 1;
    // The order here fixes the order of the record: entry i is checked as lines[i] further down,
    // so a new case shifts those indices and the expected count of 7. The first entry needs its
    // explicit length because its text begins with a zero byte.
    const std::string bad[] = {
        std::string("\x00\x01\x02", 3),                // shorter than a header
        longer,                                        // bodyLength beyond the datagram
        reply,                                         // direction of an answer
        Datagram(0, "{\"ip\":\"" + topo.pc + "\",}"),  // not strict JSON
        Datagram(0, "//x\n" + search),
        Datagram(13, search),  // unknown command
    };
    for (const std::string& d : bad) ASSERT_TRUE(client.SendRaw(d));
    // Sent last, so its answer also shows that the simulator still works after the six bad
    // requests.
    ASSERT_TRUE(client.Send(0, search));
    // The predicate never agrees, so this listens for the full 1.5 seconds; a stray answer to a
    // bad request would raise the count.
    auto got = client.Collect(1500, [](const std::vector<Received>&) { return false; });
    ASSERT_EQ(1u, got.size()) << "only the well-formed search is answered";
    // The record is read only after the stop, when the simulator is no longer adding to it.
    ASSERT_EQ(0, sim.Stop());

    std::ifstream in(record);
    std::string line;
    std::vector<Json::Value> lines;
    while (std::getline(in, line)) lines.push_back(ParseJson(line));
    ASSERT_EQ(7u, lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        // Index 6 is the well-formed search, after the bad requests at 0 to 5. Those must each be
        // marked invalid, with no replies and a non-empty error.
        bool good = i == 6;
        EXPECT_EQ(good, lines[i]["valid"].asBool()) << i;
        EXPECT_EQ(good ? 1 : 0, lines[i]["replies"].asInt()) << i;
        EXPECT_EQ(good, lines[i]["error"].asString().empty()) << i;
        EXPECT_EQ(topo.pc, lines[i]["from"].asString());
        EXPECT_EQ(9999, lines[i]["fromPort"].asInt());
    }
    EXPECT_EQ("000102", lines[0]["hex"].asString());
    // Three bytes cannot fill the 7-byte header, so there is only the raw hex to record.
    EXPECT_TRUE(lines[0]["header"].isNull());
    // A rejected datagram with a full header still has its fields recorded, here the unknown
    // command.
    EXPECT_EQ(13, lines[5]["header"]["command"].asInt());
    EXPECT_EQ("//x\n" + search, lines[4]["body"].asString());
    EXPECT_EQ(static_cast<int>(search.size()), lines[6]["header"]["bodyLength"].asInt());
}

}  // namespace
