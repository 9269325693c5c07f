// Readers of the parameters reply: the JSON tree for ten entities, text search for the
// audio/video entity whose numbers the device quotes.
#include "parameters/panelparamsreader.h"

#include <json/json.h>

#include <charconv>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <exception>

#include "link/replyjson.h"
#include "parameters/cp936text.h"

namespace {

// A member that is there and not null; nullptr otherwise.
const Json::Value* MemberOf(const Json::Value& object, const char* name) {
    const Json::Value& m = JsonMember(object, name);
    return m.isNull() ? nullptr : &m;
}

constexpr std::size_t npos = std::string_view::npos;

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// atoi: leading white space, an optional sign, then decimal digits; 0 when there are none.
// Saturates instead of overflowing.
long long AtoiRule(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && IsSpace(s[i])) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    long long n = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        const int digit = s[i] - '0';
        if (n > (LLONG_MAX - digit) / 10) return negative ? LLONG_MIN : LLONG_MAX;
        n = n * 10 + digit;
    }
    return negative ? -n : n;
}

// atof in the C locale whatever the process locale: the longest leading decimal (or 0x hex)
// number. Not finite or beyond the float range reads as 0, so the writer never sends "inf".
float AtofRule(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && IsSpace(s[i])) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    s.remove_prefix(i);
    auto format = std::chars_format::general;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        s.remove_prefix(2);
        format = std::chars_format::hex;
    }
    double d = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), d, format);
    if (r.ec != std::errc() || !std::isfinite(d) || std::fabs(d) > FLT_MAX) return 0;
    return static_cast<float>(negative ? -d : d);
}

std::uint8_t Low8(long long n) {
    return static_cast<std::uint8_t>(static_cast<unsigned long long>(n) & 0xFFu);
}

std::int32_t Clamp32(long long n) {
    if (n < INT32_MIN) return INT32_MIN;
    if (n > INT32_MAX) return INT32_MAX;
    return static_cast<std::int32_t>(n);
}

// ---- the JSON tree ----

// The text form of a member (number, string, boolean); empty for null, arrays and objects.
std::string TextOf(const Json::Value* member) {
    std::string text;
    if (member == nullptr || !JsonMemberText(*member, &text)) return std::string();
    return text;
}

long long IntOf(const Json::Value& item, const char* name) {
    return AtoiRule(TextOf(MemberOf(item, name)));
}

float FloatOf(const Json::Value& item, const char* name) {
    return AtofRule(TextOf(MemberOf(item, name)));
}

const Json::Value* ItemObject(const Json::Value* member) {
    return member != nullptr && member->isObject() ? member : nullptr;
}

void ReadItem(const Json::Value* member, SwitchItem& item) {
    const Json::Value* m = ItemObject(member);
    if (m == nullptr) return;
    item.present = true;
    item.value = Low8(IntOf(*m, "value"));
    item.defaultValue = Low8(IntOf(*m, "defaultValue"));
}

void ReadItem(const Json::Value* member, RangeItem& item) {
    const Json::Value* m = ItemObject(member);
    if (m == nullptr) return;
    item.present = true;
    item.min = Clamp32(IntOf(*m, "min"));
    item.max = Clamp32(IntOf(*m, "max"));
    item.value = Clamp32(IntOf(*m, "value"));
    item.defaultValue = Clamp32(IntOf(*m, "defaultValue"));
}

void ReadItem(const Json::Value* member, FloatRangeItem& item) {
    const Json::Value* m = ItemObject(member);
    if (m == nullptr) return;
    item.present = true;
    item.min = FloatOf(*m, "min");
    item.max = FloatOf(*m, "max");
    item.value = FloatOf(*m, "value");
    item.defaultValue = FloatOf(*m, "defaultValue");
}

void ReadItem(const Json::Value* member, FloatItem& item) {
    const Json::Value* m = ItemObject(member);
    if (m == nullptr) return;
    item.present = true;
    item.value = FloatOf(*m, "value");
    item.defaultValue = FloatOf(*m, "defaultValue");
}

