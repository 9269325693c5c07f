// Log download request, piece queue and the assembling worker loop.
#include "operations/logdownload.h"

#include <json/value.h>
#include <zobase/zobase64.h>
#include <zolog/zologmacro.h>

#include <cerrno>
#include <cstdio>
#include <new>

#include "inventory/device.h"
#include "inventory/deviceresult.h"
#include "link/replyjson.h"
#include "link/request.h"
#include "operations/safefilename.h"

namespace {

const char* const kWorker = "CVelmora::OnLoggerThreadCallback";

bool MemberInt64(const Json::Value& member, std::int64_t* value) {
    if (member.isNull()) {
        *value = 0;
        return true;
    }
    if (!member.isIntegral() || member.isBool()) return false;
    try {
        *value = member.asInt64();  // throws beyond the 64-bit range
        return true;
    } catch (const Json::Exception&) {
        return false;
    }
}

}  // namespace

int BuildLogRequest(SockBuffer* buffer, const OperationIdentity& identity, const std::string& mac) {
    if (buffer == nullptr) return -1;
    RequestWriter writer(buffer);
    writer.Append("{\"userName\":\"%s\"", identity.userName.c_str());
    writer.Append(",\"userPassword\":\"%s\"", identity.userPassword.c_str());
    writer.Append(",\"netWorkMacAddress\":\"%s\"", mac.c_str());
    writer.Append(",\"ip\":\"%s\"}", identity.localAddress.c_str());
    return writer.Finish(DeviceCommand::DownloadLog);
}

// ---- Queue ----

bool CLogQueue::Push(std::string text) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_bytes + text.size() > m_maxBytes) return false;
        m_bytes += text.size();
        m_entries.push_back(std::move(text));
    }
    m_arrived.notify_one();
    return true;
}

bool CLogQueue::TryPop(std::string* text) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_entries.empty()) return false;
    m_bytes -= m_entries.front().size();
    if (text != nullptr) *text = std::move(m_entries.front());
    m_entries.pop_front();
    return true;
}

void CLogQueue::WaitFor(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_arrived.wait_for(lock, timeout, [this] { return !m_entries.empty() || m_woken; });
    m_woken = false;
}

void CLogQueue::Wake() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_woken = true;
    }
    m_arrived.notify_all();
}

void CLogQueue::Clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.clear();
    m_bytes = 0;
}

std::size_t CLogQueue::Size() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_entries.size();
}

// ---- Assembler ----

CLogDownload::CLogDownload(CLogQueue& queue, std::atomic<bool>& transferEnabled,
                           LogDownloadOptions options)
    : m_queue(queue), m_transferEnabled(transferEnabled), m_options(std::move(options)) {
    if (!m_options.nowMs) {
        m_options.nowMs = [] {
            return static_cast<std::int64_t>(
                std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::steady_clock::now().time_since_epoch())
                    .count());
        };
    }
    if (!m_options.idle) {
        m_options.idle = [this](int ms) { m_queue.WaitFor(std::chrono::milliseconds(ms)); };
    }
}

void CLogDownload::ShowProgress() {
    if (!m_options.status) return;
    char text[48];
    std::snprintf(text, sizeof text, "下载:%.2f", static_cast<double>(m_progress.load()));
    m_options.status(text);
}

void CLogDownload::ShowStatus(const char* text) {
    if (m_options.status) m_options.status(text);
}

