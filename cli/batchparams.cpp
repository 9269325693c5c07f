// Loading and comparing parameter documents.
#include "batchparams.h"

#include <json/json.h>

#include <fstream>
#include <iterator>

#include "parameters/panelparamsjson.h"
#include "parameters/panelparamsreader.h"

namespace {

std::string Compact(const Json::Value& value) {
    try {
        Json::StreamWriterBuilder builder;
        builder["indentation"] = "";
        return Json::writeString(builder, value);
    } catch (const Json::Exception&) {
        return "?";
    }
}

bool HoldsSecret(const TextItem& item) {
    return !item.value.empty() || !item.defaultValue.empty();
}

// A secret read back from printed output is the mask, not the device's secret.
bool WasMasked(const TextItem& item) {
    return item.value == kSecretMask || item.defaultValue == kSecretMask;
}

bool g_maskNoted = false;

}  // namespace

namespace {

SecretForm PrintedForm(const PanelParams& params, bool showSecrets, bool* masked) {
    const bool hide = !showSecrets && params.workModel.platform2secret.present &&
                      HoldsSecret(params.workModel.platform2secret);
    if (masked != nullptr) *masked = hide;
    return hide ? SecretForm::Masked : SecretForm::Clear;
}

// A field that is an object (a clock time's hour and minute) or a list gives a row per member:
// "end.hour", "range.0.fileName".
void AddFields(const std::string& entity, const std::string& item, const std::string& field,
               const Json::Value& v, std::vector<SParamsField>* fields) {
    if (v.isObject()) {
        for (const std::string& member : v.getMemberNames())
            AddFields(entity, item, field + "." + member, v[member], fields);
        return;
    }
    if (v.isArray() && !v.empty()) {
        for (Json::ArrayIndex i = 0; i < v.size(); ++i)
            AddFields(entity, item, field + "." + std::to_string(i), v[i], fields);
        return;
    }
    fields->push_back({entity, item, field, v.isString() ? v.asString() : Compact(v)});
}

}  // namespace

std::string PrintedParamsJson(const PanelParams& params, bool showSecrets, bool* masked) {
    return PanelParamsToJson(params, PrintedForm(params, showSecrets, masked));
}

std::vector<SParamsField> ParamsFields(const PanelParams& params, bool showSecrets, bool* masked) {
    std::vector<SParamsField> fields;
    try {
        const Json::Value root =
            PanelParamsJsonTree(params, PrintedForm(params, showSecrets, masked));
        for (const std::string& entity : root.getMemberNames()) {
            const Json::Value& e = root[entity];
            if (!e.isObject()) continue;
            for (const std::string& item : e.getMemberNames()) {
                const Json::Value& i = e[item];
                if (!i.isObject() || !i.get("present", false).asBool()) continue;
                for (const std::string& field : i.getMemberNames()) {
                    if (field != "present") AddFields(entity, item, field, i[field], &fields);
                }
            }
        }
    } catch (const Json::Exception&) {
        fields.clear();
    }
    return fields;
}

void NoteMaskedSecrets(std::FILE* err) {
    if (g_maskNoted) return;
    g_maskNoted = true;
    std::fprintf(err,
                 "zobatch: platform2secret is shown as %s; give --show-secrets to print it, or "
                 "--out FILE to keep it in a file only you can read\n",
                 kSecretMask);
}

int LoadParamsDocument(const std::string& path, PanelParams* params, std::string* why) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *why = "cannot read " + path;
        return -1;
    }
    std::string text;
    try {
        // A folder opens but throws on its first read.
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } catch (const std::exception&) {
        *why = "cannot read " + path;
        return -1;
    }
    // Our own layout names its items with a "present" flag; the device's does not.
    bool read = PanelParamsFromJson(text, params, why) == 0;
    if (!read) {
        std::string ours = *why;
        *params = PanelParams();
        read = text.find("\"present\"") == std::string::npos &&
               ReadPanelParamsReply(text, params) == 0;
        if (!read) {
            *why = path + ": " + ours;
            return -1;
        }
    }
    LeaveOutMaskedSecret(path, params);
    return 0;
}

bool LeaveOutMaskedSecret(const std::string& path, PanelParams* params) {
    TextItem& secret = params->workModel.platform2secret;
    if (!secret.present || !WasMasked(secret)) return false;
    secret = TextItem();
    static std::string noted;
    if (noted != path) {
        noted = path;
        std::fprintf(stderr,
                     "zobatch: %s: platform2secret is masked (%s) there and is left out; write "
                     "the document with --out or --show-secrets to include it\n",
                     path.c_str(), kSecretMask);
    }
    return true;
}

std::vector<SParamsDifference> DiffParams(const PanelParams& left, const PanelParams& right,
                                          SecretForm form) {
    std::vector<SParamsDifference> out;
    try {
        // Compared in clear (two different secrets differ), shown in `form`.
        const Json::Value a = PanelParamsJsonTree(left), b = PanelParamsJsonTree(right);
        const bool clear = form == SecretForm::Clear;
        const Json::Value maskedA = clear ? Json::Value() : PanelParamsJsonTree(left, form);
        const Json::Value maskedB = clear ? Json::Value() : PanelParamsJsonTree(right, form);
        const Json::Value& shownA = clear ? a : maskedA;
        const Json::Value& shownB = clear ? b : maskedB;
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
                const Json::Value& sa = shownA[entity][item];
                const Json::Value& sb = shownB[entity][item];
                if (pa != pb) {
                    out.push_back({entity, item, "", pa ? Compact(sa) : "absent",
                                   pb ? Compact(sb) : "absent"});
                    continue;
                }
                for (const std::string& field : ia.getMemberNames()) {
                    if (field == "present") continue;
                    if (ia[field] != ib[field])
                        out.push_back(
                            {entity, item, field, Compact(sa[field]), Compact(sb[field])});
                }
            }
        }
    } catch (const Json::Exception&) {
    }
    return out;
}
