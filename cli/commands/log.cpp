// zobatch log DIR: each selected panel's log into DIR/<MAC>/, one download at a time.
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <thread>

#include "batchfiles.h"
#include "batchinterrupt.h"
#include "batchprogress.h"
#include "commands/commands.h"
#include "operations/logdownload.h"
#include "operations/operationresult.h"
#include "operations/safefilename.h"

using std::chrono::milliseconds;

int RunLog(SRun& run) {
    if (run.o.arguments.size() != 1) return Usage("log takes one DIR");
    const std::string folder = run.o.arguments[0];
    // A dry run leaves the disk as it is.
    if (int made = run.o.dryRun ? 0 : MakeFolder(folder); made != 0)
        return Usage("cannot use the folder " + folder + ": " + std::strerror(made));
    int code = Prepare(run);
    if (code != 0) return code;
    // One folder per device, named after its MAC; two MACs that read the same once cleaned
    // still get a folder each.
    std::vector<DeviceNameChoice> folders;
    for (const SVelmoraDevice& d : run.targets) {
        const std::string name = SafeFileName(d.netWorkMacAddress);
        folders.push_back({name, name});
    }
    const std::vector<std::string> folderNames = UniqueDeviceNames(folders, "");
    SockBuffer* buffer = run.session.SendBuffer();
    if (run.o.dryRun) {
        run.PreviewEach(
            [&](SockBuffer* b, const SVelmoraDevice& d, std::size_t) {
                return BuildLogRequest(b, run.identity, d.netWorkMacAddress);
            },
            "the log is written into " + folder + "/<MAC>/");
        return run.Print();
    }
    // Log pieces do not name their device: one download at a time.
    for (std::size_t i = 0; i < run.targets.size(); ++i) {
        if (BatchInterrupted()) {
            MarkNotStarted(run, i);
            break;
        }
        const SVelmoraDevice& d = run.targets[i];
        SBatchRow& row = run.rows[i];
        const std::string own = folder + "/" + folderNames[i];
        struct stat before {};
        const bool existed = ::lstat(own.c_str(), &before) == 0;
        if (int made = MakeFolder(own, true); made != 0) {
            SetRowFailure(&row, kLogWriteFailStatus);
            row.detail = FileFailure(own, made);
            continue;
        }
        CLogQueue queue;
        std::atomic<bool> transfer{true};
        LogDownloadOptions options;
        options.folder = own;
        options.refuseFolderLink = true;
        options.localAddress = run.identity.localAddress;
        options.mac = d.netWorkMacAddress;
        options.timeoutMs = run.AnswerMs();
        CLogDownload download(queue, transfer, options);
        if (BuildLogRequest(buffer, run.identity, d.netWorkMacAddress) != 0 ||
            run.session.Send() != 0) {
            SetRowFailure(&row, kSendFailedText);
            continue;
        }
        std::atomic<bool> finished{false};
        int result = 0;
        std::thread worker([&] {
            result = download.Run();
            finished = true;
            queue.Wake();
        });
        CReplyDispatcher dispatcher;
        dispatcher.Bind(DeviceCommand::DownloadLog, [&](const ReplyDatagram& reply) {
            queue.Push(std::string(reply.body, reply.bodyLength));
        });
        // The bytes received of the length the pieces give, once the first has told it.
        std::unique_ptr<CProgress> bar;
        while (!finished) {
            run.session.Receive(dispatcher, BatchClock::now() + milliseconds(100),
                                [&] { return finished.load(); });
            if (BatchInterrupted()) transfer = false;
            const std::int64_t length = download.FileLength();
            if (!bar && length > 0)
                bar = std::make_unique<CProgress>(run.o, "log " + d.netWorkMacAddress,
                                                  static_cast<std::uint64_t>(length));
            if (bar) bar->Show(download.Received());
        }
        worker.join();
        if (bar) bar->Finish();
        row.detail = download.FilePath();
        const std::string received = std::to_string(download.Received()) + " of " +
                                     std::to_string(download.FileLength()) + " bytes";
        switch (download.End()) {
            case LogDownloadEnd::Completed:
                SetRowResult(&row, 0);
                break;
            case LogDownloadEnd::TimedOut:
                if (download.Pieces() == 0) break;  // nothing arrived: no answer
                SetRowFailure(&row, kLogTimeoutStatus);
                row.detail = download.KeptPartial()
                                 ? download.PartialPath() + " (" + received +
                                       "; what arrived is kept there)"
                                 : "no file kept (" + received + ")";
                break;
            case LogDownloadEnd::DeviceError:
                SetRowResult(&row, download.ErrorCode());
                row.detail = "no file written";
                break;
            case LogDownloadEnd::FileError:
                SetRowFailure(&row, kLogWriteFailStatus);
                row.detail = FileFailure(download.FilePath().empty() ? own : download.FilePath(),
                                         result > 0 ? result : EIO) +
                             "; no file left";
                break;
            case LogDownloadEnd::Stopped:
                SetRowFailure(&row, kStoppedText);
                row.detail = download.KeptPartial()
                                 ? download.PartialPath() + " (interrupted after " + received +
                                       "; what arrived is kept there)"
                                 : "interrupted after " + received + "; no file kept";
                break;
            default:
                SetRowFailure(&row, kLogRefusedStatus);
        }
        // A folder made for a download that left nothing in it goes again (rmdir takes only an
        // empty one): what is left in DIR is what arrived.
        if (!existed && download.End() != LogDownloadEnd::Completed) ::rmdir(own.c_str());
    }
    return run.Print();
}
