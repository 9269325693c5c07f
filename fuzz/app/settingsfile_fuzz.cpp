// libFuzzer target: the settings file as it lies on disk. The input is config.json; what the
// reader takes from it is written back and read again to the same account, byte for byte, and
// the file reader agrees with the text reader.
// Seeds: fuzz/app/corpus/settingsfile_fuzz/; dictionary: fuzz/app/settings.dict.
#include <cstdint>
#include <string>

#include "../common/fuzzsupport.h"
#include "app/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = fuzzsupport::ScratchRoot() + "/config.json";
    static const std::string again = fuzzsupport::ScratchRoot() + "/written.json";
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (!fuzzsupport::WriteFile(path, bytes)) __builtin_trap();

    std::string account = "unchanged";
    const int read = ReadSettingsFile(path.c_str(), &account);
    std::string fromText;
    const int parsed = ParseSettings(bytes, &fromText);
    if (read != parsed) __builtin_trap();
    if (read != kSettingsOk) return 0;
    if (account != fromText) __builtin_trap();

    if (WriteSettingsFile(again.c_str(), account) != kSettingsOk) __builtin_trap();
    std::string back;
    if (ReadSettingsFile(again.c_str(), &back) != kSettingsOk || back != account) __builtin_trap();
    std::string formatted;
    if (ParseSettings(FormatSettings(account), &formatted) != kSettingsOk || formatted != account)
        __builtin_trap();
    return 0;
}
