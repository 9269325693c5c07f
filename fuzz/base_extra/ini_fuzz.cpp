// Fuzz target of CIniStream: arbitrary text split into lines, then lookups of the names and keys
// it holds, typed and raw, and copies of the reader. The same text is also read as a file.
// Seeds: fuzz/base_extra/corpus/zoini_fuzz/; dictionary: fuzz/base_extra/ini.dict.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "../common/fuzzsupport.h"
#include "zobase/zoini.h"

namespace {

class Reader : public CIniStream {
public:
    using CIniStream::read;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> lines;
    std::vector<std::string> names;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(start, end - start);
        // Names and keys to look up: whatever a header or an entry line seems to hold.
        const size_t cut = line.find_first_of("]=");
        names.push_back(line.substr(line.empty() || line[0] != '[' ? 0 : 1,
                                    cut == std::string::npos ? std::string::npos : cut));
        lines.push_back(std::move(line));
        start = end + 1;
    }
    // Every lookup walks the whole text: sixteen sections times eight keys reach every
    // branch of the reader without making a long file cost thousands of walks per input.
    if (names.size() > 16) names.resize(16);
    Reader reader;
    reader.setString(lines);
    Reader copy = reader;
    for (const std::string& section : names) {
        for (size_t k = 0; k < names.size() && k < 8; ++k) {
            const char* key = names[k].c_str();
            const char* raw = reader.read(section.c_str(), key);
            if (raw != nullptr) {
                volatile size_t length = std::strlen(raw);
                (void)length;
            }
            (void)reader.readValue(section.c_str(), key, 0);
            (void)reader.readValue(section.c_str(), key, 0L);
            (void)reader.readValue(section.c_str(), key, 0.0);
            (void)reader.readValue(section.c_str(), key, 0.0f);
            (void)reader.readValue(section.c_str(), key, true);
            const char* fromCopy = copy.readValue(section.c_str(), key, "");
            const char* fromReader = reader.readValue(section.c_str(), key, "");
            if (std::strcmp(fromCopy, fromReader) != 0) {
                __builtin_trap();  // a copy must answer as the original does
            }
        }
    }
    reader.setString(lines);  // adding to what is there

    static const std::string path = fuzzsupport::ScratchRoot() + "/file.ini";
    if (!fuzzsupport::WriteFile(path, text)) __builtin_trap();
    Reader file;
    if (!file.openFile(path.c_str()) || !file.isOpen()) __builtin_trap();
    for (const std::string& section : names) {
        for (size_t k = 0; k < names.size() && k < 8; ++k) {
            const char* raw = file.read(section.c_str(), names[k].c_str());
            if (raw != nullptr) {
                volatile size_t length = std::strlen(raw);
                (void)length;
            }
            (void)file.readValue(section.c_str(), names[k].c_str(), 0);
        }
    }
    return 0;
}
