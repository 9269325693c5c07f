// Text conversions between the UI's wide text (QString) and the narrow text of requests, files
// and the settings: code page 936 (GBK), as a Chinese Windows PC writes it. Device replies are
// UTF-8 and are read with FromUtf8.
#pragma once

#include <QString>
#include <string>

namespace zo {

// Narrow code-page-936 bytes of text; characters the code page lacks become '?'.
std::string ToAnsi(const QString& text);
// Wide text of code-page-936 bytes; invalid sequences become U+FFFD.
QString FromAnsi(const char* bytes, std::size_t length);
QString FromAnsi(const std::string& bytes);
// Wide text of UTF-8 bytes (device replies).
QString FromUtf8(const std::string& bytes);

// Length of text in code page 936, in bytes, without a terminator.
std::size_t AnsiLength(const QString& text);

}  // namespace zo

// A newly allocated zero-terminated code-page-936 copy of text (free it with delete[]);
// null when the allocation fails.
char* CTSTR2STR(const QString& text);
// A newly allocated wide copy of zero-terminated code-page-936 bytes; empty when null.
QString CSTR2TSTR(const char* bytes);
