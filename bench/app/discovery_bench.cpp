// Benchmark (not a test): one refresh against 2000 simulated panels answering at once (and with
// 50 ms of jitter), through the real main window. Reports the time from the search to the last
// record, the datagrams per second through OnSocketMessage and the time each one costs, and the
// program's peak memory with the devices listed, against the idle window as reference.
// Run inside the harness: scripts/netns-run --topology pair -- bench_app_discovery [COUNT]
#include <sys/resource.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/velmorawin.h"
#include "inventory/listctrlex.h"
#include "platform/fonts.h"
#include "platform/uiseam.h"
#include "simprocess.h"

namespace {

using Clock = std::chrono::steady_clock;

long PeakKiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

long CurrentKiB() {
    FILE* f = std::fopen("/proc/self/statm", "r");
    long pages = 0, resident = 0;
    if (f) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

struct Run {
    std::size_t listed = 0;
    double lastRecordMs = -1;  // from the send to the last record
    double firstRecordMs = -1;
    std::size_t datagrams = 0;
    double handlerUs = 0;  // total time inside OnSocketMessage
};

Run Discover(int count, const std::vector<std::string>& extra) {
    Run run;
    const char* devNs = std::getenv("ZO_NETNS_DEV");
    std::vector<std::string> args{"--count", std::to_string(count), "--ip-base", "10.77.1.1/16"};
    args.insert(args.end(), extra.begin(), extra.end());
    panelsim::SimProcess sim;
    if (sim.Start(args, devNs ? devNs : "") != 0) {
        std::fprintf(stderr, "panelsim did not start\n");
        return run;
    }
    CVelmora w;
    w.Create();
    w.BindMessage(WM_SOCKET_MESSAGE, [&](std::uintptr_t wp, std::intptr_t lp) {
        const auto t = Clock::now();
        const std::intptr_t r = w.OnSocketMessage(wp, lp);
        run.handlerUs += std::chrono::duration<double, std::micro>(Clock::now() - t).count();
        ++run.datagrams;
        return r;
    });
    const auto sent = Clock::now();
    w.ClickDlgItem(IDC_REFRESH);
    auto last = sent;
    std::size_t seen = 0;
    QElapsedTimer quiet;
    quiet.start();
    while (quiet.elapsed() < 1500) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const std::size_t n = w.deviceStore.Size();
        if (n != seen) {
            const auto now = Clock::now();
            if (seen == 0)
                run.firstRecordMs = std::chrono::duration<double, std::milli>(now - sent).count();
            seen = n;
            last = now;
            quiet.restart();
        }
    }
    run.listed = seen;
    run.lastRecordMs = std::chrono::duration<double, std::milli>(last - sent).count();
    if (count >= 2000) {
        const long before = CurrentKiB();
        w.OnBnClickedButton_Reset();  // every device gets a row
        QCoreApplication::processEvents();
        std::printf("  rows of the reset view: %d, resident %ld KiB -> %ld KiB\n",
                    w.List()->GetItemCount(), before, CurrentKiB());
    }
    sim.Stop();
    return run;
}

void Report(const char* name, int count, const Run& r) {
    const double spanMs = r.lastRecordMs - r.firstRecordMs;
    std::printf(
        "%s: %zu of %d devices listed; first record %.1f ms, last record %.1f ms after "
        "the send (target 1000 ms: ratio %.3f)\n",
        name, r.listed, count, r.firstRecordMs, r.lastRecordMs, r.lastRecordMs / 1000.0);
    if (r.datagrams > 0) {
        std::printf(
            "  %zu datagrams through OnSocketMessage, %.1f us each inside the handler "
            "(%.0f datagrams/s of handler time); %.0f datagrams/s over the burst\n",
            r.datagrams, r.handlerUs / r.datagrams, 1e6 * r.datagrams / r.handlerUs,
            spanMs > 0 ? 1000.0 * r.datagrams / spanMs : 0.0);
    }
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    zo::InstallFontSubstitutions();
    zo::UiSeam::SetScripted(true);
    if (!std::getenv("ZO_NETNS_DEV")) {
        std::fprintf(stderr, "run me inside scripts/netns-run --topology pair\n");
        return 77;
    }
    const int count = argc > 1 ? std::atoi(argv[1]) : 2000;
    QTemporaryDir work;
    QDir::setCurrent(work.path());
    qputenv("XDG_RUNTIME_DIR", work.path().toLocal8Bit());

    const long idlePeak = [] {
        CVelmora w;
        w.Create();
        return PeakKiB();
    }();
    std::printf("reference: idle main window, peak resident %ld KiB\n", idlePeak);

    int failures = 0;
    const Run burst = Discover(count, {});
    Report("burst", count, burst);
    std::printf("  peak resident with %d devices listed: %ld KiB (%.2f x the idle window)\n", count,
                PeakKiB(), double(PeakKiB()) / double(idlePeak));
    failures += burst.listed != static_cast<std::size_t>(count);
    const Run jitter = Discover(count, {"--jitter-ms", "50"});
    Report("jitter 50 ms", count, jitter);
    failures += jitter.listed != static_cast<std::size_t>(count);
    const Run perSender = Discover(
        count, {"--add-addresses", std::getenv("ZO_DEV_IFACE") ? std::getenv("ZO_DEV_IFACE") : "",
                "--fragment", "3", "--interleave"});
    Report("own addresses, 3 interleaved fragments each", count, perSender);
    failures += perSender.listed != static_cast<std::size_t>(count);
    return failures == 0 ? 0 : 1;
}
