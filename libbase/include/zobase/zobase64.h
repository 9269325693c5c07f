// Base64 codec of libzoBase: standard alphabet, "=" padding, no line breaks on output.
// All members are static and keep no state; they may be called from any thread.
#pragma once

#include <string>

#include "zobase_export.h"

class ZOBASE_API CBase64 {
public:
    // Writes the text of length bytes and a terminating zero into out, which must hold
    // 4 * ceil(length / 3) + 1 bytes. Returns the characters written, terminator not counted.
    static int Encode(const unsigned char* data, unsigned long length, unsigned char* out);
    static std::string Encode(const unsigned char* data, int length);
    static std::string Encode(std::string data);

    // Decodes a zero-terminated text into out, which must hold 3 bytes for every 4 significant
    // characters; writes no terminator. Line feeds, carriage returns and spaces are skipped; an
    // unfinished last group is dropped. Returns the bytes written, or -1 at the first byte that
    // is neither Base64, padding nor skipped (what was written up to there stays).
    static int Decode(const unsigned char* text, unsigned char* out);
    // Lenient decoder of length characters: anything outside the alphabet counts as zero and
    // positions past the end read as zero. Stores the byte count in outLength.
    static std::string Decode(const char* text, int length, int& outLength);
    static std::string Decode(std::string text);
};
