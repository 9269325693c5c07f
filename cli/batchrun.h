// The frame every zobatch command runs in: the session, the search and its store, the
// operator's identity, the selected targets and their result rows; the steps shared by the
// commands (search and select, print) and the batch core driven over the session. Qt-free.
#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "batchinventory.h"
#include "batchoptions.h"
#include "batchpreview.h"
#include "batchoutput.h"
#include "batchsession.h"
#include "inventory/devicestore.h"
#include "inventory/discovery.h"
#include "operations/batchcore.h"
#include "operations/identityrequest.h"
#include "parameters/parameterrequest.h"

struct SBatchCommand;

struct SRun {
    const SBatchOptions& o;
    const SBatchCommand* command = nullptr;  // the table's entry being run
    CBatchSession session;
    CDeviceDiscovery discovery;
    CDeviceStore store;
    OperationIdentity identity;  // narrow (code page 936) texts
    std::vector<SVelmoraDevice> targets;
    std::vector<bool> unseen;            // of targets: named by MAC, not found by the search
    std::vector<std::string> inventory;  // --inventory: the panels expected
    std::vector<std::string> missing;    // of the inventory: rows of their own, never sent to
    SPanelList from;                     // --from
    std::vector<SBatchRow> unfound;      // of --from: rows of their own, never sent to
    std::vector<SPreviewRow> preview;    // --dry-run: one per row, what it would be sent
    std::vector<SBatchRow> rows;
    std::unordered_map<std::string, std::size_t> rowOfMac;

    explicit SRun(const SBatchOptions& options) : o(options) {}

    BatchClock::time_point WaitEnd() const;
    ParameterRequestIdentity ParamsIdentity(const std::string& mac) const {
        return {identity.userName, identity.userPassword, identity.localAddress, mac};
    }
    void MakeRows();
    bool AllAnswered() const;
    // The rows (or with --dry-run the preview) on standard output; their exit code.
    int Print();
    // --dry-run: the requests `build` makes for each target, into the preview (nothing is sent).
    void PreviewEach(const std::function<int(SockBuffer*, const SVelmoraDevice&, std::size_t)>& build,
                     const std::string& note = std::string());
    // How long an answer is waited for: --timeout, else the command's own.
    int AnswerMs() const;
};

// "zobatch: WHY" on standard error (kept for --json's error object); kExitUsage.
int Usage(const std::string& why);
// The text on standard error unless quiet.
void Note(const SBatchOptions& o, const char* format, const std::string& text);

// Rows `from` to the last target: an interrupted run never began with them.
void MarkNotStarted(SRun& run, std::size_t from);

// Reads the inventory, resolves the address, reads the password (needsPassword), opens the
// socket and searches. 0, or the exit code with the reason told.
int OpenAndDiscover(SRun& run, bool needsPassword);
// Search and selection before a command acts; 0 with run.targets and run.rows made. A run whose
// selection is missing altogether returns its printed rows' code.
int Prepare(SRun& run);

// Binds the replies of a core run to the dispatcher; by default the operation's command to
// core.OnReply.
using BatchBind = std::function<void(CReplyDispatcher& dispatcher, CBatchCore& core)>;

// Runs `operation` over run.targets on the batch core: one request each, the answers until all
// came or the wait passed, then the repeats the operation allows (--retry), a search first
// where the operation is verified by one; the outcomes go into run.rows.
void RunOnCore(SRun& run, SBatchOperation operation, const BatchBind& bind = {});
// Writes a closed target's outcome into its row.
void SetRowOutcome(SBatchRow* row, const SBatchTargetState& state);
// The same, printed: RunOnCore then run.Print().
int RunResultCommand(SRun& run, SBatchOperation operation, const BatchBind& bind = {});
