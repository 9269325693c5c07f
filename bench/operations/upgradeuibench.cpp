// UI responsiveness during an upgrade (a program, not a test): the main window shown (offscreen
// without a display), ten simulated panels found by a refresh, then a batch upgrade of a
// package to all of them while a precise 10 ms timer on the UI thread measures how late each of
// its ticks comes. Prints the lateness's median, p99 and maximum over the stream. Run it as root
// inside the harness:
//   scripts/netns-run --topology pair -- operations_upgrade_ui_bench [MiB] [devices]
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/velmorawin.h"
#include "inventory/listctrlex.h"
#include "operations/updateapkwnd.h"
#include "operations/upgrade.h"
#include "platform/uiseam.h"
#include "simprocess.h"

namespace {

// Treats an unset variable like an empty one, and keeps a null pointer out of std::string.
std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// Keeps the event loop turning while it waits. A plain sleep would block the UI thread, and with
// it the window and the probe timer that is being measured.
void Wait(QApplication& app, int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) app.processEvents(QEventLoop::AllEvents, 5);
}

// Sorts its own copy, so the caller's samples stay in order. The 0.5 rounds to the nearest index:
// for 500 values and p 0.99, 0.99 x 499 + 0.5 = 494.51 picks index 494. No samples give 0.
double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t i = std::min(v.size() - 1, static_cast<std::size_t>(p * (v.size() - 1) + 0.5));
    return v[i];
}

}  // namespace

int main(int argc, char** argv) {
    if (Env("ZO_NETNS_DEV").empty()) {
        std::fprintf(stderr, "run inside: scripts/netns-run --topology pair -- %s\n", argv[0]);
        return 77;
    }
    // Must come before the QApplication is constructed, since that is when Qt picks its platform
    // plugin.
    if (Env("DISPLAY").empty() && Env("WAYLAND_DISPLAY").empty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const int mib = argc > 1 ? std::atoi(argv[1]) : 4;
    const int count = argc > 2 ? std::atoi(argv[2]) : 10;
    QApplication app(argc, argv);
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    qputenv("XDG_RUNTIME_DIR", dir.path().toLocal8Bit());
    zo::UiSeam::SetScripted(true);

    panelsim::SimProcess sim;
    if (sim.Start({"--count", std::to_string(count), "--ip-base", "10.77.1.1/16",
                   "--add-addresses", Env("ZO_DEV_IFACE")},
                  Env("ZO_NETNS_DEV")) != 0) {
        std::fprintf(stderr, "panelsim did not start\n");
        return 1;
    }
    CVelmora w;
    w.Create();
    w.show();
    w.SetDlgItemText(IDC_EDIT_USER, QStringLiteral("admin"));
    w.SetDlgItemText(IDC_EDIT_PASSWORD, QStringLiteral("123456"));
    w.ClickDlgItem(IDC_REFRESH);
    QElapsedTimer found;
    found.start();
    while (w.List()->GetItemCount() < std::min(count, 10) && found.elapsed() < 10000) Wait(app, 20);
    const int rows = w.List()->GetItemCount();
    for (int row = 0; row < rows; ++row) w.List()->SetItemCheck(row, true);
    w.OnItemCheck(1, 0);

    const QString package = dir.filePath(QStringLiteral("package.bin"));
    {
        // The file closes at the end of this scope, so the whole package is written before the
        // dialog is given its path.
        QFile out(package);
        if (!out.open(QIODevice::WriteOnly)) return 1;
        QByteArray block(1 << 20, '\0');
        for (int i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 131);
        for (int k = 0; k < mib; ++k) out.write(block);
    }
    // Queued before the click that starts the upgrade, because that click is handled on this same
    // thread. Likewise the IDYES answer is queued before IDOK is clicked.
    zo::UiSeam::QueueDialog([package](zo::ZoDialog& d) {
        d.SetDlgItemText(CUpdateAPKWnd::IDC_EDIT_FILE, package);
        zo::UiSeam::QueueAnswer(zo::IDYES);
        d.ClickDlgItem(zo::IDOK);
        return zo::IDCANCEL;
    });

    std::vector<double> lateness;
    QElapsedTimer clock;
    QTimer probe;
    // Qt's default coarse timer may shift its ticks by some percent, which would show up as
    // lateness here.
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(10);
    qint64 last = 0;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        // Lateness is the gap since the previous tick less the 10 ms interval: a 25 ms gap records
        // 15, an early tick 0. The first tick has no predecessor and is only remembered.
        if (last != 0) lateness.push_back(std::max(0.0, (now - last) / 1e6 - 10.0));
        last = now;
    });
    // The clock and probe start before the click, so time spent handling the click itself is
    // sampled too.
    clock.start();
    probe.start();
    QElapsedTimer wall;
    wall.start();
    w.ClickDlgItem(IDC_UPDATEAPK);
    while (w.upgradeJob->Running()) Wait(app, 5);
    const double seconds = wall.elapsed() / 1000.0;
    probe.stop();

    // Rounded up to whole chunks of 32768 bytes: 4 MiB gives 128, and a floor of (128 x 30 + 500)
    // / 1000 = 4.34 s.
    const int chunks = (mib * 1048576 + 32767) / 32768;
    std::printf("upgrade of %d MiB to %d devices (%d rows): %d chunks in %.2f s, floor %.2f s\n",
                mib, count, rows, chunks, seconds, (chunks * 30 + 500) / 1000.0);
    std::printf("UI timer lateness over %zu ticks of 10 ms: median %.2f ms, p99 %.2f ms, max %.2f ms"
                " (target p99 <= 20 ms)\n",
                lateness.size(), Percentile(lateness, 0.5), Percentile(lateness, 0.99),
                lateness.empty() ? 0.0 : *std::max_element(lateness.begin(), lateness.end()));
    sim.Stop();
    // The exit status does not depend on the lateness; the target is printed for the reader to
    // compare.
    return 0;
}