void ReadItem(const Json::Value* member, TextItem& item) {
    const Json::Value* m = ItemObject(member);
    if (m == nullptr) return;
    item.present = true;
    item.value = TextOf(MemberOf(*m, "value"));
    item.defaultValue = TextOf(MemberOf(*m, "defaultValue"));
}

void ReadItem(const Json::Value* member, ChoiceItem& item) {
    const Json::Value* m = ItemObject(member);
    if (m == nullptr) return;
    item.present = true;
    item.value = Low8(IntOf(*m, "value"));
    item.defaultValue = Low8(IntOf(*m, "defaultValue"));
    const Json::Value* range = MemberOf(*m, "range");
    if (range == nullptr || !range->isArray()) return;
    const Json::ArrayIndex count = range->size();
    for (Json::ArrayIndex i = 0; i < count && item.range.size() < kMaxChoiceRange; ++i)
        item.range.push_back(Low8(AtoiRule(TextOf(&(*range)[i]))));
}

void ReadClock(const Json::Value* member, ClockTime& clock) {
    const Json::Value* m = ItemObject(member);
    if (m == nullptr) return;
    clock.hour = Low8(IntOf(*m, "hour"));
    clock.minute = Low8(IntOf(*m, "minute"));
    clock.defaultHour = Low8(IntOf(*m, "defaultHour"));
    clock.defaultMinute = Low8(IntOf(*m, "defaultMinute"));
}

void ReadItem(const Json::Value* member, ClockTime& clock) {
    ReadClock(member, clock);
}

void ReadItem(const Json::Value* member, TimeRangeItem& item) {
    const Json::Value* m = ItemObject(member);
    if (m == nullptr) return;
    item.present = true;
    ReadClock(MemberOf(*m, "start"), item.start);
    ReadClock(MemberOf(*m, "end"), item.end);
}

template <typename E>
void ReadTree(E* entity, const Json::Value& value) {
    if (entity == nullptr || !value.isObject()) return;
    try {
        VisitItems(*entity,
                   [&](const char* key, auto& item) { ReadItem(MemberOf(value, key), item); });
    } catch (const Json::Exception&) {
        // What was read before stays; nothing of the reply can end the program.
    } catch (const std::exception&) {
    }
}

// ---- text search of the audio/video entity ----

constexpr std::string_view kValueMarker = "value\":\"";
constexpr std::string_view kDefaultMarker = "defaultValue\":\"";
constexpr std::string_view kMinMarker = "min\":\"";
constexpr std::string_view kMaxMarker = "max\":\"";
constexpr std::string_view kTypeMarker = "type\":\"";
constexpr std::string_view kIndexMarker = "index\":\"";
constexpr std::string_view kFileNameMarker = "fileName\":\"";
// The device's field for a number or a name: 128 bytes with the terminator.
constexpr std::size_t kFieldText = 127;

std::size_t Find(std::string_view text, std::string_view what, std::size_t from) {
    return from == npos ? npos : text.find(what, from);
}

// The number after the first marker at or after `from`: its text up to the next quote.
long long QuotedNumber(std::string_view text, std::size_t from, std::string_view marker) {
    const std::size_t at = Find(text, marker, from);
    if (at == npos) return 0;
    const std::size_t start = at + marker.size();
    std::size_t end = text.find('"', start);
    if (end == npos) end = text.size();
    return AtoiRule(text.substr(start, std::min(end - start, kFieldText)));
}

void AppendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

bool Hex4(std::string_view text, std::size_t at, std::uint32_t* value) {
    if (at + 4 > text.size()) return false;
    std::uint32_t v = 0;
    for (std::size_t i = at; i < at + 4; ++i) {
        const char c = text[i];
        v <<= 4;
        if (c >= '0' && c <= '9') {
            v |= static_cast<std::uint32_t>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            v |= static_cast<std::uint32_t>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            v |= static_cast<std::uint32_t>(c - 'A' + 10);
        } else {
            return false;
        }
    }
    *value = v;
    return true;
}

