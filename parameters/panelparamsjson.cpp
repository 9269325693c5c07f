// The document's own JSON file: written with JsonCpp, read back strictly.
#include "parameters/panelparamsjson.h"

#include <json/json.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <exception>
#include <initializer_list>
#include <memory>

#include "link/replyjson.h"
#include "parameters/cp936text.h"
#include "parameters/panelparamsreader.h"

namespace {

// A member that is there and not null; nullptr otherwise.
const Json::Value* MemberOf(const Json::Value& object, const char* name) {
    // A missing member and an explicit null look the same to the readers, which then leave the
    // field as it was. The pointer leads into the caller's tree and is usable only as long as that
    // tree stays unchanged.
    const Json::Value& m = JsonMember(object, name);
    return m.isNull() ? nullptr : &m;
}

// Used in both directions: HexText indexes it by value, and Bytes takes a digit's position in it
// as the value. Upper-case digits are not in it and are therefore refused on reading.
constexpr char kHexDigits[] = "0123456789abcdef";

// Keys of the trees written here are string literals: held as StaticString, they are not copied
// into every object (a document is some thousand members).

Json::Value HexText(const std::string& bytes) {
    std::string hex;
    // The unsigned type matters: a negative char would give a negative index after the shift. Byte
    // 0xD6 becomes "d6", from 13 and 6.
    for (unsigned char c : bytes) {
        hex.push_back(kHexDigits[c >> 4]);
        hex.push_back(kHexDigits[c & 0x0F]);
    }
    // An object with this one member is what tells raw bytes from ordinary text; Bytes accepts no
    // other member beside it.
    Json::Value v(Json::objectValue);
    v[Json::StaticString("hex")] = hex;
    return v;
}

// Bytes that are not UTF-8 cannot stand in a JSON string, so they go out as hex and come back
// unchanged.
Json::Value Utf8Text(const std::string& text) {
    return IsUtf8(text) ? Json::Value(text) : HexText(text);
}

Json::Value Cp936Text(const std::string& text) {
    std::string utf8;
    // Decoding alone is not enough: the text must also encode back to the same bytes, or reading
    // the file would yield a different name. Anything else is kept as hex.
    if (Cp936ToUtf8(text, &utf8) && Utf8ToCp936(utf8) == text) return Json::Value(utf8);
    return HexText(text);
}

Json::Value Number(float f) {
    // JSON has no form for NaN or infinity. They are written as null, which F32 treats as a
    // missing member, so a fresh document keeps 0 there.
    return std::isfinite(f) ? Json::Value(static_cast<double>(f)) : Json::Value();
}

Json::Value ClockJson(const ClockTime& c) {
    Json::Value v(Json::objectValue);
    v[Json::StaticString("hour")] = c.hour;
    v[Json::StaticString("minute")] = c.minute;
    v[Json::StaticString("defaultHour")] = c.defaultHour;
    v[Json::StaticString("defaultMinute")] = c.defaultMinute;
    return v;
}

Json::Value VolumeJson(const VolumeItem& item) {
    Json::Value v(Json::objectValue);
    v[Json::StaticString("index")] = item.index;
    v[Json::StaticString("type")] = item.type;
    v[Json::StaticString("fileName")] = Cp936Text(item.fileName);
    return v;
}

// The visitor that VisitItems calls for each item; the item's type picks the overload, so a new
// item kind does not compile until it has one here. Keys are held by pointer and must outlive the
// tree, which the literals in VisitItems do.
struct ToJson {
    Json::Value& entity;
    SecretForm form;

