// The parameter cycle of one device and the prompt upload.
#include "parameters/parameterflow.h"

#include <json/json.h>
#include <zolog/zologmacro.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProgressDialog>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string_view>
#include <thread>

#include "inventory/device.h"
#include "link/broadcast.h"
#include "link/replyjson.h"
#include "link/request.h"
#include "parameters/cp936text.h"
#include "parameters/deviceparameterwnd.h"
#include "parameters/panelparamsreader.h"
#include "parameters/panelparamswriter.h"
#include "parameters/parameterhost.h"
#include "parameters/parameterrequest.h"
#include "platform/dialog.h"
#include "platform/uiseam.h"
#include "platform/language.h"

namespace {

constexpr const char* kSendFailed = "发送失败";
constexpr std::size_t kChunkSize = 32768;
constexpr int kChunkPauseMs = 50;

void ErrorBox(IParameterHost& host, const char* text) {
    zo::MessageBox(host.DialogParent(), QString::fromUtf8(text), zo::Tr("提示"),
                   zo::MB_ICONERROR);
}

// At most 127 bytes of an account text, as the device's fields hold.
std::string Bounded(const std::string& text) {
    return text.size() > 127 ? text.substr(0, 127) : text;
}

int SendBuffer(IParameterHost& host) {
    return host.Socket().SendTo(host.Buffer(), zolink::kDevicePort);
}

// The pause between two chunks, with the windows repainted meanwhile (the operator's input
// waits: the upload runs inside a button handler).
void PauseRepainting(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

}  // namespace

const char* ParameterResultStatus(int errorCode) {
    switch (errorCode & 0xFF) {
        case 0:
            return "参数修改成功";
        case 1:
            return "用户名错误";
        case 2:
            return "密码错误";
        case 6:
            return "格式不对";
        case 7:
            return "参数错误";
        default:
            return nullptr;
    }
}

int RequestPanelParams(IParameterHost& host, int row) {
    ZOLOG_SCOPE(scope, "CVelmora::OnItemDeviceThreshold");
    ParameterFlowState& state = host.parameterFlow;
    // An account typed for another request is not this one's.
    state.hasOpsAccount = false;
    state.opsUserName.clear();
    state.opsPassword.clear();
    const SVelmoraDevice* device = host.RowDevice(row);
    if (device == nullptr) {
        ErrorBox(host, "设备信息错误");
        scope.SetResult(-1);
        return -1;
    }
    char userName[128] = {};
    char password[128] = {};
    char address[64] = {};
    int result = host.GetUserInfor(userName, sizeof userName, password, sizeof password, address,
                                   sizeof address);
    if (result != 0) {
        scope.SetResult(result);
        return result;
    }
    if (host.Buffer() == nullptr) {
        result = -1;
    } else {
        result = BuildGetParamsRequest(
            host.Buffer(), {userName, password, address, device->netWorkMacAddress});
        if (result == 0) result = SendBuffer(host);
        if (result != 0) host.SetStatusByRow(row, kSendFailed);
    }
    state.thresholdRow = row;
    scope.SetResult(result);
    return result;
}

int RequestPanelParamsAs(IParameterHost& host, int row, const std::string& userName,
                         const std::string& password) {
    const SVelmoraDevice* device = host.RowDevice(row);
    if (device == nullptr || host.Buffer() == nullptr) return -1;
    char address[128] = {};
    int result = host.GetLocalAddress(address, sizeof address);
    if (result != 0) return result;
    result = BuildGetParamsRequest(host.Buffer(),
                                   {userName, password, address, device->netWorkMacAddress});
    if (result == 0) result = SendBuffer(host);
    if (result != 0) {
        host.SetStatusByRow(row, kSendFailed);
        return result;
    }
    ParameterFlowState& state = host.parameterFlow;
    state.thresholdRow = row;
    state.hasOpsAccount = true;
    state.opsUserName = userName;
    state.opsPassword = password;
    return 0;
}

void HandleParamsReply(IParameterHost& host, CUploadObs* uploader, const char* text, int flag) {
    if (text == nullptr || flag == 0) return;
    constexpr const char* kFunction = "CVelmora::ParseSetThresholdCmd";
    ZOLOG_SCOPE(scope, kFunction);
    const std::string_view reply(text);
    const std::string_view videoAudio = VideoAudioEntityText(reply);
    if (videoAudio.empty()) ZOLOG(64, kFunction, "cannotfound");
    Json::Value root;
    if (!ParseJsonObject(reply, &root)) {
        ZOLOG(64, kFunction, "parse json data fail");
        return;
    }
    std::string pcServerIp;
    if (!JsonMemberText(JsonMember(root, "pcServerIp"), &pcServerIp) ||
        !host.IsLocalAddress(pcServerIp.c_str())) {
        return;
    }
    ParameterFlowState& state = host.parameterFlow;
    const Json::Value& errorCode = JsonMember(root, "errorCode");
    if (errorCode.isNull()) {
        if (state.windowOpen) {
            // Only one window edits at a time; the operator asks again once it is closed.
            ZOLOG(64, kFunction, "parameter reply while the window is open: dropped");
            return;
        }
        auto params = std::make_unique<PanelParams>();
        ReadPanelParams(params.get(), root, videoAudio);
        std::string mac;
        JsonMemberText(JsonMember(root, "netWorkMacAddress"), &mac);
        const SVelmoraDevice* device = mac.empty() ? nullptr : host.FindDeviceByMac(mac);
        CDeviceParameterWnd window(params.get(), host.DialogParent());
        window.SetUpload(uploader, device);
        state.windowOpen = true;
        const int ending = window.DoModal();
        state.windowOpen = false;
        if (ending == zo::IDOK) SendPanelParams(host, *params);
        return;
    }
    // The code as the device's tool read it: its integer, numeric text included.
    std::string codeText;
    if (!JsonMemberText(errorCode, &codeText)) return;
    const int code = std::atoi(codeText.c_str());
    ZOLOG(32, kFunction, "errorCode:%d", code);
    const char* status = ParameterResultStatus(code);
    if (status == nullptr) return;
    host.SetStatusByRow(state.thresholdRow, status);
    if ((code & 0xFF) != 0) ErrorBox(host, status);
}

int SendPanelParams(IParameterHost& host, const PanelParams& params) {
    constexpr const char* kFunction = "CVelmora::SendPanelParams";
    ZOLOG_SCOPE(scope, kFunction);
    ParameterFlowState& state = host.parameterFlow;
    const int row = state.thresholdRow;
    const SVelmoraDevice* device = host.RowDevice(row);
    if (device == nullptr) {
        ErrorBox(host, "找不到设备信息");
        scope.SetResult(-1);
        return -1;
    }
    ParameterRequestIdentity identity;
    identity.mac = device->netWorkMacAddress;
    if (state.hasOpsAccount) {
        state.hasOpsAccount = false;
        identity.userName = Bounded(state.opsUserName);
        identity.userPassword = Bounded(state.opsPassword);
        state.opsUserName.clear();
        state.opsPassword.clear();
        char address[64] = {};
        const int read = host.GetLocalAddress(address, sizeof address);
        if (read != 0) {
            ErrorBox(host, "读取IP地址错误");
            ZOLOG(64, kFunction, "GetLocalAddress fail, ERROR:%d", read);
            scope.SetResult(-1);
            return -1;
        }
        identity.localAddress = address;
    } else {
        char userName[128] = {};
        char password[128] = {};
        char address[64] = {};
        if (host.GetUserInfor(userName, sizeof userName, password, sizeof password, address,
                              sizeof address) != 0) {
            ErrorBox(host, "读取用户信息错误");
            scope.SetResult(-1);
            return -1;
        }
        identity.userName = userName;
        identity.userPassword = password;
        identity.localAddress = address;
    }
    if (host.Buffer() == nullptr) {
        ZOLOG(64, kFunction, "GetSockBuffer fail");
        scope.SetResult(-1);
        return -1;
    }
    if (BuildSetParamsRequest(host.Buffer(), identity, params) != 0) {
        // Nothing of a document that does not fit goes out: a cut datagram is no request.
        ErrorBox(host, "参数数据过长，未下发");
        ZOLOG(64, kFunction, "request does not fit the send buffer");
        scope.SetResult(-1);
        return -1;
    }
    ZOLOG(32, kFunction, "%s", SetParamsRequestText(identity, params, SecretForm::Masked).c_str());
    const int result = SendBuffer(host);
    if (result != 0) {
        ZOLOG(64, kFunction, "send message fail, ERROR:%d", result);
        host.SetStatusByRow(row, kSendFailed);
    }
    scope.SetResult(result);
    return result;
}

bool UploadPromptFile(IParameterHost& host, const std::string& path, std::uint8_t type,
                      const SVelmoraDevice* device) {
    constexpr const char* kFunction = "CVelmora::UploadFile";
    ZOLOG(32, kFunction, "UploadFile before\nfileName:%s; type:%d", path.c_str(), type);
    char userName[64] = {};
    char password[64] = {};
    char address[64] = {};
    int result = host.GetUserInfor(userName, sizeof userName, password, sizeof password, address,
                                   sizeof address);
    if (result == 0 && device == nullptr) {
        ZOLOG(64, kFunction, "cannot fount device infor");
        result = -1;
    }
    if (result == 0 && host.Buffer() == nullptr) result = -1;
    if (result == 0) {
        // The device is told the file's own name, never a whole path.
        const std::string name(FileNameOfPath(Utf8ToCp936(path)));
        RequestWriter writer(host.Buffer());
        writer.Append("{\"userName\":\"%s\"", userName);
        writer.Append(",\"userPassword\":\"%s\"", password);
        writer.Append(",\"netWorkMacAddress\":\"%s\"", device->netWorkMacAddress.c_str());
        writer.Append(",\"audioFileType\":%d", type);
        writer.Append(",\"audioFileName\":\"%s\"", name.c_str());
        writer.Append(",\"ip\":\"%s\"}", address);
        result = writer.Finish(DeviceCommand::UploadAudio);
        if (result == 0) result = SendBuffer(host);
        if (result != 0) ZOLOG(64, kFunction, "send message fail");
    }
    if (result == 0) {
        std::atomic<bool>& running = host.TransferEnabled();
        running = true;
        std::unique_ptr<unsigned char[]> chunk(new (std::nothrow) unsigned char[kChunkSize]);
        std::FILE* file = nullptr;
        if (!chunk) {
            result = ENOMEM;
            ZOLOG(64, kFunction, "malloc fail");
        } else {
            file = std::fopen(QFile::encodeName(QString::fromStdString(path)).constData(), "rb");
            if (file == nullptr) {
                result = errno;
                ZOLOG(64, kFunction, "open %s file fail", path.c_str());
            }
        }
        if (file != nullptr) {
            const qint64 total = QFileInfo(QString::fromStdString(path)).size();
            QWidget* parent = QApplication::activeModalWidget();
            QProgressDialog progress(zo::Tr("正在上传音频文件"), QString(), 0, 100,
                                     parent ? parent : host.DialogParent());
            progress.setWindowTitle(zo::Tr("提示"));
            progress.setWindowModality(Qt::ApplicationModal);
            progress.setCancelButton(nullptr);
            progress.setMinimumDuration(0);
            progress.setAutoClose(false);
            progress.setValue(0);
            qint64 sent = 0;
            for (int number = 0; running; ++number) {
                const std::size_t read = std::fread(chunk.get(), 1, kChunkSize, file);
                if (read == 0) break;
                RequestWriter writer(host.Buffer());
                writer.Append("{\"netWorkMacAddress\":\"%s\"", device->netWorkMacAddress.c_str());
                writer.Append(",\"number\":%d", number);
                writer.Append(",\"isEnd\":%d", read < kChunkSize ? 1 : 0);
                writer.AppendRaw(",\"audioData\":\"");
                if (writer.AppendBase64(chunk.get(), static_cast<int>(read)) != 0) {
                    ZOLOG(64, kFunction, "encode fail");
                    result = -1;
                    break;
                }
                writer.AppendRaw("\"}");
                result = writer.Finish(DeviceCommand::UploadAudio);
                if (result == 0) result = SendBuffer(host);
                sent += static_cast<qint64>(read);
                progress.setValue(total > 0 ? static_cast<int>(sent * 100 / total) : 100);
                progress.setLabelText(
                    zo::Tr("正在上传音频文件 %1%").arg(progress.value()));
                PauseRepainting(kChunkPauseMs);
            }
            progress.setValue(100);
            std::fclose(file);
        }
        running = false;
    }
    ZOLOG(32, kFunction, "UploadFile after, ERROR:%d", result);
    return result == 0;
}

void HandleUploadAudioReply(const char* text) {
    ZOLOG(32, "CVelmora::ParseUploadAudioCmd", "ParseUploadAudioCmd before\n%s", text ? text : "");
}
