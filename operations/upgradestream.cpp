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
        case UpgradeFailure::Read:
            return "读取升级文件失败";
        case UpgradeFailure::Encode:
            return "升级数据编码失败";
    }
    return nullptr;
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
    m_end = UpgradeEnd::WorkerError;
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
    if (BuildUpgradeChunkRequest(buffer, macList, lastNumber, false, chunk.get(),
                                 static_cast<int>(kUpgradeChunkSize)) != 0 ||
        BuildUpgradeStartRequest(buffer, identity, macList) != 0) {
        ZOLOG(64, name, "mac list too long, %zu targets", macs.size());
        return Fail(UpgradeFailure::TooManyTargets, -1);
    }
    const int sent = m_sender.SendTo(buffer, zolink::kDevicePort);
    m_lastSend = std::chrono::steady_clock::now();
    if (sent != 0) {
        if (m_options.singleDevice) ZOLOG(64, name, "SendTo fail");
        return Fail(UpgradeFailure::SendStart, sent);
    }
    Pause(kUpgradeStartPauseMs);

    int lastSend = 0;
    while (m_transferEnabled.load() && m_offset < size) {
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
        lastSend = m_sender.SendTo(buffer, zolink::kDevicePort);
        m_lastSend = std::chrono::steady_clock::now();
        ++m_chunks;
        m_progress.store(static_cast<float>(static_cast<double>(m_offset) /
                                            static_cast<double>(size) * 100.0));
        Pause(kUpgradeChunkPauseMs);
        if (isEnd) break;
    }

    const int result = m_offset == size ? 0 : lastSend;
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
        m_targets.push_back(std::move(outcome));
    }
}

int CUpgradeTracker::OnReply(std::string_view body, UpgradeReplyAction* action) {
    SDeviceResult result;
    const int status = ReadDeviceResult(body, m_localAddress, &result);
    if (status != kDeviceResultOk) return status;
    for (UpgradeTargetOutcome& target : m_targets) {
        if (target.mac != result.netWorkMacAddress) continue;
        if (target.state != UpgradeTargetState::Failed) {
            target.state = result.errorCode == 0 ? UpgradeTargetState::Succeeded
                                                 : UpgradeTargetState::Failed;
            target.errorCode = result.errorCode;
        }
        break;
    }
    if (action != nullptr) {
        action->stopStream = result.errorCode != 0;
        action->status = DeviceResultText(result.errorCode);
        action->mac = std::move(result.netWorkMacAddress);
    }
    return kDeviceResultOk;
}

UpgradeSummary CUpgradeTracker::Summarize(UpgradeEnd streamEnd) const {
    UpgradeSummary summary;
    summary.targets = m_targets;
    for (UpgradeTargetOutcome& target : summary.targets) {
        switch (target.state) {
            case UpgradeTargetState::Succeeded:
                ++summary.succeeded;
                target.status = DeviceResultText(0);
                break;
            case UpgradeTargetState::Failed: {
                ++summary.failed;
                const char* text = DeviceResultText(target.errorCode);
                // An unknown code has no status text of its own; the summary still says which.
                target.status = *text ? std::string(text)
                                      : "errorCode " + std::to_string(target.errorCode);
                break;
            }
            case UpgradeTargetState::NoAnswer:
                ++summary.noAnswer;
                target.status = "未应答";
                break;
        }
    }
    if (streamEnd == UpgradeEnd::WorkerError) {
        summary.outcome = UpgradeOutcome::WorkerError;
    } else if (summary.failed > 0) {
        summary.outcome = UpgradeOutcome::DeviceError;
    } else if (streamEnd == UpgradeEnd::Completed) {
        summary.outcome = UpgradeOutcome::Completed;
    } else {
        summary.outcome = UpgradeOutcome::Stopped;
    }
    return summary;
}

std::string FormatUpgradeTargetLine(const UpgradeTargetOutcome& target) {
    return target.mac + ": " + target.status;
}

std::string FormatUpgradeCounts(const UpgradeSummary& summary) {
    char text[96];
    std::snprintf(text, sizeof text, "成功:%d, 失败:%d, 未应答:%d", summary.succeeded,
                  summary.failed, summary.noAnswer);
    return text;
}
