// libFuzzer target: zobatch's command line. The input is the arguments, each ended by a NUL
// byte (at most 64 of them), behind the program's name. A line is usable or refused with a
// reason; nothing else.
// Seeds: fuzz/cli/corpus/cli_options_fuzz/; dictionary: fuzz/cli/options.dict.
#include <cstdint>
#include <string>
#include <vector>

#include "batchoptions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> words{"zobatch"};
    std::string word;
    for (std::size_t i = 0; i < size && words.size() <= 64; ++i) {
        if (data[i] == '\0') {
            words.push_back(word);
            word.clear();
        } else {
            word.push_back(static_cast<char>(data[i]));
        }
    }
    if (!word.empty() && words.size() <= 64) words.push_back(word);
    std::vector<const char*> argv;
    for (const std::string& w : words) argv.push_back(w.c_str());
    argv.push_back(nullptr);

    SBatchOptions options;
    std::string error;
    const int result =
        ParseBatchOptions(static_cast<int>(words.size()), argv.data(), &options, &error);
    if (result == kExitUsage) {
        if (error.empty()) __builtin_trap();
    } else if (result != kExitOk) {
        __builtin_trap();
    }
    return 0;
}
