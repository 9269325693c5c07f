// zobatch upgrade FILE: the application package streamed to the selected panels (in several
// streams when one datagram cannot name them all); --verify compares the versions after.
#include <sys/stat.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <unordered_map>

#include "batchinterrupt.h"
#include "batchprogress.h"
#include "batchlanguage.h"
#include "commands/commands.h"
#include "messagetext.h"
#include "inventory/deviceresult.h"
#include "operations/operationresult.h"
#include "operations/upgradestream.h"

using std::chrono::milliseconds;

namespace {

// "stopped after chunk 3 of 184 (98304 of 6029312 bytes sent)".
std::string StoppedAt(const CUpgradeStream& stream, std::uint64_t size) {
    const std::uint64_t chunks = (size + kUpgradeChunkSize - 1) / kUpgradeChunkSize;
    return "stopped after chunk " + std::to_string(stream.ChunksSent()) + " of " +
           std::to_string(chunks) + " (" + std::to_string(stream.BytesSent()) + " of " +
           std::to_string(size) + " bytes sent)";
}

}  // namespace

int RunUpgrade(SRun& run) {
    const SBatchOptions& o = run.o;
    if (o.arguments.size() != 1) return Usage("upgrade takes one FILE");
    const std::string path = o.arguments[0];
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return Usage("cannot read the package " + path);
    if (info.st_size == 0)
        return Usage(ShownMessage(UpgradeFailureMessage(UpgradeFailure::EmptyFile)));
    int code = Prepare(run);
    if (code != 0) return code;
    std::unordered_map<std::string, std::string> before;
    std::vector<std::string> macs;
    for (const SVelmoraDevice& d : run.targets) {
        macs.push_back(d.netWorkMacAddress);
        before[d.netWorkMacAddress] = d.softVersion;
    }
    // Each stream's largest datagram fits one IPv4 datagram.
    const auto streams =
        SplitUpgradeTargets(macs, static_cast<std::uint64_t>(info.st_size), run.identity);
    if (o.verbosity > 0)
        std::fprintf(stderr, "zobatch: %zu targets in %zu streams\n", macs.size(), streams.size());
    const std::uint64_t size = static_cast<std::uint64_t>(info.st_size);
    if (o.dryRun) {
        const std::uint64_t chunks = (size + kUpgradeChunkSize - 1) / kUpgradeChunkSize;
        for (std::size_t s = 0; s < streams.size(); ++s) {
            std::string list;
            BuildUpgradeMacList(streams[s], &list);
            if (BuildUpgradeStartRequest(run.session.SendBuffer(), run.identity, list) != 0)
                continue;
            const SPreviewRequest start = PreviewOfRequest(
                run.session.SendBuffer(),
                "then " + std::to_string(chunks) + " chunks (command 4) of up to " +
                    std::to_string(kUpgradeChunkSize) + " bytes of " + path + " (" +
                    std::to_string(size) + " bytes) to the same " +
                    std::to_string(streams[s].size()) + " panels; stream " +
                    std::to_string(s + 1) + " of " + std::to_string(streams.size()));
            for (const std::string& mac : streams[s]) run.preview[run.rowOfMac[mac]].requests.push_back(start);
        }
        return run.Print();
    }
    CSocketSender sender(run.session.Socket());
    for (std::size_t s = 0; s < streams.size(); ++s) {
        std::vector<UpgradeTarget> targets;
        for (const std::string& mac : streams[s]) targets.push_back({-1, mac, 0});
        CUpgradeTracker tracker(targets, run.identity.localAddress);
        std::atomic<bool> transfer{true};
        CUpgradeStream stream(sender, transfer);
        UpgradeEnd end = UpgradeEnd::NotRun;
        if (!BatchInterrupted()) {
            std::atomic<bool> finished{false};
            int result = 0;
            std::thread worker([&] {
                result = stream.Run(path, run.identity, streams[s]);
                finished = true;
            });
            CReplyDispatcher dispatcher;
            dispatcher.Bind(DeviceCommand::UpgradeApk, [&](const ReplyDatagram& reply) {
                if (stream.LastChunkReleased()) tracker.MarkLastChunkReleased(0);
                UpgradeReplyAction action;
                if (tracker.OnReply(std::string_view(reply.body, reply.bodyLength), &action) ==
                        kDeviceResultOk &&
                    action.stopStream)
                    stream.RequestStop();
            });
            {
                CProgress bar(o,
                              streams.size() > 1 ? "upgrade " + std::to_string(s + 1) + "/" +
                                                       std::to_string(streams.size())
                                                 : std::string("upgrade"),
                              static_cast<std::uint64_t>(info.st_size));
                while (!finished) {
                    run.session.Receive(dispatcher, BatchClock::now() + milliseconds(100),
                                        [&] { return finished.load(); });
                    if (BatchInterrupted()) transfer = false;
                    bar.Show(stream.BytesSent());
                }
                worker.join();
            }
            end = stream.End();
            if (end == UpgradeEnd::WorkerError || end == UpgradeEnd::SendFailed) {
                std::string why = ShownMessage(UpgradeFailureMessage(stream.Failure()));
                if (result > 0) why += std::string(": ") + std::strerror(result);
                Note(o, "zobatch: %s\n", why);
            }
            // The devices answer once they hold the whole package; Ctrl-C ends the wait.
            if (end == UpgradeEnd::Completed) {
                tracker.MarkLastChunkReleased(0);
                const std::vector<UpgradeEnd> ends{end};
                const BatchClock::time_point until = run.WaitEnd();
                while (tracker.AwaitsVerdicts(ends) && !BatchInterrupted() &&
                       BatchClock::now() < until) {
                    run.session.Receive(dispatcher,
                                        std::min(until, BatchClock::now() + milliseconds(100)),
                                        [&] { return !tracker.AwaitsVerdicts(ends); });
                }
            }
        }
        const UpgradeSummary summary = tracker.Summarize(end);
        for (const UpgradeTargetOutcome& t : summary.targets) {
            SBatchRow& row = run.rows[run.rowOfMac[t.mac]];
            if (t.state == UpgradeTargetState::Succeeded)
                SetRowResult(&row, 0);
            else if (t.state == UpgradeTargetState::Failed)
                SetRowResult(&row, t.errorCode);
            else if (t.state == UpgradeTargetState::SendFailed)
                SetRowFailure(&row, kSendFailedText);
            else if (t.state != UpgradeTargetState::NoAnswer)
                SetRowFailure(&row, t.status);  // stopped, or our own error
            // Interrupted: how far each panel got.
            if (end == UpgradeEnd::NotRun && BatchInterrupted()) {
                SetRowFailure(&row, kNotStartedText);
                row.detail = "interrupted before its stream began";
            } else if (end == UpgradeEnd::Stopped && BatchInterrupted() &&
                       t.state == UpgradeTargetState::Stopped) {
                row.detail = StoppedAt(stream, size);
            } else if (end == UpgradeEnd::Completed && t.state == UpgradeTargetState::NoAnswer &&
                       BatchInterrupted()) {
                row.detail = "the whole package was sent; interrupted before its answer";
            }
        }
        if (end == UpgradeEnd::WorkerError) {
            // The package itself failed: the streams after this one are not tried.
            for (std::size_t rest = s + 1; rest < streams.size(); ++rest)
                for (const std::string& mac : streams[rest])
                    SetRowFailure(&run.rows[run.rowOfMac[mac]],
                                  UpgradeTargetStatus(UpgradeTargetState::Stopped, 0));
            break;
        }
    }
    if (BatchInterrupted()) Note(o, "zobatch: %s\n", std::string("interrupted: sending stopped"));
    if (o.verify && !BatchInterrupted()) {
        // No chunk is acknowledged: only the version a search shows tells whether the package
        // took. Search again until the wait passes and compare each device's version; a device
        // whose answer was lost but shows its new version is verified too.
        run.session.Discover(o.waitMs, &run.discovery, &run.store);
        for (SBatchRow& row : run.rows) {
            const bool unanswered = !row.answered;
            if (!row.Succeeded() && !unanswered) continue;
            const SVelmoraDevice* now = run.store.FindByMac(row.mac);
            const UpgradeCheck check = CheckUpgradedVersion(!unanswered, before[row.mac], now);
            if (check == UpgradeCheck::Unknown) continue;
            row.detail = before[row.mac] + " -> " + (now ? now->softVersion : std::string("?"));
            if (check == UpgradeCheck::Verified) {
                SetRowResult(&row, 0);
                row.status = kSuccessVerifiedText;
            } else {
                SetRowFailure(&row, UpgradeCheckText(check));
            }
        }
    }
    return run.Print();
}
