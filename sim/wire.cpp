// Device side of the datagram format: header checks, strict JSON, ordered JSON output,
// Base64 and SHA-256.
#include "wire.h"

#include <json/reader.h>
#include <openssl/evp.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

namespace panelsim {

// Fails only on length; the field values are left for CheckRequestHeader to judge. On a short
// datagram header keeps what it held before.
bool ReadHeader(const uint8_t* data, size_t len, Header& header) {
    if (len < kHeaderSize) return false;
    header.command = data[0];
    header.isFinal = data[1];
    header.direction = data[2];
    // The length is little-endian and is put together byte by byte, so host byte order and
    // alignment do not matter: 2C 01 00 00 gives 0x2C + 256 = 300. The casts come before the
    // shifts because a byte of 0x80 or more shifted by 24 would not fit a signed int.
    header.bodyLength = static_cast<uint32_t>(data[3]) | (static_cast<uint32_t>(data[4]) << 8) |
                        (static_cast<uint32_t>(data[5]) << 16) |
                        (static_cast<uint32_t>(data[6]) << 24);
    return true;
}

// The first failed check sets error and ends the work; on success error is left alone. header is
// filled in for every failure except the short datagram, so a caller can still look at a refused
// request's fields.
int CheckRequestHeader(const uint8_t* data, size_t len, Header& header, std::string& error) {
    if (!ReadHeader(data, len, header)) {
        error = "shorter than the header";
        return -1;
    }
    if (header.direction != kRequestDirection) {
        error = "direction is not a request";
        return -1;
    }
    if (header.isFinal != 1) {
        error = "final flag of a request is not 1";
        return -1;
    }
    if (header.command > kLastCommand) {
        error = "unknown command";
        return -1;
    }
    // The match is exact, so both a cut-off body and trailing bytes are refused. The subtraction
    // cannot wrap: ReadHeader has already refused anything shorter than kHeaderSize.
    if (header.bodyLength != len - kHeaderSize) {
        error = "body length does not match the datagram";
        return -1;
    }
    return 0;
}

// Writes the layout ReadHeader reads, always with the reply direction. An empty body gives a bare
// header with length 0.
std::string BuildDatagram(uint8_t command, uint8_t isFinal, std::string_view body) {
    std::string out(kHeaderSize, '\0');
    uint32_t n = static_cast<uint32_t>(body.size());
    out[0] = static_cast<char>(command);
    out[1] = static_cast<char>(isFinal);
    out[2] = static_cast<char>(kReplyDirection);
    out[3] = static_cast<char>(n & 0xFF);
    out[4] = static_cast<char>((n >> 8) & 0xFF);
    out[5] = static_cast<char>((n >> 16) & 0xFF);
    out[6] = static_cast<char>((n >> 24) & 0xFF);
    out.append(body);
    return out;
}

namespace {

// The returned reader belongs to the calling thread, which is why no lock is needed; do not pass
// the reference to another thread.
Json::CharReader& Reader(bool strictRoot, bool allowDuplicates) {
    // A reader is made once per thread and kind (building one costs more than a small request's
    // parse) and is reused: each parse starts afresh.
    thread_local std::unique_ptr<Json::CharReader> readers[2][2];
    std::unique_ptr<Json::CharReader>& reader = readers[strictRoot][allowDuplicates];
    if (!reader) {
        Json::CharReaderBuilder builder;
        Json::CharReaderBuilder::strictMode(&builder.settings_);
        // These settings must come after strictMode, which sets strictRoot and rejectDupKeys
        // itself and would overwrite them.
        builder.settings_["strictRoot"] = strictRoot;
        builder.settings_["rejectDupKeys"] = !allowDuplicates;
        // Deeper nesting makes jsoncpp throw instead of returning false, so each caller of Reader
        // catches Json::Exception.
        builder.settings_["stackLimit"] = 200;
        reader.reset(builder.newCharReader());
    }
    return *reader;
}

}  // namespace

// Returns 0 only for a single JSON object with nothing but whitespace around it. The text is
// scanned first for what the reader tolerates, then parsed. After -1, root may hold a partial or
// non-object value and must not be used.
int ParseStrictObject(std::string_view text, Json::Value& root, bool allowDuplicates,
                      std::string& error) {
    root = Json::Value();
    // The reader would stop at a zero byte and take the text before it.
    if (text.find('\0') != std::string_view::npos) {
        error = "zero byte in the text";
        return -1;
    }
    // Control characters must be escaped inside strings; the reader would let them through.
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (inString && c < 0x20) {
            error = "control character inside a string";
            return -1;
        }
        if (c == '"') inString = !inString;
        // Steps over the escaped character so that it cannot end the string: in "a\"b" the middle
        // quote is skipped and the last one closes. A raw control character after a backslash gets
        // past this scan, but the parser refuses it as a bad escape.
        if (inString && c == '\\') ++i;
    }
    try {
        if (!Reader(true, allowDuplicates)
                 .parse(text.data(), text.data() + text.size(), &root, &error)) {
            if (error.empty()) error = "not JSON";
            return -1;
        }
    } catch (const Json::Exception& e) {
        error = e.what();
        return -1;
    }
    // strictRoot lets arrays through as well as objects, so a text such as [] parses and is turned
    // away here.
    if (!root.isObject()) {
        error = "not a JSON object";
        return -1;
    }
    return 0;
}

