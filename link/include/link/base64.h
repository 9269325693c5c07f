// The program's own Base64 codec for binary payloads inside request texts: standard alphabet,
// "=" padding, no line breaks. The executable exports the four functions (buffer forms under
// their bare names, string forms with their C++ signature). Stateless; any thread may call them.
#pragma once

#include <string>

#define ZOLINK_EXPORT __attribute__((visibility("default")))

extern "C" {
// Encodes `count` bytes into `out`. *size: in the capacity of `out`, out the characters written.
// 0 on success (exactly 4 * ceil(count / 3) characters, no terminating zero; a count of 0 writes
// nothing); -1 when a pointer is null, count is negative or the capacity is not greater than the
// encoded length. Never writes more than the encoded length.
ZOLINK_EXPORT int base64_encode(const unsigned char* in, int count, char* out, unsigned int* size);

// Decodes the zero-terminated text `in` into `out`. *size: in the capacity, out the bytes
// written. Decoding ends at the first "=" or at the first character outside the alphabet (a line
// break, a blank) and succeeds with what came before it. -1 when a pointer is null, when the
// capacity is below floor(L / 4) * 3 - 2 computed in unsigned 32-bit arithmetic (L = text
// length; so a text of fewer than 4 characters is always refused), or when the decoded bytes
// would not fit the capacity; nothing is ever written beyond the capacity, and nothing at all
// when -1 is returned. No terminating zero.
ZOLINK_EXPORT int base64_decode(const char* in, char* out, unsigned int* size);
}

// String forms. encode: -1 when `in` is null or count is 0. decode: -1 when `in` is null; a text
// of fewer than 4 characters decodes like any other (its leftover characters give k - 1 bytes).
ZOLINK_EXPORT int base64_encode(const unsigned char* in, unsigned int count, std::string& out);
ZOLINK_EXPORT int base64_decode(const char* in, std::string& out);
