// Simulated panels: generated device sets, device files, and the state written on exit.
#include "device.h"

#include <cstdio>
#include <random>

#include "params.h"

namespace panelsim {

namespace {

// One kind of panel. GenerateDevice picks a row and copies its texts into the device, so a
// generated device has versions that belong together.
struct Model {
    const char* deviceModel;
    const char* productModel;
    const char* hardVersion;
    // All three must be filled: GenerateDevice draws an index from 0 to 2, and a null entry would
    // be assigned to a std::string.
    const char* softVersions[3];
    const char* arithmeticVersion;
    const char* modelVersion;
    int netWorkType;  // 0 wired, 2 cellular
};

// Row order and count matter: the row number plus 10 goes into the serial number, and the seeded
// draw is taken modulo the row count, so changing the table changes the devices a given seed
// produces.
const Model kModels[] = {
    {"FRT-510",
     "FRT510A",
     "HW1.0",
     {"V1.2.8_20230612", "V1.3.2_20231108", "V1.3.5_20240221"},
     "ALG2.6.1",
     "FM3.1",
     0},
    {"FRT-710",
     "FRT710B",
     "HW2.1",
     {"V2.0.4_20231020", "V2.1.0_20240115", "V2.1.3_20240410"},
     "ALG3.2.0",
     "FM4.0",
     0},
    {"FRT-710T",
     "FRT710T",
     "HW2.3",
     {"V2.1.3_20240410", "V2.2.0_20240702", "V2.2.1_20240819"},
     "ALG3.2.0",
     "FM4.0T",
     0},
    {"FRT-860G",
     "FRT860G",
     "HW3.0",
     {"V3.0.1_20240305", "V3.0.6_20240611", "V3.1.0_20240920"},
     "ALG3.4.2",
     "FM4.2",
     2},
};

constexpr uint32_t kFactoryNet = (192u << 24) | (168u << 16) | (1u << 8);

uint32_t PrefixMask(int prefix) {
    // Prefix 24 gives ~((1 << 8) - 1), which is 255.255.255.0. Zero is handled apart because
    // shifting a 32-bit value by 32 is undefined.
    return prefix <= 0 ? 0 : prefix >= 32 ? 0xFFFFFFFFu : ~((1u << (32 - prefix)) - 1);
}

// The k-th usable address from base, skipping .0 and .255 of every /24.
uint32_t NthAddress(uint32_t base, int k) {
    uint32_t a = base;
    auto usable = [](uint32_t x) { return (x & 0xFF) != 0 && (x & 0xFF) != 255; };
    while (!usable(a)) ++a;
    for (int i = 0; i < k; ++i) {
        ++a;
        while (!usable(a)) ++a;
    }
    return a;
}

std::string MakeLog(const std::string& sn, int index, long long size) {
    static const char* kLines[] = {
        "I/FaceEngine: compare ok, score 0.%02d, person %05d",
        "I/Door: relay open %d ms, input IN0 %d",
        "W/Network: dhcp lease renew, retry %d of %d",
        "I/Card: wiegand 26 output, card %08d%02d",
        "E/Camera: frame timeout, restarting stream %d/%d",
        "I/System: heartbeat, cpu %d%%, free memory %d MB",
    };
    // Seeded from the index alone, so a device gets the same log lines on every run.
    std::mt19937 rng(static_cast<unsigned>(index * 7919 + 17));
    std::string out;
    out.reserve(static_cast<size_t>(size) + 128);
    char head[160];
    snprintf(head, sizeof head, "panel %s log, boot #%d\n", sn.c_str(), 1 + index % 9);
    out += head;
    int second = 0;
    while (static_cast<long long>(out.size()) < size) {
        char line[200];
        // Time moves on by 1 to 40 seconds a line. The day is taken modulo 28, so a very long log
        // starts again at day 1.
        int n = snprintf(line, sizeof line, "2024-11-%02d %02d:%02d:%02d.%03d ",
                         1 + second / 86400 % 28, second / 3600 % 24, second / 60 % 60, second % 60,
                         static_cast<int>(rng() % 1000));
        // Every format takes at most two ints and surplus arguments are ignored. A new line with a
        // third conversion, or one of another type, would read an argument that is not there.
        n += snprintf(line + n, sizeof line - static_cast<size_t>(n), kLines[rng() % 6],
                      static_cast<int>(rng() % 100), static_cast<int>(rng() % 100000));
        line[n++] = '\n';
        out.append(line, static_cast<size_t>(n));
        second += 1 + static_cast<int>(rng() % 40);
    }
    // The loop overshoots, so the text is cut to exactly size bytes, usually in the middle of a
    // line. A size below the header's length cuts the header too.
    out.resize(static_cast<size_t>(size));
    return out;
}

bool TakeString(const Json::Value& v, const char* name, std::string& out, std::string& why) {
    // An absent member is no error: out keeps the generated value it already holds.
    if (!v.isMember(name)) return true;
    if (!v[name].isString()) {
        why = std::string(name) + " is not a string";
        return false;
    }
    out = v[name].asString();
    return true;
}

}  // namespace

const std::string& Device::LogText() {
    // The text is built on first request and then kept, so devices whose log is not asked for cost
    // no memory for it. Later changes to deviceId or logSize do not alter a text already built.
    if (!logReady_) {
        logText_ = MakeLog(deviceId, index, logSize);
        logReady_ = true;
    }
    return logText_;
}

bool ParseIpv4(const std::string& text, uint32_t& out) {
    uint32_t value = 0;
    size_t i = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (i >= text.size() || text[i] != '.') return false;
            ++i;
        }
        size_t start = i;
        unsigned octet = 0;
        // Reads at most three digits, so in "1234.0.0.1" the 4 is met where a dot is required and
        // the text is refused.
        while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i - start < 3) {
            octet = octet * 10 + static_cast<unsigned>(text[i] - '0');
            ++i;
        }
        if (i == start || octet > 255) return false;
        value = (value << 8) | octet;
    }
    if (i != text.size()) return false;
    // Written only on success, so on failure the caller's value stays as it was.
    out = value;
    return true;
}