    // Starts the item's object with its presence flag and returns a reference into the tree, so
    // what the overloads add goes straight into the document. Absent items are written too, with
    // `present` false.
    Json::Value& Item(const char* key, bool present) {
        Json::Value& v = entity[Json::StaticString(key)];
        v = Json::Value(Json::objectValue);
        v[Json::StaticString("present")] = present;
        return v;
    }
    void operator()(const char* key, const SwitchItem& i) {
        Json::Value& v = Item(key, i.present);
        v[Json::StaticString("value")] = i.value;
        v[Json::StaticString("defaultValue")] = i.defaultValue;
    }
    void operator()(const char* key, const RangeItem& i) {
        Json::Value& v = Item(key, i.present);
        v[Json::StaticString("min")] = i.min;
        v[Json::StaticString("max")] = i.max;
        v[Json::StaticString("value")] = i.value;
        v[Json::StaticString("defaultValue")] = i.defaultValue;
    }
    void operator()(const char* key, const FloatRangeItem& i) {
        Json::Value& v = Item(key, i.present);
        v[Json::StaticString("min")] = Number(i.min);
        v[Json::StaticString("max")] = Number(i.max);
        v[Json::StaticString("value")] = Number(i.value);
        v[Json::StaticString("defaultValue")] = Number(i.defaultValue);
    }
    void operator()(const char* key, const FloatItem& i) {
        Json::Value& v = Item(key, i.present);
        v[Json::StaticString("value")] = Number(i.value);
        v[Json::StaticString("defaultValue")] = Number(i.defaultValue);
    }
    void operator()(const char* key, const TextItem& i) {
        Json::Value& v = Item(key, i.present);
        // The secret is recognised by its key, so renaming it in VisitItems without changing this
        // line would put it into masked output in clear. An empty secret stays empty, which shows
        // that none is set.
        const bool secret = form == SecretForm::Masked && std::strcmp(key, "platform2secret") == 0;
        const auto text = [&](const std::string& t) {
            return secret && !t.empty() ? Json::Value(kSecretMask) : Utf8Text(t);
        };
        v[Json::StaticString("value")] = text(i.value);
        v[Json::StaticString("defaultValue")] = text(i.defaultValue);
    }
    void operator()(const char* key, const ChoiceItem& i) {
        Json::Value& v = Item(key, i.present);
        v[Json::StaticString("value")] = i.value;
        v[Json::StaticString("defaultValue")] = i.defaultValue;
        // Created explicitly so that an empty list is written as [] and not as null.
        Json::Value& range = v[Json::StaticString("range")] = Json::Value(Json::arrayValue);
        for (std::uint8_t n : i.range) range.append(n);
    }
    // Has no presence flag, so it bypasses Item and the member is just the four numbers.
    void operator()(const char* key, const ClockTime& c) {
        entity[Json::StaticString(key)] = ClockJson(c);
    }
    void operator()(const char* key, const TimeRangeItem& i) {
        Json::Value& v = Item(key, i.present);
        v[Json::StaticString("start")] = ClockJson(i.start);
        v[Json::StaticString("end")] = ClockJson(i.end);
    }
    void operator()(const char* key, const TipsItem& i) {
        Json::Value& v = Item(key, i.present);
        v[Json::StaticString("value")] = VolumeJson(i.value);
        v[Json::StaticString("defaultValue")] = VolumeJson(i.defaultValue);
        Json::Value& range = v[Json::StaticString("range")] = Json::Value(Json::arrayValue);
        for (const VolumeItem& e : i.range) range.append(VolumeJson(e));
    }
};

// ---- reading ----

class FromJson {
public:
    std::string why;

    // Works in two passes: first every name in the object must be known, then the known items are
    // read. A misspelled item is thus an error, while a missing one leaves the entity's item as it
    // was.
    template <typename E>
    bool Entity(const char* key, const Json::Value& value, E& entity) {
        where_ = key;
        if (!value.isObject()) return Fail("is not an object");
        std::vector<std::string> keys;
        // This visit only collects the names, so the accepted set follows VisitItems without a
        // second list to maintain.
        VisitItems(entity, [&](const char* k, auto&) { keys.emplace_back(k); });
        for (const std::string& name : value.getMemberNames()) {
            bool known = false;
            for (const std::string& k : keys) known = known || k == name;
            if (!known) return Fail("unknown item " + name);
        }
        bool ok = true;
        VisitItems(entity, [&](const char* k, auto& item) {
            // VisitItems cannot be stopped midway, so after a failure the remaining calls do
            // nothing and `why` keeps the first error.
            if (!ok) return;
            const Json::Value* m = MemberOf(value, k);
            if (m == nullptr) return;
            where_ = std::string(key) + "." + k;
            ok = Item(*m, item);
        });
        return ok;
    }

private:
    // Returns false so that a check can report and leave in one statement. The text starts with
    // the current place, as in "panelWorkModelEntity.workModel: value is out of range".
    bool Fail(const std::string& text) {
        why = where_ + ": " + text;
        return false;
    }

