// The devices' behaviour for every command: checks of each request, the device state it
// changes, and the answers with their fragments and timing.
#include "simulator.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "params.h"

namespace panelsim {

namespace {

// Reading a missing member of a const object yields null, so absent and wrongly typed members both
// give false and nothing is inserted.
bool IsString(const Json::Value& root, const char* name) {
    return root[name].isString();
}

// Changes ASCII letters only, independent of the locale; bytes of other characters stay as they
// are.
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

bool EndsWith(const std::string& s, const char* suffix) {
    size_t n = strlen(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

// Integers are written with "%d": 1.0 or true is not one.
bool IntIn(const Json::Value& v, long long lo, long long hi, long long& out) {
    // The type test comes first because isInt64 alone would also accept 1.0, and it still turns
    // away unsigned values above the signed range. For a wrong type `out` is left alone; for an
    // integer outside lo..hi it is set although the result is false.
    if ((v.type() != Json::intValue && v.type() != Json::uintValue) || !v.isInt64()) return false;
    out = v.asLargestInt();
    return out >= lo && out <= hi;
}

// Digits everywhere but at the separator positions of `pattern` ("dddd/dd/dd").
bool Shaped(const std::string& s, const char* pattern) {
    if (s.size() != strlen(pattern)) return false;
    for (size_t i = 0; i < s.size(); ++i) {
        bool digit = s[i] >= '0' && s[i] <= '9';
        if (pattern[i] == 'd' ? !digit : s[i] != pattern[i]) return false;
    }
    return true;
}

// "2024/03/05" and "07:08:09" with real calendar values.
bool ValidDate(const std::string& s) {
    if (!Shaped(s, "dddd/dd/dd")) return false;
    // atoi stops at the separator, so the fixed offsets 0, 5 and 8 read "2024/03/05" as 2024, 3
    // and 5. Shaped has already fixed the length and positions.
    int y = atoi(s.c_str()), m = atoi(s.c_str() + 5), d = atoi(s.c_str() + 8);
    if (y < 1970 || y > 2099 || m < 1 || m > 12 || d < 1) return false;
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The leap-year condition adds 1 in February: 2024/02/29 passes, while 2023/02/29 exceeds 28.
    int days = kDays[m - 1] + (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0));
    return d <= days;
}

bool ValidTime(const std::string& s) {
    if (!Shaped(s, "dd:dd:dd")) return false;
    int h = atoi(s.c_str()), m = atoi(s.c_str() + 3), sec = atoi(s.c_str() + 6);
    return h < 24 && m < 60 && sec < 60;
}

// Export and get answers: the device's parameter document behind the PC's and its own address.
std::string DocumentAnswer(const Device& d, const std::string& ip) {
    ObjectText o;
    o.Str("pcServerIp", ip).Str("netWorkMacAddress", d.mac);
    std::string text = o.Finish();
    // The closing brace is taken off because AppendEntities adds members that each start with a
    // comma; the brace is put back at the end.
    text.pop_back();
    AppendEntities(text, d.params);
    return text + "}";
}

}  // namespace

// The generator depends on the configured seed alone, so the same seed and the same requests
// repeat the same jitter.
Simulator::Simulator(SimConfig config, std::vector<Device> devices)
    : config_(std::move(config)), devices_(std::move(devices)), rng_(config_.seed * 31u + 7u) {
    config_.fragments = std::max(1, config_.fragments);
    // Log divides by logPiece, so it must be at least 1. The upper limit of 48000 bytes grows to
    // 64000 Base64 characters, which still leaves room for the other members in one UDP datagram.
    config_.logPiece = std::clamp(config_.logPiece, 1, 48000);
    // The map holds positions in devices_, so that vector must not be reordered afterwards. If two
    // devices share a MAC, lookups find the later one.
    for (size_t i = 0; i < devices_.size(); ++i) byMac_[devices_[i].mac] = static_cast<int>(i);
}

int Simulator::FindDevice(const std::string& mac) const {
    auto it = byMac_.find(mac);
    return it == byMac_.end() ? -1 : it->second;
}

// The swap leaves the queue empty, so an address change is handed out once.
std::vector<AddressEvent> Simulator::TakeAddressEvents() {
    std::vector<AddressEvent> events;
    events.swap(addressEvents_);
    return events;
}

std::string Simulator::StateText() const {
    std::string out = "{\"devices\":[\n";
    for (size_t i = 0; i < devices_.size(); ++i) {
        out += DeviceStateText(devices_[i]);
        // The comma goes after every device but the last, which keeps the text valid JSON with one
        // device per line.
        out += i + 1 < devices_.size() ? ",\n" : "\n";
    }
    out += "]}\n";
    return out;
}

// Takes one datagram through header check, parsing and dispatch. A request that fails the header
// check or the parsing gets no answer, only an error in the verdict; answers are appended to
// `out`, which may already hold others.
void Simulator::Handle(const uint8_t* data, size_t len, const Peer& from, long long nowMs,
                       std::vector<Outgoing>& out, Verdict& verdict) {
    verdict = Verdict();
    // The header is read into the verdict separately from the check below, so a datagram refused
    // by that check can still be recorded with its header fields.
    verdict.hasHeader = ReadHeader(data, len, verdict.header);
    Header header;
    if (CheckRequestHeader(data, len, header, verdict.error) != 0) return;
    std::string_view body(reinterpret_cast<const char*>(data) + kHeaderSize, len - kHeaderSize);
    Json::Value root;
    // Only the import repeats a member: its file brings the exporting device's MAC along.
    if (ParseStrictObject(body, root, header.command == 6, verdict.error) != 0) return;
    verdict.valid = true;
    size_t before = out.size();
    // The context carries what the handlers share for this one request. Its `wire` text holds the
    // first deviation from the expected layout; it does not stop the request here, since the
    // handlers decide how to answer it.
    Context c{&from, nowMs, &out, &verdict, header.command, body, {}, true};
    // The import carries a file behind its identity members, which may be laid out freely.
    if (header.command != 6 && HasSpaceOutsideStrings(body)) c.wire = "whitespace outside strings";
    const Json::Value& r = root;
    // Every member is type-checked before use; this only keeps a slip from ending the devices.
    try {
        // Answers queued before an exception stay in `out` and are still counted below.
        Dispatch(header.command, r, c);
    } catch (const Json::Exception& e) {
        verdict.error = std::string("request not handled: ") + e.what();
    }
    verdict.replies = static_cast<int>(out.size() - before);
}

// Commands 1 and 2 share a handler because they differ only in what happens once the request is
// admitted. A command outside 0 to 11 gets no answer.
void Simulator::Dispatch(uint8_t command, const Json::Value& r, Context& c) {
    switch (command) {
        case 0:
            Search(r, c);
            break;
        case 1:
        case 2:
            Simple(r, c);
            break;
        case 3:
            Address(r, c);
            break;
        case 4:
            Upgrade(r, c);
            break;
        case 5:
            Password(r, c);
            break;
        case 6:
            Import(r, c);
            break;
        case 7:
            TimeSync(r, c);
            break;
        case 8:
            Export(r, c);
            break;
        case 9:
            Parameters(r, c);
            break;
        case 10:
            Log(r, c);
            break;
        case 11:
            Audio(r, c);
            break;
        default:
            break;
    }
}

// Finds the device a request is meant for. On -1 the callers return without sending anything: no
// device feels addressed, or the one that is addressed is still restarting.
int Simulator::Target(const Json::Value& mac, Context& c) {
    if (!mac.isString()) {
        // An error set earlier is kept, as it is closer to the cause.
        if (c.verdict->error.empty()) c.verdict->error = "netWorkMacAddress is not a string";
        return -1;
    }
    int i = FindDevice(mac.asString());
    if (i < 0) {
        c.verdict->error = "no such device";
        return -1;
    }
    // The device is back as soon as the time equals silentUntilMs; only a strictly later end keeps
    // it silent.
    if (devices_[static_cast<size_t>(i)].silentUntilMs > c.now) {
        c.verdict->error = "device is restarting";
        return -1;
    }
    return i;
}

// Fetches the target and the requester's ip, which the answers echo as pcServerIp. Without a
// string there, the request stays unanswered. The returned pointer refers into devices_.
Device* Simulator::Addressed(const Json::Value& root, Context& c, std::string& ip) {
    int i = Target(root["netWorkMacAddress"], c);
    if (i < 0) return nullptr;
    if (!IsString(root, "ip")) {
        c.verdict->error = "ip is not a string";
        return nullptr;
    }
    ip = root["ip"].asString();
    return &devices_[static_cast<size_t>(i)];
}

// An entry on the device wins over the common configuration, even when it is 0, so a single device
// can be exempted from an error forced on all the others.
int Simulator::Forced(const Device& d, int key) const {
    auto it = d.forcedErrors.find(key);
    if (it != d.forcedErrors.end()) return it->second;
    auto g = config_.forcedErrors.find(key);
    return g == config_.forcedErrors.end() ? 0 : g->second;
}

// Decides whether the device accepts a request. The order fixes which code wins: member names,
// layout, account types, user name, password, then forced errors. A request with both a wrong name
// and a wrong password therefore gets kWrongUser. Beyond the two account members, types are left
// to the caller.
int Simulator::Admit(const Json::Value& root, const Device& d,
                     const std::vector<const char*>& members, int forceKey, Context& c) {
    for (const std::string& name : root.getMemberNames()) {
        bool known = false;
        for (const char* m : members) known = known || name == m;
        if (!known) {
            c.verdict->error = "unexpected member " + name;
            return kFormatError;
        }
    }
    for (const char* m : members) {
        if (!root.isMember(m)) {
            c.verdict->error = std::string("missing member ") + m;
            return kFormatError;
        }
    }
    // Callers that have checked the layout themselves clear checkOrder. A deviation found earlier
    // is kept, so the verdict names the first one.
    if (c.checkOrder && c.wire.empty()) CheckMemberOrder(c.body, members, c.wire);
    if (!c.wire.empty()) {
        c.verdict->error = "not as the tool writes it: " + c.wire;
        return kFormatError;
    }
    if (!IsString(root, "userName") || !IsString(root, "userPassword")) {
        c.verdict->error = "account members are not strings";
        return kFormatError;
    }
    if (root["userName"].asString() != d.userName) {
        c.verdict->error = "wrong user name";
        return kWrongUser;
    }
    if (root["userPassword"].asString() != d.userPassword) {
        c.verdict->error = "wrong password";
        return kWrongPassword;
    }
    // An error forced on the command number goes first. The second lookup matters for command 9,
    // whose reads and writes have keys of their own and can be made to fail separately.
    int forced = Forced(d, c.command);
    if (forced == 0 && forceKey != c.command) forced = Forced(d, forceKey);
    if (forced) c.verdict->error = "forced error";
    return forced;
}

// Splits one answer into datagrams and queues them for sending at `due`. With perDevice they are
// collected as one group, so that Search can decide the order across devices.
void Simulator::Send(Device& d, Context& c, const std::string& body, bool fragmented,
                     long long due, std::vector<std::vector<Outgoing>>* perDevice) {
    // The device acted; its answer is lost on the way (the test knob dropAnswers).
    if (c.command != 0 && d.dropAnswers > 0) {
        // One call uses up one drop, whatever its number of fragments. A log download calls this
        // for each piece, so a count of 1 loses only its first piece. Search answers are exempt.
        --d.dropAnswers;
        ++d.answersDropped;
        return;
    }
    const Peer& from = *c.from;
    uint32_t source = 0, mask = 0;
    ParseIpv4(d.ip, source);
    ParseIpv4(d.mask, mask);
    bool broadcast = config_.reply == ReplyMode::Broadcast ||
                     (config_.reply == ReplyMode::Auto && (source & mask) != (from.address & mask));
    size_t parts = fragmented ? static_cast<size_t>(config_.fragments) : 1;
    const size_t room = kMaxDatagram - kHeaderSize;
    // An answer too large for one datagram is split even when no fragments were asked for: the
    // rounded-up division gives the smallest number of parts that fit.
    parts = std::max(parts, (body.size() + room - 1) / room);
    // There are no more parts than body bytes, but at least one, so an empty body still goes out
    // as a datagram.
    parts = std::max<size_t>(1, std::min(parts, std::max<size_t>(1, body.size())));
    // Rounded up, so the last part takes what is left: 10 bytes in 4 parts give 3, 3, 3 and 1.
    size_t step = (body.size() + parts - 1) / parts;
    std::vector<Outgoing> frags;
    for (size_t k = 0, pos = 0; k < parts; ++k) {
        size_t n = k + 1 == parts ? body.size() - pos : std::min(step, body.size() - pos);
        Outgoing o;
        // Only the last fragment carries the final flag 1.
        o.bytes =
            BuildDatagram(c.command, k + 1 == parts ? 1 : 0, std::string_view(body).substr(pos, n));
        pos += n;
        o.source = source;
        o.broadcast = broadcast;
        o.destination = from.address;
        // Answers go to the configured port, not to the port the request came from.
        o.port = config_.replyPort;
        o.ifindex = from.ifindex;
        o.dueMs = due;
        frags.push_back(std::move(o));
    }
    if (perDevice) {
        perDevice->push_back(std::move(frags));
    } else {
        for (Outgoing& o : frags) c.out->push_back(std::move(o));
    }
}

// Sends the short result answer for success and refusal alike and counts the refusals. It is one
// unfragmented answer due at once; the parameter command leaves out the MAC.
void Simulator::Result(Device& d, Context& c, const std::string& ip, int code, bool withMac) {
    if (code != kOk) ++d.refused;
    ObjectText o;
    o.Str("pcServerIp", ip).Int("errorCode", code);
    if (withMac) o.Str("netWorkMacAddress", d.mac);
    Send(d, c, o.Finish(), false, c.now);
}

// A search names no device and carries no account, so it bypasses Addressed and Admit and checks
// its own shape. A malformed search gets no answer, because there is no single device to refuse
// it.
void Simulator::Search(const Json::Value& root, Context& c) {
    if (!IsString(root, "ip") || root.size() != 1) {
        c.verdict->error = "a search carries its ip alone";
        return;
    }
    if (!c.wire.empty()) {
        c.verdict->error = "not as the tool writes it: " + c.wire;
        return;
    }
    const std::string ip = root["ip"].asString();
    std::vector<std::vector<Outgoing>> answers;
    answers.reserve(devices_.size());
    for (Device& d : devices_) {
        if (d.silentUntilMs > c.now) continue;
        // Each ignored search uses up one count, so a value of 2 makes the device appear with the
        // third search.
        if (d.ignoreSearches > 0) {
            --d.ignoreSearches;
            continue;
        }
        ObjectText o;
        o.Str("pcServerIp", ip)
            .Str("deviceId", d.deviceId)
            .Int("netWorkType", d.netWorkType)
            .Str("authorization", d.authorization)
            .Str("hardVersion", d.hardVersion)
            .Str("deviceModel", d.deviceModel)
            .Str("softVersion", d.softVersion)
            .Str("arithmeticVersion", d.arithmeticVersion)
            .Str("modelVersion", d.modelVersion)
            .Str("netWorkMacAddress", d.mac)
            .Str("netWorkIpAddress", d.ip)
            .Str("netWorkmask", d.mask)
            .Str("netWorkGateway", d.gateway)
            .Str("netWorkDns1", d.dns1)
            .Str("netWorkDns2", d.dns2)
            .Str("simNo", d.simNo)
            .Str("productModel", d.productModel);
        long long due = c.now;
        // The added 1 makes the limit reachable: a jitter of 200 gives delays from 0 to 200 ms.
        // The delay is drawn once per device, so its fragments share one due time.
        if (config_.jitterMs > 0)
            due += static_cast<long long>(rng_() % static_cast<unsigned>(config_.jitterMs + 1));
        Send(d, c, o.Finish(), true, due, &answers);
    }
    if (config_.interleave) {
        // Takes fragment k of every device before fragment k+1 of any. With two fragments from A
        // and three from B the order is A0, B0, A1, B1, B2. The first round that finds nothing
        // ends the loop.
        for (size_t k = 0;; ++k) {
            bool any = false;
            for (auto& frags : answers) {
                if (k < frags.size()) {
                    c.out->push_back(std::move(frags[k]));
                    any = true;
                }
            }
            if (!any) break;
        }
    } else {
        for (auto& frags : answers)
            for (Outgoing& o : frags) c.out->push_back(std::move(o));
    }
}

void Simulator::Simple(const Json::Value& root, Context& c) {
    std::string ip;
    Device* addressed = Addressed(root, c, ip);
    if (!addressed) return;
    Device& d = *addressed;
    int code =
        Admit(root, d, {"userName", "userPassword", "ip", "netWorkMacAddress"}, c.command, c);
    if (code == kOk) {
        if (c.command == 1) {
            // Only the parameter document goes back to its defaults; the password, address and
            // clock stay as they are.
            d.params = *d.defaults;
            ++d.restores;
        } else {
            ++d.restarts;
        }
    }
    Result(d, c, ip, code);
    // Both commands lead to a restart. The silence starts after the result is queued and affects
    // later requests; with rebootMs 0 the device stays reachable.
    if (code == kOk && config_.rebootMs > 0) d.silentUntilMs = c.now + config_.rebootMs;
}

// Checks in stages, each one run only while the code is still kOk, so the first failed stage
// decides the answer. Device state changes only after all of them have passed.
void Simulator::Address(const Json::Value& root, Context& c) {
    std::string ip;
    Device* addressed = Addressed(root, c, ip);
    if (!addressed) return;
    Device& d = *addressed;
    int code =
        Admit(root, d, {"userName", "userPassword", "ip", "netWorkMacAddress", "addressInfo"},
              c.command, c);
    const Json::Value& info = root["addressInfo"];
    long long dhcp = 0;
    static const char* kStatic[] = {"wiredIpv4Address", "wiredIpv4Netmask", "wiredIpv4Gateway",
                                    "wiredIpv4dDns1", "wiredIpv4dDns2"};
    uint32_t values[5] = {};
    if (code == kOk) {
        // The object test must come first, because looking up a member in a string or number would
        // throw.
        if (!info.isObject() || !IntIn(info["dhcp"], 0, 1, dhcp)) {
            code = kFormatError;
            c.verdict->error = "addressInfo.dhcp missing or not 0/1";
        }
    }
    if (code == kOk) {
        for (const std::string& name : info.getMemberNames()) {
            bool known = name == "dhcp";
            for (const char* k : kStatic) known = known || name == k;
            if (!known) {
                code = kFormatError;
                c.verdict->error = "unexpected member addressInfo." + name;
            }
        }
    }
    if (code == kOk) {
        std::string why;
        // The parsed object does not keep the order of its members, so the order is checked on the
        // raw text of addressInfo.
        for (const auto& [name, raw] : TopLevelMembers(c.body)) {
            if (name == "addressInfo" &&
                CheckMemberOrder(
                    raw, {"dhcp", kStatic[0], kStatic[1], kStatic[2], kStatic[3], kStatic[4]},
                    why) != 0) {
                code = kFormatError;
                c.verdict->error = "not as the tool writes it: addressInfo " + why;
            }
        }
    }
    if (code == kOk && dhcp == 1 && info.size() != 1) {
        code = kFormatError;
        c.verdict->error = "addressInfo of a change to DHCP holds more than dhcp";
    }
    if (code == kOk && dhcp == 0) {
        // A missing or wrongly typed field is a format error, while a string that is not an
        // address is a parameter error. The parsed numbers are kept in `values` in the order of
        // kStatic.
        for (int k = 0; k < 5 && code == kOk; ++k) {
            if (!info[kStatic[k]].isString()) {
                code = kFormatError;
                c.verdict->error = std::string("addressInfo.") + kStatic[k] + " missing";
            } else if (!ParseIpv4(info[kStatic[k]].asString(), values[k])) {
                code = kParameterError;
                c.verdict->error = std::string("addressInfo.") + kStatic[k] + " is not an address";
            }
        }
        if (code == kOk) {
            uint32_t a = values[0], m = values[1], g = values[2];
            int prefix = MaskPrefix(m);
            uint32_t host = a & ~m;
            bool bad = prefix < 1 || prefix > 30 || host == 0 || host == ~m || (a >> 24) == 0 ||
                       (a >> 24) == 127 || (a >> 24) >= 224 || (g != 0 && (g & m) != (a & m));
            if (bad) {
                code = kParameterError;
                c.verdict->error = "address, netmask or gateway not usable";
            }
        }
    }
    // The answer leaves from the old address; the new one applies afterwards.
    Result(d, c, ip, code);
    if (code != kOk) return;
    ++d.addressChanges;
    // A change to DHCP only sets the flag: the device keeps its current address and no address
    // event is queued.
    if (dhcp) {
        d.dhcp = true;
        return;
    }
    AddressEvent ev;
    uint32_t oldMask = 0;
    ParseIpv4(d.mask, oldMask);
    // The old address and prefix must be saved before the fields below are overwritten.
    ev.oldIp = d.ip;
    ev.oldPrefix = MaskPrefix(oldMask);
    d.dhcp = false;
    d.ip = FormatIpv4(values[0]);
    d.mask = FormatIpv4(values[1]);
    d.gateway = FormatIpv4(values[2]);
    d.dns1 = FormatIpv4(values[3]);
    d.dns2 = FormatIpv4(values[4]);
    ev.newIp = d.ip;
    ev.newPrefix = MaskPrefix(values[1]);
    // Queued only when the address itself differs; a change of mask, gateway or DNS alone produces
    // no event.
    if (ev.newIp != ev.oldIp) addressEvents_.push_back(ev);
}

// One request can address several devices through an array of MACs. Without "number" it opens a
// transfer on each of them, with "number" it delivers a chunk to each, and every device answers
// for itself.
void Simulator::Upgrade(const Json::Value& root, Context& c) {
    const Json::Value& macs = root["netWorkMacAddress"];
    if (!macs.isArray()) {
        c.verdict->error = "netWorkMacAddress of an upgrade is not an array";
        return;
    }
    std::vector<int> targets;
    // Entries that are not strings, unknown devices and restarting devices are skipped, and the
    // others still take part. Only an empty result is noted as an error.
    for (const Json::Value& m : macs) {
        if (!m.isString()) continue;
        int i = FindDevice(m.asString());
        if (i >= 0 && devices_[static_cast<size_t>(i)].silentUntilMs <= c.now) targets.push_back(i);
    }
    if (targets.empty()) {
        c.verdict->error = "no such device";
        return;
    }
    if (!root.isMember("number")) {
        // Start request.
        if (!IsString(root, "ip")) {
            c.verdict->error = "upgrade start without ip";
            return;
        }
        const std::string ip = root["ip"].asString();
        for (int i : targets) {
            Device& d = devices_[static_cast<size_t>(i)];
            int code = Admit(root, d, {"userName", "userPassword", "ip", "netWorkMacAddress"},
                             c.command, c);
            if (code == kOk) {
                // A new start discards whatever an unfinished transfer had collected. The ip is
                // stored because the chunks carry none and the final answer needs it.
                d.upgrade = Transfer();
                d.upgrade.active = true;
                d.upgrade.replyIp = ip;
            }
            Result(d, c, ip, code);
        }
        return;
    }
    // Chunk: no account and no ip; the start request opened the transfer.
    for (int i : targets) {
        Device& d = devices_[static_cast<size_t>(i)];
        Transfer& t = d.upgrade;
        // Covers devices that never got a start request as well as those whose transfer has failed
        // or finished; they stay silent.
        if (!t.active) continue;
        // A device's own setting wins over the common one; a negative value means it has none.
        int failAt = d.upgradeFailAt >= 0 ? d.upgradeFailAt : config_.upgradeFailAt;
        int code = AddChunk(t, root, "data", kUpgradeFailed, failAt, c);
        // The whole package installed: the device runs the version it brought.
        if (code == kOk && t.complete && !d.upgradeVersion.empty())
            d.softVersion = d.upgradeVersion;
        // Chunks are not acknowledged one by one. The device speaks once, on failure or after the
        // last chunk; a repeated chunk stays unanswered.
        if (code != kRepeated && (code != kOk || t.complete)) Result(d, c, t.replyIp, code);
    }
}

// Checks and adds one chunk for either an upgrade or an audio upload, which differ in the data
// member's name and in the code for a failed transfer. Any error ends the transfer, so a fresh
// start request is needed afterwards.
int Simulator::AddChunk(Transfer& t, const Json::Value& root, const char* dataMember, int failCode,
                        int failAt, Context& c) {
    long long number = -1, isEnd = -1;
    std::string bytes;
    int code = kOk;
    if (c.wire.empty())
        CheckMemberOrder(c.body, {"netWorkMacAddress", "number", "isEnd", dataMember}, c.wire);
    // The count of exactly four members rules out extras, as the other tests cover
    // netWorkMacAddress (checked by the caller) and the three named here.
    if (!(IntIn(root["number"], 0, 1 << 30, number) && IntIn(root["isEnd"], 0, 1, isEnd) &&
          IsString(root, dataMember) && root.size() == 4)) {
        code = kFormatError;
        c.verdict->error = "chunk members missing or of the wrong type";
    } else if (!c.wire.empty()) {
        code = kFormatError;
        c.verdict->error = "not as the tool writes it: " + c.wire;
    } else if (t.chunks > 0 && number == t.nextNumber - 1) {
        // A resend of the chunk just accepted changes nothing. This case must come before the
        // sequence test, which would otherwise end the transfer. With chunk 4 accepted and 5
        // expected, another 4 is ignored, while 3 or 6 fails.
        c.verdict->error = "repeated chunk ignored";
        return kRepeated;
    } else if (number != t.nextNumber) {
        code = failCode;
        c.verdict->error = "chunk " + std::to_string(t.nextNumber) + " missing";
    } else if (Base64Decode(root[dataMember].asString(), bytes) != 0) {
        code = failCode;
        c.verdict->error = "chunk data is not Base64";
    } else if (failAt == number) {
        // Reached only by a chunk that is otherwise good. A failAt of -1 cannot match, since chunk
        // numbers start at 0 or higher.
        code = failCode;
        c.verdict->error = "forced transfer failure";
    }
    if (code != kOk) {
        t.active = false;
        t.errorCode = code;
        return code;
    }
    // Hash and size cover the decoded bytes of accepted chunks only, in sequence, so they describe
    // the received file and not its Base64 text.
    t.hash.Update(bytes);
    t.size += static_cast<long long>(bytes.size());
    ++t.chunks;
    ++t.nextNumber;
    if (isEnd == 1) {
        t.active = false;
        t.complete = true;
    }
    return kOk;
}

void Simulator::Password(const Json::Value& root, Context& c) {
    std::string ip;
    Device* addressed = Addressed(root, c, ip);
    if (!addressed) return;
    Device& d = *addressed;
    int code =
        Admit(root, d, {"userName", "userPassword", "netWorkMacAddress", "newPassword", "ip"},
              c.command, c);
    // Admit has made sure that the member exists but not that it is a string.
    if (code == kOk && !IsString(root, "newPassword")) {
        code = kFormatError;
        c.verdict->error = "newPassword is not a string";
    }
    if (code == kOk) {
        const std::string pw = root["newPassword"].asString();
        // The limit counts bytes, not characters: 16 two-byte UTF-8 characters already reach 32.
        // Through the unsigned cast, bytes from 0x80 up pass as ordinary characters.
        bool conforming = !pw.empty() && pw.size() <= 32;
        for (char ch : pw)
            conforming = conforming && static_cast<unsigned char>(ch) >= 0x20 && ch != 0x7F;
        if (!conforming) {
            code = kNotConforming;
            c.verdict->error =
                "new password empty, longer than 32 bytes or with control characters";
        } else {
            // The new password applies from the next request on; this one was admitted with the
            // old one.
            d.userPassword = pw;
            ++d.passwordChanges;
        }
    }
    Result(d, c, ip, code);
}

// Works with three views of one request: the raw member list for order and first occurrences,
// `identity` for the account checks, and the parsed root for the entities.
void Simulator::Import(const Json::Value& root, Context& c) {
    // The identity members come first; the file that follows repeats netWorkMacAddress with the
    // exporting device's address, so the first occurrence names the target.
    static const std::vector<const char*> kIdentity = {"userName", "userPassword",
                                                       "netWorkMacAddress", "ip", "productModel"};
    const auto members = TopLevelMembers(c.body);
    Json::Value first(Json::objectValue);
    for (const auto& [name, raw] : members) {
        if (first.isMember(name)) continue;
        Json::Value v;
        // A value that cannot be parsed is left out and later counts as missing.
        if (ParseValue(raw, v) == 0) first[name] = v;
    }
    std::string ip;
    Device* addressed = Addressed(first, c, ip);
    if (!addressed) return;
    Device& d = *addressed;
    Json::Value identity(Json::objectValue);
    // Admit refuses names it does not know, so it gets only the identity members; the entities are
    // checked further down.
    for (const char* m : kIdentity)
        if (first.isMember(m)) identity[m] = first[m];
    // The tool's own pieces are the first five members; the file's text follows as it is.
    c.checkOrder = false;
    // More than five members are required, since at least one from the file must follow the
    // identity.
    bool inOrder = members.size() > kIdentity.size();
    for (size_t k = 0; inOrder && k < kIdentity.size(); ++k)
        inOrder = members[k].first == kIdentity[k];
    if (!inOrder) {
        c.wire = "the identity members do not come first in their order";
    } else {
        const std::string_view last = members[kIdentity.size() - 1].second;
        // The member values are views into the body, so the pointer difference gives the offset
        // just past the fifth value. One more character is included to cover the separator;
        // whitespace after that belongs to the file and is allowed.
        size_t end = static_cast<size_t>(last.data() + last.size() - c.body.data());
        if (HasSpaceOutsideStrings(c.body.substr(0, end + 1)))
            c.wire = "whitespace among the identity members";
    }
    int code = Admit(identity, d, kIdentity, c.command, c);
    if (code == kOk && !first["productModel"].isString()) {
        code = kFormatError;
        c.verdict->error = "productModel is not a string";
    }
    // The model is compared only after the account has been accepted, so a wrong password is
    // reported before a wrong model.
    if (code == kOk && first["productModel"].asString() != d.productModel) {
        code = kWrongModel;
        c.verdict->error = "file of another model";
    }
    int entities = 0;
    if (code == kOk) {
        // Every name must be an entity or one of the identity members. The order of the entities
        // does not matter here.
        for (const std::string& name : root.getMemberNames()) {
            if (FindEntity(name)) {
                ++entities;
            } else if (!identity.isMember(name)) {
                code = kFormatError;
                c.verdict->error = "unexpected member " + name;
            }
        }
        if (code == kOk && entities == 0) {
            code = kFormatError;
            c.verdict->error = "no parameter entity";
        }
    }
    if (code == kOk) {
        // An import may bring only some entities, so completeness is not required. A refusal
        // leaves the stored parameters unchanged.
        code = ApplyEntities(root, d.params, false, c.verdict->error);
        if (code == kOk) ++d.imports;
    }
    Result(d, c, ip, code);
}

void Simulator::TimeSync(const Json::Value& root, Context& c) {
    std::string ip;
    Device* addressed = Addressed(root, c, ip);
    if (!addressed) return;
    Device& d = *addressed;
    long long ntp = -1, platform = -1;
    // Must be settled before Admit, because date and time are required with ntp 0 and unexpected
    // otherwise. The test is loose: 0.0 also counts as manual here and is refused by IntIn below.
    bool manual = root["ntp"].isInt64() && !root["ntp"].isBool() && root["ntp"].asLargestInt() == 0;
    int code = manual ? Admit(root, d,
                              {"userName", "userPassword", "netWorkMacAddress", "ip", "ntp",
                               "synPlatformTime", "date", "time"},
                              c.command, c)
                      : Admit(root, d,
                              {"userName", "userPassword", "netWorkMacAddress", "ip", "ntp",
                               "synPlatformTime"},
                              c.command, c);
    if (code == kOk &&
        (!IntIn(root["ntp"], 0, 1, ntp) || !IntIn(root["synPlatformTime"], 0, 1, platform))) {
        code = kFormatError;
        c.verdict->error = "ntp or synPlatformTime not 0/1";
    }
    if (code == kOk && manual && (!IsString(root, "date") || !IsString(root, "time"))) {
        code = kFormatError;
        c.verdict->error = "date or time is not a string";
    }
    if (code == kOk && manual &&
        (!ValidDate(root["date"].asString()) || !ValidTime(root["time"].asString()))) {
        // Well-formed strings with impossible values, such as 2023/02/29 or 24:00:00, are
        // parameter errors rather than format errors.
        code = kParameterError;
        c.verdict->error = "date or time out of range";
    }
    if (code == kOk) {
        // Built from scratch, so a date and time set manually do not linger after a switch to ntp.
        Json::Value clock(Json::objectValue);
        clock["ntp"] = static_cast<Json::Int64>(ntp);
        clock["synPlatformTime"] = static_cast<Json::Int64>(platform);
        if (manual) {
            clock["date"] = root["date"].asString();
            clock["time"] = root["time"].asString();
        }
        d.clock = clock;
        ++d.timeSyncs;
    }
    Result(d, c, ip, code);
}

void Simulator::Export(const Json::Value& root, Context& c) {
    std::string ip;
    Device* addressed = Addressed(root, c, ip);
    if (!addressed) return;
    Device& d = *addressed;
    int code =
        Admit(root, d, {"userName", "userPassword", "netWorkMacAddress", "ip", "productModel"},
              c.command, c);
    if (code == kOk && !IsString(root, "productModel")) {
        code = kFormatError;
        c.verdict->error = "productModel is not a string";
    }
    if (code == kOk && root["productModel"].asString() != d.productModel) {
        code = kWrongModel;
        c.verdict->error = "productModel is not this device's";
    }
    // A refused export is answered as the panels do: a result reply on the export's command.
    if (code != kOk) {
        Result(d, c, ip, code);
        return;
    }
    ++d.exports;
    // The document is sent as an answer with the configured fragments, while a parameter read asks
    // for a single datagram and is split only if it is too large.
    Send(d, c, DocumentAnswer(d, ip), true, c.now);
}

// One command covers reading (mode 0) and writing (mode 1). Its result answers leave out the
// device's MAC, unlike those of the other commands.
void Simulator::Parameters(const Json::Value& root, Context& c) {
    std::string ip;
    Device* addressed = Addressed(root, c, ip);
    if (!addressed) return;
    Device& d = *addressed;
    long long mode = -1;
    // The mode selects which members Admit expects, so it is read first. A bad mode is therefore a
    // format error even if the account is wrong too.
    if (!IntIn(root["deviceRequestParams"], 0, 1, mode)) {
        c.verdict->error = "deviceRequestParams not 0/1";
        Result(d, c, ip, kFormatError, false);
        return;
    }
    if (mode == 0) {
        int code = Admit(
            root, d, {"userName", "userPassword", "netWorkMacAddress", "ip", "deviceRequestParams"},
            kForceGet, c);
        if (code != kOk) {
            Result(d, c, ip, code, false);
            return;
        }
        ++d.parameterReads;
        Send(d, c, DocumentAnswer(d, ip), false, c.now);
        return;
    }
    // Set: the identity members, then all eleven entities.
    Json::Value identity(Json::objectValue);
    // Only the entities are filtered out. Any other unknown name stays in and makes Admit refuse
    // the request.
    for (const std::string& name : root.getMemberNames())
        if (!FindEntity(name)) identity[name] = root[name];
    // CheckSetRequestText covers the order of the whole text, identity included, so Admit's own
    // order check is switched off and it only reports what was found.
    c.checkOrder = false;
    if (c.wire.empty()) CheckSetRequestText(c.body, c.wire);
    int code = Admit(identity, d,
                     {"ip", "userName", "deviceRequestParams", "userPassword", "netWorkMacAddress"},
                     kForceSet, c);
    if (code == kOk) {
        // A set must hold all eleven entities. One bad value refuses the whole request and stores
        // nothing.
        code = ApplyEntities(root, d.params, true, c.verdict->error);
        if (code == kOk) ++d.parameterWrites;
    }
    Result(d, c, ip, code, false);
}

void Simulator::Log(const Json::Value& root, Context& c) {
    std::string ip;
    Device* addressed = Addressed(root, c, ip);
    if (!addressed) return;
    Device& d = *addressed;
    int code =
        Admit(root, d, {"userName", "userPassword", "netWorkMacAddress", "ip"}, c.command, c);
    // A refused download gets no piece but a result reply on the log's command, as the panels
    // answer a wrong account.
    if (code != kOk) {
        Result(d, c, ip, code);
        return;
    }
    ++d.logDownloads;
    const std::string& log = d.LogText();
    size_t piece = static_cast<size_t>(config_.logPiece);
    // Rounded up, with at least one piece: 100000 bytes at 48000 per piece give 48000, 48000 and
    // 4000. An empty log is sent as one piece with empty data that is also the last.
    size_t count = std::max<size_t>(1, (log.size() + piece - 1) / piece);
    for (size_t k = 0; k < count; ++k) {
        std::string_view part =
            std::string_view(log).substr(std::min(log.size(), k * piece), piece);
        // Pieces are numbered from 0. A logFileLength of 0 or more replaces the true size in the
        // announcement without changing the data, and isEnd is a string here, not a number.
        ObjectText o;
        o.Str("pcServerIp", ip)
            .Int("number", static_cast<long long>(k))
            .Str("fileName", d.logFileName)
            .Str("data", Base64Encode(part))
            .Int("fileLength",
                 d.logFileLength >= 0 ? d.logFileLength : static_cast<long long>(log.size()))
            .Str("isEnd", k + 1 == count ? "1" : "0");
        // Each piece is a complete answer of its own, due one gap after the one before: with a gap
        // of 20 ms, piece 3 is due after 60 ms.
        Send(d, c, o.Finish(), false, c.now + static_cast<long long>(k) * config_.pieceGapMs);
    }
}

// As in Upgrade, "number" tells a chunk from a start request, but a single device is addressed.
// Finished, failed and abandoned uploads that had begun to receive data are kept as text in
// audioFiles.
void Simulator::Audio(const Json::Value& root, Context& c) {
    int i = Target(root["netWorkMacAddress"], c);
    if (i < 0) return;
    Device& d = devices_[static_cast<size_t>(i)];
    Transfer& t = d.audio;
    if (!root.isMember("number")) {
        if (!IsString(root, "ip")) return;
        const std::string ip = root["ip"].asString();
        int code = Admit(root, d,
                         {"userName", "userPassword", "netWorkMacAddress", "audioFileType",
                          "audioFileName", "ip"},
                         c.command, c);
        long long type = -1;
        // Wrong types are a format error here; a wrong number or an unsuitable name becomes a
        // parameter error in the next step.
        if (code == kOk && (!root["audioFileType"].isInt64() || root["audioFileType"].isBool() ||
                            !IsString(root, "audioFileName"))) {
            code = kFormatError;
            c.verdict->error = "audioFileType or audioFileName of the wrong type";
        }
        if (code == kOk) {
            const std::string name = root["audioFileName"].asString();
            // Lower case serves the extension test only, so "A.MP3" is accepted and stored under
            // its original spelling.
            const std::string lower = Lower(name);
            if (!IntIn(root["audioFileType"], 0, 1, type) || name.empty() || name.size() > 127 ||
                !(EndsWith(lower, ".mp3") || EndsWith(lower, ".wav"))) {
                code = kParameterError;
                c.verdict->error = "audio type not 0/1, or name not a .mp3/.wav file name";
            }
        }
        if (code == kOk) {
            // An upload that received chunks but was not finished is recorded before the new one
            // replaces it. One without any chunk leaves no trace.
            if (t.chunks > 0 && !t.complete) {
                t.active = false;
                d.audioFiles.push_back(TransferText(t));  // ended without its last chunk
            }
            t = Transfer();
            t.active = true;
            t.replyIp = ip;
            t.fileName = root["audioFileName"].asString();
            t.type = static_cast<int>(type);
        }
        Result(d, c, ip, code);
        return;
    }
    if (!t.active) {
        c.verdict->error = "no audio upload in progress";
        return;
    }
    int code = AddChunk(t, root, "audioData", kFormatError, -1, c);
    if (code == kRepeated) return;
    if (code != kOk || t.complete) {
        // The record and the answer both read from the transfer, so the reset has to come last.
        d.audioFiles.push_back(TransferText(t));
        Result(d, c, t.replyIp, code);
        t = Transfer();
    }
}

}  // namespace panelsim