std::string FormatIpv4(uint32_t a) {
    char buf[20];
    snprintf(buf, sizeof buf, "%u.%u.%u.%u", a >> 24, (a >> 16) & 0xFF, (a >> 8) & 0xFF, a & 0xFF);
    return buf;
}

int MaskPrefix(uint32_t mask) {
    int prefix = 0;
    while (prefix < 32 && (mask & (0x80000000u >> prefix))) ++prefix;
    return PrefixMask(prefix) == mask ? prefix : -1;
}

std::shared_ptr<const Json::Value> DefaultsOf(const Json::Value& params) {
    // Works on a copy, so the caller's parameters are not reset.
    auto defaults = std::make_shared<Json::Value>(params);
    RestoreDefaults(*defaults);
    return defaults;
}

Device GenerateDevice(const GenerateOptions& o, int index, const Json::Value& params,
                      std::shared_ptr<const Json::Value> defaults) {
    // Seed and index alone start the generator, so the same pair repeats the same draws. The order
    // of draws below is part of that: a new draw in the middle changes the values after it.
    std::mt19937 rng(o.seed * 2654435761u + static_cast<unsigned>(index) * 40503u + 1u);
    const Model& model = kModels[rng() % (sizeof kModels / sizeof kModels[0])];
    Device d;
    d.deviceModel = model.deviceModel;
    d.productModel = model.productModel;
    d.hardVersion = model.hardVersion;
    d.softVersion = model.softVersions[rng() % 3];
    d.arithmeticVersion = model.arithmeticVersion;
    d.modelVersion = model.modelVersion;
    d.netWorkType = model.netWorkType;
    // About one device in ten is unauthorized.
    d.authorization = rng() % 10 == 0 ? "0" : "1";

    // An odd multiplier is a bijection on 24 bits: every index gets its own MAC and SN.
    uint32_t macLow = (o.seed * 0x1F3D5Bu + static_cast<uint32_t>(index) * 0x9E3779u) & 0xFFFFFF;
    char mac[32];
    snprintf(mac, sizeof mac, "5C:3A:7D:%02X:%02X:%02X", macLow >> 16, (macLow >> 8) & 0xFF,
             macLow & 0xFF);
    d.mac = mac;
    char sn[32];
    // Two digits for the model row, 10 to 13, then six from seed and index: seed 1 and index 5
    // give 7924, written 007924.
    snprintf(sn, sizeof sn, "PF24%02d%06u", static_cast<int>(&model - kModels) + 10,
             static_cast<unsigned>((o.seed * 7919u + static_cast<unsigned>(index)) % 1000000u));
    d.deviceId = sn;
    if (d.netWorkType == 2) {
        char sim[32];
        // "8986" and 16 zero-padded digits make 20 in all.
        snprintf(sim, sizeof sim, "8986%016llu",
                 static_cast<unsigned long long>(rng()) * 1000003ull % 10000000000000000ull);
        d.simNo = sim;
    }

    // With foreignEvery of 4, indexes 3, 7 and 11 are foreign. Zero turns this off, and the first
    // test also guards the modulo against division by zero.
    bool foreign = o.foreignEvery > 0 && index % o.foreignEvery == o.foreignEvery - 1;
    uint32_t base = 0;
    ParseIpv4(o.ipBase, base);
    uint32_t address, mask;
    if (foreign) {
        // Host numbers run from 10 to 249 and start again after 240 foreign devices.
        address = kFactoryNet | static_cast<uint32_t>(10 + index / o.foreignEvery % 240);
        mask = PrefixMask(24);
    } else {
        // Leaves out the foreign devices that came before, so the others fill the range without
        // gaps: with foreignEvery of 4, index 5 gets k of 4.
        int k = o.foreignEvery > 0 ? index - index / o.foreignEvery : index;
        address = NthAddress(base, k);
        mask = PrefixMask(o.prefix);
    }
    uint32_t gateway = (address & mask) + 1;
    d.ip = FormatIpv4(address);
    d.mask = FormatIpv4(mask);
    d.gateway = FormatIpv4(gateway);
    d.dns1 = d.gateway;
    d.dns2 = "0.0.0.0";

    d.userName = o.user;
    d.userPassword = o.password;
    d.logFileName = "panel_" + d.deviceId + ".log";
    d.index = index;
    d.logSize = o.logSize;
    d.params = params;
    // Devices with equal parameters can share one defaults document. A caller that passes null
    // gets one computed for this device alone.
    d.defaults = defaults ? std::move(defaults) : DefaultsOf(params);
    return d;
}

