// Benchmark of the device list: building the reset view of 2 000 devices (every row with its
// check box and five buttons), scrolling it, and the peak memory, against the reference of one
// child widget per check box and per button row. Each variant runs in a process of its own.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "inventory/devicefilter.h"
#include "inventory/devicestore.h"
#include "inventory/listctrlex.h"

namespace {
constexpr int kDevices = 2000;
constexpr int kScrollSteps = 200;

long PeakKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void FillStore(CDeviceStore& store) {
    for (int i = 0; i < kDevices; ++i) {
        auto d = std::make_unique<SVelmoraDevice>();
        d->number = store.NextNumber();
        char mac[32];
        std::snprintf(mac, sizeof mac, "00:1A:2B:3C:%02X:%02X", (i >> 8) & 0xFF, i & 0xFF);
        d->netWorkMacAddress = mac;
        d->deviceId = "ZF" + std::to_string(20230000 + i);
        d->deviceModel = "ZF-8000";
        d->softVersion = "V3.2.1_build20230508";
        d->netWorkIpAddress =
            "192.168." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1);
        store.Append(std::move(d));
    }
}

// Scrolls through the list a page at a time, painting each; milliseconds per step.
double ScrollMs(QAbstractItemView* view) {
    QScrollBar* bar = view->verticalScrollBar();
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kScrollSteps; ++i) {
        bar->setValue((i * 37) % (bar->maximum() + 1));
        view->viewport()->repaint();
    }
    return timer.nsecsElapsed() / 1e6 / kScrollSteps;
}

struct Figures {
    double buildMs = 0;
    double scrollMs = 0;
    long peakDeltaKiB = 0;
    long peakKiB = 0;
    double lookupUs = 0;        // FindDeviceByMac over the whole view
    double linearLookupUs = 0;  // the same by walking the rows
};

// Looks every device up by MAC in the list, once through the list's index and once by walking
// the rows in order; microseconds per lookup.
void MeasureLookups(const CListCtrlEx& list, const CDeviceStore& store, Figures* f) {
    const std::size_t n = store.Size();
    QElapsedTimer timer;
    timer.start();
    for (std::size_t i = 0; i < n; ++i) {
        if (list.FindDeviceByMac(store.At(i)->netWorkMacAddress) != store.At(i)) std::abort();
    }
    f->lookupUs = timer.nsecsElapsed() / 1e3 / n;
    timer.restart();
    for (std::size_t i = 0; i < n; ++i) {
        const std::string& mac = store.At(i)->netWorkMacAddress;
        SVelmoraDevice* found = nullptr;
        for (int row = 0; row < list.GetItemCount() && !found; ++row) {
            SVelmoraDevice* d = list.GetItemData(row);
            if (d && d->netWorkMacAddress == mac) found = d;
        }
        if (found != store.At(i)) std::abort();
    }
    f->linearLookupUs = timer.nsecsElapsed() / 1e3 / n;
}

Figures RunPainted(bool oneByOne) {
    CDeviceStore store;
    FillStore(store);
    CListCtrlEx list;
    list.InsertDeviceColumns();
    list.SetRowHeight(25);
    list.resize(1320, 330);
    list.show();
    QApplication::processEvents();
    const long before = PeakKiB();
    QElapsedTimer timer;
    timer.start();
    if (oneByOne) {
        for (const DeviceRowSpec& row : DeviceResetRows(store)) list.AppendDeviceRow(row);
    } else {
        list.SetDeviceRows(DeviceResetRows(store));
    }
    list.viewport()->repaint();
    QApplication::processEvents();
    Figures f;
    f.buildMs = timer.nsecsElapsed() / 1e6;
    if (list.GetItemCount() != kDevices) std::abort();
    f.scrollMs = ScrollMs(&list);
    MeasureLookups(list, store, &f);
    f.peakKiB = PeakKiB();
    f.peakDeltaKiB = f.peakKiB - before;
    return f;
}

