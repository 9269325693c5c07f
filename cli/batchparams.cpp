// Loading and comparing parameter documents.
#include "batchparams.h"

#include <json/json.h>

#include <fstream>
#include <iterator>
#include <memory>

#include "parameters/panelparamsjson.h"
#include "parameters/panelparamsreader.h"

namespace {

bool ParseJson(const std::string& text, Json::Value* root) {
    try {
        Json::CharReaderBuilder builder;
        std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        std::string errors;
        return reader->parse(text.data(), text.data() + text.size(), root, &errors);
    } catch (const Json::Exception&) {
        return false;
    }
}

std::string Compact(const Json::Value& value) {
    try {
        Json::StreamWriterBuilder builder;
        builder["indentation"] = "";
        return Json::writeString(builder, value);
    } catch (const Json::Exception&) {
        return "?";
    }
}

}  // namespace

int LoadParamsDocument(const std::string& path, PanelParams* params, std::string* why) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *why = "cannot read " + path;
        return -1;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Our own layout names its items with a "present" flag; the device's does not.
    if (PanelParamsFromJson(text, params, why) == 0) return 0;
    std::string ours = *why;
    *params = PanelParams();
    if (text.find("\"present\"") == std::string::npos && ReadPanelParamsReply(text, params) == 0)
        return 0;
    *why = path + ": " + ours;
    return -1;
}

std::vector<SParamsDifference> DiffParams(const PanelParams& left, const PanelParams& right) {
    std::vector<SParamsDifference> out;
    Json::Value a, b;
    if (!ParseJson(PanelParamsToJson(left), &a) || !ParseJson(PanelParamsToJson(right), &b) ||
        !a.isObject() || !b.isObject())
        return out;
    try {
        for (const std::string& entity : a.getMemberNames()) {
            const Json::Value& ea = a[entity];
            const Json::Value& eb = b[entity];
            if (!ea.isObject() || !eb.isObject()) continue;
            for (const std::string& item : ea.getMemberNames()) {
                const Json::Value& ia = ea[item];
                const Json::Value& ib = eb[item];
                if (!ia.isObject() || !ib.isObject()) continue;
                const bool pa = ia.get("present", false).asBool();
                const bool pb = ib.get("present", false).asBool();
                if (!pa && !pb) continue;
                if (pa != pb) {
                    out.push_back({entity, item, "", pa ? Compact(ia) : "absent",
                                   pb ? Compact(ib) : "absent"});
                    continue;
                }
                for (const std::string& field : ia.getMemberNames()) {
                    if (field == "present") continue;
                    if (ia[field] != ib[field])
                        out.push_back({entity, item, field, Compact(ia[field]), Compact(ib[field])});
                }
            }
        }
    } catch (const Json::Exception&) {
    }
    return out;
}