// The string that starts at `start`, up to its closing (unescaped) quote, escapes decoded.
// \u escapes become UTF-8. Stops once more text than a file name field can hold has been
// decoded.
std::string JsonStringAt(std::string_view text, std::size_t start) {
    constexpr std::size_t kEnough = kFieldText * 4 + 8;
    std::string out;
    std::size_t i = start;
    while (i < text.size() && text[i] != '"' && out.size() < kEnough) {
        const char c = text[i];
        if (c != '\\' || i + 1 >= text.size()) {
            out.push_back(c);
            ++i;
            continue;
        }
        const char e = text[i + 1];
        const char* simple = nullptr;
        switch (e) {
            case '"': simple = "\""; break;
            case '\\': simple = "\\"; break;
            case '/': simple = "/"; break;
            case 'b': simple = "\b"; break;
            case 'f': simple = "\f"; break;
            case 'n': simple = "\n"; break;
            case 'r': simple = "\r"; break;
            case 't': simple = "\t"; break;
            default: break;
        }
        if (simple != nullptr) {
            out.push_back(*simple);
            i += 2;
            continue;
        }
        std::uint32_t cp = 0;
        if (e != 'u' || !Hex4(text, i + 2, &cp)) {  // not an escape JSON knows: kept as it is
            out.push_back(c);
            ++i;
            continue;
        }
        i += 6;
        std::uint32_t low = 0;
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i] == '\\' &&
            text[i + 1] == 'u' && Hex4(text, i + 2, &low) && low >= 0xDC00 && low <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            i += 6;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = '?';  // a lone surrogate
        }
        AppendUtf8(out, cp);
    }
    return out;
}

// Each name on its own: a device that kept what a PC sent answers code page 936 names beside
// its own UTF-8 ones in the same reply.
void QuotedFileName(std::string_view text, std::size_t from, VolumeItem& item) {
    item.fileName.clear();
    const std::size_t at = Find(text, kFileNameMarker, from);
    if (at == npos) return;
    const std::string name = JsonStringAt(text, at + kFileNameMarker.size());
    SetVolumeFileName(&item, IsUtf8(name) ? Utf8ToCp936(name) : name);
}

void QuotedVolume(std::string_view text, std::size_t from, VolumeItem& item) {
    item = VolumeItem();
    item.type = Low8(QuotedNumber(text, from, kTypeMarker));
    item.index = Low8(QuotedNumber(text, from, kIndexMarker));
    QuotedFileName(text, from, item);
}

void QuotedSwitch(std::string_view text, const char* key, SwitchItem& item) {
    const std::size_t at = text.find(key);
    if (at == npos) return;
    item.present = true;
    item.value = Low8(QuotedNumber(text, at, kValueMarker));
    item.defaultValue = Low8(QuotedNumber(text, at, kDefaultMarker));
}

void QuotedTips(std::string_view text, const char* key, TipsItem& item) {
    const std::size_t at = text.find(key);
    if (at == npos) return;
    item.present = true;
    // The device sends the default entry ahead of the current one.
    const std::size_t defaultAt = Find(text, "defaultValue", at);
    QuotedVolume(text, defaultAt, item.defaultValue);
    QuotedVolume(text, Find(text, "value", defaultAt), item.value);

    const std::size_t open = Find(text, "[", at);
    if (open == npos) return;
    std::size_t close = text.find(']', open);
    if (close == npos) close = text.size();
    for (std::size_t entry = Find(text, "{", open); entry != npos && entry < close;
         entry = Find(text, "{", entry + 2)) {
        VolumeItem volume;
        QuotedVolume(text, entry, volume);
        item.range.push_back(std::move(volume));
    }
}

}  // namespace

