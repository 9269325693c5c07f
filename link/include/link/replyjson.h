// Parsing of reply and file texts that come from outside: JsonCpp with comments allowed, every
// failure (syntax, nesting beyond the reader's limit) reported as false and never thrown.
#pragma once

#include <string_view>

namespace Json {
class Value;
}

// True when text parses and its root is an object; *root then holds it.
bool ParseJsonObject(std::string_view text, Json::Value* root);

// Conversions of one member that never throw: false when the member's type cannot be taken.
// A null (missing) member gives the empty text / 0.
bool JsonMemberText(const Json::Value& member, std::string* text);
bool JsonMemberInt(const Json::Value& member, int* value);
