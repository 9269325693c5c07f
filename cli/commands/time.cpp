// zobatch time: set the selected panels' clocks (NTP, the PC's time or a given moment).
#include <cstdio>
#include <ctime>

#include "commands/commands.h"
#include "operations/timingrequest.h"

int RunTime(SRun& run) {
    const SBatchOptions& o = run.o;
    if (int(o.ntp) + int(o.pcTime) + int(!o.at.empty()) != 1)
        return Usage("time takes one of --ntp, --pc, --at \"YYYY-MM-DD HH:MM:SS\"");
    TimingSetting setting;
    setting.synPlatformTime = o.platformTime ? 1 : 0;
    if (!o.at.empty()) {
        TimingDateTime t;
        char tail = 0;
        if (std::sscanf(o.at.c_str(), "%d-%d-%d %d:%d:%d%c", &t.year, &t.month, &t.day, &t.hour,
                        &t.minute, &t.second, &tail) != 6 ||
            !IsValidTimingMoment(t, t))
            return Usage("--at takes a real moment as \"YYYY-MM-DD HH:MM:SS\": " + o.at);
        setting.ntp = 0;
        setting.date = t;
        setting.time = t;
    }
    int code = Prepare(run);
    if (code != 0) return code;
    // The PC's clock is read when the requests go out, as the window reads it on the click.
    if (o.pcTime) setting = PcTimeSetting(std::time(nullptr), o.platformTime);
    SBatchOperation op;
    op.command = DeviceCommand::Timing;
    op.build = [&](SockBuffer* b, const SVelmoraDevice& d, std::size_t, int attempt) {
        // A repeat of --pc carries the PC's clock as it is then, not as it was.
        if (o.pcTime && attempt > 0) setting = PcTimeSetting(std::time(nullptr), o.platformTime);
        return BuildTimingRequest(b, run.identity, d, setting);
    };
    // Setting the same clock twice leaves it as once (a given moment or NTP the same way).
    op.repeat = SafeRepeat();
    return RunResultCommand(run, std::move(op));
}
