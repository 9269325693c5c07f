// Masking of passwords and secrets in a JSON text before it goes into the log. Qt-free.
#pragma once

#include <string>
#include <string_view>

// The text that stands in a log line for a masked value.
inline constexpr char kMaskedSecret[] = "***";

// True for a member name that carries a credential: any name holding "password", "passwd" or
// "secret" (in any case, e.g. userPassword, newPassword, oldPassword, platform2secret), and the
// platform key platform2key.
bool IsSecretMemberName(std::string_view name);

// `text` with the value of every secret member replaced: a string value's characters by
// kMaskedSecret (the quotes stay), a number or literal by kMaskedSecret, and inside an object or
// array value (the {"value":..,"defaultValue":..} items of the parameter document) every string,
// number and literal, keys kept. Everything else is copied byte for byte, so the line stays
// readable. Works on any text, also a fragment or malformed JSON: an unterminated secret is
// masked to the end. Never throws.
std::string MaskSecretsInJson(std::string_view text);