    // Refuses names outside the list but does not demand the listed ones; each field reader
    // decides what a missing member means.
    bool Fields(const Json::Value& v, std::initializer_list<const char*> names) {
        if (!v.isObject()) return Fail("is not an object");
        for (const std::string& name : v.getMemberNames()) {
            bool known = false;
            for (const char* n : names) known = known || name == n;
            if (!known) return Fail("unknown field " + name);
        }
        return true;
    }

    bool Present(const Json::Value& v, bool& present) {
        const Json::Value* m = MemberOf(v, "present");
        if (m == nullptr) return true;
        // Only a real JSON boolean counts. JsonCpp would also convert a number such as 1, which
        // this test refuses.
        if (!m->isBool()) return Fail("present is not true or false");
        present = m->asBool();
        return true;
    }

    // Reads an integer within lo..hi. A missing member succeeds and leaves `n` alone, which is why
    // callers load it with the current value first.
    bool Int(const Json::Value& v, const char* name, long long lo, long long hi, long long& n) {
        const Json::Value* m = MemberOf(v, name);
        if (m == nullptr) return true;
        int i = 0;
        // JsonCpp can turn a boolean into 0 or 1, so booleans are refused before the conversion.
        // Comparing with the double catches a lost fraction: 3.5 equals no int.
        if (m->isBool() || !JsonMemberInt(*m, &i) || (m->isDouble() && m->asDouble() != i))
            return Fail(std::string(name) + " is not an integer");
        if (i < lo || i > hi) return Fail(std::string(name) + " is out of range");
        n = i;
        return true;
    }

    // Going through the wider type lets the range be checked before narrowing: 256 is refused
    // instead of becoming 0. `out` changes only on success.
    bool U8(const Json::Value& v, const char* name, std::uint8_t& out) {
        long long n = out;
        if (!Int(v, name, 0, 255, n)) return false;
        out = static_cast<std::uint8_t>(n);
        return true;
    }

    bool I32(const Json::Value& v, const char* name, std::int32_t& out) {
        long long n = out;
        if (!Int(v, name, INT32_MIN, INT32_MAX, n)) return false;
        out = static_cast<std::int32_t>(n);
        return true;
    }

    bool F32(const Json::Value& v, const char* name, float& out) {
        const Json::Value* m = MemberOf(v, name);
        if (m == nullptr) return true;
        double d = 0;
        if (!JsonMemberDouble(*m, &d)) return Fail(std::string(name) + " is not a number");
        // The check must come before the cast, since converting a double beyond the range of float
        // is undefined. 1e39 is refused here, FLT_MAX being about 3.4e38.
        if (!std::isfinite(d) || std::fabs(d) > FLT_MAX)
            return Fail(std::string(name) + " is out of range");
        out = static_cast<float>(d);
        return true;
    }

