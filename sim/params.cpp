// The panel's parameter document: entity and item layout, reply text, and the strict checks
// applied to set and import requests.
#include "params.h"

#include <cstdlib>
#include <cstring>

#include "wire.h"

namespace panelsim {

extern const unsigned char kDefaultParametersJson[];
extern const unsigned long kDefaultParametersJsonSize;

namespace {

using K = ItemKind;

const std::vector<EntitySpec> kEntities = {
    {"panelAlgoParamsEntity",
     {{"liveStateSwitch", K::Switch},
      {"maskSwitch", K::Switch},
      {"noMaskForbidSwtich", K::Switch},
      {"roiStateSwitch", K::Switch},
      {"currentLiveLevel", K::Switch},
      {"liveDetectionTime", K::TimeRange},
      {"compareIntervalTime", K::Range},
      {"faceQualityScore", K::FloatRange},
      {"faceDefinition", K::FloatRange},
      {"threshold", K::FloatRange},
      {"thresholdCard", K::FloatRange},
      {"minFaceSize", K::Range},
      {"maskThreshold", K::FloatRange},
      {"roiWidth", K::Range},
      {"roiHeight", K::Range}},
     false},
    {"panelWorkModelEntity",
     {{"workModel", K::Switch},
      {"accessPassageSwitch", K::Switch},
      {"platform2key", K::Text},
      {"platform2secret", K::Text},
      {"platform2tcp", K::Text},
      {"platform2http", K::Text},
      {"transportProtocol", K::Choice}},
     false},
    {"panelCompareModelEntity",
     {{"serverCompareSwitch", K::Switch},
      {"multiPersonCompareSwitch", K::Switch},
      {"qrcodeSwitch", K::Switch},
      {"compareModel", K::Choice}},
     false},
    {"panelEntranceControlEntity",
     {{"weigenSwitch", K::Switch},
      {"weigenDirection", K::Switch},
      {"weigenModel", K::Switch},
      {"weigen26HidSwitch", K::Switch},
      {"rs485Switch", K::Switch},
      {"rs485DeviceModel", K::Switch},
      {"rs485DeviceBaundRate", K::Range},
      {"gpioSwitch", K::Switch},
      {"gpioDeviceModel", K::Switch},
      {"gpioActionTime", K::Range},
      {"verficationAutoOpenDoorSwitch", K::Switch},
      {"controlOpenDoorType", K::Switch},
      {"inputIN0Setting", K::Switch},
      {"inputIN1Setting", K::Switch},
      {"openDoorElectricalLevel", K::Switch},
      {"openDoorTimeout", K::Range},
      {"currentElectricalLevel", K::Switch},
      {"currentAlarmStatus", K::Switch},
      {"removeAlarm", K::Switch},
      {"doorStatusDetectSwitch", K::Switch},
      {"icCardOutputOrder", K::Switch},
      {"icCardNumStartOutput", K::Range},
      {"icCardNumEndOutput", K::Range},
      {"disassemSwitch", K::Switch}},
     false},
    {"panelVideoAudioEntity",
     {{"audioVolumeValue", K::Range},
      {"audioVolumeSwitch", K::Switch},
      {"audioVolumeForbidThrough", K::Switch},
      {"audioVolumeSuccessTips", K::Tips},
      {"audioVolumeFailTips", K::Tips},
      {"videoIntercomSwitch", K::Switch},
      {"videoIntercomrestoreDefault", K::Switch}},
     true,
     {"audioVolumeSwitch", "videoIntercomSwitch", "audioVolumeForbidThrough",
      "videoIntercomrestoreDefault", "audioVolumeValue", "audioVolumeSuccessTips",
      "audioVolumeFailTips"}},
    {"panelFlashLightEntity",
     {{"flashLightSwitch", K::Switch},
      {"flashLightBrightness", K::Range},
      {"flashLightSleepSwitch", K::Switch},
      {"flashLightSleepBrightness", K::Range},
      {"flashLightOpenPeriod", K::TimeRange}},
     false,
     {"flashLightSwitch", "flashLightSleepSwitch", "flashLightBrightness",
      "flashLightSleepBrightness", "flashLightOpenPeriod"}},
    {"panelPrivacySettingEntity",
     {{"showPersonName", K::Switch}, {"showPassPicture", K::Switch}},
     false},
    {"panelTemperatureSettingEntity",
     {{"temperatureMode", K::Switch},
      {"temperatureForbidSwitch", K::Switch},
      {"temperatureUpperLimit", K::Float},
      {"temperatureLowerLimit", K::Float},
      {"temperatureCompensation", K::FloatRange},
      {"temperatureInterval", K::Switch}},
     false,
     {"temperatureMode", "temperatureForbidSwitch", "temperatureUpperLimit",
      "temperatureLowerLimit", "temperatureInterval", "temperatureCompensation"}},
    {"panelRestartManagerEntity",
     {{"scheduledRestartSwitch", K::Switch}, {"scheduledRestartTime", K::Clock}},
     false},
    {"panelSleepManagerEntity", {{"sleepWakeUpMode", K::Switch}, {"sleepTime", K::Range}}, false},
    {"panelRomSettingEntity", {{"networkAdbSwitch", K::Switch}}, false},
};

// Members of each kind in the order the device writes them; `required` members must be in
// every stored item and in every request item.
struct MemberSpec {
    const char* name;
    enum Type { Int, Number, String, ClockObj, Volume, IntList, VolumeList } type;
    bool required;
};

const std::vector<MemberSpec>& Members(ItemKind kind) {
    using M = MemberSpec;
    static const std::vector<M> kSwitch = {{"value", M::Int, true},
                                           {"defaultValue", M::Int, false}};
    static const std::vector<M> kRange = {{"min", M::Int, false},
                                          {"max", M::Int, false},
                                          {"value", M::Int, true},
                                          {"defaultValue", M::Int, false}};
    static const std::vector<M> kFloatRange = {{"min", M::Number, false},
                                               {"max", M::Number, false},
                                               {"value", M::Number, true},
                                               {"defaultValue", M::Number, false}};
    static const std::vector<M> kFloat = {{"value", M::Number, true},
                                          {"defaultValue", M::Number, false}};
    static const std::vector<M> kText = {{"value", M::String, true},
                                         {"defaultValue", M::String, false}};
    static const std::vector<M> kChoice = {
        {"value", M::Int, true}, {"defaultValue", M::Int, false}, {"range", M::IntList, false}};
    static const std::vector<M> kClock = {{"hour", M::Int, true},
                                          {"minute", M::Int, true},
                                          {"defaultHour", M::Int, false},
                                          {"defaultMinute", M::Int, false}};
    static const std::vector<M> kTimeRange = {{"start", M::ClockObj, true},
                                              {"end", M::ClockObj, true}};
    // The device writes the default prompt ahead of the current one.
    static const std::vector<M> kTips = {{"defaultValue", M::Volume, false},
                                         {"value", M::Volume, true},
                                         {"range", M::VolumeList, false}};
    switch (kind) {
        case K::Switch:
            return kSwitch;
        case K::Range:
            return kRange;
        case K::FloatRange:
            return kFloatRange;
        case K::Float:
            return kFloat;
        case K::Text:
            return kText;
        case K::Choice:
            return kChoice;
        case K::Clock:
            return kClock;
        case K::TimeRange:
            return kTimeRange;
        case K::Tips:
            return kTips;
    }
    return kSwitch;
}

const char* const kVolumeMembers[] = {"index", "type", "fileName"};

// ---- the set request's text ----

enum class Tok { Int, Dec, Str, Clock, Volume, IntList, VolumeList };

struct WireMember {
    const char* name;
    Tok tok;
};
using WireShape = std::vector<WireMember>;

const WireShape kWireVolume = {{"index", Tok::Int}, {"type", Tok::Int}, {"fileName", Tok::Str}};
const WireShape kWireClock = {{"hour", Tok::Int},
                              {"minute", Tok::Int},
                              {"defaultHour", Tok::Int},
                              {"defaultMinute", Tok::Int}};
const WireShape kWireSwitch = {{"value", Tok::Int}, {"defaultValue", Tok::Int}};

const WireShape& WireMembers(ItemKind kind, std::string_view key) {
    static const WireShape kRange = {
        {"min", Tok::Int}, {"max", Tok::Int}, {"value", Tok::Int}, {"defaultValue", Tok::Int}};
    static const WireShape kRangeMaxFirst = {
        {"max", Tok::Int}, {"min", Tok::Int}, {"value", Tok::Int}, {"defaultValue", Tok::Int}};
    static const WireShape kFloatRange = {
        {"min", Tok::Dec}, {"max", Tok::Dec}, {"value", Tok::Dec}, {"defaultValue", Tok::Dec}};
    static const WireShape kFloat = {{"value", Tok::Dec}, {"defaultValue", Tok::Dec}};
    static const WireShape kText = {{"value", Tok::Str}, {"defaultValue", Tok::Str}};
    static const WireShape kChoice = {
        {"value", Tok::Int}, {"defaultValue", Tok::Int}, {"range", Tok::IntList}};
    static const WireShape kTimeRange = {{"start", Tok::Clock}, {"end", Tok::Clock}};
    static const WireShape kTips = {
        {"value", Tok::Volume}, {"defaultValue", Tok::Volume}, {"range", Tok::VolumeList}};
    // In the order of ItemKind.
    static const WireShape* const kByKind[] = {&kWireSwitch, &kRange,     &kFloatRange,
                                               &kFloat,      &kText,      &kChoice,
                                               &kWireClock,  &kTimeRange, &kTips};
    if (kind == K::Range && (key == "gpioActionTime" || key == "openDoorTimeout"))
        return kRangeMaxFirst;
    if (kind == K::Range && (key == "rs485DeviceBaundRate" || key == "icCardNumStartOutput" ||
                             key == "icCardNumEndOutput"))
        return kWireSwitch;
    return *kByKind[static_cast<int>(kind)];
}

bool WireObject(std::string_view text, const WireShape& shape, const std::string& where,
                std::string& why);

bool WireToken(std::string_view raw, Tok tok, const std::string& where, std::string& why) {
    bool ok = true;
    switch (tok) {
        case Tok::Int:
            ok = IsIntegerToken(raw);
            break;
        case Tok::Dec:
            ok = IsTwoDecimalToken(raw);
            break;
        case Tok::Str:
            ok = !raw.empty() && raw[0] == '"';
            break;
        case Tok::Clock:
            return WireObject(raw, kWireClock, where, why);
        case Tok::Volume:
            return WireObject(raw, kWireVolume, where, why);
        case Tok::IntList:
        case Tok::VolumeList:
            ok = !raw.empty() && raw[0] == '[';
            for (std::string_view e : ArrayElements(raw)) {
                if (tok == Tok::VolumeList) {
                    if (!WireObject(e, kWireVolume, where + "[]", why)) return false;
                } else {
                    ok = ok && IsIntegerToken(e);
                }
            }
            break;
    }
    if (!ok)
        why = where + (tok == Tok::Dec   ? " is not a \"%.2f\" decimal"
                       : tok == Tok::Str ? " is not a string"
                                         : " is not a \"%d\" integer");
    return ok;
}

// Exactly the members of `shape`, in its order.
bool WireObject(std::string_view text, const WireShape& shape, const std::string& where,
                std::string& why) {
    auto members = TopLevelMembers(text);
    if (text.empty() || text[0] != '{' || members.size() != shape.size()) {
        why = where + " does not hold exactly its " + std::to_string(shape.size()) + " members";
        return false;
    }
    for (size_t k = 0; k < shape.size(); ++k) {
        if (members[k].first != shape[k].name) {
            why = where + ": " + shape[k].name + " expected, not " + members[k].first;
            return false;
        }
        if (!WireToken(members[k].second, shape[k].tok, where + "." + shape[k].name, why))
            return false;
    }
    return true;
}

// ---- reading numbers strictly ----

bool DecimalText(const std::string& s, long long& out) {
    if (s.empty() || s.size() > 18) return false;
    size_t i = s[0] == '-' ? 1 : 0;
    if (i == s.size()) return false;
    for (size_t k = i; k < s.size(); ++k)
        if (s[k] < '0' || s[k] > '9') return false;
    out = atoll(s.c_str());
    return true;
}

bool GetInt(const Json::Value& v, bool quotedOk, long long& out) {
    // 1.0 is a decimal, not an integer.
    if ((v.type() == Json::intValue || v.type() == Json::uintValue) && v.isInt64()) {
        out = v.asLargestInt();
        return true;
    }
    if (quotedOk && v.isString()) return DecimalText(v.asString(), out);
    return false;
}

bool GetNumber(const Json::Value& v, bool quotedOk, double& out) {
    if (v.isNumeric() && !v.isBool()) {
        out = v.asDouble();
        return true;
    }
    if (quotedOk && v.isString()) {
        const std::string s = v.asString();
        char* end = nullptr;
        out = strtod(s.c_str(), &end);
        return !s.empty() && end && *end == '\0';
    }
    return false;
}

// ---- writing ----

void AppendInt(std::string& out, const Json::Value& v, bool quoted) {
    long long n = 0;
    GetInt(v, true, n);
    if (quoted) out.push_back('"');
    out += std::to_string(n);
    if (quoted) out.push_back('"');
}

void AppendClock(std::string& out, const Json::Value& clock, bool quoted) {
    out.push_back('{');
    bool first = true;
    for (const MemberSpec& m : Members(K::Clock)) {
        if (!clock.isMember(m.name)) continue;
        if (!first) out.push_back(',');
        first = false;
        AppendQuoted(out, m.name);
        out.push_back(':');
        AppendInt(out, clock[m.name], quoted);
    }
    out.push_back('}');
}

void AppendVolume(std::string& out, const Json::Value& vol, bool quoted) {
    out.push_back('{');
    AppendQuoted(out, "index");
    out.push_back(':');
    AppendInt(out, vol["index"], quoted);
    out.push_back(',');
    AppendQuoted(out, "type");
    out.push_back(':');
    AppendInt(out, vol["type"], quoted);
    out.push_back(',');
    AppendQuoted(out, "fileName");
    out.push_back(':');
    AppendQuoted(out, vol["fileName"].isString() ? vol["fileName"].asString() : "");
    out.push_back('}');
}

void AppendItem(std::string& out, ItemKind kind, const Json::Value& item, bool quoted) {
    out.push_back('{');
    bool first = true;
    for (const MemberSpec& m : Members(kind)) {
        if (!item.isMember(m.name)) continue;
        if (!first) out.push_back(',');
        first = false;
        AppendQuoted(out, m.name);
        out.push_back(':');
        const Json::Value& v = item[m.name];
        switch (m.type) {
            case MemberSpec::Int:
                AppendInt(out, v, quoted);
                break;
            case MemberSpec::Number: {
                double d = 0;
                GetNumber(v, true, d);
                if (quoted) out.push_back('"');
                out += FormatDecimal(d);
                if (quoted) out.push_back('"');
                break;
            }
            case MemberSpec::String:
                AppendQuoted(out, v.isString() ? v.asString() : "");
                break;
            case MemberSpec::ClockObj:
                AppendClock(out, v, quoted);
                break;
            case MemberSpec::Volume:
                AppendVolume(out, v, quoted);
                break;
            case MemberSpec::IntList:
                out.push_back('[');
                for (Json::ArrayIndex i = 0; i < v.size(); ++i) {
                    if (i) out.push_back(',');
                    AppendInt(out, v[i], quoted);
                }
                out.push_back(']');
                break;
            case MemberSpec::VolumeList:
                out.push_back('[');
                for (Json::ArrayIndex i = 0; i < v.size(); ++i) {
                    if (i) out.push_back(',');
                    AppendVolume(out, v[i], quoted);
                }
                out.push_back(']');
                break;
        }
    }
    out.push_back('}');
}

// ---- checking ----

struct Checker {
    bool quotedOk;  // the audio/video entity of an exported file carries quoted numbers
    std::string where;
    std::string why;
    int code = kOk;