// Takes any single JSON value, including a bare string or number, which ParseStrictObject would
// refuse. TopLevelMembers uses it to decode keys. The reason for a failure is dropped.
int ParseValue(std::string_view text, Json::Value& value) {
    std::string error;
    try {
        return Reader(false, true).parse(text.data(), text.data() + text.size(), &value, &error)
                   ? 0
                   : -1;
    } catch (const Json::Exception&) {
        return -1;
    }
}

namespace {

size_t SkipSpace(std::string_view t, size_t i) {
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t' || t[i] == '\n' || t[i] == '\r')) ++i;
    return i;
}

// Index just past the string literal that starts at t[i] == '"'.
size_t SkipString(std::string_view t, size_t i) {
    for (++i; i < t.size(); ++i) {
        if (t[i] == '\\') {
            // Skips the escaped character, so \" does not count as the closing quote.
            ++i;
        } else if (t[i] == '"') {
            return i + 1;
        }
    }
    // An unterminated literal ends at the end of the text. The size is returned rather than i,
    // because a final backslash carries i past it.
    return t.size();
}

// Finds where a value ends without validating it: brackets are counted by depth and either kind of
// closing bracket lowers it. It returns i unchanged when no value starts there, as on a comma.
size_t SkipValue(std::string_view t, size_t i) {
    if (i >= t.size()) return i;
    if (t[i] == '"') return SkipString(t, i);
    if (t[i] == '{' || t[i] == '[') {
        int depth = 0;
        while (i < t.size()) {
            char c = t[i];
            if (c == '"') {
                // Strings are jumped whole so that brackets inside them do not change the depth,
                // as in {"a":"}"}.
                i = SkipString(t, i);
                continue;
            }
            if (c == '{' || c == '[') ++depth;
            if (c == '}' || c == ']') {
                if (--depth == 0) return i + 1;
            }
            ++i;
        }
        return i;
    }
    while (i < t.size() && t[i] != ',' && t[i] != '}' && t[i] != ']' && t[i] != ' ' &&
           t[i] != '\t' && t[i] != '\n' && t[i] != '\r')
        ++i;
    return i;
}

}  // namespace

// Lists members in the order written and with duplicates, both of which a parsed Json::Value
// loses. {"b":1,"a":[2]} gives b with 1, then a with [2]. Keys are decoded, values stay raw views
// into t, so t's buffer must outlive the result. Text that stops making sense ends the list early,
// without an error.
std::vector<std::pair<std::string, std::string_view>> TopLevelMembers(std::string_view t) {
    std::vector<std::pair<std::string, std::string_view>> members;
    size_t i = SkipSpace(t, 0);
    if (i >= t.size() || t[i] != '{') return members;
    i = SkipSpace(t, i + 1);
    while (i < t.size() && t[i] == '"') {
        size_t keyEnd = SkipString(t, i);
        Json::Value key;
        if (ParseValue(t.substr(i, keyEnd - i), key) != 0 || !key.isString()) break;
        i = SkipSpace(t, keyEnd);
        if (i >= t.size() || t[i] != ':') break;
        i = SkipSpace(t, i + 1);
        size_t valueEnd = SkipValue(t, i);
        members.emplace_back(key.asString(), t.substr(i, valueEnd - i));
        i = SkipSpace(t, valueEnd);
        if (i < t.size() && t[i] == ',') i = SkipSpace(t, i + 1);
    }
    return members;
}

