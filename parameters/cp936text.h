// Code page 936 text of the document (prompt file names) and the UTF-8 of device replies, without
// Qt: iconv, one converter per thread and direction.
#pragma once

#include <string>
#include <string_view>

// True when text is well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool IsUtf8(std::string_view text);
// Code page 936 bytes of UTF-8 text; a character the code page lacks becomes '?', and so does
// each byte of a malformed sequence.
std::string Utf8ToCp936(std::string_view utf8);
// UTF-8 of code page 936 text; false (and *utf8 empty) when text is not valid code page 936.
bool Cp936ToUtf8(std::string_view cp936, std::string* utf8);
