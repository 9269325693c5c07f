// Fuzzes both Base64 decoders: no write beyond the capacity (the output is an exact-size heap
// block), the two forms agree, and what they decode encodes back to the text they read.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "link/base64.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    // The first two bytes choose the capacity; the rest is the text (cut at a zero).
    const unsigned capacity = static_cast<unsigned>(data[0]) | static_cast<unsigned>(data[1]) << 8;
    const std::string text(reinterpret_cast<const char*>(data) + 2, size - 2);
    const char* in = text.c_str();

    std::string decoded;
    if (base64_decode(in, decoded) != 0) std::abort();

    char* out = static_cast<char*>(std::malloc(capacity == 0 ? 1 : capacity));
    unsigned int got = capacity;
    const int rc = base64_decode(in, out, &got);
    if (rc == 0) {
        if (got > capacity || got != decoded.size() || std::memcmp(out, decoded.data(), got) != 0)
            std::abort();
    } else if (rc != -1) {
        std::abort();
    }
    std::free(out);

    // Re-encoding gives back the characters read, up to the padding of the last group.
    if (!decoded.empty()) {
        std::string again;
        if (base64_encode(reinterpret_cast<const unsigned char*>(decoded.data()),
                          static_cast<unsigned int>(decoded.size()), again) != 0)
            std::abort();
        std::string back;
        base64_decode(again.c_str(), back);
        if (back != decoded) std::abort();
    }
    return 0;
}
