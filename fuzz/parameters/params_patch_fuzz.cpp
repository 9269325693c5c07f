// Fuzzes the reading of a partial document file and laying it over a device's document: any
// file read is laid over any valid document, an item the file does not name is never written,
// and a whole file gives the same document over every base.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "parameters/panelparamsjson.h"
#include "parameters/panelparamsreader.h"

namespace {

// Items of the document that go out (present), as one text per entity and item.
std::string Written(const PanelParams& p) {
    std::string out;
    VisitEntities(p, [&](const char* entity, const auto& e) {
        VisitItems(e, [&](const char* item, const auto& i) {
            if constexpr (requires { i.present; }) {
                if (i.present) out += std::string(entity) + "." + item + ";";
            }
        });
    });
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    PanelParamsPatch patch;
    if (ReadPanelParamsPatch(text, &patch) != 0) return 0;

    // The same bytes as a device's reply make a second, unrelated base.
    PanelParams device;
    ReadPanelParamsReply(text, &device);
    PanelParams overEmpty, overDevice;
    if (ApplyPanelParamsPatch(PanelParams(), patch, &overEmpty) != 0) std::abort();
    if (ApplyPanelParamsPatch(device, patch, &overDevice) != 0) std::abort();
    // What goes out is what the file names, whatever the device holds.
    if (Written(overEmpty) != Written(overDevice)) std::abort();
    if (patch.whole && !(overEmpty == overDevice)) std::abort();
    if (patch.empty && !Written(overDevice).empty()) std::abort();
    return 0;
}
