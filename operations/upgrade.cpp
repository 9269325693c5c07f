// The upgrade flow of the main window.
#include "operations/upgrade.h"

#include <sys/stat.h>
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

const char* const kSummaryName = "CVelmora::UpgradeSummary";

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
    if (m_running) {
        if (m_ends.size() != m_streams.size()) {
            m_ends.clear();
            for (const auto& stream : m_streams) m_ends.push_back(stream->End());
        }
        Summarise(false, false);
    }
}

void CUpgradeJob::Wake() {
    // Taken once, so a pause that has just checked the flag is already waiting when notified.
    { std::lock_guard<std::mutex> lock(m_pauseMutex); }
    m_wake.notify_all();
}

void CUpgradeJob::Pause(int milliseconds, const CUpgradeStream* stream) {
    std::unique_lock<std::mutex> lock(m_pauseMutex);
    std::atomic<bool>& enabled = m_host.TransferEnabled();
    m_wake.wait_for(lock, std::chrono::milliseconds(milliseconds), [&enabled, stream] {
        return !enabled.load() || (stream != nullptr && stream->StopRequested());
    });
}

float CUpgradeJob::Progress() const {
    if (m_streams.empty() || m_fileSize == 0) return 0.0f;
    std::uint64_t sent = 0;
    for (const auto& stream : m_streams) sent += stream->BytesSent();
    return static_cast<float>(static_cast<double>(sent) /
                              (static_cast<double>(m_fileSize) * m_streams.size()) * 100.0);
}

int CUpgradeJob::StartBatch() {
    static const char* const kName = "CVelmora::OnBnClickedButton_UpdateAPK";
    ZOLOG_SCOPE(scope, kName);
    char user[128] = {}, password[128] = {}, address[64] = {};
    if (m_host.GetEditUserName(user, sizeof user) != 0) {
        ShowOperationError(m_host, "请输入设备用户名");
        scope.SetResult(-2);
        return -2;
    }
    if (m_host.GetEditPassword(password, sizeof password) != 0) {
        ShowOperationError(m_host, "请输入设备密码");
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
    dialog.SetDeviceCount(CheckedDeviceCount(m_host));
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
    for (const CheckedRow& row : m_host.CheckedRows()) {
        if (row.device != nullptr) targets.push_back({row.row, row.device->netWorkMacAddress});
    }
    if (targets.empty()) {
        ShowOperationError(m_host, UpgradeFailureMessage(UpgradeFailure::NoTargets));
        scope.SetResult(-1);
        return -1;
    }
    // A file-system path: its bytes as the system names it, not code page 936.
    result = Launch(QFile::encodeName(path).toStdString(), {user, password, address},
                    std::move(targets), false);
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
    dialog.SetDeviceCount(1);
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
                              {{row, device->netWorkMacAddress}}, true);
    scope.SetResult(result);
    return result;
}