    // A string, or {"hex": "..."} for bytes that are not valid text.
    bool Bytes(const Json::Value& m, const char* name, bool* wasHex, std::string& out) {
        *wasHex = false;
        // A plain string is returned as it stands, with `wasHex` false; FileName uses that to know
        // the text is still UTF-8 and needs converting.
        if (m.isString()) {
            out = m.asString();
            return true;
        }
        const Json::Value* hex = MemberOf(m, "hex");
        if (m.size() != 1 || hex == nullptr || !hex->isString())
            return Fail(std::string(name) + " is not a string");
        const std::string h = hex->asString();
        // Each byte takes two digits, and the loop below reads h[i + 1] without a further check,
        // so an odd length must be refused first.
        if (h.size() % 2 != 0) return Fail(std::string(name) + ": odd hex text");
        out.clear();
        for (std::size_t i = 0; i < h.size(); i += 2) {
            // strchr also finds the terminating zero of the table, so a zero character in the text
            // would pass as digit 16. That is why the zero is tested separately below.
            const char* hi = std::strchr(kHexDigits, h[i]);
            const char* lo = std::strchr(kHexDigits, h[i + 1]);
            if (h[i] == '\0' || h[i + 1] == '\0' || hi == nullptr || lo == nullptr)
                return Fail(std::string(name) + ": not lower-case hex");
            // "d6" gives positions 13 and 6, and 13 << 4 | 6 is 0xD6, the reverse of HexText.
            out.push_back(static_cast<char>((hi - kHexDigits) << 4 | (lo - kHexDigits)));
        }
        *wasHex = true;
        return true;
    }

    bool Text(const Json::Value& v, const char* name, std::string& out) {
        const Json::Value* m = MemberOf(v, name);
        if (m == nullptr) return true;
        bool hex = false;
        return Bytes(*m, name, &hex, out);
    }

    // The file holds the name as UTF-8 or as hex of the raw bytes, while the item keeps code page
    // 936 bytes. Only the string form is converted; hex is taken over as it is.
    bool FileName(const Json::Value& v, std::string& out) {
        const Json::Value* m = MemberOf(v, "fileName");
        if (m == nullptr) return true;
        bool hex = false;
        std::string bytes;
        if (!Bytes(*m, "fileName", &hex, bytes)) return false;
        if (!hex) {
            std::string back;
            // The converted name is turned back and compared, so a character the code page cannot
            // hold is refused and not silently replaced.
            out = Utf8ToCp936(bytes);
            if (!IsUtf8(bytes) || !Cp936ToUtf8(out, &back) || back != bytes)
                return Fail("fileName has characters code page 936 lacks");
        } else {
            out = bytes;
        }
        // The limit applies to the device's bytes, not to the UTF-8 in the file: 63 double-byte
        // characters are 126 bytes and fit. Unlike SetVolumeFileName, which cuts a long name, the
        // reader refuses it.
        if (out.size() > kMaxVolumeFileName || out.find('\0') != std::string::npos)
            return Fail("fileName is longer than 127 bytes");
        return true;
    }

    // A null pointer means the member was missing, so callers can pass the result of MemberOf
    // directly and the times stay as they were.
    bool Clock(const Json::Value* m, ClockTime& c) {
        if (m == nullptr) return true;
        return Fields(*m, {"hour", "minute", "defaultHour", "defaultMinute"}) &&
               U8(*m, "hour", c.hour) && U8(*m, "minute", c.minute) &&
               U8(*m, "defaultHour", c.defaultHour) && U8(*m, "defaultMinute", c.defaultMinute);
    }

    bool Volume(const Json::Value* m, VolumeItem& item) {
        if (m == nullptr) return true;
        return Fields(*m, {"index", "type", "fileName"}) && U8(*m, "index", item.index) &&
               U8(*m, "type", item.type) && FileName(*m, item.fileName);
    }

