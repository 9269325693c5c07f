// Base64 encoding speed of upgrade-sized chunks (32768 bytes): our encoder and OpenSSL's
// EVP_EncodeBlock measured in the same run, in GB/s of input, and their ratio.
#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "link/base64.h"

namespace {

// Not a multiple of 3: 32768 = 3 * 10922 + 2, so each chunk ends in a padded group and encodes to
// 10923 * 4 = 43692 characters.
constexpr int kChunk = 32768;
constexpr int kChunks = 128;  // 4 MiB of input, cycled
constexpr int kRounds = 7;
constexpr double kRoundSeconds = 0.3;

// Runs whole rounds and keeps the fastest, since interference from the rest of the system can only
// lower a rate. Encode is a template parameter, so the lambda can be inlined rather than called
// through a pointer.
template <typename Encode>
double BestRate(const std::vector<unsigned char>& input, std::vector<char>& output, Encode encode) {
    double best = 0;
    for (int round = 0; round < kRounds; ++round) {
        std::size_t bytes = 0;
        const auto start = std::chrono::steady_clock::now();
        double elapsed = 0;
        int chunk = 0;
        do {
            // The clock is read once per 64 chunks (2 MiB), which keeps its cost out of the rate;
            // two such batches walk the whole input.
            for (int k = 0; k < 64; ++k) {
                encode(input.data() + static_cast<std::size_t>(chunk) * kChunk, output.data());
                chunk = (chunk + 1) % kChunks;
                bytes += kChunk;
            }
            elapsed =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        } while (elapsed < kRoundSeconds);
        best = std::max(best, static_cast<double>(bytes) / elapsed / 1e9);
    }
    return best;
}

}  // namespace

int main() {
    std::vector<unsigned char> input(static_cast<std::size_t>(kChunk) * kChunks);
    // A fixed seed gives every run the same input.
    std::mt19937 random(7);
    for (auto& b : input) b = static_cast<unsigned char>(random());
    // 10922 * 4 + 8 = 43696 bytes: room for the 43692 characters and the terminating zero
    // EVP_EncodeBlock adds.
    std::vector<char> ours(kChunk / 3 * 4 + 8);
    std::vector<char> theirs(kChunk / 3 * 4 + 8);

    // Both must produce the same text before their speed means anything.
    unsigned int size = static_cast<unsigned int>(ours.size());
    // size goes in as the capacity and comes back as the length written.
    if (base64_encode(input.data(), kChunk, ours.data(), &size) != 0) return 1;
    const int n =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(theirs.data()), input.data(), kChunk);
    if (n != static_cast<int>(size) || std::memcmp(ours.data(), theirs.data(), size) != 0) {
        std::fprintf(stderr, "the encoders disagree\n");
        return 1;
    }

    const double rateOurs = BestRate(input, ours, [](const unsigned char* in, char* out) {
        // Set anew for each call, because the encoder overwrites it with the length.
        unsigned int capacity = kChunk / 3 * 4 + 8;
        base64_encode(in, kChunk, out, &capacity);
    });
    const double rateTheirs = BestRate(input, theirs, [](const unsigned char* in, char* out) {
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out), in, kChunk);
    });
    std::printf("base64_encode, chunks of %d bytes (%d characters), best of %d rounds\n", kChunk,
                static_cast<int>(size), kRounds);
    std::printf("  base64_encode      %6.2f GB/s\n", rateOurs);
    std::printf("  EVP_EncodeBlock    %6.2f GB/s\n", rateTheirs);
    // The target is only printed; the exit status does not depend on the speed.
    std::printf("  ratio              %6.2f x  (target: >= 1.00 and >= 2 GB/s)\n",
                rateOurs / rateTheirs);
    return 0;
}
