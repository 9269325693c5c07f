// The upgrade flow of the main window.
#include "operations/upgrade.h"

#include <zolog/zologmacro.h>

#include <QFile>
#include <QString>
#include <chrono>
#include <cstdio>

#include "inventory/device.h"
#include "inventory/deviceresult.h"
#include "operations/operationhost.h"
#include "operations/secretmask.h"
#include "operations/updateapkwnd.h"
#include "operations/operationprompt.h"
#include "platform/dialog.h"
#include "platform/threadcall.h"
#include "platform/uiseam.h"
#include "platform/language.h"

namespace {

}  // namespace

CUpgradeJob::CUpgradeJob(IOperationHost& host, std::thread& worker)
    : m_host(host), m_worker(worker) {}

CUpgradeJob::~CUpgradeJob() {
    // The window has stopped the worker before its socket closed; no widget is touched here.
    if (m_worker.joinable()) {
        m_host.TransferEnabled() = false;
        Wake();
        m_worker.join();
    }
    if (m_running && m_stream) Summarise(m_stream->End(), false);
}

void CUpgradeJob::Wake() {
    // Taken once, so a pause that has just checked the flag is already waiting when notified.
    { std::lock_guard<std::mutex> lock(m_pauseMutex); }
    m_wake.notify_all();
}

void CUpgradeJob::Pause(int milliseconds) {
    std::unique_lock<std::mutex> lock(m_pauseMutex);
    std::atomic<bool>& enabled = m_host.TransferEnabled();
    m_wake.wait_for(lock, std::chrono::milliseconds(milliseconds),
                    [&enabled] { return !enabled.load(); });
}

int CUpgradeJob::StartBatch() {
    static const char* const kName = "CVelmora::OnBnClickedButton_UpdateAPK";
    ZOLOG_SCOPE(scope, kName);
    char user[128] = {}, password[128] = {}, address[64] = {};
    if (m_host.GetEditUserName(user, sizeof user) != 0 ||
        m_host.GetEditPassword(password, sizeof password) != 0) {
        ShowOperationError(m_host, "用户名或密码不能为空");
        scope.SetResult(-2);
        return -2;
    }
    if (m_running) {
        ShowOperationError(m_host, "上一次升级尚未结束");
        scope.SetResult(-1);
        return -1;
    }
    QString path;
    CUpdateAPKWnd dialog(&path, m_host.DialogParent());
    if (dialog.DoModal() != zo::IDOK) {
        scope.SetResult(1);
        return 1;
    }
    if (path.isEmpty()) {
        ShowOperationError(m_host, "升级文件不能为空");
        ZOLOG(64, kName, "invalid apk file");
        scope.SetResult(-1);
        return -1;
    }
    // Read on the UI thread, before the worker starts: it never reads a widget.
    int result = m_host.GetUserInfor(user, sizeof user, password, sizeof password, address,
                                     sizeof address);
    if (result != 0) {
        ZOLOG(64, kName, "GetUserInfor fail");
        scope.SetResult(result);
        return result;
    }
    std::vector<UpgradeTarget> targets;
    std::vector<int> rows;
    for (const CheckedRow& row : m_host.CheckedRows()) {
        rows.push_back(row.row);
        if (row.device != nullptr) targets.push_back({row.row, row.device->netWorkMacAddress});
    }
    if (targets.empty()) {
        ShowOperationError(m_host, UpgradeFailureMessage(UpgradeFailure::NoTargets));
        scope.SetResult(-1);
        return -1;
    }
    // A file-system path: its bytes as the system names it, not code page 936.
    result = Launch(QFile::encodeName(path).toStdString(), {user, password, address},
                    std::move(targets), std::move(rows), false);
    scope.SetResult(result);
    return result;
}

int CUpgradeJob::StartRow(int row) {
    const SVelmoraDevice* device = m_host.RowDevice(row);
    if (device == nullptr) return 0;
    return StartSingle(device, row, "CVelmora::OnItemDeviceAPK");
}

