// The upgrade stream: requests, chunk loop with its pauses, and the targets' outcomes.
#include "operations/upgradestream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zolog/zologmacro.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>
#include <new>
#include <thread>

#include "inventory/deviceresult.h"
#include "link/broadcast.h"
#include "link/request.h"

namespace {

const char* LogName(bool single) {
    return single ? "CVelmora::SingleDeviceAPKCallback" : "CVelmora::MultiDeviceAPKCallback";
}

// Reads up to size bytes (fewer only at the end of the file). The count, or -errno.
long ReadChunk(int fd, unsigned char* buffer, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, buffer + got, size - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            return -errno;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return static_cast<long>(got);
}

class FileCloser {
public:
    explicit FileCloser(int fd) : m_fd(fd) {}
    ~FileCloser() {
        if (m_fd >= 0) ::close(m_fd);
    }
    FileCloser(const FileCloser&) = delete;
    FileCloser& operator=(const FileCloser&) = delete;

private:
    int m_fd;
};

}  // namespace

int CSocketSender::SendTo(const SockBuffer* buffer, std::uint16_t port) {
    return m_socket.SendTo(buffer, port);
}

int BuildUpgradeMacList(const std::vector<std::string>& macs, std::string* list) {
    if (list == nullptr || macs.empty()) return -1;
    std::string out;
    for (const std::string& mac : macs) {
        if (!out.empty()) out.push_back(',');
        out.push_back('"');
        AppendJsonEscaped(out, mac.data(), mac.size());
        out.push_back('"');
    }
    *list = std::move(out);
    return 0;
}

int BuildUpgradeStartRequest(SockBuffer* buffer, const OperationIdentity& identity,
                             std::string_view macList) {
    if (buffer == nullptr) return -1;
    RequestWriter writer(buffer);
    writer.Append("{\"userName\":\"%s\",", identity.userName.c_str());
    writer.Append("\"userPassword\":\"%s\",", identity.userPassword.c_str());
    writer.Append("\"ip\":\"%s\",", identity.localAddress.c_str());
    writer.AppendRaw("\"netWorkMacAddress\":[");
    writer.AppendRaw(macList.data(), macList.size());
    writer.AppendRaw("]}");
    return writer.Finish(DeviceCommand::UpgradeApk);
}

int BuildUpgradeChunkRequest(SockBuffer* buffer, std::string_view macList, int number, bool isEnd,
                             const unsigned char* data, int count) {
    if (buffer == nullptr || (data == nullptr && count > 0) || count < 0) return -1;
    RequestWriter writer(buffer);
    writer.AppendRaw("{\"netWorkMacAddress\":[");
    writer.AppendRaw(macList.data(), macList.size());
    writer.AppendRaw("],");
    writer.Append("\"number\":%d,", number);
    writer.Append("\"isEnd\":%d,", isEnd ? 1 : 0);
    writer.AppendRaw("\"data\":\"");
    if (count > 0) writer.AppendBase64(data, count);
    writer.AppendRaw("\"}");
    return writer.Finish(DeviceCommand::UpgradeApk);
}

const char* UpgradeFailureMessage(UpgradeFailure failure) {
    switch (failure) {
        case UpgradeFailure::None:
            return nullptr;
        case UpgradeFailure::NoTargets:
            return "没有升级设备";
        case UpgradeFailure::EmptyFile:
            return "升级文件为空";
        case UpgradeFailure::TooManyTargets:
            return "升级设备过多";
        case UpgradeFailure::OpenFile:
            return "打开升级文件失败";
        case UpgradeFailure::Memory:
            return "申请内存失败";
        case UpgradeFailure::SendStart:
            return "发送升级请求失败";
        case UpgradeFailure::SendChunk:
            return "发送升级数据失败";
        case UpgradeFailure::Read:
            return "读取升级文件失败";
        case UpgradeFailure::Encode:
            return "升级数据编码失败";
    }
    return nullptr;
}

