// The configuration export and import flows.
#include "operations/exportimport.h"

#include <zolog/zologmacro.h>

#include <QFile>
#include <QString>
#include <string>
#include <vector>

#include "inventory/device.h"
#include "link/broadcast.h"
#include "operations/devicerequest.h"
#include "operations/importconfig.h"
#include "operations/importwnd.h"
#include "operations/operationhost.h"
#include "operations/operationresult.h"
#include "operations/safefilename.h"
#include "operations/secretmask.h"
#include "operations/operationprompt.h"
#include "platform/dialog.h"
#include "platform/uiseam.h"

int CExportImport::Export() {
    static const char* const kName = "CVelmora::OnBnClickedButton_Export";
    ZOLOG(32, kName, "OnBnClickedButton_ConfigExport before");
    char user[128] = {}, password[128] = {}, address[64] = {};
    int result = m_host.GetUserInfor(user, sizeof user, password, sizeof password, address,
                                     sizeof address);
    if (result != 0) return result;
    std::string path;
    result = AskForDeviceFolder(m_host, "配置导出", kName, &path, CheckedDeviceCount(m_host));
    if (result != 0) return result;
    m_host.ExportFolder() = path;
    m_collector.Clear();  // half-received answers of an earlier export mean nothing now

    // The files are named from the whole batch, so that no two of its devices share one.
    const std::vector<CheckedRow> rows = m_host.CheckedRows();
    std::vector<CExportPlan::Target> targets;
    for (const CheckedRow& row : rows) {
        if (row.device != nullptr)
            targets.push_back({row.device->netWorkMacAddress, row.device->deviceModel,
                               row.device->deviceId});
    }
    m_plan = CExportPlan(path, targets);

    const OperationIdentity identity{user, password, address};
    m_host.EnableControls(false);
    SockBuffer* buffer = m_host.Buffer();
    for (const CheckedRow& row : rows) {
        if (row.device == nullptr) continue;
        int sent = BuildExportRequest(buffer, identity, row.device->netWorkMacAddress,
                                      row.device->productModel);
        if (sent == 0) sent = m_host.Socket().SendTo(buffer, zolink::kDevicePort);
        if (sent != 0) {
            ZOLOG(64, kName, "SendTo fail, ERROR:%d", sent);
            // No answer will come: the row says why rather than keep looking untouched.
            m_host.SetStatusByMac(row.device->netWorkMacAddress, kSendFailedText);
            result = sent;
        }
    }
    m_host.EnableControls(true);
    ZOLOG(result == 0 ? 32 : 64, kName, "OnBnClickedButton_ConfigExport after, ERROR:%d", result);
    return result;
}

void CExportImport::OnExportReply(const char* body, int isFinal, const sockaddr_in& from) {
    static const char* const kName = "CVelmora::ParseExportConfigCmd";
    const std::string_view fragment = body ? std::string_view(body) : std::string_view();
    // A fragment may cut a secret in two, where no mask finds it: the whole answer is logged.
    ZOLOG(32, kName, "ParseExportConfig before, %zu bytes, final %d", fragment.size(), isFinal);
    std::string answer;
    const int joined =
        m_collector.Append(from.sin_addr.s_addr, from.sin_port, fragment, isFinal != 0, &answer);
    if (joined == CExportReplyCollector::kOverflow) {
        ZOLOG(64, kName, "export answer too long, dropped");
        return;
    }
    if (joined != CExportReplyCollector::kComplete) return;
    ZOLOG(32, kName, "ParseExportConfig before\n%s", MaskSecretsInJson(answer).c_str());
    char address[64] = {};
    m_host.GetLocalAddress(address, sizeof address);
    ExportOutcome outcome;
    // Logs its own outcome; the device's row shows it.
    const int handled = HandleExportAnswer(answer, address, m_plan, &outcome);
    if (const char* text = ExportStatusText(handled, outcome.errorCode))
        m_host.SetStatusByMac(outcome.mac, text);
}

int CExportImport::Import() { return ImportCheckedDevices(m_host); }

void ParseImportThresholdReply(IOperationHost& host, const char* body, int) {
    HandleResultReply(host, "ParseImportThresholdCmd", nullptr, DeviceCommand::ImportConfig, body);
}

int ImportCheckedDevices(IOperationHost& host) {
    static const char* const kName = "CVelmora::OnBnClickedButton_Import";
    ZOLOG(32, kName, "OnBnClickedButton_Import before");
    char user[128] = {}, password[128] = {}, address[64] = {};
    int result = host.GetUserInfor(user, sizeof user, password, sizeof password, address,
                                     sizeof address);
    if (result != 0) return result;
    QString chosen;
    CImportWnd dialog(&chosen, host.DialogParent());
    dialog.SetDeviceCount(CheckedDeviceCount(host));
    if (dialog.DoModal() != zo::IDOK) return 1;
    if (chosen.isEmpty()) {
        ShowOperationError(host, "文件不能为空");
        return -2;
    }
    const std::string path = QFile::encodeName(chosen).toStdString();
    std::string text;
    result = LoadImportFile(path, &text);
    if (result == kImportTooLarge) {
        ZOLOG(64, kName, "%s too large", path.c_str());
        ShowOperationError(host, kImportTooLargeMessage);
        return result;
    }
    if (result == -2) {
        ZOLOG(64, kName, "fread fail, ERROR:%d", result);
        return result;
    }
    if (result != 0) {
        ZOLOG(64, kName, "open %s fail", path.c_str());
        ShowOperationError(host, "打开配置文件失败");
        return result;
    }
    const OperationIdentity identity{user, password, address};
    std::vector<ImportTarget> targets;
    for (const CheckedRow& row : host.CheckedRows()) {
        if (row.device != nullptr)
            targets.push_back({row.device->netWorkMacAddress, row.device->productModel});
    }
    // Refused for all before anything is sent, rather than sent to some.
    result = CheckImportFits(identity, targets, text);
    if (result != 0) {
        ZOLOG(64, kName, "%s does not fit a request, ERROR:%d", path.c_str(), result);
        ShowOperationError(host, kImportTooLargeMessage);
        return result;
    }
    host.EnableControls(false);
    SockBuffer* buffer = host.Buffer();
    for (const ImportTarget& target : targets) {
        int sent = BuildImportRequest(buffer, identity, target, text);
        if (sent == 0) sent = host.Socket().SendTo(buffer, zolink::kDevicePort);
        if (sent != 0) {
            ZOLOG(64, kName, "SendTo fail, ERROR:%d", sent);
            host.SetStatusByMac(target.mac, kSendFailedText);
            result = sent;
        }
    }
    host.EnableControls(true);
    ZOLOG(result == 0 ? 32 : 64, kName, "OnBnClickedButton_Import after, ERROR:%d", result);
    return result;
}