// The elements are raw views into t, like the values of TopLevelMembers. Text that is not an array
// gives an empty list, the same as [].
std::vector<std::string_view> ArrayElements(std::string_view t) {
    std::vector<std::string_view> elements;
    size_t i = SkipSpace(t, 0);
    if (i >= t.size() || t[i] != '[') return elements;
    i = SkipSpace(t, i + 1);
    while (i < t.size() && t[i] != ']') {
        size_t end = SkipValue(t, i);
        // Without progress the loop would never end. In [1,,2] the second comma is where a value
        // should start, so the list stops after 1.
        if (end == i) break;
        elements.push_back(t.substr(i, end - i));
        i = SkipSpace(t, end);
        if (i < t.size() && t[i] == ',') i = SkipSpace(t, i + 1);
    }
    return elements;
}

bool HasSpaceOutsideStrings(std::string_view t) {
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i] == '"') {
            // SkipString returns the index after the closing quote; one is taken off because the
            // loop adds it again.
            i = SkipString(t, i) - 1;
        } else if (t[i] == ' ' || t[i] == '\t' || t[i] == '\n' || t[i] == '\r') {
            return true;
        }
    }
    return false;
}

// Members must appear in the sequence of order, but may be absent. With a, b, c listed, the text
// a, c passes (next becomes 1, then 3), while c, a fails because the search for a starts at 3.
// Unknown names fail too. Text that is not an object has no members and passes.
int CheckMemberOrder(std::string_view objectText, const std::vector<const char*>& order,
                     std::string& why) {
    size_t next = 0;
    for (const auto& member : TopLevelMembers(objectText)) {
        size_t k = next;
        while (k < order.size() && member.first != order[k]) ++k;
        if (k == order.size()) {
            why = "member " + member.first + " out of order";
            return -1;
        }
        // Moves past the matched name, so a repeated member is also reported as out of order.
        next = k + 1;
    }
    return 0;
}

// Works on the raw token because parsing loses the spelling. Accepts 0 and -12; refuses 007, +5
// and 1e3.
bool IsIntegerToken(std::string_view raw) {
    size_t i = !raw.empty() && raw[0] == '-' ? 1 : 0;
    // The first test catches both an empty token and a lone minus sign; the second refuses leading
    // zeros, also after a minus.
    if (i == raw.size() || (raw[i] == '0' && raw.size() > i + 1)) return false;
    for (; i < raw.size(); ++i)
        if (raw[i] < '0' || raw[i] > '9') return false;
    return true;
}

// Needs exactly two digits after the point: 12.50 passes, 12.5 and 12.500 do not. The minimum size
// of 4 keeps the index in range and forces something before the point, which IsIntegerToken then
// checks.
bool IsTwoDecimalToken(std::string_view raw) {
    return raw.size() >= 4 && raw[raw.size() - 3] == '.' &&
           IsIntegerToken(raw.substr(0, raw.size() - 3)) &&
           raw.substr(raw.size() - 2).find_first_not_of("0123456789") == std::string_view::npos;
}

// Bytes from 0x80 up are copied as they are, so the output is valid UTF-8 only if the input is.
void AppendQuoted(std::string& out, std::string_view text) {
    static const char* kHex = "0123456789abcdef";
    out.push_back('"');
    for (char ch : text) {
        // Where char is signed, UTF-8 bytes would be negative, pass the test for control
        // characters and index kHex below zero.
        unsigned char c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    out += "\\u00";
                    out.push_back(kHex[c >> 4]);
                    out.push_back(kHex[c & 0xF]);
                } else {
                    out.push_back(ch);
                }
        }
    }
    out.push_back('"');
}