    // The Item overloads share one pattern: check the field names, then read field by field. The
    // && chain stops at the first failure, so `why` describes that one.
    bool Item(const Json::Value& v, SwitchItem& i) {
        return Fields(v, {"present", "value", "defaultValue"}) && Present(v, i.present) &&
               U8(v, "value", i.value) && U8(v, "defaultValue", i.defaultValue);
    }
    bool Item(const Json::Value& v, RangeItem& i) {
        return Fields(v, {"present", "min", "max", "value", "defaultValue"}) &&
               Present(v, i.present) && I32(v, "min", i.min) && I32(v, "max", i.max) &&
               I32(v, "value", i.value) && I32(v, "defaultValue", i.defaultValue);
    }
    bool Item(const Json::Value& v, FloatRangeItem& i) {
        return Fields(v, {"present", "min", "max", "value", "defaultValue"}) &&
               Present(v, i.present) && F32(v, "min", i.min) && F32(v, "max", i.max) &&
               F32(v, "value", i.value) && F32(v, "defaultValue", i.defaultValue);
    }
    bool Item(const Json::Value& v, FloatItem& i) {
        return Fields(v, {"present", "value", "defaultValue"}) && Present(v, i.present) &&
               F32(v, "value", i.value) && F32(v, "defaultValue", i.defaultValue);
    }
    bool Item(const Json::Value& v, TextItem& i) {
        return Fields(v, {"present", "value", "defaultValue"}) && Present(v, i.present) &&
               Text(v, "value", i.value) && Text(v, "defaultValue", i.defaultValue);
    }
    bool Item(const Json::Value& v, ChoiceItem& i) {
        if (!Fields(v, {"present", "value", "defaultValue", "range"}) || !Present(v, i.present) ||
            !U8(v, "value", i.value) || !U8(v, "defaultValue", i.defaultValue))
            return false;
        const Json::Value* range = MemberOf(v, "range");
        if (range == nullptr) return true;
        if (!range->isArray()) return Fail("range is not a list");
        if (range->size() > kMaxChoiceRange) return Fail("range holds more than 255 entries");
        // U8 looks a number up by name in an object, so each list entry is placed under a name of
        // its own. This reuses the range check and makes the error say "range entry".
        Json::Value holder(Json::objectValue);
        for (Json::ArrayIndex k = 0; k < range->size(); ++k) {
            holder["range entry"] = (*range)[k];
            std::uint8_t n = 0;
            if (!U8(holder, "range entry", n)) return false;
            // Entries are appended, so the list must be empty beforehand; DocumentFromTree ensures
            // that by resetting the document first.
            i.range.push_back(n);
        }
        return true;
    }
    bool Item(const Json::Value& v, ClockTime& c) { return Clock(&v, c); }
    bool Item(const Json::Value& v, TimeRangeItem& i) {
        return Fields(v, {"present", "start", "end"}) && Present(v, i.present) &&
               Clock(MemberOf(v, "start"), i.start) && Clock(MemberOf(v, "end"), i.end);
    }
    bool Item(const Json::Value& v, TipsItem& i) {
        if (!Fields(v, {"present", "value", "defaultValue", "range"}) || !Present(v, i.present) ||
            !Volume(MemberOf(v, "value"), i.value) ||
            !Volume(MemberOf(v, "defaultValue"), i.defaultValue))
            return false;
        const Json::Value* range = MemberOf(v, "range");
        if (range == nullptr) return true;
        if (!range->isArray()) return Fail("range is not a list");
        for (Json::ArrayIndex k = 0; k < range->size(); ++k) {
            VolumeItem entry;
            if (!Volume(&(*range)[k], entry)) return false;
            i.range.push_back(std::move(entry));
        }
        return true;
    }

    // The entity, or entity and item, being read. Entity sets it before each step, and Fail puts
    // it in front of the message.
    std::string where_;
};

}  // namespace

// Builds the complete tree, with every entity and item whether present or not. The patch functions
// depend on this: Covers uses such a tree as the list of all members, and ApplyPanelParamsPatch
// uses one as the base to overlay.
Json::Value PanelParamsJsonTree(const PanelParams& params, SecretForm form) {
    Json::Value root(Json::objectValue);
    VisitEntities(params, [&](const char* key, const auto& entity) {
        Json::Value& e = root[Json::StaticString(key)] = Json::Value(Json::objectValue);
        VisitItems(entity, ToJson{e, form});
    });
    return root;
}

std::string PanelParamsToJson(const PanelParams& params, SecretForm form) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "  ";
    builder["emitUTF8"] = true;
    return Json::writeString(builder, PanelParamsJsonTree(params, form)) + "\n";
}