int CUpgradeJob::UpdateDeviceAPK(const SVelmoraDevice* device, int row) {
    if (device == nullptr) return -1;
    return StartSingle(device, row, "CVelmora::UpdateDeviceAPK");
}

int CUpgradeJob::StartSingle(const SVelmoraDevice* device, int row, const char* logName) {
    ZOLOG_SCOPE(scope, logName);
    if (m_running) {
        ShowOperationError(m_host, "上一次升级尚未结束");
        scope.SetResult(-1);
        return -1;
    }
    QString path;
    CUpdateAPKWnd dialog(&path, m_host.DialogParent());
    if (dialog.DoModal() != zo::IDOK) {
        scope.SetResult(0);
        return 0;
    }
    if (path.isEmpty()) {
        ShowOperationError(m_host, "升级文件错误");
        scope.SetResult(-1);
        return -1;
    }
    OperationIdentity identity;
    char address[64] = {};
    if (m_host.TakeOpsCredentials(&identity.userName, &identity.userPassword)) {
        const int read = m_host.GetLocalAddress(address, sizeof address);
        if (read != 0) {
            ShowOperationError(m_host, "读取IP地址错误");
            ZOLOG(64, logName, "GetLocalAddress fail, ERROR:%d", read);
            scope.SetResult(read);
            return read;
        }
    } else {
        char user[128] = {}, password[128] = {};
        const int read = m_host.GetUserInfor(user, sizeof user, password, sizeof password,
                                             address, sizeof address);
        if (read != 0) {
            ZOLOG(64, logName, "GetUserInfor fail");
            scope.SetResult(read);
            return read;
        }
        identity.userName = user;
        identity.userPassword = password;
    }
    identity.localAddress = address;
    const int result = Launch(QFile::encodeName(path).toStdString(), identity,
                              {{row, device->netWorkMacAddress}}, {row}, true);
    scope.SetResult(result);
    return result;
}

int CUpgradeJob::Launch(const std::string& path, const OperationIdentity& identity,
                        std::vector<UpgradeTarget> targets, std::vector<int> rows, bool single) {
    // The previous worker has ended (its end was handled); only its thread is left to join.
    if (m_worker.joinable()) m_worker.join();
    std::vector<std::string> macs;
    for (const UpgradeTarget& target : targets) macs.push_back(target.mac);
    m_filePath = path;
    m_rows = std::move(rows);
    m_single = single;
    m_tracker = std::make_unique<CUpgradeTracker>(std::move(targets), identity.localAddress);
    m_sender = std::make_unique<CSocketSender>(m_host.Socket());
    UpgradeStreamOptions options;
    options.singleDevice = single;
    options.sleep = [this](int milliseconds) { Pause(milliseconds); };
    m_stream = std::make_unique<CUpgradeStream>(*m_sender, m_host.TransferEnabled(), options);

    const unsigned run = ++m_run;
    m_running = true;
    m_summarised = false;
    m_host.TransferEnabled() = true;  // set before the worker reads it
    m_host.EnableControls(false);
    m_host.StartWindowTimer(kUpgradeTimer, kUpgradeTimerMs);
    QObject* ui = m_host.DialogParent();
    CUpgradeStream* stream = m_stream.get();
    m_worker = std::thread([this, ui, run, stream, path = m_filePath, identity, macs] {
        const int result = stream->Run(path, identity, macs);
        const UpgradeEnd end = stream->End();
        const UpgradeFailure failure = stream->Failure();
        const int chunks = stream->ChunksSent();
        zo::PostCall(ui, [this, run, result, end, failure, chunks] {
            if (run == m_run) OnWorkerEnd(result, end, failure, chunks);
        });
    });
    return 0;
}

void CUpgradeJob::SetRowsStatus(const std::string& text) {
    for (int row : m_rows) m_host.SetStatusByRow(row, text);
}