    bool Fail(int c, const std::string& text) {
        if (code == kOk) {
            code = c;
            why = where + ": " + text;
        }
        return false;
    }

    bool Int(const Json::Value& v, const char* name, long long lo, long long hi, long long& out) {
        if (!GetInt(v, quotedOk, out))
            return Fail(kFormatError, std::string(name) + " is not an integer");
        if (out < lo || out > hi) return Fail(kParameterError, std::string(name) + " out of range");
        return true;
    }

    bool OnlyMembers(const Json::Value& obj, const std::vector<const char*>& allowed) {
        if (!obj.isObject()) return Fail(kFormatError, "not an object");
        for (const std::string& name : obj.getMemberNames()) {
            bool known = false;
            for (const char* a : allowed) known = known || name == a;
            if (!known) return Fail(kFormatError, "unknown member " + name);
        }
        return true;
    }

    bool Clock(const Json::Value& in, Json::Value& stored) {
        if (!OnlyMembers(in, {"hour", "minute", "defaultHour", "defaultMinute"})) return false;
        if (!in.isMember("hour") || !in.isMember("minute"))
            return Fail(kFormatError, "hour or minute missing");
        long long h = 0, m = 0, dh = 0, dm = 0;
        if (!Int(in["hour"], "hour", 0, 23, h) || !Int(in["minute"], "minute", 0, 59, m))
            return false;
        if (in.isMember("defaultHour") && !Int(in["defaultHour"], "defaultHour", 0, 255, dh))
            return false;
        if (in.isMember("defaultMinute") && !Int(in["defaultMinute"], "defaultMinute", 0, 255, dm))
            return false;
        stored["hour"] = static_cast<Json::Int64>(h);
        stored["minute"] = static_cast<Json::Int64>(m);
        return true;
    }