int CUpgradeJob::Launch(const std::string& path, const OperationIdentity& identity,
                        std::vector<UpgradeTarget> targets, bool single) {
    // The previous worker has ended (its end was handled); only its thread is left to join.
    if (m_worker.joinable()) m_worker.join();
    std::vector<std::string> macs;
    for (const UpgradeTarget& target : targets) macs.push_back(target.mac);
    // Sized by the file as it is now; each stream checks its datagrams again when it runs.
    struct stat info {};
    m_fileSize = ::stat(path.c_str(), &info) == 0 && info.st_size > 0
                     ? static_cast<std::uint64_t>(info.st_size)
                     : 0;
    m_streamMacs = SplitUpgradeTargets(macs, m_fileSize, identity);
    std::size_t k = 0;
    for (std::size_t s = 0; s < m_streamMacs.size(); ++s) {
        for (std::size_t i = 0; i < m_streamMacs[s].size(); ++i)
            targets[k++].stream = static_cast<int>(s);
    }
    m_filePath = path;
    m_rows.clear();
    for (const UpgradeTarget& target : targets) m_rows.push_back(target.row);
    m_single = single;
    m_ends.clear();
    m_waiting = false;
    m_tracker = std::make_unique<CUpgradeTracker>(std::move(targets), identity.localAddress);
    m_sender = m_senderFactory ? m_senderFactory()
                               : std::make_unique<CSocketSender>(m_host.Socket());
    m_streams.clear();
    for (std::size_t s = 0; s < m_streamMacs.size(); ++s) {
        UpgradeStreamOptions options;
        options.singleDevice = single;
        auto stream = std::make_unique<CUpgradeStream>(*m_sender, m_host.TransferEnabled(), options);
        const CUpgradeStream* self = stream.get();
        stream->SetSleep([this, self](int milliseconds) { Pause(milliseconds, self); });
        m_streams.push_back(std::move(stream));
    }
    if (m_streamMacs.size() > 1) {
        ZOLOG(32, kSummaryName, "%zu targets in %zu streams", macs.size(), m_streamMacs.size());
    }

    const unsigned run = ++m_run;
    m_running = true;
    m_summarised = false;
    m_host.TransferEnabled() = true;  // set before the worker reads it
    m_host.EnableControls(false);
    m_host.StartWindowTimer(kUpgradeTimer, kUpgradeTimerMs);
    QObject* ui = m_host.DialogParent();
    m_worker = std::thread([this, ui, run, path = m_filePath, identity] {
        WorkerEnd end;
        RunStreams(path, identity, &end);
        zo::PostCall(ui, [this, run, end] {
            if (run == m_run) OnWorkerEnd(end);
        });
    });
    return 0;
}

void CUpgradeJob::RunStreams(const std::string& path, const OperationIdentity& identity,
                             WorkerEnd* end) {
    // One after another: each stream's datagrams name only its own devices. A stream stopped
    // by one of its devices, or whose datagrams could not leave, does not stop the next; the
    // operator's stop and a fault of the package itself do.
    end->ends.assign(m_streams.size(), UpgradeEnd::NotRun);
    for (std::size_t s = 0; s < m_streams.size(); ++s) {
        if (!m_host.TransferEnabled().load()) break;
        CUpgradeStream& stream = *m_streams[s];
        const int result = stream.Run(path, identity, m_streamMacs[s]);
        end->ends[s] = stream.End();
        end->chunks += stream.ChunksSent();
        if (result != 0 && end->failure == UpgradeFailure::None) {
            end->failure = stream.Failure();
            end->result = result;
        }
        if (stream.End() == UpgradeEnd::WorkerError) break;
    }
}

void CUpgradeJob::SetRowsStatus(const std::string& text) {
    for (int row : m_rows) {
        if (row >= 0) m_host.SetStatusByRow(row, text);
    }
}

void CUpgradeJob::SyncReleased() {
    for (std::size_t s = 0; s < m_streams.size(); ++s) {
        if (m_streams[s]->LastChunkReleased()) m_tracker->MarkLastChunkReleased(static_cast<int>(s));
    }
}

void CUpgradeJob::OnWorkerEnd(const WorkerEnd& end) {
    if (m_worker.joinable()) m_worker.join();  // it has posted its last word
    m_ends = end.ends;
    SyncReleased();
    const char* message = UpgradeFailureMessage(end.failure);
    // A single device's failed start request is only logged.
    if (message != nullptr && !(m_single && end.failure == UpgradeFailure::SendStart)) {
        ShowOperationError(m_host, message);
    }
    ZOLOG(end.result == 0 ? 32 : 64, kSummaryName, "upgrade %s ended, ERROR:%d",
          m_filePath.c_str(), end.result);
    // Nothing went out: the failure's own message says all.
    m_showBox = !m_single && end.chunks > 0;
    if (m_tracker->AwaitsVerdicts(m_ends) && m_verdictWaitMs > 0) {
        // The devices answer once they hold the whole package; the rows keep the last
        // percentage (or an answer already in) until then.
        m_waiting = true;
        m_waitUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_verdictWaitMs);
        return;
    }
    Finish();
}

