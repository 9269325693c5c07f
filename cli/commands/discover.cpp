// zobatch discover: every panel that answers the search, and what the search received.
#include <cstdio>

#include "batchselect.h"
#include "commands/commands.h"

int RunDiscover(SRun& run) {
    const int code = OpenAndDiscover(run, false);
    if (code != 0) return code;
    std::vector<const SVelmoraDevice*> devices;
    for (std::size_t i = 0; i < run.store.Size(); ++i) devices.push_back(run.store.At(i));
    SDiscoverySummary summary;
    summary.stats = run.discovery.Stats();
    summary.evictedSenders = run.discovery.Accumulator().EvictedSenders();
    summary.datagramsReceived = run.session.RepliesReceived();
    summary.drops = run.session.SearchDrops();
    PrintDevices(devices, run.o.format, run.o.stats ? &summary : nullptr, stdout);
    if (run.o.verbosity > 0 && run.session.RepliesReceived() > 0) {
        std::fprintf(stderr, "zobatch: %zu datagrams; list printed %.1f ms after the last\n",
                     run.session.RepliesReceived(),
                     std::chrono::duration<double, std::milli>(BatchClock::now() -
                                                               run.session.LastReplyTime())
                         .count());
    }
    // The inventory's panels that did not answer are named, and fail the run.
    std::size_t missing = 0;
    const std::unordered_set<std::string> found = FoundMacs(run.store);
    for (const std::string& mac : run.inventory) {
        if (found.count(mac) != 0) continue;
        if (missing++ == 0) std::fprintf(stderr, "zobatch: not found (in the inventory, no answer):\n");
        std::fprintf(stderr, "  %s\n", TerminalText(mac).c_str());
    }
    if (missing > 0)
        std::fprintf(stderr, "zobatch: %zu of the %zu panels of the inventory not found\n", missing,
                     run.inventory.size());
    // A list that may miss panels is no complete answer.
    if (missing > 0 || run.session.SearchDrops().Total() > 0 || run.discovery.Stats().fullStore > 0)
        return kExitDeviceError;
    if (run.o.expect > 0 && run.store.Size() < run.o.expect) {
        std::fprintf(stderr, "zobatch: %zu of the %zu panels expected answered within the wait\n",
                     run.store.Size(), run.o.expect);
        return kExitDeviceError;
    }
    return kExitOk;
}
