// Fuzzes the writers with documents read from arbitrary replies: the document's own JSON reads
// back exactly, and the set request is one strict JSON object that reads back to the same
// values (decimals aside: they go out with two digits; the value-only range items' bounds aside:
// they do not go out).
// Seeds: fuzz/parameters/corpus/params_roundtrip_fuzz/; dictionary: fuzz/parameters/params.dict.
#include <json/json.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "parameters/panelparamsjson.h"
#include "parameters/panelparamsreader.h"
#include "parameters/panelparamswriter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view reply(reinterpret_cast<const char*>(data), size);
    PanelParams params;
    if (ReadPanelParamsReply(reply, &params) != 0) return 0;

    PanelParams back;
    std::string why;
    if (PanelParamsFromJson(PanelParamsToJson(params), &back, &why) != 0) std::abort();
    if (!(back == params)) std::abort();

    const std::string request = SetParamsRequestText({"u\"", "p\\", "10.77.0.1", "m"}, params);
    Json::CharReaderBuilder builder;
    builder["allowComments"] = false;
    builder["failIfExtra"] = true;
    builder["rejectDupKeys"] = true;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    if (!reader->parse(request.data(), request.data() + request.size(), &root, &errors))
        std::abort();
    if (!root.isObject() || root.size() != 16) std::abort();

    PanelParams wire;
    if (ReadPanelParamsReply(request, &wire) != 0) std::abort();
    // Three range items go out with their value alone: bounds a reply gave them stay behind.
    for (auto item : {&EntranceControlEntity::rs485DeviceBaundRate,
                      &EntranceControlEntity::icCardNumStartOutput,
                      &EntranceControlEntity::icCardNumEndOutput}) {
        (wire.entranceControl.*item).min = (params.entranceControl.*item).min;
        (wire.entranceControl.*item).max = (params.entranceControl.*item).max;
    }
    if (!(wire.workModel == params.workModel) || !(wire.compareModel == params.compareModel) ||
        !(wire.entranceControl == params.entranceControl) ||
        !(wire.flashLight == params.flashLight) ||
        !(wire.privacySetting == params.privacySetting) ||
        !(wire.restartManager == params.restartManager) ||
        !(wire.sleepManager == params.sleepManager) || !(wire.romSetting == params.romSetting))
        std::abort();
    return 0;
}
