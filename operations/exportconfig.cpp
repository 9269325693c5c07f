// Export request, answer joining, and the export file.
#include "operations/exportconfig.h"

#include <json/value.h>
#include <unistd.h>
#include <zobase/zosynchronize.h>
#include <zolog/zologmacro.h>

#include <cerrno>

#include "inventory/device.h"
#include "inventory/devicestore.h"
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

int ExportFilePath(std::string_view folder, std::string_view deviceModel,
                   std::string_view deviceId, std::string* path) {
    if (path == nullptr) return -1;
    static constexpr std::string_view kSuffix = ".json";
    // Each text gets half of the component, so a long model never pushes the id out.
    const std::size_t half = (kMaxFileNameBytes - kSuffix.size() - 1) / 2;
    std::string name = SafeFileName(deviceModel, half);
    name.push_back('_');
    name += SafeFileName(deviceId, half);
    name += kSuffix;
    return JoinDevicePath(folder, name, path);
}

int WriteExportFile(const std::string& path, std::string_view content) {
    int fd = -1;
    int error = OpenDeviceFile(path, false, &fd);
    if (error != 0) return error;
    error = WriteAll(fd, content.data(), content.size());
    if (::close(fd) != 0 && error == 0) error = errno;
    return error;
}

int HandleExportAnswer(std::string_view answer, std::string_view localAddress,
                       const CDeviceStore& store, std::string_view folder, std::string* path,
                       int* error) {
    static const char* const kName = "CVelmora::ParseExportConfigCmd";
    if (error != nullptr) *error = 0;
    Json::Value root;
    if (!ParseJsonObject(answer, &root)) {
        ZOLOG(64, kName, "parse json data fail");
        return kExportNotObject;
    }
    if (!IsLocalAddress(root["pcServerIp"], localAddress)) return kExportOtherPc;
    std::string mac;
    if (!root["netWorkMacAddress"].isString() || !JsonMemberText(root["netWorkMacAddress"], &mac)) {
        ZOLOG(64, kName, "cannot found device");
        return kExportUnknownDevice;
    }
    std::string model, id;
    {
        ZOSmartLock lock(&store.Mutex());
        const SVelmoraDevice* device = store.FindByMac(mac);
        if (device == nullptr) {
            ZOLOG(64, kName, "cannot found device");
            return kExportUnknownDevice;
        }
        model = device->deviceModel;
        id = device->deviceId;
    }
    std::string content;
    if (ExportFileContent(answer, &content) != 0) {
        ZOLOG(64, kName, "export answer of %s holds no member", mac.c_str());
        return kExportNoMembers;
    }
    std::string file;
    const int joined = ExportFilePath(folder, model, id, &file);
    if (joined != 0) {
        ZOLOG(64, kName, "export path too long, ERROR:%d", joined);
        if (error != nullptr) *error = joined;
        return kExportPathTooLong;
    }
    if (path != nullptr) *path = file;
    const int written = WriteExportFile(file, content);
    if (written != 0) {
        ZOLOG(64, kName, "open %s fail, ERROR:%d", file.c_str(), written);
        if (error != nullptr) *error = written;
        return kExportOpenFail;
    }
    return kExportWritten;
}