std::vector<Device> GenerateDevices(const GenerateOptions& o, const Json::Value& params) {
    std::vector<Device> devices;
    devices.reserve(static_cast<size_t>(o.count));
    // Computed once and shared, as all devices here start from the same parameters.
    const auto defaults = DefaultsOf(params);
    for (int i = 0; i < o.count; ++i) devices.push_back(GenerateDevice(o, i, params, defaults));
    return devices;
}

int CommandFromName(const std::string& name) {
    static const char* kNames[] = {"search",   "restore", "restart", "address", "upgrade",
                                   "password", "import",  "time",    "export",  "params",
                                   "log",      "audio",   "get",     "set"};
    // The position in kNames is the command code, so the order must stay and the count of 14 must
    // match the table.
    for (int i = 0; i < 14; ++i)
        if (name == kNames[i]) return i;
    // Codes are also accepted as digits, "7" or "07", but only up to 11; get and set are reached
    // by name alone. The limit of two characters keeps stoi within range.
    if (!name.empty() && name.size() <= 2 &&
        name.find_first_not_of("0123456789") == std::string::npos) {
        int code = std::stoi(name);
        if (code <= 11) return code;
    }
    return -1;
}

namespace {

int ReadDevices(const std::string& text, const GenerateOptions& o, const Json::Value& params,
                std::vector<Device>& devices, std::string& why) {
    Json::Value root;
    // A bare array is accepted as well as {"devices":[...]}.
    std::string wrapped = text;
    size_t first = text.find_first_not_of(" \t\r\n");
    // The whole text is wrapped, so both forms go through the same strict parser and the same code
    // below.
    if (first != std::string::npos && text[first] == '[') wrapped = "{\"devices\":" + text + "}";
    if (ParseStrictObject(wrapped, root, false, why) != 0) return -1;
    // A missing member reads as null in jsoncpp and so fails the array test that follows.
    const Json::Value& list = root["devices"];
    if (!list.isArray()) {
        why = "devices is not an array";
        return -1;
    }
    // Names accepted as strings. A new one also needs its TakeString call below; listed here
    // alone, it would be accepted and then ignored.
    static const char* kStrings[] = {"deviceId",         "authorization",
                                     "hardVersion",      "deviceModel",
                                     "softVersion",      "arithmeticVersion",
                                     "modelVersion",     "netWorkMacAddress",
                                     "netWorkIpAddress", "netWorkmask",
                                     "netWorkGateway",   "netWorkDns1",
                                     "netWorkDns2",      "simNo",
                                     "productModel",     "userName",
                                     "userPassword",     "logFileName",
                                     "logText",          "upgradeVersion"};
    // The caller's list is emptied only after the document has parsed and holds an array. A later
    // failure leaves the devices read so far, so the list is usable only when 0 is returned.
    devices.clear();
    devices.reserve(list.size());  // each Device holds its document: no copies on growth
    const auto defaults = DefaultsOf(params);
    for (Json::ArrayIndex i = 0; i < list.size(); ++i) {
        const Json::Value& e = list[i];
        std::string where = "device " + std::to_string(i) + ": ";
        if (!e.isObject()) {
            why = where + "not an object";
            return -1;
        }
        for (const std::string& name : e.getMemberNames()) {
            bool known = name == "netWorkType" || name == "dhcp" || name == "parameters" ||
                         name == "errors" || name == "logSize" || name == "logFileLength" ||
                         name == "upgradeFailAt" || name == "ignoreSearches" ||
                         name == "dropAnswers";
            for (const char* s : kStrings) known = known || name == s;
            if (!known) {
                why = where + "unknown member " + name;
                return -1;
            }
        }
        // logSize goes in through a copy of the options before the device is generated, so one
        // entry's size does not carry over to the next.
        GenerateOptions local = o;
        if (e.isMember("logSize")) {
            if (!e["logSize"].isInt64() || e["logSize"].asLargestInt() < 0) {
                why = where + "logSize is not a size";
                return -1;
            }
            local.logSize = e["logSize"].asLargestInt();
        }
        // The device is generated in full from its position in the list, then members of the entry
        // replace single values. An empty object is therefore a valid entry.
        Device d = GenerateDevice(local, static_cast<int>(i), params, defaults);
        std::string w, logText;
        // The chain stops at the first member of the wrong type, so w names that one.
        bool ok =
            TakeString(e, "deviceId", d.deviceId, w) &&
            TakeString(e, "authorization", d.authorization, w) &&
            TakeString(e, "hardVersion", d.hardVersion, w) &&
            TakeString(e, "deviceModel", d.deviceModel, w) &&
            TakeString(e, "softVersion", d.softVersion, w) &&
            TakeString(e, "arithmeticVersion", d.arithmeticVersion, w) &&
            TakeString(e, "modelVersion", d.modelVersion, w) &&
            TakeString(e, "netWorkMacAddress", d.mac, w) &&
            TakeString(e, "netWorkIpAddress", d.ip, w) && TakeString(e, "netWorkmask", d.mask, w) &&
            TakeString(e, "netWorkGateway", d.gateway, w) &&
            TakeString(e, "netWorkDns1", d.dns1, w) && TakeString(e, "netWorkDns2", d.dns2, w) &&
            TakeString(e, "simNo", d.simNo, w) &&
            TakeString(e, "productModel", d.productModel, w) &&
            TakeString(e, "userName", d.userName, w) &&
            TakeString(e, "userPassword", d.userPassword, w) &&
            TakeString(e, "logFileName", d.logFileName, w) && TakeString(e, "logText", logText, w) &&
            TakeString(e, "upgradeVersion", d.upgradeVersion, w);
        if (!ok) {
            why = where + w;
            return -1;
        }
        // Tests for the member and not for text, so an explicitly empty log also replaces the
        // generated one.
        if (e.isMember("logText")) d.SetLogText(logText);
        uint32_t a = 0;
        // The variable is reused: after the second parse it holds the mask, which is what
        // MaskPrefix checks for gaps.
        if (!ParseIpv4(d.ip, a) || !ParseIpv4(d.mask, a) || MaskPrefix(a) < 0) {
            why = where + "netWorkIpAddress or netWorkmask is not a valid address";
            return -1;
        }
        for (const char* name :
             {"logFileLength", "upgradeFailAt", "ignoreSearches", "dropAnswers"}) {
            if (!e.isMember(name)) continue;
            // Rejects negative numbers and values that do not fit an int, so asInt below cannot
            // throw.
            if (!e[name].isInt() || e[name].asInt() < 0) {
                why = where + name + " is not a count";
                return -1;
            }
            if (std::string(name) == "logFileLength")
                d.logFileLength = e[name].asInt();
            else if (std::string(name) == "upgradeFailAt")
                d.upgradeFailAt = e[name].asInt();
            else if (std::string(name) == "ignoreSearches")
                d.ignoreSearches = e[name].asInt();
            else
                d.dropAnswers = e[name].asInt();
        }
        if (e.isMember("netWorkType")) {
            if (!e["netWorkType"].isInt()) {
                why = where + "netWorkType is not an integer";
                return -1;
            }
            d.netWorkType = e["netWorkType"].asInt();
        }
        if (e.isMember("dhcp")) {
            if (!e["dhcp"].isBool()) {
                why = where + "dhcp is not a boolean";
                return -1;
            }
            d.dhcp = e["dhcp"].asBool();
        }
        if (e.isMember("parameters")) {
            // d.params is this device's own copy, so the merge leaves the other devices alone.
            if (MergeDocument(d.params, e["parameters"], w) != 0) {
                why = where + w;
                return -1;
            }
            // The shared defaults were made from the unmerged parameters, so this device needs its
            // own.
            d.defaults = DefaultsOf(d.params);
        }
        if (e.isMember("errors")) {
            const Json::Value& errors = e["errors"];
            if (!errors.isObject()) {
                why = where + "errors is not an object";
                return -1;
            }
            for (const std::string& name : errors.getMemberNames()) {
                int cmd = CommandFromName(name);
                if (cmd < 0 || !errors[name].isInt()) {
                    why = where + "errors: bad entry " + name;
                    return -1;
                }
                // Keyed by command code, so "time" and "7" set the same entry.
                d.forcedErrors[cmd] = errors[name].asInt();
            }
        }
        devices.push_back(std::move(d));
    }
    // Checked after all entries are read, since a MAC given in the file can equal one generated
    // for another entry.
    for (size_t i = 0; i < devices.size(); ++i)
        for (size_t j = i + 1; j < devices.size(); ++j)
            if (devices[i].mac == devices[j].mac) {
                why = "two devices share the MAC address " + devices[i].mac;
                return -1;
            }
    return 0;
}

}  // namespace