void CUpgradeJob::Finish() {
    m_running = false;
    m_waiting = false;
    m_host.StopWindowTimer(kUpgradeTimer);
    m_host.EnableControls(true);
    Summarise(m_showBox, true);
}

void CUpgradeJob::Summarise(bool showBox, bool writeRows) {
    if (m_summarised || !m_tracker) return;
    m_summarised = true;
    const UpgradeSummary summary = m_tracker->Summarize(m_ends);
    for (const UpgradeTargetOutcome& target : summary.targets) {
        ZOLOG(32, kSummaryName, "%s", FormatUpgradeTargetLine(target).c_str());
        // The rows say what the summary counts, from the same outcomes.
        if (writeRows && target.row >= 0) m_host.SetStatusByRow(target.row, target.status);
    }
    const std::string counts = FormatUpgradeCounts(summary);
    ZOLOG(32, kSummaryName, "%s", counts.c_str());
    if (showBox) {
        QString text = zo::Tr("升级结束\n") +
                       QString::asprintf(zo::Tr("成功:%d, 失败:%d, 未应答:%d").toUtf8().constData(),
                                         summary.succeeded, summary.failed, summary.noAnswer);
        if (summary.stopped > 0)
            text += QString::asprintf(zo::Tr(", 已停止:%d").toUtf8().constData(), summary.stopped);
        if (summary.sendFailed > 0)
            text += QString::asprintf(zo::Tr(", 发送失败:%d").toUtf8().constData(),
                                      summary.sendFailed);
        zo::MessageBox(m_host.DialogParent(), text, zo::Tr("提示"), zo::MB_ICONINFORMATION);
    }
}

void CUpgradeJob::OnTimer() {
    if (!m_running) {
        m_host.StopWindowTimer(kUpgradeTimer);
        return;
    }
    if (m_waiting) {
        if (std::chrono::steady_clock::now() >= m_waitUntil) Finish();
        return;
    }
    // The progress is shown in the interface's language; the rows take it as it is.
    SetRowsStatus(QString::asprintf(zo::Tr("升级[%.2f%%]").toUtf8().constData(),
                                    static_cast<double>(Progress()))
                      .toStdString());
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
        SyncReleased();
        status = m_tracker->OnReply(text, &action);
    } else {
        SDeviceResult result;
        status = ReadDeviceResult(text, address, &result);
        if (status == kDeviceResultOk) {
            action.mac = result.netWorkMacAddress;
            action.status = DeviceResultText(result.errorCode);
        }
    }
    if (status == kDeviceResultNotObject || status == kDeviceResultBadMember) {
        ZOLOG(64, kName, "parse msg fail");
        return;
    }
    if (status != kDeviceResultOk) return;
    // Only the answering device's own stream stops: the others carry other devices.
    if (action.stopStream && m_running && !m_waiting && action.stream >= 0 &&
        static_cast<std::size_t>(action.stream) < m_streams.size()) {
        m_streams[static_cast<std::size_t>(action.stream)]->RequestStop();
        Wake();
    }
    m_host.SetStatusByMac(action.mac, action.status);
    if (m_waiting && !m_tracker->AwaitsVerdicts(m_ends)) Finish();
}

void CUpgradeJob::Stop() {
    if (!m_worker.joinable() && !m_running) return;
    if (m_worker.joinable()) {
        m_host.TransferEnabled() = false;
        Wake();
        m_worker.join();
    }
    if (m_running) {
        ++m_run;  // its end, posted or not, is no longer wanted
        m_running = false;
        m_waiting = false;
        m_host.StopWindowTimer(kUpgradeTimer);
        if (m_ends.size() != m_streams.size()) {
            m_ends.clear();
            for (const auto& stream : m_streams) m_ends.push_back(stream->End());
        }
        if (m_tracker) SyncReleased();
        Summarise(false, false);
    }
}