void CUpgradeJob::OnWorkerEnd(int result, UpgradeEnd end, UpgradeFailure failure, int chunks) {
    m_running = false;
    if (m_worker.joinable()) m_worker.join();  // it has posted its last word
    if (end == UpgradeEnd::WorkerError) {
        m_host.StopWindowTimer(kUpgradeTimer);
        m_host.EnableControls(true);
        SetRowsStatus("错误");
        // A single device's failed start request is only logged.
        const char* message = UpgradeFailureMessage(failure);
        if (message != nullptr && !(m_single && failure == UpgradeFailure::SendStart)) {
            ShowOperationError(m_host, message);
        }
    }
    ZOLOG(result == 0 ? 32 : 64, "CVelmora::UpgradeSummary", "upgrade %s ended, ERROR:%d",
          m_filePath.c_str(), result);
    // Nothing went out: the failure's own message says all.
    Summarise(end, !m_single && chunks > 0);
}

void CUpgradeJob::Summarise(UpgradeEnd end, bool showBox) {
    if (m_summarised || !m_tracker) return;
    m_summarised = true;
    const UpgradeSummary summary = m_tracker->Summarize(end);
    for (const UpgradeTargetOutcome& target : summary.targets) {
        ZOLOG(32, "CVelmora::UpgradeSummary", "%s", FormatUpgradeTargetLine(target).c_str());
    }
    const std::string counts = FormatUpgradeCounts(summary);
    ZOLOG(32, "CVelmora::UpgradeSummary", "%s", counts.c_str());
    if (showBox) {
        zo::MessageBox(m_host.DialogParent(),
                       zo::Tr("升级结束\n") +
                           QString::asprintf(zo::Tr("成功:%d, 失败:%d, 未应答:%d").toUtf8().constData(),
                                             summary.succeeded, summary.failed, summary.noAnswer),
                       zo::Tr("提示"), zo::MB_ICONINFORMATION);
    }
}

void CUpgradeJob::OnTimer() {
    if (!m_stream) {
        m_host.StopWindowTimer(kUpgradeTimer);
        return;
    }
    const float progress = m_stream->Progress();
    // The progress is shown in the interface's language; the rows take it as it is.
    SetRowsStatus(QString::asprintf(zo::Tr("升级[%.2f%%]").toUtf8().constData(),
                                    static_cast<double>(progress))
                      .toStdString());
    if (progress >= 100.0f) {
        m_host.EnableControls(true);
        m_host.StopWindowTimer(kUpgradeTimer);
        SetRowsStatus("升级完成");
    }
}

void CUpgradeJob::OnReply(const char* body) {
    static const char* const kName = "CVelmora::ParseUpdateAPKCmd";
    const std::string_view text = body ? std::string_view(body) : std::string_view();
    ZOLOG(32, kName, "ParseUpdateAPKCmd before\n%s", MaskSecretsInJson(text).c_str());
    char address[64] = {};
    m_host.GetLocalAddress(address, sizeof address);
    UpgradeReplyAction action;
    int status;
    if (m_tracker) {
        status = m_tracker->OnReply(text, &action);
    } else {
        SDeviceResult result;
        status = ReadDeviceResult(text, address, &result);
        if (status == kDeviceResultOk) {
            action.stopStream = result.errorCode != 0;
            action.mac = result.netWorkMacAddress;
            action.status = DeviceResultText(result.errorCode);
        }
    }
    if (status == kDeviceResultNotObject || status == kDeviceResultBadMember) {
        ZOLOG(64, kName, "parse msg fail");
        return;
    }
    if (status != kDeviceResultOk) return;
    // Only a stream of ours is stopped: the shared flag also drives a log download.
    if (action.stopStream && m_running) {
        m_host.TransferEnabled() = false;
        Wake();
        m_host.EnableControls(true);
        m_host.StopWindowTimer(kUpgradeTimer);
    }
    m_host.SetStatusByMac(action.mac, action.status);
}

void CUpgradeJob::Stop() {
    if (!m_worker.joinable()) return;
    m_host.TransferEnabled() = false;
    Wake();
    m_worker.join();
    if (m_running) {
        ++m_run;  // its end, posted or not, is no longer wanted
        m_running = false;
        m_host.StopWindowTimer(kUpgradeTimer);
        if (m_stream) Summarise(m_stream->End(), false);
    }
}
