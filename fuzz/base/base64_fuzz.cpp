// Fuzz target: both Base64 decoders on arbitrary text stay inside their buffers and agree with
// the encoder on a round trip.
#include <zobase/zobase64.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) {
        return 0;
    }
    // The buffer decoder reads up to a terminator and needs 3 bytes per 4 significant characters.
    std::vector<unsigned char> text(data, data + size);
    text.push_back(0);
    std::vector<unsigned char> out(size / 4 * 3 + 1);
    const int written = CBase64::Decode(text.data(), out.data());
    if (written < -1 || written > static_cast<int>(out.size())) {
        std::abort();
    }

    // The string decoder is given exactly size characters and no terminator.
    std::vector<char> exact(data, data + size);
    int count = -1;
    const std::string lenient = CBase64::Decode(exact.data(), static_cast<int>(size), count);
    if (count != static_cast<int>(lenient.size()) || lenient.size() > (size + 3) / 4 * 3) {
        std::abort();
    }

    const std::string original(reinterpret_cast<const char*>(data), size);
    const std::string encoded = CBase64::Encode(original);
    std::vector<unsigned char> decoded(size + 3);
    const int n =
        CBase64::Decode(reinterpret_cast<const unsigned char*>(encoded.c_str()), decoded.data());
    if (n != static_cast<int>(size) ||
        std::string(reinterpret_cast<char*>(decoded.data()), size) != original ||
        CBase64::Decode(encoded) != original) {
        std::abort();
    }
    return 0;
}