int LoadDevices(const std::string& text, const GenerateOptions& o, const Json::Value& params,
                std::vector<Device>& devices, std::string& why) {
    // jsoncpp reports misuse by throwing; here that becomes the same -1 and reason as other
    // failures. Exceptions of other types still pass through.
    try {
        return ReadDevices(text, o, params, devices, why);
    } catch (const Json::Exception& e) {
        why = e.what();
        return -1;
    }
}

std::string TransferText(const Transfer& t) {
    // The first match wins, so a completed transfer reads "complete" whatever its error code, and
    // "incomplete" means chunks arrived but the transfer is neither active, failed nor complete.
    const char* state = t.complete     ? "complete"
                        : t.errorCode  ? "failed"
                        : t.active     ? "receiving"
                        : t.chunks > 0 ? "incomplete"
                                       : "idle";
    ObjectText o;
    o.Str("state", state)
        .Int("chunks", t.chunks)
        .Int("size", t.size)
        .Str("sha256", t.hash.HexDigest());
    // Left out while both are unset, as in a transfer that has not begun.
    if (!t.fileName.empty() || t.type) o.Str("fileName", t.fileName).Int("type", t.type);
    o.Int("errorCode", t.errorCode);
    return o.Finish();
}

std::string DeviceStateText(const Device& d) {
    ObjectText o;
    o.Str("netWorkMacAddress", d.mac)
        .Str("deviceId", d.deviceId)
        .Str("deviceModel", d.deviceModel)
        .Str("productModel", d.productModel)
        .Str("softVersion", d.softVersion)
        .Str("userName", d.userName)
        .Str("userPassword", d.userPassword);
    ObjectText addr;
    addr.Int("dhcp", d.dhcp ? 1 : 0)
        .Str("netWorkIpAddress", d.ip)
        .Str("netWorkmask", d.mask)
        .Str("netWorkGateway", d.gateway)
        .Str("netWorkDns1", d.dns1)
        .Str("netWorkDns2", d.dns2);
    // The nested object is already finished JSON text, so it goes in raw; as a string it would be
    // quoted.
    o.Raw("address", addr.Finish());
    o.Int("answersDropped", d.answersDropped)
        .Int("restarts", d.restarts)
        .Int("restores", d.restores)
        .Int("addressChanges", d.addressChanges)
        .Int("passwordChanges", d.passwordChanges)
        .Int("timeSyncs", d.timeSyncs)
        .Int("imports", d.imports)
        .Int("exports", d.exports)
        .Int("parameterReads", d.parameterReads)
        .Int("parameterWrites", d.parameterWrites)
        .Int("logDownloads", d.logDownloads)
        .Int("refused", d.refused);
    o.Value("clock", d.clock);
    o.Raw("upgrade", TransferText(d.upgrade));
    std::string audio = "[";
    for (size_t i = 0; i < d.audioFiles.size(); ++i) {
        if (i) audio += ",";
        // Entries are joined as they stand, so each must already be a JSON value.
        audio += d.audioFiles[i];
    }
    // Adds the current transfer only while it runs or after it failed.
    if (d.audio.active || d.audio.errorCode) {
        // A length above 1 means something follows the opening bracket, so a comma is needed.
        if (audio.size() > 1) audio += ",";
        audio += TransferText(d.audio);
    }
    audio += "]";
    o.Raw("audio", audio);
    o.Value("parameters", d.params);
    return o.Finish();
}

}  // namespace panelsim