std::vector<std::vector<std::string>> SplitUpgradeTargets(const std::vector<std::string>& macs,
                                                          std::uint64_t fileSize,
                                                          const OperationIdentity& identity) {
    std::vector<std::vector<std::string>> streams;
    if (macs.empty()) return streams;
    // The largest datagrams of a stream: the start request, and the first full chunk (or the
    // only, shorter one) carrying the highest number any chunk of the file has.
    const std::uint64_t chunks = fileSize == 0 ? 1 : (fileSize - 1) / kUpgradeChunkSize + 1;
    const int highest = static_cast<int>(chunks - 1);
    const std::size_t data = static_cast<std::size_t>(
        fileSize < kUpgradeChunkSize ? fileSize : std::uint64_t{kUpgradeChunkSize});
    std::string start = "{\"userName\":\"";
    AppendJsonEscaped(start, identity.userName.c_str());
    start += "\",\"userPassword\":\"";
    AppendJsonEscaped(start, identity.userPassword.c_str());
    start += "\",\"ip\":\"";
    AppendJsonEscaped(start, identity.localAddress.c_str());
    start += "\",\"netWorkMacAddress\":[]}";
    const std::size_t chunk = std::string("{\"netWorkMacAddress\":[],\"number\":").size() +
                              std::to_string(highest).size() +
                              std::string(",\"isEnd\":0,\"data\":\"\"}").size() + (data + 2) / 3 * 4;
    const std::size_t fixed = zolink::kHeaderSize + (start.size() > chunk ? start.size() : chunk);

    std::vector<std::string> current;
    std::size_t length = fixed;  // of the largest datagram with the MACs of `current`
    for (const std::string& mac : macs) {
        std::string quoted;
        AppendJsonEscaped(quoted, mac.data(), mac.size());
        const std::size_t more = quoted.size() + 2 + (current.empty() ? 0 : 1);
        if (!current.empty() && length + more > zolink::kMaxUdpPayload) {
            streams.push_back(std::move(current));
            current.clear();
            length = fixed;
            current.push_back(mac);
            length += quoted.size() + 2;
            continue;
        }
        current.push_back(mac);
        length += more;
    }
    streams.push_back(std::move(current));
    return streams;
}

CUpgradeStream::CUpgradeStream(IDatagramSender& sender, std::atomic<bool>& transferEnabled,
                               UpgradeStreamOptions options)
    : m_sender(sender), m_transferEnabled(transferEnabled), m_options(std::move(options)) {}

void CUpgradeStream::Pause(int milliseconds) {
    if (m_options.sleep) {
        m_options.sleep(milliseconds);
    } else {
        // Counted from the send, so the devices see the full pause between two datagrams while
        // the reading and encoding of the next chunk do not add to every pause.
        std::this_thread::sleep_until(m_lastSend + std::chrono::milliseconds(milliseconds));
    }
}

int CUpgradeStream::Fail(UpgradeFailure failure, int result) {
    m_failure = failure;
    m_end = failure == UpgradeFailure::SendStart || failure == UpgradeFailure::SendChunk
                ? UpgradeEnd::SendFailed
                : UpgradeEnd::WorkerError;
    if (m_options.singleDevice) {
        ZOLOG(64, LogName(true), "SingleDeviceAPKCallback after, ERROR:%d", result);
    } else {
        ZOLOG(64, LogName(false), "UpdateDeviceAPKCallback after");
    }
    return result;
}