namespace {

// Reads a document tree into *params (left in its initial state when the tree is refused).
int DocumentFromTree(const Json::Value& root, PanelParams* params, std::string* why) {
    *params = PanelParams();
    FromJson reader;
    bool ok = true;
    try {
        std::vector<std::string> keys;
        // As in FromJson::Entity, the accepted names come from the visitor itself, here for the
        // entities.
        VisitEntities(*params, [&](const char* key, auto&) { keys.emplace_back(key); });
        for (const std::string& name : root.getMemberNames()) {
            bool known = false;
            for (const std::string& k : keys) known = known || k == name;
            if (!known) {
                reader.why = "unknown entity " + name;
                ok = false;
            }
        }
        VisitEntities(*params, [&](const char* key, auto& entity) {
            const Json::Value* v = MemberOf(root, key);
            // An entity missing from the file keeps its initial state. Once something has failed,
            // the remaining entities are skipped.
            if (ok && v != nullptr) ok = reader.Entity(key, *v, entity);
        });
    } catch (const Json::Exception&) {
        reader.why = "unreadable";
        ok = false;
    } catch (const std::exception&) {
        reader.why = "unreadable";
        ok = false;
    }
    // Entities read before the failure are discarded, so a caller never sees half a document.
    if (!ok) {
        *params = PanelParams();
        if (why != nullptr) *why = reader.why;
        return -1;
    }
    return 0;
}

}  // namespace

// Returns 0 on success and -1 otherwise. `why` may be null, and after any failure *params holds
// the initial document, not what the caller had in it.
int PanelParamsFromJson(std::string_view text, PanelParams* params, std::string* why) {
    if (params == nullptr) return -1;
    *params = PanelParams();
    Json::Value root;
    if (!ParseJsonObject(text, &root)) {
        if (why != nullptr) *why = "not a JSON object";
        return -1;
    }
    return DocumentFromTree(root, params, why);
}

// ---- patches ----

namespace {

std::string CompactJson(const Json::Value& value) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    return Json::writeString(builder, value);
}

// True when `given` names every member of `full`, objects member by member (lists and plain
// values are taken whole).
bool Covers(const Json::Value& given, const Json::Value& full) {
    // Recursion ends where `full` has no object. A text given as hex therefore passes, because
    // `full` has a plain string in that place. An item without its defaultValue makes the whole
    // result false, and a null counts as missing.
    if (!full.isObject()) return true;
    if (!given.isObject()) return false;
    for (const std::string& name : full.getMemberNames()) {
        const Json::Value* m = MemberOf(given, name.c_str());
        if (m == nullptr || !Covers(*m, full[name])) return false;
    }
    return true;
}

// Lays `patch` over `base`: objects member by member, anything else replaced.
void Overlay(Json::Value& base, const Json::Value& patch) {
    for (const std::string& name : patch.getMemberNames()) {
        const Json::Value& p = patch[name];
        // For a name the base lacks, this creates a null member that is then replaced. Lists are
        // not merged: a patch range of [1, 3] over [1, 2, 3] leaves [1, 3].
        Json::Value& b = base[name];
        if (b.isObject() && p.isObject())
            Overlay(b, p);
        else
            b = p;
    }
}

// An entity given as an empty object does not count, so {"panelWorkModelEntity": {}} yields false.
bool GivesAnItem(const Json::Value& tree) {
    for (const std::string& entity : tree.getMemberNames()) {
        const Json::Value& e = tree[entity];
        if (e.isObject() && !e.getMemberNames().empty()) return true;
    }
    return false;
}

