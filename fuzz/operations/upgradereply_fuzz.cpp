// libFuzzer target: the devices' answers to an upgrade, read by the tracker. Three targets on
// two streams; each record is one answer's body behind one byte: bit 1 set first releases the
// last chunk of stream (bit 0), bits 2-4 choose how the streams end for the summary of the
// last record. A target is reported a success only on evidence: an answer 0 after its stream's
// last chunk, no error before, and its stream completed. A device error stays its outcome.
// Seeds: fuzz/operations/corpus/upgradereply_fuzz/; dictionary: fuzz/operations/upgradereply.dict.
#include <cstdint>
#include <string>
#include <vector>

#include "../common/fuzzsupport.h"
#include "inventory/deviceresult.h"
#include "operations/upgradestream.h"

namespace {

struct Evidence {
    bool failed = false;
    bool succeeded = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<UpgradeTarget> targets{
        {0, "AA:BB:CC:DD:EE:01", 0}, {1, "AA:BB:CC:DD:EE:02", 0}, {2, "AA:BB:CC:DD:EE:03", 1}};
    CUpgradeTracker tracker(targets, "10.77.0.1");
    bool released[2] = {false, false};
    Evidence evidence[3];
    std::vector<UpgradeEnd> ends(2, UpgradeEnd::Completed);
    const std::string okText = DeviceResultText(0);

    for (std::string_view record : fuzzsupport::Records(data, size)) {
        if (record.empty()) continue;
        const unsigned head = static_cast<unsigned char>(record[0]);
        record.remove_prefix(1);
        const int stream = static_cast<int>(head & 1u);
        if ((head & 2u) != 0) {
            tracker.MarkLastChunkReleased(stream);
            released[stream] = true;
        }
        ends[0] = static_cast<UpgradeEnd>(((head >> 2) & 7u) % 5u);
        ends[1] = static_cast<UpgradeEnd>(((head >> 5) & 7u) % 5u);

        UpgradeReplyAction action;
        if (tracker.OnReply(record, &action) != kDeviceResultOk) {
            if (action.stream != -1 || action.stopStream) __builtin_trap();
            continue;
        }
        int index = -1;
        for (std::size_t i = 0; i < targets.size(); ++i)
            if (targets[i].mac == action.mac) index = static_cast<int>(i);
        if (index < 0) {
            if (action.stream != -1 || action.stopStream) __builtin_trap();
            continue;
        }
        Evidence& e = evidence[index];
        const int own = targets[static_cast<std::size_t>(index)].stream;
        if (action.stream != own) __builtin_trap();
        const bool ok = action.status == okText;
        if (action.stopStream != (!ok && !released[own])) __builtin_trap();
        if (e.failed) continue;
        if (!ok) {
            e.failed = true;
            e.succeeded = false;
        } else if (released[own]) {
            e.succeeded = true;
        }
    }

    const UpgradeSummary summary = tracker.Summarize(ends);
    if (summary.targets.size() != targets.size()) __builtin_trap();
    if (summary.succeeded + summary.failed + summary.noAnswer + summary.stopped +
            summary.sendFailed != static_cast<int>(targets.size())) {
        __builtin_trap();
    }
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const UpgradeTargetOutcome& t = summary.targets[i];
        const UpgradeEnd end = ends[static_cast<std::size_t>(targets[i].stream)];
        const bool success = t.state == UpgradeTargetState::Succeeded;
        if (success != (evidence[i].succeeded && end == UpgradeEnd::Completed)) __builtin_trap();
        if ((t.state == UpgradeTargetState::Failed) != evidence[i].failed) __builtin_trap();
        if (t.state == UpgradeTargetState::Failed && t.errorCode == 0) __builtin_trap();
        if (t.status.empty() || FormatUpgradeTargetLine(t).find(t.mac) != 0) __builtin_trap();
    }
    if (FormatUpgradeCounts(summary).empty()) __builtin_trap();
    tracker.AwaitsVerdicts(ends);
    return 0;
}
