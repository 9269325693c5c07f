// Prompt names, compare-mode names and the bounds of the document's texts.
#include "parameters/panelparams.h"

#include <string>

namespace {

// In code page 936 a lead byte 0x81..0xFE starts a two-byte character.
bool IsCp936Lead(unsigned char c) {
    return c >= 0x81 && c <= 0xFE;
}

// The array index is the compare-mode code, so the order is part of the data exchanged with the
// device. A new name also needs kCompareModeCount raised, which bounds the lookup.
const char* const kCompareModeNames[kCompareModeCount] = {
    "人脸模式",         "刷卡模式",         "人证核验模式",         "仅身份证号模式",
    "人脸或刷卡模式",   "人脸或密码模式",   "人脸或刷卡或密码模式", "刷卡＋人脸模式",
    "人脸＋密码模式",   "刷卡＋密码模式",   "刷卡＋人脸＋密码模式", "人脸＋身份证访客模式",
};

}  // namespace

// Walks whole characters from the start, because a byte alone does not tell whether it begins a
// character. With two double-byte characters and a limit of 3, `at` reaches 2, the next step would
// need 4, and the result is 2. A lead byte at the very end counts as one byte.
std::size_t Cp936PrefixLength(std::string_view cp936, std::size_t limit) {
    std::size_t at = 0;
    while (at < cp936.size()) {
        const std::size_t width =
            IsCp936Lead(static_cast<unsigned char>(cp936[at])) && at + 1 < cp936.size() ? 2 : 1;
        if (at + width > limit) break;
        at += width;
    }
    return at;
}

void SetVolumeFileName(VolumeItem* item, std::string_view cp936Name) {
    if (item == nullptr) return;
    // The device's field ends at the first zero byte.
    const std::size_t zero = cp936Name.find('\0');
    // Cut at the zero byte first, so that the length limit applies only to the part that is kept.
    if (zero != std::string_view::npos) cp936Name = cp936Name.substr(0, zero);
    item->fileName.assign(cp936Name.substr(0, Cp936PrefixLength(cp936Name, kMaxVolumeFileName)));
}

std::string_view FileNameOfPath(std::string_view path) {
    const std::size_t cut = path.find_last_of("/\\");
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

std::string_view PromptNameOfPath(std::string_view path) {
    const std::string_view name = FileNameOfPath(path);
    // Only the last dot counts: "a.b.wav" gives "a.b", and ".wav" gives an empty name.
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? name : name.substr(0, dot);
}

void AppendUploadedPrompt(TipsItem* tips, std::string_view cp936Path, int listCount) {
    if (tips == nullptr) return;
    VolumeItem entry;
    entry.type = 1;
    entry.index = static_cast<std::uint8_t>(listCount);
    SetVolumeFileName(&entry, PromptNameOfPath(cp936Path));
    tips->range.push_back(std::move(entry));
}

const char* CompareModeName(int code) {
    if (code < 0 || code >= kCompareModeCount) return nullptr;
    return kCompareModeNames[code];
}

// Code 12 has no name and gives "12", so a list can still show a mode this table does not know.
std::string CompareModeLabel(int code) {
    const char* name = CompareModeName(code);
    return name != nullptr ? std::string(name) : std::to_string(code);
}