// The items of a device-layout reply, in this file's layout: those the reply held.
bool PatchOfReply(std::string_view text, Json::Value* tree) {
    PanelParams params;
    Json::Value root;
    // The reply is parsed twice on purpose: `params` gives the values in checked form, and `root`
    // still shows which members the reply really had.
    if (ReadPanelParamsReply(text, &params) != 0 || !ParseJsonObject(text, &root)) return false;
    *tree = PanelParamsJsonTree(params);
    for (const std::string& entity : tree->getMemberNames()) {
        Json::Value& e = (*tree)[entity];
        const Json::Value& held = JsonMember(root, entity);
        // getMemberNames returns a separate list, so members can be removed from the object while
        // looping over it.
        for (const std::string& item : e.getMemberNames()) {
            const Json::Value& present = JsonMember(e[item], "present");
            // scheduledRestartTime has no presence flag: given when the reply has the member.
            const bool given =
                present.isBool() ? present.asBool() : JsonMember(held, item).isObject();
            if (!given) e.removeMember(item);
        }
        // Entities left without items go too, so a reply that held none gives an empty tree and
        // GivesAnItem reports it as empty.
        if (e.getMemberNames().empty()) tree->removeMember(entity);
    }
    return true;
}

}  // namespace

// Accepts a file in this document's layout or a device reply, trying the former first. On success
// the patch holds its own compact JSON text; on failure it is left in its initial state.
int ReadPanelParamsPatch(std::string_view text, PanelParamsPatch* patch, std::string* why) {
    if (patch == nullptr) return -1;
    *patch = PanelParamsPatch();
    try {
        Json::Value tree;
        // Filled only to validate the tree and then dropped. The patch is made from the tree,
        // since a PanelParams could not tell which members the file named.
        PanelParams checked;
        std::string ours = "not a JSON object";
        const bool object = ParseJsonObject(text, &tree);
        if (!object || DocumentFromTree(tree, &checked, &ours) != 0) {
            // A file with "present" flags is ours: its own error says what is wrong with it.
            tree = Json::Value();
            if (text.find("\"present\"") != std::string_view::npos || !PatchOfReply(text, &tree)) {
                if (why != nullptr) *why = ours;
                return -1;
            }
        }
        // Built once, on the first call. Its values do not matter, as Covers looks only at the
        // member names.
        static const Json::Value full = PanelParamsJsonTree(PanelParams());
        patch->json = CompactJson(tree);
        patch->whole = Covers(tree, full);
        patch->empty = !GivesAnItem(tree);
        return 0;
    } catch (const Json::Exception&) {
    } catch (const std::exception&) {
    }
    *patch = PanelParamsPatch();
    if (why != nullptr) *why = "unreadable";
    return -1;
}

// Merges as JSON and reads the result back through the strict reader, so a merged document meets
// the same rules as a loaded one. *merged is assigned only at the very end, so it may be the same
// object as `base` and is unchanged on failure.
int ApplyPanelParamsPatch(const PanelParams& base, const PanelParamsPatch& patch,
                          PanelParams* merged, std::string* why) {
    if (merged == nullptr) return -1;
    try {
        Json::Value tree = PanelParamsJsonTree(base), given;
        if (!ParseJsonObject(patch.json, &given)) {
            if (why != nullptr) *why = "not a JSON object";
            return -1;
        }
        Overlay(tree, given);
        for (const std::string& entity : tree.getMemberNames()) {
            Json::Value& e = tree[entity];
            const Json::Value& named = JsonMember(given, entity);
            for (const std::string& item : e.getMemberNames()) {
                Json::Value& i = e[item];
                // Items the patch does not name keep the base's values but lose their presence, so
                // they are not written to the device. A patch naming only workModel leaves
                // transportProtocol with `present` false. scheduledRestartTime has no such flag
                // and simply stays as in the base.
                if (i.isObject() && i.isMember("present") && !JsonMember(named, item).isObject())
                    i["present"] = false;
            }
        }
        PanelParams result;
        if (DocumentFromTree(tree, &result, why) != 0) return -1;
        *merged = std::move(result);
        return 0;
    } catch (const Json::Exception&) {
    } catch (const std::exception&) {
    }
    if (why != nullptr) *why = "unreadable";
    return -1;
}
