// The log download flow.
#include "operations/logdownloadflow.h"

#include <zolog/zologmacro.h>

#include <QString>
#include <chrono>
#include <cstring>

#include "inventory/device.h"
#include "link/broadcast.h"
#include "operations/operationhost.h"
#include "operations/safefilename.h"
#include "operations/operationprompt.h"
#include "platform/dialog.h"
#include "platform/language.h"
#include "platform/threadcall.h"
#include "platform/uiseam.h"

namespace {

// The worker's progress "下载:<percent>" in the interface's language; other texts stay as they
// are (the list translates them when it shows them).
std::string ShownProgress(const std::string& text) {
    static const char* const format = "下载:%.2f";  // as the worker writes it
    static const std::string prefix(format, std::strchr(format, '%'));
    if (text.compare(0, prefix.size(), prefix) != 0) return text;
    bool ok = false;
    const double percent = QString::fromStdString(text.substr(prefix.size())).toDouble(&ok);
    if (!ok) return text;
    return QString::asprintf(zo::Tr(format).toUtf8().constData(), percent).toStdString();
}

const char* const kStart = "CVelmora::OnItemDownloadLogger";

std::int64_t SteadyMs() {
    return static_cast<std::int64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::steady_clock::now().time_since_epoch())
                                         .count());
}

}  // namespace

CLogDownloadJob::CLogDownloadJob(IOperationHost& host, std::thread& worker)
    : m_host(host), m_worker(worker) {}

CLogDownloadJob::~CLogDownloadJob() {
    if (m_worker.joinable()) {
        m_host.TransferEnabled() = false;
        m_queue.Wake();
        m_worker.join();
    }
}

int CLogDownloadJob::Start(int row) {
    const SVelmoraDevice* device = m_host.RowDevice(row);
    if (device == nullptr) {
        ZOLOG(64, kStart, "cannot found device info");
        return -1;
    }
    if (m_running) {
        ShowOperationError(m_host, "上一次日志下载尚未结束");
        return -1;
    }
    char user[128] = {}, password[128] = {}, address[64] = {};
    int result = m_host.GetUserInfor(user, sizeof user, password, sizeof password, address,
                                     sizeof address);
    if (result != 0) return result;
    std::string path;
    result = AskForDeviceFolder(m_host, "日志下载", kStart, &path);
    if (result != 0) return result;
    m_host.ExportFolder() = path;
    if (m_worker.joinable()) m_worker.join();  // a finished run's thread
    m_queue.Clear();
    m_row = row;

    SockBuffer* buffer = m_host.Buffer();
    result = BuildLogRequest(buffer, {user, password, address}, device->netWorkMacAddress);
    if (result == 0) result = m_host.Socket().SendTo(buffer, zolink::kDevicePort);
    const std::int64_t sentMs = SteadyMs();
    if (result != 0) {
        // The time-out ends the wait as for a device that never answers.
        ZOLOG(64, kStart, "SendTo fail, ERROR:%d", result);
    }
    m_host.SetStatusByRow(row, "等待中...");
    m_host.EnableControls(false);

    const unsigned run = ++m_run;
    QObject* ui = m_host.DialogParent();
    LogDownloadOptions options;
    options.folder = path;
    options.localAddress = address;
    options.mac = device->netWorkMacAddress;
    options.requestSentMs = sentMs;
    options.status = [this, ui, run](const std::string& text) {
        zo::PostCall(ui, [this, run, text] {
            if (run == m_run) m_host.SetStatusByRow(m_row, ShownProgress(text));
        });
    };
    m_download = std::make_unique<CLogDownload>(m_queue, m_host.TransferEnabled(), options);
    m_running = true;
    m_host.TransferEnabled() = true;  // before the worker reads it
    CLogDownload* download = m_download.get();
    m_worker = std::thread([this, ui, run, download] {
        const int ended = download->Run();
        const LogDownloadEnd end = download->End();
        const std::string file = download->FilePath();
        zo::PostCall(ui, [this, run, ended, end, file] {
            if (run == m_run) OnWorkerEnd(ended, end, file);
        });
    });
    return 0;
}

void CLogDownloadJob::OnWorkerEnd(int result, LogDownloadEnd end, const std::string& path) {
    m_running = false;
    if (m_worker.joinable()) m_worker.join();
    m_host.EnableControls(true);
    ZOLOG(result == 0 ? 32 : 64, kStart, "download %s ended (%d), ERROR:%d", path.c_str(),
          static_cast<int>(end), result);
}

void CLogDownloadJob::OnPiece(const char* body) {
    // Pieces are read on the worker; here they are only queued, one entry per datagram.
    if (!m_running) return;
    if (!m_queue.Push(body ? std::string(body) : std::string())) {
        ZOLOG(64, "CVelmora::ParseDownloadLogger", "log queue full, piece dropped");
    }
}

void CLogDownloadJob::Stop() {
    if (!m_worker.joinable()) return;
    m_host.TransferEnabled() = false;
    m_queue.Wake();
    m_worker.join();
    if (m_running) {
        ++m_run;
        m_running = false;
    }
}
