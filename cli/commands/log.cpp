// zobatch log DIR: each selected panel's log into DIR/<MAC>/, one download at a time; a
// download that gets nothing, or stops short, is asked for again from the beginning (--retry).
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <memory>
#include <thread>
#include <json/json.h>

#include "batchfiles.h"
#include "batchinterrupt.h"
#include "batchprogress.h"
#include "commands/commands.h"
#include "commands/onetarget.h"
#include "inventory/device.h"
#include "link/replyjson.h"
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
    if (run.o.dryRun) {
        run.PreviewEach(
            [&](SockBuffer* b, const SVelmoraDevice& d, std::size_t) {
                return BuildLogRequest(b, run.identity, d.netWorkMacAddress);
            },
            "the log is written into " + folder + "/<MAC>/");
        return run.Print();
    }
    // Log pieces do not name their device: one download at a time, on a core of its own.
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
        LogDownloadOptions options;
        options.folder = own;
        options.refuseFolderLink = true;
        options.localAddress = run.identity.localAddress;
        options.mac = d.netWorkMacAddress;
        options.timeoutMs = run.AnswerMs();
        // The queue of the download under way; every try starts one afresh.
        CLogQueue* queue = nullptr;
        SBatchOperation op;
        op.command = DeviceCommand::DownloadLog;
        op.build = [&run](SockBuffer* b, const SVelmoraDevice& target, std::size_t, int) {
            return BuildLogRequest(b, run.identity, target.netWorkMacAddress);
        };
        // Every datagram of the log's command goes to the download, which tells a piece, a
        // refusal and another PC's apart (and logs what it cannot read).
        op.read = [mac = d.netWorkMacAddress](std::string_view, SBatchAnswer* answer) {
            answer->mac = mac;
            return 0;
        };
        // A piece lost on the way leaves a log with a hole that still ends on its last piece:
        // the download tells it by the pieces' numbers and the file's length (Incomplete).
        op.accept = [&](std::size_t, std::string_view body, SBatchAnswer* answer) {
            if (queue != nullptr) queue->Push(std::string(body));
            answer->more = true;  // the download's end closes the target
        };
        // A download asked for again starts from the beginning: a read, and its file is made
        // afresh.
        op.repeat.repeat = BatchRepeat::Safe;
        COneTarget one(run, i, std::move(op));
        // A download that stopped short: kept for the row unless a later try does better.
        SBatchAnswer cut;
        bool wasCut = false;
        one.Run([&](int) {
            CLogQueue attemptQueue;
            std::atomic<bool> transfer{true};
            CLogDownload download(attemptQueue, transfer, options);
            queue = &attemptQueue;
            std::atomic<bool> finished{false};
            int result = 0;
            std::thread worker([&] {
                result = download.Run();
                finished = true;
                attemptQueue.Wake();
            });
            // The bytes received of the length the pieces give, once the first has told it.
            std::unique_ptr<CProgress> bar;
            while (!finished) {
                one.Receive(BatchClock::now() + milliseconds(100), [&] { return finished.load(); });
                if (BatchInterrupted()) transfer = false;
                const std::int64_t length = download.FileLength();
                if (!bar && length > 0)
                    bar = std::make_unique<CProgress>(run.o, "log " + d.netWorkMacAddress,
                                                      static_cast<std::uint64_t>(length));
                if (bar) bar->Show(download.Received());
            }
            worker.join();
            queue = nullptr;
            if (bar) bar->Finish();
            SBatchAnswer end;
            end.mac = d.netWorkMacAddress;
            end.detail = download.FilePath();
            const std::string received = std::to_string(download.Received()) + " of " +
                                         std::to_string(download.FileLength()) + " bytes";
            switch (download.End()) {
                case LogDownloadEnd::Completed:
                    break;
                case LogDownloadEnd::Incomplete:
                    // Not the whole log: it stays as NAME.partial, and is asked for again.
                    cut.failure = kLogIncompleteStatus;
                    cut.detail =
                        (download.KeptPartial() ? download.PartialPath() : "no file kept") +
                        " (" + received + "; " +
                        (download.MissingPiece() >= 0
                             ? "piece " + std::to_string(download.MissingPiece()) +
                                   " did not arrive"
                             : download.SkippedPieces() > 0
                                   ? std::to_string(download.SkippedPieces()) + " pieces unreadable"
                                   : std::string("fewer bytes than the log has")) +
                        ")";
                    wasCut = true;
                    return;
                case LogDownloadEnd::TimedOut:
                    if (download.Pieces() == 0) return;  // nothing arrived: no answer
                    cut.failure = kLogTimeoutStatus;
                    cut.detail = download.KeptPartial()
                                     ? download.PartialPath() + " (" + received +
                                           "; what arrived is kept there)"
                                     : "no file kept (" + received + ")";
                    wasCut = true;
                    return;  // asked again from the beginning while tries are left
                case LogDownloadEnd::DeviceError:
                    end.errorCode = download.ErrorCode();
                    end.detail = "no file written";
                    break;
                case LogDownloadEnd::FileError:
                    end.failure = kLogWriteFailStatus;
                    end.detail =
                        FileFailure(download.FilePath().empty() ? own : download.FilePath(),
                                    result > 0 ? result : EIO) +
                        "; no file left";
                    break;
                case LogDownloadEnd::Stopped:
                    // A read stopped halfway changed nothing on the device.
                    one.Core().Stop();
                    row.detail = download.KeptPartial()
                                     ? download.PartialPath() + " (interrupted after " +
                                           received + "; what arrived is kept there)"
                                     : "interrupted after " + received + "; no file kept";
                    return;
                default:
                    end.failure = kLogRefusedStatus;
            }
            one.Core().Finish(0, end);
        });
        if (wasCut) one.Core().Finish(0, cut);
        one.Core().CloseUnanswered();
        // A folder made for a download that left nothing in it goes again (rmdir takes only an
        // empty one): what is left in DIR is what arrived.
        if (!existed && !row.Succeeded()) ::rmdir(own.c_str());
    }
    return run.Print();
}