// The reference: a table with a real check box and five real buttons in every row.
Figures RunChildWidgets() {
    CDeviceStore store;
    FillStore(store);
    QTableWidget table(0, kDeviceListColumns);
    for (int c = 0; c < kDeviceListColumns; ++c)
        table.setColumnWidth(c, c == kColumnOperations ? 170 : 120);
    table.verticalHeader()->setDefaultSectionSize(25);
    table.verticalHeader()->hide();
    table.resize(1320, 330);
    table.show();
    QApplication::processEvents();
    const long before = PeakKiB();
    QElapsedTimer timer;
    timer.start();
    const auto rows = DeviceResetRows(store);
    table.setRowCount(static_cast<int>(rows.size()));
    const char* captions[] = {"设置", "详情", "升级", "参数", "日志"};
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const SVelmoraDevice& d = *rows[r].device;
        table.setCellWidget(r, kColumnCheck, new QCheckBox);
        table.setItem(r, kColumnNumber, new QTableWidgetItem(QString::number(rows[r].shownNumber)));
        table.setItem(r, kColumnSerial, new QTableWidgetItem(QString::fromStdString(d.deviceId)));
        table.setItem(r, kColumnModel, new QTableWidgetItem(QString::fromStdString(d.deviceModel)));
        table.setItem(r, kColumnSoftVersion,
                      new QTableWidgetItem(QString::fromStdString(d.softVersion)));
        table.setItem(r, kColumnMac,
                      new QTableWidgetItem(QString::fromStdString(d.netWorkMacAddress)));
        table.setItem(r, kColumnIp,
                      new QTableWidgetItem(QString::fromStdString(d.netWorkIpAddress)));
        auto* cell = new QWidget;
        auto* layout = new QHBoxLayout(cell);
        layout->setContentsMargins(4, 4, 4, 4);
        layout->setSpacing(3);
        for (const char* caption : captions)
            layout->addWidget(new QPushButton(QString::fromUtf8(caption)));
        table.setCellWidget(r, kColumnOperations, cell);
        table.setItem(r, kColumnStatus, new QTableWidgetItem(QStringLiteral("在线")));
    }
    table.viewport()->repaint();
    QApplication::processEvents();
    Figures f;
    f.buildMs = timer.nsecsElapsed() / 1e6;
    f.scrollMs = ScrollMs(&table);
    f.peakKiB = PeakKiB();
    f.peakDeltaKiB = f.peakKiB - before;
    return f;
}

// Runs one variant in a child process and reads its figures back through a pipe.
bool Measure(const char* variant, int argc, char** argv, Figures* out) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        close(fds[0]);
        QApplication app(argc, argv);
        Figures f;
        if (std::strcmp(variant, "painted") == 0)
            f = RunPainted(false);
        else if (std::strcmp(variant, "painted-appended") == 0)
            f = RunPainted(true);
        else
            f = RunChildWidgets();
        const ssize_t n = write(fds[1], &f, sizeof f);
        _exit(n == static_cast<ssize_t>(sizeof f) ? 0 : 1);
    }
    close(fds[1]);
    const ssize_t n = read(fds[0], out, sizeof *out);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return n == static_cast<ssize_t>(sizeof *out) && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    int repeats = 3;
    if (argc > 1) repeats = std::max(1, std::atoi(argv[1]));

    std::printf("device list, %d devices, best of %d runs (offscreen)\n", kDevices, repeats);
    std::printf("%-34s %10s %15s %10s %10s\n", "variant", "build ms", "scroll ms/step", "peak MiB",
                "rows +MiB");
    Figures results[3];
    const char* variants[] = {"painted", "painted-appended", "child-widgets"};
    const char* names[] = {"painted rows, one reset", "painted rows, appended one by one",
                           "reference: child widgets per row"};
    for (int v = 0; v < 3; ++v) {
        Figures best;
        for (int r = 0; r < repeats; ++r) {
            Figures f;
            if (!Measure(variants[v], argc, argv, &f)) {
                std::fprintf(stderr, "variant %s failed\n", variants[v]);
                return 1;
            }
            if (r == 0 || f.buildMs < best.buildMs) best.buildMs = f.buildMs;
            if (r == 0 || f.scrollMs < best.scrollMs) best.scrollMs = f.scrollMs;
            if (r == 0 || f.peakDeltaKiB < best.peakDeltaKiB) best.peakDeltaKiB = f.peakDeltaKiB;
            if (r == 0 || f.peakKiB < best.peakKiB) best.peakKiB = f.peakKiB;
            if (r == 0 || f.lookupUs < best.lookupUs) best.lookupUs = f.lookupUs;
            if (r == 0 || f.linearLookupUs < best.linearLookupUs)
                best.linearLookupUs = f.linearLookupUs;
        }
        results[v] = best;
        std::printf("%-34s %10.2f %15.3f %10.1f %10.1f\n", names[v], best.buildMs, best.scrollMs,
                    best.peakKiB / 1024.0, best.peakDeltaKiB / 1024.0);
    }
    const Figures& ref = results[2];
    std::printf(
        "FindDeviceByMac in the %d-row view: %.3f us a lookup (index built on first use); "
        "walking the rows: %.3f us; ratio %.4f\n",
        kDevices, results[0].lookupUs, results[0].linearLookupUs,
        results[0].lookupUs / results[0].linearLookupUs);
    std::printf("build time vs reference: %.4f (one reset), %.4f (appended); target 200 ms: %s\n",
                results[0].buildMs / ref.buildMs, results[1].buildMs / ref.buildMs,
                results[0].buildMs < 200.0 ? "met" : "missed");
    std::printf("scroll step vs reference: %.4f; memory of the rows vs reference: %.4f\n",
                results[0].scrollMs / ref.scrollMs,
                ref.peakDeltaKiB > 0 ? double(results[0].peakDeltaKiB) / ref.peakDeltaKiB : 0.0);
    return 0;
}
