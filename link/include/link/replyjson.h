// Parsing of reply and file texts that come from outside: JsonCpp with comments allowed, every
// failure (syntax, nesting beyond the reader's limit) reported as false and never thrown.
#pragma once

#include <string>
#include <string_view>

namespace Json {
class Value;
}

// True when text parses and its root is an object; *root then holds it. Each thread parses with
// one reader of its own, built once (comments allowed and skipped, nesting bounded by the
// reader's stack limit), so this may be called from any thread.
bool ParseJsonObject(std::string_view text, Json::Value* root);

// The member `name` of object without inserting it: a null value when object is not an object
// or has no such member. The reference stays valid as long as object is unchanged.
const Json::Value& JsonMember(const Json::Value& object, std::string_view name);

// Conversions of one member that never throw: false when the member's type cannot be taken.
// A null (missing) member gives the empty text / 0.
bool JsonMemberText(const Json::Value& member, std::string* text);
bool JsonMemberInt(const Json::Value& member, int* value);
// A JSON number (not a boolean) as a double.
bool JsonMemberDouble(const Json::Value& member, double* value);