// Keeps six significant digits and makes sure the text still reads as a real number: 3 becomes
// 3.0. Infinities and NaN have no JSON form and become 0.0.
std::string FormatDecimal(double value) {
    if (!std::isfinite(value)) return "0.0";
    char buf[64];
    snprintf(buf, sizeof buf, "%.6g", value);
    std::string s = buf;
    // Exponent forms must be left alone, since 1e+06 with .0 added would not be a number.
    if (s.find_first_of(".e") == std::string::npos) s += ".0";
    return s;
}

// Writes compact text, recursing into arrays and objects. Object members come out in the order
// jsoncpp keeps them, sorted by name, not as received; where the order matters, build the object
// with ObjectText.
void AppendJson(std::string& out, const Json::Value& v) {
    switch (v.type()) {
        case Json::nullValue:
            out += "null";
            break;
        case Json::intValue:
            out += std::to_string(v.asLargestInt());
            break;
        case Json::uintValue:
            out += std::to_string(v.asLargestUInt());
            break;
        case Json::realValue:
            out += FormatDecimal(v.asDouble());
            break;
        case Json::stringValue: {
            const char* b = nullptr;
            const char* e = nullptr;
            // The begin and end pointers keep zero bytes inside the string, which a C string would
            // cut off.
            v.getString(&b, &e);
            AppendQuoted(out, std::string_view(b, static_cast<size_t>(e - b)));
            break;
        }
        case Json::booleanValue:
            out += v.asBool() ? "true" : "false";
            break;
        case Json::arrayValue: {
            out.push_back('[');
            for (Json::ArrayIndex i = 0; i < v.size(); ++i) {
                if (i) out.push_back(',');
                AppendJson(out, v[i]);
            }
            out.push_back(']');
            break;
        }
        case Json::objectValue: {
            out.push_back('{');
            bool first = true;
            for (auto it = v.begin(); it != v.end(); ++it) {
                if (!first) out.push_back(',');
                first = false;
                AppendQuoted(out, it.name());
                out.push_back(':');
                AppendJson(out, *it);
            }
            out.push_back('}');
            break;
        }
    }
}

// Members appear in the order of the calls, and a repeated key is not noticed. The length decides
// about the comma: text of at most one character counts as having no member yet.
void ObjectText::Key(std::string_view key) {
    if (text_.size() > 1) text_.push_back(',');
    AppendQuoted(text_, key);
    text_.push_back(':');
}

ObjectText& ObjectText::Str(std::string_view key, std::string_view value) {
    Key(key);
    AppendQuoted(text_, value);
    return *this;
}

ObjectText& ObjectText::Int(std::string_view key, long long value) {
    Key(key);
    text_ += std::to_string(value);
    return *this;
}

// The text goes in unquoted and unchecked, so it must be one complete JSON value; an empty one
// would leave the key without a value.
ObjectText& ObjectText::Raw(std::string_view key, std::string_view json) {
    Key(key);
    text_.append(json);
    return *this;
}

ObjectText& ObjectText::Value(std::string_view key, const Json::Value& value) {
    Key(key);
    AppendJson(text_, value);
    return *this;
}

namespace {
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Inverse of kAlphabet. Padding gives -1 like any foreign character, so Base64Decode looks for it
// before calling this.
int Sextet(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}
}  // namespace

std::string Base64Encode(const uint8_t* data, size_t len) {
    std::string out;
    out.reserve((len + 2) / 3 * 4);
    size_t i = 0;
    // Written as i + 2 < len because len - 2 would wrap for an input of 0 or 1 bytes.
    for (; i + 2 < len; i += 3) {
        uint32_t v = (uint32_t(data[i]) << 16) | (uint32_t(data[i + 1]) << 8) | data[i + 2];
        out.push_back(kAlphabet[(v >> 18) & 63]);
        out.push_back(kAlphabet[(v >> 12) & 63]);
        out.push_back(kAlphabet[(v >> 6) & 63]);
        out.push_back(kAlphabet[v & 63]);
    }
    // One or two bytes are left; missing bits count as zero and the group is padded to four
    // characters. The byte 4D gives TQ==, the bytes 4D 61 give TWE=.
    if (i < len) {
        uint32_t v = uint32_t(data[i]) << 16;
        if (i + 1 < len) v |= uint32_t(data[i + 1]) << 8;
        out.push_back(kAlphabet[(v >> 18) & 63]);
        out.push_back(kAlphabet[(v >> 12) & 63]);
        out.push_back(i + 1 < len ? kAlphabet[(v >> 6) & 63] : '=');
        out.push_back('=');
    }
    return out;
}

