// The package upgrade in the main window: button 1026 for the checked rows, the row button
// "升级" and the device settings dialog for one device, the worker that runs the stream, the
// progress shown by window timer 200, the devices' answers and the summary at the end.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "operations/identityrequest.h"
#include "operations/upgradestream.h"

class IOperationHost;
class QObject;
struct SVelmoraDevice;

inline constexpr int kUpgradeTimer = 200;
inline constexpr int kUpgradeTimerMs = 30;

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

    // A command-4 answer: the row's status; an error stops the stream for all targets.
    void OnReply(const char* body);
    // Tick of timer 200.
    void OnTimer();
    // Clears the transfer flag, wakes and joins the worker, drops its pending posts and logs the
    // summary of a run cut short (refresh, close). Returns at once when nothing runs.
    void Stop();

    bool Running() const { return m_running; }
    float Progress() const { return m_stream ? m_stream->Progress() : 0.0f; }
    const std::vector<int>& Rows() const { return m_rows; }

private:
    int StartSingle(const SVelmoraDevice* device, int row, const char* logName);
    int Launch(const std::string& path, const OperationIdentity& identity,
               std::vector<UpgradeTarget> targets, std::vector<int> rows, bool single);
    void OnWorkerEnd(int result, UpgradeEnd end, UpgradeFailure failure, int chunks);
    void SetRowsStatus(const std::string& text);
    void Summarise(UpgradeEnd end, bool showBox);
    void Pause(int milliseconds);
    void Wake();

    IOperationHost& m_host;
    std::thread& m_worker;
    std::unique_ptr<IDatagramSender> m_sender;
    std::unique_ptr<CUpgradeStream> m_stream;
    std::unique_ptr<CUpgradeTracker> m_tracker;
    std::string m_filePath;    // the package being sent (file-system path)
    std::vector<int> m_rows;   // the rows that show the progress
    bool m_single = false;
    unsigned m_run = 0;        // counts the runs; posts of another run are dropped
    bool m_running = false;    // a worker was started and its end not handled yet
    bool m_summarised = true;
    // Lets a close or a device's error cut the worker's pauses short.
    std::mutex m_pauseMutex;
    std::condition_variable m_wake;
};
