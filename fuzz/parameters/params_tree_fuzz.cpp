// Fuzzes the readers with whole replies: whatever the text, reading returns, and a document it
// gives can always be written.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "parameters/panelparamsreader.h"
#include "parameters/panelparamswriter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view reply(reinterpret_cast<const char*>(data), size);
    PanelParams params;
    if (ReadPanelParamsReply(reply, &params) != 0) {
        if (!(params == PanelParams())) std::abort();
        return 0;
    }
    for (const VolumeItem* v : {&params.videoAudio.audioVolumeFailTips.value,
                                &params.videoAudio.audioVolumeSuccessTips.defaultValue})
        if (v->fileName.size() > kMaxVolumeFileName) std::abort();
    if (params.compareModel.compareModel.range.size() > kMaxChoiceRange) std::abort();
    (void)SetParamsRequestText({"u", "p", "10.77.0.1", "m"}, params);
    return 0;
}
