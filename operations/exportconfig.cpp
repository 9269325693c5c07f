// Export request, answer joining, and the export file.
#include "operations/exportconfig.h"

#include <json/value.h>
#include <json/json.h>
#include <unistd.h>
#include <zolog/zologmacro.h>

#include <cerrno>

#include "inventory/device.h"
#include "inventory/deviceresult.h"
#include "link/replyjson.h"
#include "link/request.h"
#include "operations/safefilename.h"

int BuildExportRequest(SockBuffer* buffer, const OperationIdentity& identity,
                       const std::string& mac, const std::string& productModel) {
    if (buffer == nullptr) return -1;
    RequestWriter writer(buffer);
    writer.Append("{\"userName\":\"%s\",", identity.userName.c_str());
    writer.Append("\"userPassword\":\"%s\",", identity.userPassword.c_str());
    writer.Append("\"netWorkMacAddress\":\"%s\",", mac.c_str());
    writer.Append("\"ip\":\"%s\",", identity.localAddress.c_str());
    writer.Append("\"productModel\":\"%s\"}", productModel.c_str());
    return writer.Finish(DeviceCommand::ExportConfig);
}

int ExportFileContent(std::string_view answer, std::string* content) {
    if (content == nullptr) return -1;
    const std::size_t comma = answer.find(',');
    if (comma == std::string_view::npos) return -1;
    std::string out;
    out.reserve(answer.size() - comma);
    out.push_back('{');
    out.append(answer.substr(comma + 1));
    *content = std::move(out);
    return 0;
}

namespace {

constexpr std::string_view kExportSuffix = ".json";

// MODEL_ID or MODEL_ID_MAC, without the extension, within one component once it is added.
std::string ExportStem(std::string_view deviceModel, std::string_view deviceId,
                       std::string_view mac) {
    std::size_t room = kMaxFileNameBytes - kExportSuffix.size() - 1;  // less the "_"
    std::string tail;
    if (!mac.empty()) {
        tail = "_" + SafeFileName(mac, 64);
        room -= tail.size();
    }
    // Each text gets half of what is left, so a long model never pushes the id out.
    const std::size_t half = room / 2;
    std::string stem = SafeFileName(deviceModel, half);
    stem.push_back('_');
    stem += SafeFileName(deviceId, half);
    stem += tail;
    return stem;
}

// A configuration has entities: objects beside the identity members of the answer.
bool HoldsConfiguration(const Json::Value& root) {
    for (Json::Value::const_iterator it = root.begin(); it != root.end(); ++it) {
        const std::string name = it.name();
        if (name == "pcServerIp" || name == "netWorkMacAddress" || name == "errorCode") continue;
        if (it->isObject()) return true;
    }
    return false;
}

}  // namespace

std::string ExportFileName(std::string_view deviceModel, std::string_view deviceId,
                           std::string_view mac) {
    return ExportStem(deviceModel, deviceId, mac) + std::string(kExportSuffix);
}

int ExportFilePath(std::string_view folder, std::string_view deviceModel,
                   std::string_view deviceId, std::string* path) {
    if (path == nullptr) return -1;
    return JoinDevicePath(folder, ExportFileName(deviceModel, deviceId), path);
}

CExportPlan::CExportPlan(std::string folder, const std::vector<Target>& targets)
    : m_folder(std::move(folder)) {
    std::vector<DeviceNameChoice> choices;
    choices.reserve(targets.size());
    for (const Target& t : targets) {
        choices.push_back({ExportStem(t.deviceModel, t.deviceId, {}),
                           ExportStem(t.deviceModel, t.deviceId, t.mac)});
    }
    std::vector<std::string> names = UniqueDeviceNames(choices, kExportSuffix);
    for (std::size_t i = 0; i < targets.size(); ++i)
        m_names.emplace(targets[i].mac, std::move(names[i]));
}

const std::string* CExportPlan::FileNameOf(const std::string& mac) const {
    const auto it = m_names.find(mac);
    return it == m_names.end() ? nullptr : &it->second;
}

int WriteExportFile(const std::string& folder, const std::string& name, std::string_view content) {
    return WriteDeviceFile(folder, name, content);
}

int HandleExportAnswer(std::string_view answer, std::string_view localAddress,
                       const CExportPlan& plan, ExportOutcome* outcome) {
    static const char* const kName = "CVelmora::ParseExportConfigCmd";
    ExportOutcome local;
    ExportOutcome& out = outcome != nullptr ? *outcome : local;
    out = ExportOutcome();
    Json::Value root;
    if (!ParseJsonObject(answer, &root)) {
        ZOLOG(64, kName, "parse json data fail");
        return kExportNotObject;
    }
    if (!IsLocalAddress(root["pcServerIp"], localAddress)) return kExportOtherPc;
    std::string mac;
    const std::string* name = nullptr;
    if (root["netWorkMacAddress"].isString() && JsonMemberText(root["netWorkMacAddress"], &mac))
        name = plan.FileNameOf(mac);
    if (name == nullptr) {
        ZOLOG(64, kName, "cannot found device");
        return kExportUnknownDevice;
    }
    out.mac = mac;
    // A refusal is a result reply on the export's command: it is no configuration.
    int code = 0;
    if (!JsonMemberInt(JsonMember(root, "errorCode"), &code)) {
        ZOLOG(64, kName, "export answer of %s has an unreadable errorCode", mac.c_str());
        return kExportNoMembers;
    }
    if (code != 0) {
        out.errorCode = code;
        ZOLOG(64, kName, "export of %s refused, errorCode:%d", mac.c_str(), code);
        return kExportDeviceError;
    }
    std::string content;
    if (ExportFileContent(answer, &content) != 0) {
        ZOLOG(64, kName, "export answer of %s holds no member", mac.c_str());
        return kExportNoMembers;
    }
    if (!HoldsConfiguration(root)) {
        ZOLOG(64, kName, "export answer of %s holds no configuration", mac.c_str());
        return kExportNoMembers;
    }
    std::string file;
    const int joined = JoinDevicePath(plan.Folder(), *name, &file);
    if (joined != 0) {
        ZOLOG(64, kName, "export path too long, ERROR:%d", joined);
        out.error = joined;
        return kExportPathTooLong;
    }
    out.path = file;
    const int written = WriteExportFile(plan.Folder(), *name, content);
    if (written != 0) {
        ZOLOG(64, kName, "open %s fail, ERROR:%d", file.c_str(), written);
        out.error = written;
        return kExportWriteFail;
    }
    return kExportWritten;
}

const char* ExportStatusText(int result, int errorCode) {
    switch (result) {
        case kExportWritten:
            return DeviceResultText(0);
        case kExportDeviceError:
            return DeviceResultText(errorCode);
        case kExportNoMembers:
            return "导出失败";
        case kExportPathTooLong:
        case kExportWriteFail:
            return "写入失败";
        default:
            return nullptr;
    }
}