    bool Volume(const Json::Value& in, Json::Value& out) {
        if (!OnlyMembers(in, {"index", "type", "fileName"})) return false;
        for (const char* m : kVolumeMembers)
            if (!in.isMember(m)) return Fail(kFormatError, std::string(m) + " missing");
        long long index = 0, type = 0;
        if (!Int(in["index"], "index", 0, 255, index) || !Int(in["type"], "type", 0, 255, type))
            return false;
        if (!in["fileName"].isString()) return Fail(kFormatError, "fileName is not a string");
        std::string name = in["fileName"].asString();
        if (name.size() > 127) return Fail(kParameterError, "fileName longer than 127 bytes");
        out = Json::Value(Json::objectValue);
        out["index"] = static_cast<Json::Int64>(index);
        out["type"] = static_cast<Json::Int64>(type);
        out["fileName"] = name;
        return true;
    }

    // Checks one request item and stores its value(s) into `stored` (the device's item).
    bool Item(ItemKind kind, const Json::Value& in, Json::Value& stored) {
        std::vector<const char*> allowed;
        for (const MemberSpec& m : Members(kind)) allowed.push_back(m.name);
        if (!OnlyMembers(in, allowed)) return false;
        for (const MemberSpec& m : Members(kind))
            if (m.required && !in.isMember(m.name))
                return Fail(kFormatError, std::string(m.name) + " missing");
        // Members other than the value are the device's own; only their types are checked.
        for (const MemberSpec& m : Members(kind)) {
            if (!in.isMember(m.name) || std::strcmp(m.name, "value") == 0) continue;
            const Json::Value& v = in[m.name];
            long long n = 0;
            double d = 0;
            switch (m.type) {
                case MemberSpec::Int:
                    if (!GetInt(v, quotedOk, n))
                        return Fail(kFormatError, std::string(m.name) + " is not an integer");
                    break;
                case MemberSpec::Number:
                    if (!GetNumber(v, quotedOk, d))
                        return Fail(kFormatError, std::string(m.name) + " is not a number");
                    break;
                case MemberSpec::String:
                    if (!v.isString())
                        return Fail(kFormatError, std::string(m.name) + " is not a string");
                    break;
                case MemberSpec::IntList:
                    if (!v.isArray()) return Fail(kFormatError, "range is not an array");
                    for (const Json::Value& e : v)
                        if (!GetInt(e, quotedOk, n))
                            return Fail(kFormatError, "range entry is not an integer");
                    break;
                default:
                    break;
            }
        }
        const Json::Value& value = in["value"];
        switch (kind) {
            case K::Switch: {
                long long n = 0;
                if (!Int(value, "value", 0, 255, n)) return false;
                stored["value"] = static_cast<Json::Int64>(n);
                return true;
            }
            case K::Range: {
                long long n = 0;
                if (!GetInt(value, quotedOk, n))
                    return Fail(kFormatError, "value is not an integer");
                if (stored.isMember("min") && stored.isMember("max") &&
                    (n < stored["min"].asLargestInt() || n > stored["max"].asLargestInt()))
                    return Fail(kParameterError, "value out of range");
                if (n < INT32_MIN || n > INT32_MAX)
                    return Fail(kParameterError, "value out of range");
                stored["value"] = static_cast<Json::Int64>(n);
                return true;
            }
            case K::FloatRange:
            case K::Float: {
                double d = 0;
                if (!GetNumber(value, quotedOk, d))
                    return Fail(kFormatError, "value is not a number");
                // Values arrive rounded to two decimals.
                if (stored.isMember("min") && stored.isMember("max") &&
                    (d < stored["min"].asDouble() - 0.005 || d > stored["max"].asDouble() + 0.005))
                    return Fail(kParameterError, "value out of range");
                stored["value"] = d;
                return true;
            }
            case K::Text: {
                if (!value.isString()) return Fail(kFormatError, "value is not a string");
                if (value.asString().size() > 255)
                    return Fail(kParameterError, "text longer than 255 bytes");
                stored["value"] = value.asString();
                return true;
            }
            case K::Choice: {
                long long n = 0;
                if (!Int(value, "value", 0, 255, n)) return false;
                const Json::Value& choices = static_cast<const Json::Value&>(stored)["range"];
                bool allowed = !choices.isArray() || choices.empty();
                for (const Json::Value& e : choices) allowed = allowed || e.asLargestInt() == n;
                if (!allowed) return Fail(kParameterError, "value not among the choices");
                stored["value"] = static_cast<Json::Int64>(n);
                return true;
            }
            case K::Clock:
                return Clock(in, stored);
            case K::TimeRange:
                return Clock(in["start"], stored["start"]) && Clock(in["end"], stored["end"]);
            case K::Tips: {
                Json::Value vol;
                if (!Volume(value, vol)) return false;
                if (in.isMember("defaultValue")) {
                    Json::Value ignored;
                    if (!Volume(in["defaultValue"], ignored)) return false;
                }
                if (in.isMember("range")) {
                    const Json::Value& list = in["range"];
                    if (!list.isArray()) return Fail(kFormatError, "range is not an array");
                    if (list.size() > 255) return Fail(kParameterError, "more than 255 prompts");
                    Json::Value stored_list(Json::arrayValue);
                    for (const Json::Value& e : list) {
                        Json::Value entry;
                        if (!Volume(e, entry)) return false;
                        stored_list.append(entry);
                    }
                    stored["range"] = stored_list;
                }
                stored["value"] = vol;
                return true;
            }
        }
        return false;
    }
};

// Shape check of the device's own item (the default document and per-device overrides).
bool StoredItemOk(ItemKind kind, const Json::Value& item, std::string& why) {
    if (!item.isObject()) {
        why = "not an object";
        return false;
    }
    for (const MemberSpec& m : Members(kind)) {
        if (!item.isMember(m.name)) {
            if (m.required) {
                why = std::string(m.name) + " missing";
                return false;
            }
            continue;
        }
        const Json::Value& v = item[m.name];
        bool ok = true;
        long long n = 0;
        double d = 0;
        switch (m.type) {
            case MemberSpec::Int:
                ok = GetInt(v, false, n);
                break;
            case MemberSpec::Number:
                ok = GetNumber(v, false, d);
                break;
            case MemberSpec::String:
                ok = v.isString();
                break;
            case MemberSpec::ClockObj:
                ok = v.isObject() && GetInt(v["hour"], false, n) && GetInt(v["minute"], false, n);
                break;
            case MemberSpec::Volume:
                ok = v.isObject() && GetInt(v["index"], false, n) && GetInt(v["type"], false, n) &&
                     v["fileName"].isString();
                break;
            case MemberSpec::IntList:
                ok = v.isArray();
                for (const Json::Value& e : v) ok = ok && GetInt(e, false, n);
                break;
            case MemberSpec::VolumeList:
                ok = v.isArray();
                for (const Json::Value& e : v)
                    ok = ok && e.isObject() && GetInt(e["index"], false, n) &&
                         GetInt(e["type"], false, n) && e["fileName"].isString();
                break;
        }
        if (!ok) {
            why = std::string(m.name) + " has the wrong type";
            return false;
        }
    }
    return true;
}

void RestoreItem(ItemKind kind, Json::Value& item) {
    switch (kind) {
        case K::Clock:
            if (item.isMember("defaultHour")) item["hour"] = item["defaultHour"];
            if (item.isMember("defaultMinute")) item["minute"] = item["defaultMinute"];
            break;
        case K::TimeRange:
            RestoreItem(K::Clock, item["start"]);
            RestoreItem(K::Clock, item["end"]);
            break;
        default:
            if (item.isMember("defaultValue")) item["value"] = item["defaultValue"];
            break;
    }
}

void RestoreEntity(const EntitySpec& spec, Json::Value& entity) {
    for (const ItemSpec& item : spec.items)
        if (entity.isMember(item.key)) RestoreItem(item.kind, entity[item.key]);
}

}  // namespace

const std::vector<EntitySpec>& Entities() {
    return kEntities;
}

const EntitySpec* FindEntity(std::string_view key) {
    for (const EntitySpec& e : kEntities)
        if (key == e.key) return &e;
    return nullptr;
}

const ItemSpec* FindItem(const EntitySpec& entity, std::string_view key) {
    for (const ItemSpec& i : entity.items)
        if (key == i.key) return &i;
    return nullptr;
}

std::string_view DefaultDocumentText() {
    return std::string_view(reinterpret_cast<const char*>(kDefaultParametersJson),
                            kDefaultParametersJsonSize);
}

int CheckDocument(const Json::Value& doc, std::string& why) {
    if (!doc.isObject()) {
        why = "document is not an object";
        return -1;
    }
    for (const std::string& name : doc.getMemberNames()) {
        const EntitySpec* spec = FindEntity(name);
        if (!spec) {
            why = "unknown entity " + name;
            return -1;
        }
        const Json::Value& entity = doc[name];
        if (!entity.isObject()) {
            why = name + " is not an object";
            return -1;
        }
        for (const std::string& key : entity.getMemberNames()) {
            const ItemSpec* item = FindItem(*spec, key);
            if (!item) {
                why = name + ": unknown item " + key;
                return -1;
            }
            std::string itemWhy;
            if (!StoredItemOk(item->kind, entity[key], itemWhy)) {
                why = name + "." + key + ": " + itemWhy;
                return -1;
            }
        }
    }
    return 0;
}

int LoadDocument(std::string_view text, Json::Value& doc, std::string& why) {
    if (ParseStrictObject(text, doc, false, why) != 0) return -1;
    return CheckDocument(doc, why);
}

int MergeDocument(Json::Value& doc, const Json::Value& overrides, std::string& why) {
    if (!overrides.isObject()) {
        why = "parameters is not an object";
        return -1;
    }
    Json::Value merged = doc;
    for (const std::string& name : overrides.getMemberNames()) {
        if (!FindEntity(name)) {
            why = "unknown entity " + name;
            return -1;
        }
        const Json::Value& entity = overrides[name];
        if (entity.isNull()) {
            merged.removeMember(name);
            continue;
        }
        if (!entity.isObject()) {
            why = name + " is not an object";
            return -1;
        }
        if (!merged.isMember(name)) merged[name] = Json::Value(Json::objectValue);
        for (const std::string& key : entity.getMemberNames()) {
            if (entity[key].isNull())
                merged[name].removeMember(key);
            else
                merged[name][key] = entity[key];
        }
    }
    if (CheckDocument(merged, why) != 0) return -1;
    doc = merged;
    return 0;
}

std::string EntityText(const EntitySpec& entity, const Json::Value& items) {
    std::string out = "{";
    bool first = true;
    for (const ItemSpec& item : entity.items) {
        if (!items.isMember(item.key)) continue;
        if (!first) out.push_back(',');
        first = false;
        AppendQuoted(out, item.key);
        out.push_back(':');
        AppendItem(out, item.kind, items[item.key], entity.quotedNumbers);
    }
    out.push_back('}');
    return out;
}

void AppendEntities(std::string& objectText, const Json::Value& doc) {
    for (const EntitySpec& entity : kEntities) {
        if (!doc.isMember(entity.key)) continue;
        if (objectText.size() > 1) objectText.push_back(',');
        AppendQuoted(objectText, entity.key);
        objectText.push_back(':');
        objectText += EntityText(entity, doc[entity.key]);
    }
}

void RestoreDefaults(Json::Value& doc) {
    for (const EntitySpec& entity : kEntities)
        if (doc.isMember(entity.key)) RestoreEntity(entity, doc[entity.key]);
}

int ApplyEntities(const Json::Value& request, Json::Value& doc, bool requireAll, std::string& why) {
    Json::Value next = doc;
    for (const EntitySpec& spec : kEntities) {
        if (!request.isMember(spec.key)) {
            if (requireAll) {
                why = std::string(spec.key) + " missing";
                return kFormatError;
            }
            continue;
        }
        const Json::Value& in = request[spec.key];
        Checker check{spec.quotedNumbers && !requireAll, spec.key, "", kOk};
        if (!in.isObject()) {
            why = std::string(spec.key) + " is not an object";
            return kFormatError;
        }
        // An entity the device does not have is checked but not stored.
        const bool has = next.isMember(spec.key);
        Json::Value entity = has ? next[spec.key] : Json::Value(Json::objectValue);
        bool restore = false;
        for (const std::string& key : in.getMemberNames()) {
            check.where = std::string(spec.key) + "." + key;
            if (key == "restoreDefault") {
                const Json::Value& r = in[key];
                long long v = 0;
                if (!check.OnlyMembers(r, {"value", "defaultValue"}) || !r.isMember("value") ||
                    !check.Int(r["value"], "value", 0, 1, v)) {
                    if (check.code == kOk) check.Fail(kFormatError, "value missing");
                    why = check.why;
                    return check.code;
                }
                restore = v == 1;
                continue;
            }
            const ItemSpec* item = FindItem(spec, key);
            if (!item) {
                why = check.where + ": unknown item";
                return kFormatError;
            }
            // An item the device does not have is checked but not stored.
            Json::Value scratch =
                entity.isMember(key) ? entity[key] : Json::Value(Json::objectValue);
            if (!check.Item(item->kind, in[key], scratch)) {
                why = check.why;
                return check.code;
            }
            if (entity.isMember(key)) entity[key] = scratch;
        }
        if (restore) RestoreEntity(spec, entity);
        if (has) next[spec.key] = entity;
    }
    doc = next;
    return kOk;
}

int CheckSetRequestText(std::string_view body, std::string& why) {
    static const WireShape kIdentity = {{"ip", Tok::Str},
                                        {"userName", Tok::Str},
                                        {"deviceRequestParams", Tok::Int},
                                        {"userPassword", Tok::Str},
                                        {"netWorkMacAddress", Tok::Str}};
    auto top = TopLevelMembers(body);
    if (top.size() != kIdentity.size() + kEntities.size()) {
        why = "not the five identity members and the eleven entities";
        return -1;
    }
    for (size_t k = 0; k < top.size(); ++k) {
        const char* name =
            k < kIdentity.size() ? kIdentity[k].name : kEntities[k - kIdentity.size()].key;
        if (top[k].first != name) {
            why = std::string(name) + " expected, not " + top[k].first;
            return -1;
        }
        if (k < kIdentity.size() && !WireToken(top[k].second, kIdentity[k].tok, name, why))
            return -1;
    }
    for (size_t e = 0; e < kEntities.size(); ++e) {
        const EntitySpec& spec = kEntities[e];
        const std::string_view text = top[kIdentity.size() + e].second;
        auto items = TopLevelMembers(text);
        if (text.empty() || text[0] != '{' || items.empty() || items[0].first != "restoreDefault") {
            why = std::string(spec.key) + " does not open with restoreDefault";
            return -1;
        }
        if (!WireObject(items[0].second, kWireSwitch, std::string(spec.key) + ".restoreDefault",
                        why))
            return -1;
        std::vector<const char*> order;
        for (const ItemSpec& item : spec.items) order.push_back(item.key);
        if (!spec.written.empty()) order = spec.written;
        size_t next = 0;
        bool restartTime = false;
        for (size_t k = 1; k < items.size(); ++k) {
            const std::string& key = items[k].first;
            size_t at = next;
            while (at < order.size() && key != order[at]) ++at;
            if (at == order.size()) {
                why = std::string(spec.key) + "." + key + " unknown or out of order";
                return -1;
            }
            next = at + 1;
            restartTime = restartTime || key == "scheduledRestartTime";
            if (!WireObject(items[k].second, WireMembers(FindItem(spec, key)->kind, key),
                            std::string(spec.key) + "." + key, why))
                return -1;
        }
        if (std::string_view(spec.key) == "panelRestartManagerEntity" && !restartTime) {
            why = "scheduledRestartTime missing: it is always written";
            return -1;
        }
    }
    return 0;
}

}  // namespace panelsim