// Strict: whitespace, line breaks and missing padding are errors, while empty text decodes to
// nothing. After -1, out may hold the groups decoded before the bad one, so use it only when 0 is
// returned.
int Base64Decode(std::string_view text, std::string& out) {
    out.clear();
    if (text.size() % 4 != 0) return -1;
    out.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        bool last = i + 4 == text.size();
        int a = Sextet(text[i]);
        int b = Sextet(text[i + 1]);
        if (a < 0 || b < 0) return -1;
        char c3 = text[i + 2];
        char c4 = text[i + 3];
        // Padding is marked -2 to keep it apart from -1, a character outside the alphabet.
        int c = c3 == '=' ? -2 : Sextet(c3);
        int d = c4 == '=' ? -2 : Sextet(c4);
        if (c == -1 || d == -1) return -1;
        // Padding may stand only in the last group, and a third character of = requires the fourth
        // to be = as well.
        if ((c == -2 || d == -2) && !last) return -1;
        if (c == -2 && d != -2) return -1;
        uint32_t v = (uint32_t(a) << 18) | (uint32_t(b) << 12);
        out.push_back(static_cast<char>((v >> 16) & 0xFF));
        // Each data character after the second completes one more byte. For TQ== the values are 19
        // and 16, so the only byte is 19 * 4 + 1 = 0x4D.
        if (c >= 0) {
            v |= uint32_t(c) << 6;
            out.push_back(static_cast<char>((v >> 8) & 0xFF));
            if (d >= 0) {
                v |= uint32_t(d);
                out.push_back(static_cast<char>(v & 0xFF));
            }
        }
    }
    return 0;
}

std::string Hex(const uint8_t* data, size_t len) {
    static const char* kHex = "0123456789abcdef";
    std::string out;
    out.reserve(len * 2);
    for (size_t i = 0; i < len; ++i) {
        out.push_back(kHex[data[i] >> 4]);
        out.push_back(kHex[data[i] & 0xF]);
    }
    return out;
}

// The lead byte tells how many continuation bytes follow, and each adds six bits: E2 82 AC gives
// 0x20AC. A sequence cut off by the end of the text is refused; empty text is valid.
bool IsUtf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        size_t n = 0;
        uint32_t cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            n = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            n = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            n = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        for (size_t k = 1; k <= n; ++k) {
            if (i + k >= s.size()) return false;
            unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Refuses code points written longer than necessary (C0 80 would be 0), values beyond the
        // Unicode range and the surrogates, none of which UTF-8 permits.
        if ((n == 1 && cp < 0x80) || (n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) ||
            cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += n + 1;
    }
    return true;
}

Sha256::Sha256() : ctx_(EVP_MD_CTX_new()) {
    EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(ctx_), EVP_sha256(), nullptr);
}

Sha256::~Sha256() {
    EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(ctx_));
}

// Copies the running state into a context of its own, so both objects can go on hashing
// independently and each frees its own context.
Sha256::Sha256(const Sha256& other) : ctx_(EVP_MD_CTX_new()) {
    EVP_MD_CTX_copy_ex(static_cast<EVP_MD_CTX*>(ctx_), static_cast<EVP_MD_CTX*>(other.ctx_));
}

Sha256& Sha256::operator=(const Sha256& other) {
    if (this != &other)
        EVP_MD_CTX_copy_ex(static_cast<EVP_MD_CTX*>(ctx_), static_cast<EVP_MD_CTX*>(other.ctx_));
    return *this;
}

// Data may arrive in pieces: the digest depends on the joined bytes, not on where they were split.
void Sha256::Update(std::string_view data) {
    EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(ctx_), data.data(), data.size());
}

// Finishing ends a context, so a copy is finished instead. The digest can therefore be read midway
// and more data added afterwards. The result is 64 lower-case hex digits.
std::string Sha256::HexDigest() const {
    Sha256 copy(*this);
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(copy.ctx_), md, &n);
    return Hex(md, n);
}

std::string Sha256::Of(std::string_view data) {
    Sha256 h;
    h.Update(data);
    return h.HexDigest();
}

}  // namespace panelsim
