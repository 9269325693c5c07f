// Device side of the datagram format: request header checks, strict JSON reading, JSON text
// output with a fixed member order, Base64 and SHA-256 helpers.
#pragma once

#include <json/value.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace panelsim {

constexpr size_t kHeaderSize = 7;
constexpr uint8_t kLastCommand = 11;
constexpr uint8_t kRequestDirection = 2;
constexpr uint8_t kReplyDirection = 1;
// Largest UDP payload on IPv4.
constexpr size_t kMaxDatagram = 65507;

struct Header {
    uint8_t command = 0;
    uint8_t isFinal = 0;
    uint8_t direction = 0;
    uint32_t bodyLength = 0;
};

// Reads the 7 header bytes (no checks); false when the datagram is shorter.
bool ReadHeader(const uint8_t* data, size_t len, Header& header);
// A device accepts a datagram as a request only when it is at least 7 bytes long, carries
// direction 2 and the final flag 1, a known command code, and a body length that matches the
// datagram. Returns 0, or -1 with the reason in `error`.
int CheckRequestHeader(const uint8_t* data, size_t len, Header& header, std::string& error);
// Header + body of one reply datagram.
std::string BuildDatagram(uint8_t command, uint8_t isFinal, std::string_view body);

// Strict JSON: one object, no comments, no trailing text, no special floats. Duplicate member
// names are refused unless allowed (the import request repeats `netWorkMacAddress`).
// Returns 0, or -1 with the reader's message in `error`. Never throws.
int ParseStrictObject(std::string_view text, Json::Value& root, bool allowDuplicates,
                      std::string& error);
// Top-level members of an object text that already passed ParseStrictObject, in text order,
// duplicates included, as (name, raw value text).
std::vector<std::pair<std::string, std::string_view>> TopLevelMembers(std::string_view text);
// Elements of an array text that already passed ParseStrictObject (inside its object), as
// raw value texts; empty for anything but an array.
std::vector<std::string_view> ArrayElements(std::string_view text);
// Parses one raw JSON value (any type). 0 on success.
int ParseValue(std::string_view text, Json::Value& value);

// The tool writes its requests piece by piece: one line without whitespace, members in a
// fixed order, integers with "%d" and decimals with "%.2f". These look at that raw text.
// A space, tab or line break outside string literals.
bool HasSpaceOutsideStrings(std::string_view text);
// 0 when every member name of the object text is one of `order` and they follow its order,
// none twice (members of `order` may be missing: presence is checked on the parsed request).
// -1 with the first name out of place in `why`.
int CheckMemberOrder(std::string_view objectText, const std::vector<const char*>& order,
                     std::string& why);
// "%d": an optional minus and decimal digits without leading zeros.
bool IsIntegerToken(std::string_view raw);
// "%.2f": an integer token, a point and exactly two digits.
bool IsTwoDecimalToken(std::string_view raw);

// JSON string literal: escapes quote, backslash and control characters and keeps every other
// byte as it is (device texts are UTF-8; what a PC sent in its own code page comes back
// unchanged).
void AppendQuoted(std::string& out, std::string_view text);
// Decimal text of a float with at least one fractional digit (0.8, 37.3, 1.0).
std::string FormatDecimal(double value);
// Any JsonCpp value as compact text, with AppendQuoted for strings.
void AppendJson(std::string& out, const Json::Value& value);

// Builds one JSON object, members in the order they are added, no spaces.
class ObjectText {
public:
    ObjectText& Str(std::string_view key, std::string_view value);
    ObjectText& Int(std::string_view key, long long value);
    ObjectText& Raw(std::string_view key, std::string_view json);
    ObjectText& Value(std::string_view key, const Json::Value& value);
    std::string Finish() const { return text_ + "}"; }

private:
    void Key(std::string_view key);
    std::string text_ = "{";
};

std::string Base64Encode(const uint8_t* data, size_t len);
inline std::string Base64Encode(std::string_view data) {
    return Base64Encode(reinterpret_cast<const uint8_t*>(data.data()), data.size());
}
// Standard alphabet, padded to a multiple of four, nothing else allowed. 0 or -1.
int Base64Decode(std::string_view text, std::string& out);

std::string Hex(const uint8_t* data, size_t len);
// True when the bytes are well-formed UTF-8.
bool IsUtf8(std::string_view text);

// Incremental SHA-256 (libcrypto).
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256& other);
    Sha256& operator=(const Sha256& other);
    void Update(std::string_view data);
    // Digest of what was added so far, as lower-case hex; the object stays usable.
    std::string HexDigest() const;
    static std::string Of(std::string_view data);

private:
    void* ctx_;
};

}  // namespace panelsim
