// The package upgrade in the main window: button 1026 for the checked rows, the row button
// "升级" and the device settings dialog for one device, the worker that runs the streams (as
// many, one after another, as one datagram's MAC list needs), the progress over the whole job
// shown by window timer 200, the devices' answers, and each row's outcome with the summary at
// the end.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "inventory/device.h"

#include "operations/identityrequest.h"
#include "operations/upgradestream.h"

class IOperationHost;
class QObject;

inline constexpr int kUpgradeTimer = 200;

// Button 1026 and the command-4 answers: host.UpgradeJob().StartBatch() and OnReply(body).
int UpgradeCheckedDevices(IOperationHost& host);
void ParseUpgradeReply(IOperationHost& host, const char* body, int isFinal);
inline constexpr int kUpgradeTimerMs = 30;
// How long the rows wait, after the last chunk, for the devices' verdicts on the package.
inline constexpr int kUpgradeVerdictWaitMs = 5000;

// UI thread only, but for the worker it starts. The worker touches no widget: its end is posted
// to the UI thread, and a post of a run that was stopped meanwhile is dropped, so nothing of an
// old run reaches the rows after a refresh or a close.
class CUpgradeJob {
public:
    // worker: the window's thread member the stream runs on (joined by the window as well).
    CUpgradeJob(IOperationHost& host, std::thread& worker);
    ~CUpgradeJob();
    CUpgradeJob(const CUpgradeJob&) = delete;
    CUpgradeJob& operator=(const CUpgradeJob&) = delete;

    // Button 1026: every checked row with a record. 0 when the worker was started, 1 when the
    // operator cancelled, otherwise why nothing was sent (shown to the operator).
    int StartBatch();
    // The row button: the row's device with the main window's account, or once with the one
    // typed in the device settings dialog. Same results.
    int StartRow(int row);
    // From the device settings dialog (its account was handed over already). 0 when started or
    // cancelled, -1 for an empty path.
    int UpdateDeviceAPK(const SVelmoraDevice* device, int row);

    // A command-4 answer: the row's status; an error of a device stops its stream (the devices
    // of one stream share its datagrams), the other streams go on.
    void OnReply(const char* body);
    // Tick of timer 200: the progress while sending; the end of the wait for the verdicts.
    void OnTimer();
    // Clears the transfer flag, wakes and joins the worker, drops its pending posts and logs the
    // outcomes of a run cut short (refresh, close). Returns at once when nothing runs.
    void Stop();

    // Sending or waiting for the verdicts.
    bool Running() const { return m_running; }
    // Over the whole job: bytes sent in all streams / (file size * streams) * 100.
    float Progress() const;
    const std::vector<int>& Rows() const { return m_rows; }
    int StreamCount() const { return static_cast<int>(m_streams.size()); }

    // Seams: where the streams' datagrams go (default: the host's socket), and the wait for
    // the verdicts after the last chunk.
    void SetSenderFactory(std::function<std::unique_ptr<IDatagramSender>()> factory) {
        m_senderFactory = std::move(factory);
    }
    void SetVerdictWaitMs(int milliseconds) { m_verdictWaitMs = milliseconds; }

    // After a batch upgrade the operator is offered a search that compares each device's version
    // with the one it had (no chunk is acknowledged on the wire): its row then reads 验证成功,
    // 版本未变 or 升级后未找到. Whether that search is running.
    bool Checking() const { return m_checking; }

private:
    struct WorkerEnd {
        int result = 0;
        std::vector<UpgradeEnd> ends;
        UpgradeFailure failure = UpgradeFailure::None;  // the first stream that failed
        int chunks = 0;
    };

    int StartSingle(const SVelmoraDevice* device, int row, const char* logName);
    int Launch(const std::string& path, const OperationIdentity& identity,
               std::vector<UpgradeTarget> targets, bool single);
    void RunStreams(const std::string& path, const OperationIdentity& identity, WorkerEnd* end);
    void OnWorkerEnd(const WorkerEnd& end);
    void SetRowsStatus(const std::string& text);
    void SyncReleased();
    void Finish();
    UpgradeSummary Summarise(bool showBox, bool writeRows);
    void OfferCheck(const UpgradeSummary& summary);
    void FinishCheck();
    void Pause(int milliseconds, const CUpgradeStream* stream);
    void Wake();

    IOperationHost& m_host;
    std::thread& m_worker;
    std::function<std::unique_ptr<IDatagramSender>()> m_senderFactory;
    int m_verdictWaitMs = kUpgradeVerdictWaitMs;
    std::unique_ptr<IDatagramSender> m_sender;
    std::vector<std::vector<std::string>> m_streamMacs;
    std::vector<std::unique_ptr<CUpgradeStream>> m_streams;
    std::vector<UpgradeEnd> m_ends;  // of each stream, once the worker has ended
    std::unique_ptr<CUpgradeTracker> m_tracker;
    std::uint64_t m_fileSize = 0;
    std::string m_filePath;    // the package being sent (file-system path)
    std::vector<int> m_rows;   // the targets' rows: the progress, then each one's outcome
    bool m_single = false;
    unsigned m_run = 0;        // counts the runs; posts of another run are dropped
    bool m_running = false;    // a worker was started and the job's outcome not shown yet
    bool m_waiting = false;    // the worker has ended; waiting for the verdicts
    bool m_showBox = false;
    std::chrono::steady_clock::time_point m_waitUntil;
    bool m_summarised = true;
    // The version each target of a batch showed before (by MAC), the targets a search after the
    // upgrade can tell something of, and what that search found.
    struct VersionCheck {
        std::string mac;
        bool answered = false;  // said it took the package
        std::string before;
    };
    std::unordered_map<std::string, std::string> m_versionsBefore;
    std::vector<VersionCheck> m_checks;
    std::unordered_map<std::string, SVelmoraDevice> m_found;
    bool m_checking = false;
    // Lets a close or a device's error cut the worker's pauses short.
    std::mutex m_pauseMutex;
    std::condition_variable m_wake;
};