int CLogDownload::Handle(const std::string& entry) {
    Json::Value root;
    if (!ParseJsonObject(entry, &root)) {
        ZOLOG(64, kWorker, "parse json message fail");
        return 1;
    }
    if (!IsLocalAddress(root["pcServerIp"], m_options.localAddress)) return 1;

    // A device that refuses the download answers with a result reply instead of pieces.
    if (!JsonMember(root, "errorCode").isNull() && JsonMember(root, "data").isNull()) {
        int code = 0;
        std::string mac;
        if (!JsonMemberInt(JsonMember(root, "errorCode"), &code) ||
            !JsonMemberText(JsonMember(root, "netWorkMacAddress"), &mac)) {
            ZOLOG(64, kWorker, "parse json message fail");
            return 1;
        }
        if (!m_options.mac.empty() && !mac.empty() && mac != m_options.mac) return 1;
        if (code == 0) return 1;  // no piece and no refusal
        m_errorCode = code;
        ZOLOG(64, kWorker, "download refused by %s, errorCode:%d", mac.c_str(), code);
        return 2;
    }
    m_lastPieceMs = m_options.nowMs();

    int number = 0;
    std::int64_t fileLength = 0;
    std::string fileName, data, address;
    const Json::Value& isEndMember = root["isEnd"];
    const bool isEnd = isEndMember.isString() && isEndMember.asString() == "1";
    if (!JsonMemberInt(root["number"], &number) || !JsonMemberText(root["fileName"], &fileName) ||
        !root["data"].isString() || !JsonMemberText(root["data"], &data) ||
        !MemberInt64(root["fileLength"], &fileLength) ||
        !JsonMemberText(root["pcServerIp"], &address)) {
        ZOLOG(64, kWorker, "parse json message fail");
        ++m_skipped;
        // Not even a last piece that cannot be read ends the download: the log is not whole,
        // so it goes on to the time-out, which keeps what arrived as NAME.partial.
        return 1;
    }

    // The decoder takes no capacity: it writes 3 bytes per 4 characters, so a text longer than
    // the buffer allows (impossible from one datagram) or one cut by a NUL is refused here.
    int decoded = -1;
    if (data.size() / 4 * 3 <= kLogDecodeBufferSize && data.find('\0') == std::string::npos) {
        decoded = CBase64::Decode(reinterpret_cast<const unsigned char*>(data.c_str()), m_decoded);
    }
    if (decoded < 0) {
        ZOLOG(64, kWorker, "decode fail, number:%d; address:%s", number, address.c_str());
        ++m_skipped;
        return 1;
    }
    const std::uint64_t received = m_received.load() + static_cast<std::uint64_t>(decoded);
    m_fileLength.store(fileLength);
    m_received.store(received);
    ++m_pieces;
    // The numbers follow on from the first piece's (where a device starts counting is its own).
    if (m_pieces > 1 && number != m_nextPiece && m_missingPiece < 0) m_missingPiece = m_nextPiece;
    m_nextPiece = number + 1;
    ZOLOG(32, kWorker, "number:%d; curDownloadSize:%llu; outSize:%d; address:%s", number,
          static_cast<unsigned long long>(received), decoded, address.c_str());

    float progress = 100.0f;
    if (fileLength > 0) {
        progress = static_cast<float>(static_cast<double>(received) /
                                      static_cast<double>(fileLength) * 100.0);
        if (progress > 100.0f) progress = 100.0f;
    }
    m_progress.store(progress);
    ShowProgress();

    if (!m_file.IsOpen()) {
        const std::string name = SafeFileName(fileName, kMaxFileNameBytes, m_options.fallbackName);
        std::string path;
        int error = JoinDevicePath(m_options.folder, name, &path);
        if (error == 0) error = m_file.Open(m_options.folder, name, m_options.refuseFolderLink);
        m_path = path.empty() ? m_options.folder + "/" + name : path;
        if (error != 0) {
            ZOLOG(64, kWorker, "open %s fail, ERROR:%d", m_path.c_str(), error);
            return error > 0 ? -error : -EINVAL;
        }
    }
    int error = m_file.Write(m_decoded, static_cast<std::size_t>(decoded));
    ZOLOG(error == 0 ? 32 : 64, kWorker, "write:%d", error == 0 ? 1 : 0);
    if (error != 0) {
        ZOLOG(64, kWorker, "write %s fail, ERROR:%d", m_path.c_str(), error);
        return -error;
    }
    if (!isEnd) return 1;
    // A hole in the log: the end came, the log did not (a number skipped, a piece unreadable,
    // fewer bytes than the pieces said the file has).
    if (m_missingPiece >= 0 || m_skipped > 0 ||
        (fileLength > 0 && received < static_cast<std::uint64_t>(fileLength))) {
        ZOLOG(64, kWorker, "log incomplete, missing piece:%d, skipped:%d", m_missingPiece,
              m_skipped);
        return 3;
    }
    error = m_file.Commit();
    if (error != 0) {
        ZOLOG(64, kWorker, "write %s fail, ERROR:%d", m_path.c_str(), error);
        return -error;
    }
    return 0;
}

