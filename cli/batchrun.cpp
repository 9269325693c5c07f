// The frame of a zobatch run and the batch core driven over its session.
#include "batchrun.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>

#include "batcherror.h"
#include "batchfiles.h"
#include "batchinterrupt.h"
#include "batchinventory.h"
#include "batchsecret.h"
#include "batchselect.h"
#include "commands/commands.h"
#include "parameters/cp936text.h"

using std::chrono::milliseconds;

int SRun::AnswerMs() const {
    if (o.timeoutMs >= 0) return o.timeoutMs;
    return command != nullptr && command->answerMs > 0 ? command->answerMs : kDefaultAnswerMs;
}

BatchClock::time_point SRun::WaitEnd() const { return BatchClock::now() + milliseconds(AnswerMs()); }

void SRun::PreviewEach(
    const std::function<int(SockBuffer*, const SVelmoraDevice&, std::size_t)>& build,
    const std::string& note) {
    SockBuffer* buffer = session.SendBuffer();
    for (std::size_t i = 0; i < targets.size() && i < preview.size(); ++i) {
        if (build(buffer, targets[i], i) != 0) {
            preview[i].note = "the request cannot be built for this panel";
            continue;
        }
        preview[i].requests.push_back(PreviewOfRequest(buffer, note));
    }
}

void SRun::MakeRows() {
    rows.clear();
    rowOfMac.clear();
    for (const SVelmoraDevice& d : targets) {
        rowOfMac.emplace(d.netWorkMacAddress, rows.size());
        rows.push_back(RowOfDevice(d));
    }
    // Behind the targets: the commands' loops go over the targets alone.
    for (const std::string& mac : missing) {
        SBatchRow row;
        row.mac = mac;
        SetRowFailure(&row, kNotFoundText);
        row.detail = "in the inventory, did not answer the search";
        rows.push_back(std::move(row));
    }
    rows.insert(rows.end(), unfound.begin(), unfound.end());
    preview.clear();
    if (!o.dryRun) return;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SPreviewRow p{rows[i].mac, rows[i].ip, rows[i].sn, {}, {}};
        if (i >= targets.size()) p.note = "not found by the search: nothing would be sent";
        preview.push_back(std::move(p));
    }
}

bool SRun::AllAnswered() const {
    for (const SBatchRow& r : rows)
        if (!r.answered) return false;
    return true;
}

int SRun::Print() {
    if (o.dryRun) return PrintPreview(preview, o.format, stdout);
    const int code = PrintRows(rows, o.format, stdout);
    if (o.verbosity > 0 && session.RepliesReceived() > 0) {
        const double tail =
            std::chrono::duration<double, std::milli>(BatchClock::now() - session.LastReplyTime())
                .count();
        std::fprintf(stderr, "zobatch: %zu replies; results printed %.1f ms after the last\n",
                     session.RepliesReceived(), tail);
    }
    return code;
}

int Usage(const std::string& why) { return ReportFailure(kExitUsage, why); }

void MarkNotStarted(SRun& run, std::size_t from) {
    for (std::size_t i = from; i < run.targets.size(); ++i) {
        SetRowFailure(&run.rows[i], kNotStartedText);
        run.rows[i].detail = "interrupted before its turn: nothing sent";
    }
}

void Note(const SBatchOptions& o, const char* format, const std::string& text) {
    if (o.verbosity >= 0) std::fprintf(stderr, format, text.c_str());
}

