// Text helpers of libzoBase: printf-style formatting into strings, code page 936 conversions,
// UTF-16 to UTF-8 and a digit test. None keeps state; all may be called from any thread.
#pragma once

#include <string>

#include "zobase_export.h"

// printf-style formatting; a format the formatter rejects gives an empty string.
ZOBASE_API std::string string_format(const char* format, ...) __attribute__((format(printf, 1, 2)));
ZOBASE_API std::wstring wstring_format(const wchar_t* format, ...);

// Code page 936 (Chinese Simplified) text to wide (UTF-32) text and back. A character that
// cannot be converted makes the whole result empty.
ZOBASE_API std::wstring s2ws(const std::string& text);
ZOBASE_API std::string ws2s(const std::wstring& text);

extern "C" {
// -1 for a null text; 1 when each of the first length characters is a digit (the first may be
// "-" when length is above 1), also for length 0 or less; 0 otherwise.
ZOBASE_API int isNumber(const char* text, int length);

// Converts count UTF-16 units one by one (surrogate halves are not combined) into target and
// terminates it. Returns the bytes written, terminator not counted, or 0 when targetSize was too
// small for every unit and a terminator (what fitted stays, terminated) or is 0 or less.
ZOBASE_API int ZO_UnicodeToUTF8(unsigned short* units, int count, char* target, int targetSize);

// The number of wide characters before the terminating zero; 0 for a null text.
ZOBASE_API int zowcslen(const wchar_t* text);

// Replaces *buffer with a new zero-terminated text made from the block of length bytes: the
// UTF-8 form of the block when it starts with a UTF-16 little-endian byte-order mark (the mark
// becomes the UTF-8 one), otherwise a copy of the block. The previous *buffer, which must come
// from this function or be null, is freed first. *textLength receives the size of the new text,
// terminator included. Returns 0; 0x80000004 when buffer or textLength is null or the block is
// null with a positive length; -1 when memory ran out (then *buffer is null and *textLength 0).
ZOBASE_API int ConvertUnicodeToUTF8(const unsigned char* block, int length, char** buffer,
                                    int* textLength);
// Frees a text made by ConvertUnicodeToUTF8; null is ignored.
ZOBASE_API void zoFreeText(char* text);
}
