// The device log download of the main window (row button "日志"): the folder asked for, the
// request, the pieces queued by the reply handler and assembled into the file by the worker,
// the progress in the device's row.
#pragma once

#include <memory>
#include <thread>

#include "operations/logdownload.h"

class IOperationHost;

// UI thread only, but for the worker it starts. The worker touches no widget: its status texts
// and its end are posted to the UI thread, and posts of a run that was stopped meanwhile are
// dropped.
class CLogDownloadJob {
public:
    // worker: the window's thread member the assembler runs on (joined by the window as well).
    CLogDownloadJob(IOperationHost& host, std::thread& worker);
    ~CLogDownloadJob();
    CLogDownloadJob(const CLogDownloadJob&) = delete;
    CLogDownloadJob& operator=(const CLogDownloadJob&) = delete;

    // 0 when the request went out and the worker runs, 1 when the operator cancelled, otherwise
    // why nothing was sent.
    int Start(int row);
    // One log datagram (any PC's: the worker sorts them out).
    void OnPiece(const char* body);
    // Clears the transfer flag, wakes and joins the worker; its pending posts are dropped.
    void Stop();

    bool Running() const { return m_running; }
    CLogQueue& Queue() { return m_queue; }

private:
    void OnWorkerEnd(int result, LogDownloadEnd end, const std::string& path);

    IOperationHost& m_host;
    std::thread& m_worker;
    CLogQueue m_queue;
    std::unique_ptr<CLogDownload> m_download;
    int m_row = -1;  // the device's row, which shows the progress
    unsigned m_run = 0;
    bool m_running = false;
};