int CUpgradeStream::Run(const std::string& path, const OperationIdentity& identity,
                        const std::vector<std::string>& macs) {
    const char* name = LogName(m_options.singleDevice);
    m_progress.store(0.0f);
    m_sentBytes.store(0);
    m_lastReleased.store(false);
    m_end = UpgradeEnd::NotRun;
    m_failure = UpgradeFailure::None;
    m_chunks = 0;
    m_offset = 0;

    std::string macList;
    if (BuildUpgradeMacList(macs, &macList) != 0) {
        ZOLOG(64, name, "no upgrade target");
        return Fail(UpgradeFailure::NoTargets, -1);
    }

    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        ZOLOG(64, name, "open %s fail, ERROR:%d", path.c_str(), error);
        return Fail(UpgradeFailure::OpenFile, error);
    }
    FileCloser closer(fd);
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ZOLOG(64, name, "open %s fail, ERROR:%d", path.c_str(), error);
        return Fail(UpgradeFailure::OpenFile, error);
    }
    // The size is taken once; the devices learn the end from isEnd alone.
    const std::uint64_t size = static_cast<std::uint64_t>(info.st_size);
    if (size == 0) {
        ZOLOG(64, name, "upgrade file %s empty", path.c_str());
        return Fail(UpgradeFailure::EmptyFile, -2);
    }

    std::unique_ptr<unsigned char[]> chunk(new (std::nothrow) unsigned char[kUpgradeChunkSize]());
    SockBufferOwner own;  // the worker's own datagram buffer
    SockBuffer* buffer = own.GetSockBuffer(zolink::kSockBufferSize);
    if (!chunk || buffer == nullptr) {
        ZOLOG(64, name, "malloc buffer fail, ERROR:%d", ENOMEM);
        return Fail(UpgradeFailure::Memory, ENOMEM);
    }

    // The largest chunk this stream will send must fit one datagram with its MAC list.
    const int lastNumber = static_cast<int>((size - 1) / kUpgradeChunkSize);
    const std::uint64_t largest = size < kUpgradeChunkSize ? size : kUpgradeChunkSize;
    if (BuildUpgradeChunkRequest(buffer, macList, lastNumber, false, chunk.get(),
                                 static_cast<int>(largest)) != 0 ||
        BuildUpgradeStartRequest(buffer, identity, macList) != 0) {
        ZOLOG(64, name, "mac list too long, %zu targets", macs.size());
        return Fail(UpgradeFailure::TooManyTargets, -1);
    }
    const int sent = m_sender.SendTo(buffer, zolink::kDevicePort);
    m_lastSend = std::chrono::steady_clock::now();
    if (sent != 0) {
        if (m_options.singleDevice) {
            ZOLOG(64, name, "SendTo fail");
        } else {
            ZOLOG(64, name, "SendTo start request fail, ERROR:%d", sent);
        }
        return Fail(UpgradeFailure::SendStart, sent);
    }
    Pause(kUpgradeStartPauseMs);

    while (m_transferEnabled.load() && !m_stopRequested.load() && m_offset < size) {
        const long count = ReadChunk(fd, chunk.get(), kUpgradeChunkSize);
        if (count < 0) {
            ZOLOG(64, name, "read %s fail, ERROR:%d", path.c_str(), static_cast<int>(-count));
            return Fail(UpgradeFailure::Read, static_cast<int>(-count));
        }
        const std::uint64_t remaining = size - m_offset;
        const std::uint64_t take =
            static_cast<std::uint64_t>(count) < remaining ? static_cast<std::uint64_t>(count)
                                                          : remaining;
        if (take < kUpgradeChunkSize && take < remaining) {
            // The file shrank under us: flagging this chunk as the end would hand the devices
            // a cut package as a whole one.
            ZOLOG(64, name, "read %s fail, ERROR:%d", path.c_str(), EIO);
            return Fail(UpgradeFailure::Read, EIO);
        }
        m_offset += take;
        const bool isEnd = m_offset == size;
        if (BuildUpgradeChunkRequest(buffer, macList, m_chunks, isEnd, chunk.get(),
                                     static_cast<int>(take)) != 0) {
            ZOLOG(64, name, "base64_encode fail, ERROR:%d", -1);
            return Fail(UpgradeFailure::Encode, -1);
        }
        // Before the send: the devices' verdict may arrive before this thread runs again.
        if (isEnd) m_lastReleased.store(true);
        const int chunkSent = m_sender.SendTo(buffer, zolink::kDevicePort);
        m_lastSend = std::chrono::steady_clock::now();
        if (chunkSent != 0) {
            // The devices cannot put a package with a gap together: the stream is over.
            ZOLOG(64, name, "SendTo chunk %d fail, ERROR:%d", m_chunks, chunkSent);
            m_offset -= take;
            return Fail(UpgradeFailure::SendChunk, chunkSent);
        }
        ++m_chunks;
        m_sentBytes.store(m_offset);
        m_progress.store(static_cast<float>(static_cast<double>(m_offset) /
                                            static_cast<double>(size) * 100.0));
        Pause(kUpgradeChunkPauseMs);
        if (isEnd) break;
    }

    const int result = 0;
    m_end = m_offset == size ? UpgradeEnd::Completed : UpgradeEnd::Stopped;
    if (m_options.singleDevice) {
        ZOLOG(32, name, "SingleDeviceAPKCallback after, ERROR:%d", result);
    } else {
        ZOLOG(32, name, "UpdateDeviceAPKCallback after");
    }
    return result;
}

// ---- Tracker ----

CUpgradeTracker::CUpgradeTracker(std::vector<UpgradeTarget> targets, std::string localAddress)
    : m_localAddress(std::move(localAddress)) {
    m_targets.reserve(targets.size());
    for (UpgradeTarget& target : targets) {
        UpgradeTargetOutcome outcome;
        outcome.row = target.row;
        outcome.mac = std::move(target.mac);
        outcome.stream = target.stream < 0 ? 0 : target.stream;
        if (static_cast<std::size_t>(outcome.stream) >= m_released.size())
            m_released.resize(static_cast<std::size_t>(outcome.stream) + 1, false);
        m_targets.push_back(std::move(outcome));
    }
}

void CUpgradeTracker::MarkLastChunkReleased(int stream) {
    if (stream >= 0 && static_cast<std::size_t>(stream) < m_released.size())
        m_released[static_cast<std::size_t>(stream)] = true;
}