int OpenAndDiscover(SRun& run, bool needsPassword) {
    const SBatchOptions& o = run.o;
    if (!o.inventoryFile.empty()) {
        std::ifstream in(o.inventoryFile, std::ios::binary);
        if (!in) return Usage("cannot read the inventory " + o.inventoryFile);
        const std::string text((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        std::string why;
        if (ReadInventory(text, &run.inventory, &why) != 0)
            return Usage("the inventory " + o.inventoryFile + ": " + why);
    }
    // Read before the port is taken: in `zobatch discover | zobatch CMD --from -` the first
    // holds port 9999 until its output ends.
    if (!o.fromFile.empty()) {
        const std::string name = o.fromFile == "-" ? "standard input" : o.fromFile;
        std::string text, why;
        if (!ReadWholeFile(o.fromFile, &text)) return Usage("--from: cannot read " + name);
        if (ReadPanelList(text, &run.from, &why) != 0) return Usage("--from " + name + ": " + why);
    }
    std::string local, error;
    int code = ResolveLocalAddress(o.address, o.interfaceName, &local, &error);
    if (code != 0) return ReportFailure(code, error);
    if (needsPassword) {
        std::string password;
        code = ReadPassword(o, &password, &error);
        if (code != 0) return Usage(error);
        run.identity.userName = Utf8ToCp936(o.user);
        run.identity.userPassword = Utf8ToCp936(password);
    }
    run.identity.localAddress = local;
    const int opened = run.session.Open(local);
    const std::string port = std::to_string(zolink::kLocalPort);
    if (opened == EADDRINUSE)
        return ReportFailure(kExitNetwork,
                             "UDP port " + port + " on " + local +
                                 " is already in use by another program (is the "
                                 "ZOBatchConfiguration window open?); close it and try again");
    if (opened != 0)
        return ReportFailure(kExitNetwork, "cannot use address " + local + " port " + port + ": " +
                                               (opened > 0 ? std::strerror(opened) : "no memory"));
    if (o.verbosity > 0)
        std::fprintf(stderr, "zobatch: searching from %s for %d ms\n", local.c_str(), o.waitMs);
    if (run.session.Discover(o.waitMs, &run.discovery, &run.store, o.expect) != 0)
        return ReportFailure(kExitNetwork, "the search could not be sent from " + local);
    // Panels whose answers were lost are not listed, so not selected: the operator must know.
    const std::uint64_t lost = run.session.SearchDrops().Total();
    if (lost > 0)
        std::fprintf(stderr,
                     "zobatch: %llu answers could not be received (receive buffer full); some "
                     "panels may be missing: search again\n",
                     static_cast<unsigned long long>(lost));
    if (run.discovery.Stats().fullStore > 0)
        std::fprintf(stderr, "zobatch: the list is full (%zu panels); further panels are missing\n",
                     run.store.Size());
    return 0;
}

int Prepare(SRun& run) {
    if (!run.o.HasSelection())
        return Usage(
            "no devices selected: give --all, --mac, --ip, --sn, --model, --version or --from");
    int code = OpenAndDiscover(run, run.command == nullptr || run.command->needsPassword);
    if (code != 0) return code;
    if (BatchInterrupted()) {
        std::fprintf(stderr, "zobatch: interrupted during the search; nothing was sent\n");
        return kExitInterrupted;
    }
    run.targets = Select(run.o, run.inventory, run.from, run.store);
    run.missing = MissingFromInventory(run.o, run.inventory, run.store);
    if (!run.o.fromFile.empty()) run.unfound = UnfoundListRows(run.from, run.store, run.missing);
    run.unseen.clear();
    for (const SVelmoraDevice& d : run.targets)
        run.unseen.push_back(run.store.FindByMac(d.netWorkMacAddress) == nullptr);
    if (run.targets.empty() && (!run.missing.empty() || !run.unfound.empty())) {
        run.MakeRows();
        return run.Print();  // nothing to act on: every panel named is missing
    }
    if (run.targets.empty())
        return Usage("the selection matches none of the " + std::to_string(run.store.Size()) +
                     " devices found");
    run.MakeRows();
    if (run.o.verbosity > 0)
        std::fprintf(stderr, "zobatch: %zu panels selected; each answer is waited for up to %d ms\n",
                     run.targets.size(), run.AnswerMs());
    return 0;
}

namespace {

class CSessionSender : public IBatchSender {
public:
    explicit CSessionSender(CBatchSession& session) : m_session(session) {}
    int Send(const SockBuffer* buffer) override { return m_session.Send(buffer); }

private:
    CBatchSession& m_session;
};

// A search of its own (the run's list stays as the selection saw it); every device found is
// shown to the core.
void SearchForCore(SRun& run, CBatchCore& core) {
    CDeviceDiscovery discovery;
    CDeviceStore store;
    if (run.o.verbosity > 0)
        std::fprintf(stderr, "zobatch: searching for %zu unanswered devices\n",
                     core.OpenTargets().size());
    if (run.session.Discover(run.o.waitMs, &discovery, &store) != 0) return;
    for (std::size_t i = 0; i < store.Size(); ++i) core.OnSearchFound(*store.At(i));
}

}  // namespace

void SetRowOutcome(SBatchRow* row, const SBatchTargetState& state) {
    switch (state.outcome) {
        case BatchOutcome::Open:
            return;
        case BatchOutcome::NoAnswer:
            row->answered = false;
            row->sentNoAnswer = state.possiblyDelivered;
            break;
        case BatchOutcome::Success:
        case BatchOutcome::SuccessVerified:
        case BatchOutcome::DeviceError:
            row->answered = true;
            row->code = state.errorCode;
            break;
        default:  // a failure here: the request never left, the work failed, or stopped
            row->answered = true;
            row->code = -1;
    }
    row->status = state.status;
    if (!state.detail.empty()) row->detail = state.detail;
}

void RunOnCore(SRun& run, SBatchOperation operation, const BatchBind& bind) {
    if (run.o.dryRun) {
        run.PreviewEach([&](SockBuffer* b, const SVelmoraDevice& d, std::size_t i) {
            return operation.build(b, d, i, 0);
        });
        return;
    }
    CSessionSender sender(run.session);
    const DeviceCommand command = operation.command;
    CBatchCore core(run.targets, std::move(operation), sender, run.identity.localAddress);
    core.SetRetries(run.o.retries);
    for (std::size_t i = 0; i < run.unseen.size(); ++i)
        if (run.unseen[i]) core.SetUnseen(i);
    core.SetOutcome([&](std::size_t i, const SBatchTargetState& state) {
        SetRowOutcome(&run.rows[i], state);
    });
    CReplyDispatcher dispatcher;
    if (bind) {
        bind(dispatcher, core);
    } else {
        dispatcher.Bind(command, [&](const ReplyDatagram& reply) {
            core.OnReply(std::string_view(reply.body, reply.bodyLength));
        });
    }
    if (BatchInterrupted()) {
        // Nothing went out: every target is stopped before its request.
        core.Stop();
        for (SBatchRow& row : run.rows)
            if (row.detail.empty() && row.answered && row.code == -1)
                row.detail = "interrupted before its request was sent";
        return;
    }
    core.SendAll();
    run.session.Receive(dispatcher, run.WaitEnd(), [&] { return core.Done(); });
    // Interrupted: no repeat; the requests that went out and are unanswered are told as such.
    while (!core.Done() && !BatchInterrupted()) {
        if (core.WantsSearch()) {
            SearchForCore(run, core);
            if (core.Done() || BatchInterrupted()) break;
        }
        const std::size_t asked = core.Retry();
        if (asked == 0) break;
        if (run.o.verbosity > 0)
            std::fprintf(stderr, "zobatch: %zu devices asked again\n", asked);
        run.session.Receive(dispatcher,
                            BatchClock::now() + milliseconds(core.RetryWaitMs(run.AnswerMs())),
                            [&] { return core.Done(); });
    }
    core.CloseUnanswered();
}

int RunResultCommand(SRun& run, SBatchOperation operation, const BatchBind& bind) {
    RunOnCore(run, std::move(operation), bind);
    return run.Print();
}
