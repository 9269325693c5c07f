// Fuzzes the text search of the audio/video entity: any text is read without running past its
// end, and every prompt name keeps to its 127-byte field.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "parameters/panelparamsreader.h"

namespace {
void CheckTips(const TipsItem& t) {
    if (t.value.fileName.size() > kMaxVolumeFileName ||
        t.defaultValue.fileName.size() > kMaxVolumeFileName)
        std::abort();
    for (const VolumeItem& v : t.range)
        if (v.fileName.size() > kMaxVolumeFileName) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    VideoAudioEntity entity;
    ParseVideoAudio(&entity, text);
    CheckTips(entity.audioVolumeSuccessTips);
    CheckTips(entity.audioVolumeFailTips);
    return 0;
}