int CLogDownload::Run() {
    ZOLOG(32, kWorker, "OnLoggerThreadCallback before");
    m_end = LogDownloadEnd::NotRun;
    m_progress.store(0.0f);
    m_received.store(0);
    m_fileLength.store(0);
    m_pieces = 0;
    m_skipped = 0;
    m_nextPiece = 0;
    m_missingPiece = -1;
    m_errorCode = 0;
    m_keptPartial = false;
    m_path.clear();
    int result = 0;
    m_decoded = new (std::nothrow) unsigned char[kLogDecodeBufferSize];
    if (m_decoded == nullptr) {
        ZOLOG(64, kWorker, "malloc buffer fail, ERROR:%d", ENOMEM);
        m_end = LogDownloadEnd::FileError;
        ZOLOG(32, kWorker, "OnLoggerThreadCallback after");
        return ENOMEM;
    }
    m_lastPieceMs = m_options.requestSentMs >= 0 ? m_options.requestSentMs : m_options.nowMs();

    std::string entry;
    for (;;) {
        if (!m_transferEnabled.load()) {
            m_end = LogDownloadEnd::Stopped;
            break;
        }
        const bool got = m_queue.TryPop(&entry);
        if (got) {
            const int step = Handle(entry);
            if (step == 0) {
                m_end = LogDownloadEnd::Completed;
                break;
            }
            if (step == 3) {
                m_end = LogDownloadEnd::Incomplete;
                break;
            }
            if (step == 2) {
                m_end = LogDownloadEnd::DeviceError;
                const char* text = DeviceResultText(m_errorCode);
                ShowStatus(*text != '\0' ? text : kLogRefusedStatus);
                break;
            }
            if (step < 0) {
                m_end = LogDownloadEnd::FileError;
                result = -step;
                ShowStatus(kLogWriteFailStatus);
                break;
            }
        }
        if (m_options.nowMs() - m_lastPieceMs >= m_options.timeoutMs) {
            m_end = LogDownloadEnd::TimedOut;
            break;
        }
        if (!got) m_options.idle(kLogDownloadPollMs);
    }

    // What arrived of a download that ended short stays beside the name, never under it; what
    // a refusal or a failed write left is removed.
    if (m_file.IsOpen()) {
        if ((m_end == LogDownloadEnd::TimedOut || m_end == LogDownloadEnd::Stopped ||
             m_end == LogDownloadEnd::Incomplete) &&
            m_file.Written() > 0) {
            m_keptPartial = m_file.Keep() == 0;
        } else {
            m_file.Discard();
        }
    }
    if (m_end == LogDownloadEnd::Incomplete) ShowStatus(kLogIncompleteStatus);
    if (m_end == LogDownloadEnd::TimedOut) {
        ZOLOG(64, kWorker, "download timeout, received:%llu",
              static_cast<unsigned long long>(m_received.load()));
        ShowStatus(m_keptPartial ? kLogTimeoutPartialStatus : kLogTimeoutStatus);
    }
    delete[] m_decoded;
    m_decoded = nullptr;
    ZOLOG(32, kWorker, "OnLoggerThreadCallback after");
    return result;
}