void ParseAlgoParams(AlgoParamsEntity* entity, const Json::Value& value) {
    ReadTree(entity, value);
}
void ParseWorkModel(WorkModelEntity* entity, const Json::Value& value) {
    ReadTree(entity, value);
}
void ParseCompareModel(CompareModelEntity* entity, const Json::Value& value) {
    ReadTree(entity, value);
}
void ParseEntranceControl(EntranceControlEntity* entity, const Json::Value& value) {
    ReadTree(entity, value);
}
void ParseFlashLight(FlashLightEntity* entity, const Json::Value& value) {
    ReadTree(entity, value);
}
void ParsePrivacySetting(PrivacySettingEntity* entity, const Json::Value& value) {
    ReadTree(entity, value);
}
void ParseTemperatureSetting(TemperatureSettingEntity* entity, const Json::Value& value) {
    ReadTree(entity, value);
}
void ParseRestartManager(RestartManagerEntity* entity, const Json::Value& value) {
    ReadTree(entity, value);
}
void ParseSleepManager(SleepManagerEntity* entity, const Json::Value& value) {
    ReadTree(entity, value);
}
void ParseRomSetting(RomSettingEntity* entity, const Json::Value& value) {
    ReadTree(entity, value);
}

void ParseVideoAudio(VideoAudioEntity* entity, std::string_view text) {
    if (entity == nullptr || text.empty()) return;
    const std::size_t volume = text.find("audioVolumeValue");
    if (volume != npos) {
        RangeItem& item = entity->audioVolumeValue;
        item.present = true;
        item.defaultValue = Clamp32(QuotedNumber(text, volume, kDefaultMarker));
        item.max = Clamp32(QuotedNumber(text, volume, kMaxMarker));
        item.min = Clamp32(QuotedNumber(text, volume, kMinMarker));
        item.value = Clamp32(QuotedNumber(text, volume, kValueMarker));
    }
    QuotedSwitch(text, "audioVolumeSwitch", entity->audioVolumeSwitch);
    QuotedSwitch(text, "audioVolumeForbidThrough", entity->audioVolumeForbidThrough);
    QuotedSwitch(text, "videoIntercomSwitch", entity->videoIntercomSwitch);
    QuotedSwitch(text, "videoIntercomrestoreDefault", entity->videoIntercomrestoreDefault);
    QuotedTips(text, "audioVolumeSuccessTips", entity->audioVolumeSuccessTips);
    QuotedTips(text, "audioVolumeFailTips", entity->audioVolumeFailTips);
}

std::string_view VideoAudioEntityText(std::string_view reply) {
    const std::size_t at = reply.find(kVideoAudioKey);
    return at == npos ? std::string_view() : reply.substr(at);
}

void ReadPanelParams(PanelParams* params, const Json::Value& root,
                     std::string_view videoAudioText) {
    if (params == nullptr) return;
    static const Json::Value kNull;
    const auto entity = [&](const char* key) -> const Json::Value& {
        const Json::Value* v = MemberOf(root, key);
        return v != nullptr ? *v : kNull;
    };
    ParseAlgoParams(&params->algoParams, entity(kAlgoParamsKey));
    ParseWorkModel(&params->workModel, entity(kWorkModelKey));
    ParseCompareModel(&params->compareModel, entity(kCompareModelKey));
    ParseEntranceControl(&params->entranceControl, entity(kEntranceControlKey));
    ParseVideoAudio(&params->videoAudio, videoAudioText);
    ParseFlashLight(&params->flashLight, entity(kFlashLightKey));
    ParsePrivacySetting(&params->privacySetting, entity(kPrivacySettingKey));
    ParseTemperatureSetting(&params->temperatureSetting, entity(kTemperatureSettingKey));
    ParseRestartManager(&params->restartManager, entity(kRestartManagerKey));
    ParseSleepManager(&params->sleepManager, entity(kSleepManagerKey));
    ParseRomSetting(&params->romSetting, entity(kRomSettingKey));
}

int ReadPanelParamsReply(std::string_view reply, PanelParams* params) {
    if (params == nullptr) return -1;
    *params = PanelParams();
    Json::Value root;
    if (!ParseJsonObject(reply, &root)) return -1;
    ReadPanelParams(params, root, VideoAudioEntityText(reply));
    return 0;
}
