// Fuzzes the reading of a partial document file and laying it over a device's document: any
// file read is laid over any valid document, an item the file does not name is never written,
// an item the file makes present is written over every base (one it names without a presence
// keeps the base's), and a whole file gives the same document over every base.
// Seeds: fuzz/parameters/corpus/params_patch_fuzz/; dictionary: fuzz/parameters/params.dict.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include <json/reader.h>
#include <json/value.h>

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
    // Written over the device: only what the file names. Written over nothing: what the file
    // makes present, which the device's document cannot take away.
    Json::Value named;
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    if (!reader->parse(patch.json.data(), patch.json.data() + patch.json.size(), &named, nullptr))
        std::abort();
    const std::string overDeviceText = Written(overDevice);
    std::string_view rest = overDeviceText;
    while (!rest.empty()) {
        const std::size_t end = rest.find(';');
        const std::string_view entry = rest.substr(0, end);
        const std::size_t dot = entry.find('.');
        const Json::Value& e = named[std::string(entry.substr(0, dot))];
        if (!e.isObject() || !e.isMember(std::string(entry.substr(dot + 1)))) std::abort();
        rest.remove_prefix(end + 1);
    }
    const std::string overEmptyText = Written(overEmpty);
    for (std::size_t at = 0; at < overEmptyText.size();) {
        const std::size_t end = overEmptyText.find(';', at);
        if ((";" + overDeviceText).find(";" + overEmptyText.substr(at, end + 1 - at)) ==
            std::string::npos)
            std::abort();
        at = end + 1;
    }
    if (patch.whole && !(overEmpty == overDevice)) std::abort();
    if (patch.empty && !Written(overDevice).empty()) std::abort();
    return 0;
}