int CUpgradeTracker::OnReply(std::string_view body, UpgradeReplyAction* action) {
    SDeviceResult result;
    const int status = ReadDeviceResult(body, m_localAddress, &result);
    if (status != kDeviceResultOk) return status;
    int stream = -1;
    bool released = false;
    for (UpgradeTargetOutcome& target : m_targets) {
        if (target.mac != result.netWorkMacAddress) continue;
        stream = target.stream;
        released = m_released[static_cast<std::size_t>(stream)];
        if (target.state == UpgradeTargetState::Failed) break;
        if (result.errorCode != 0) {
            target.state = UpgradeTargetState::Failed;
            target.errorCode = result.errorCode;
        } else if (released) {
            // Only now can a 0 be about the whole package; before, it accepts the start.
            target.state = UpgradeTargetState::Succeeded;
        } else {
            target.accepted = true;
        }
        break;
    }
    if (action != nullptr) {
        action->stream = stream;
        action->stopStream = stream >= 0 && result.errorCode != 0 && !released;
        action->status = DeviceResultText(result.errorCode);
        action->mac = std::move(result.netWorkMacAddress);
    }
    return kDeviceResultOk;
}

std::string UpgradeTargetStatus(UpgradeTargetState state, int errorCode) {
    switch (state) {
        case UpgradeTargetState::Succeeded:
            return DeviceResultText(0);
        case UpgradeTargetState::Failed: {
            const char* text = DeviceResultText(errorCode);
            // An unknown code has no status text of its own; the outcome still says which.
            return *text ? std::string(text) : "errorCode " + std::to_string(errorCode);
        }
        case UpgradeTargetState::NoAnswer:
            return "未应答";
        case UpgradeTargetState::SendFailed:
            return "发送失败";
        case UpgradeTargetState::Stopped:
            return "已停止";
        case UpgradeTargetState::Error:
            return "错误";
    }
    return std::string();
}

namespace {

UpgradeEnd EndOf(const std::vector<UpgradeEnd>& ends, int stream) {
    return static_cast<std::size_t>(stream) < ends.size() ? ends[static_cast<std::size_t>(stream)]
                                                          : UpgradeEnd::NotRun;
}

}  // namespace

UpgradeSummary CUpgradeTracker::Summarize(const std::vector<UpgradeEnd>& streamEnds) const {
    UpgradeSummary summary;
    summary.targets = m_targets;
    for (UpgradeTargetOutcome& target : summary.targets) {
        // A device's own error is evidence whatever became of the stream; everything else
        // follows from how the stream ended.
        if (target.state != UpgradeTargetState::Failed) {
            switch (EndOf(streamEnds, target.stream)) {
                case UpgradeEnd::Completed:
                    break;  // Succeeded or NoAnswer as the answers gave it
                case UpgradeEnd::SendFailed:
                    target.state = UpgradeTargetState::SendFailed;
                    break;
                case UpgradeEnd::WorkerError:
                    target.state = UpgradeTargetState::Error;
                    break;
                case UpgradeEnd::Stopped:
                case UpgradeEnd::NotRun:
                    target.state = UpgradeTargetState::Stopped;
                    break;
            }
        }
        target.status = UpgradeTargetStatus(target.state, target.errorCode);
        switch (target.state) {
            case UpgradeTargetState::Succeeded:
                ++summary.succeeded;
                break;
            case UpgradeTargetState::Failed:
            case UpgradeTargetState::Error:
                ++summary.failed;
                break;
            case UpgradeTargetState::NoAnswer:
                ++summary.noAnswer;
                break;
            case UpgradeTargetState::SendFailed:
                ++summary.sendFailed;
                break;
            case UpgradeTargetState::Stopped:
                ++summary.stopped;
                break;
        }
    }
    return summary;
}

UpgradeSummary CUpgradeTracker::Summarize(UpgradeEnd streamEnd) const {
    return Summarize(std::vector<UpgradeEnd>(m_released.size(), streamEnd));
}

bool CUpgradeTracker::AwaitsVerdicts(const std::vector<UpgradeEnd>& streamEnds) const {
    for (const UpgradeTargetOutcome& target : m_targets) {
        if (target.state == UpgradeTargetState::NoAnswer &&
            EndOf(streamEnds, target.stream) == UpgradeEnd::Completed)
            return true;
    }
    return false;
}

std::string FormatUpgradeTargetLine(const UpgradeTargetOutcome& target) {
    return target.mac + ": " + target.status;
}

std::string FormatUpgradeCounts(const UpgradeSummary& summary) {
    char text[160];
    int n = std::snprintf(text, sizeof text, "成功:%d, 失败:%d, 未应答:%d", summary.succeeded,
                          summary.failed, summary.noAnswer);
    if (summary.stopped > 0 && n > 0 && static_cast<std::size_t>(n) < sizeof text)
        n += std::snprintf(text + n, sizeof text - static_cast<std::size_t>(n), ", 已停止:%d",
                           summary.stopped);
    if (summary.sendFailed > 0 && n > 0 && static_cast<std::size_t>(n) < sizeof text)
        std::snprintf(text + n, sizeof text - static_cast<std::size_t>(n), ", 发送失败:%d",
                      summary.sendFailed);
    return text;
}
