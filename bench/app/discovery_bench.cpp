// Benchmark (not a test): discovery through the main window as an installer meets it: the window
// shown, the program run as an ordinary user, and the receive buffer an ordinary user gets.
//
// Cases: 500 panels; 2 000 panels; 10 000 panels; 10 000 panels each on its own address
// answering in three interleaved fragments. Each case runs as root, as the user nobody, and as
// nobody with the receive buffer a default Debian machine grants (212 992 asked, 425 984 given).
//
// Per run the root parent starts panelsim on the devices' host and opens a packet tap on the
// tool's interface, then forks before any QApplication exists. The child restricts itself to
// --cpus CPUs, drops to nobody where the mode says so, creates the application and the window,
// shows it, presses 刷新 and waits until the panels stop coming, prints its line and exits. The
// parent waits and stops the simulator.
//
// What a line says:
//   found/total    records in the store against the panels simulated (the program exits 1 when
//                  any run lost one).
//   last reply     the kernel's arrival time of the last answer datagram on the tool's
//                  interface, as the packet tap stamped it, less the time of the search. The
//                  kernel copies the head of each datagram into the tap's ring; the tool's process
//                  reads it only after the run. That copy still slows the receive path a little
//                  (and so the burst): the loss verdict is best taken with --no-tap as well.
//   shown          the end of the first paint of the total label (1034) whose text carries the
//                  final count, less the last reply; also less the end of the OnSocketMessage
//                  call that stored the last record (which needs no tap).
//   RcvbufErrors   Udp RcvbufErrors of /proc/net/snmp in the tool's namespace, after less before.
//   handler        time inside OnSocketMessage divided by the search answers it handled (answers
//                  = datagrams with the final flag set), and by the datagrams it handled;
//                  "read ahead" counts the answers whose text the socket's preparing threads had
//                  read already (none where the tool may use fewer than four CPUs).
//
// Run inside the harness, as root:
//   scripts/netns-run --topology pair -- bench_app_discovery [--cpus N] [--runs N]
//       [--case 500|2000|10000|10000-own]... [--mode root|nobody|nobody-212992]...
//       [--platform offscreen|xcb] [--busy N] [--no-tap] [--quiet-ms MS]
// --busy N runs N processes that only spin beside the tool (on its CPUs with --cpus); --no-tap
// leaves the packet tap out (no arrival times) to show that it changes nothing.
#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <linux/filter.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/velmorawin.h"
#include "platform/fonts.h"
#include "platform/uiseam.h"
#include "simprocess.h"

namespace {

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;
constexpr int kDebianRmemDefault = 212992;  // net.core.rmem_default and rmem_max of Debian

std::int64_t RealNs() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return std::int64_t{ts.tv_sec} * 1000000000 + ts.tv_nsec;
}

double Ms(std::int64_t ns) {
    return static_cast<double>(ns) / 1e6;
}

struct Case {
    const char* key;
    const char* name;
    int count;
    bool ownAddresses;  // each panel on its own address, 3 interleaved fragments
};

constexpr Case kCases[] = {
    {"500", "500 panels", 500, false},
    {"2000", "2 000 panels", 2000, false},
    {"10000", "10 000 panels", 10000, false},
    {"10000-own", "10 000 panels, own addresses, 3 interleaved fragments", 10000, true},
};

struct Mode {
    const char* key;
    bool asNobody;
    int bufferRequest;  // 0: as large as the user may have
};

constexpr Mode kModes[] = {
    {"root", false, 0},
    {"nobody", true, 0},
    {"nobody-212992", true, kDebianRmemDefault},
};

struct Options {
    std::string platform = "offscreen";
    int cpus = 0;  // 0: every CPU
    int runs = 1;
    int quietMs = 2000;
    int busy = 0;     // processes spinning beside the tool, on its CPUs when --cpus is given
    bool tap = true;  // false: no packet tap, no arrival times (to see that it changes nothing)
    std::vector<const Case*> cases;
    std::vector<const Mode*> modes;
};

// What a child hands its parent for the summary (besides its printed line).
struct Result {
    int ok = 0;  // 1 once the run completed
    int total = 0;
    int found = 0;
    int receiveBuffer = 0;
    long rcvbufErrors = 0;
    long inErrors = 0;
    long socketRead = 0;  // Udp InDatagrams: datagrams the tool's sockets read
    long arrived = 0;     // answer datagrams the tap saw
    long tapDrops = 0;
    long handledDatagrams = 0;
    long handledAnswers = 0;
    long readAhead = 0;  // answers that came read by the socket's preparing threads
    // NaN where there is nothing to measure (no answer seen, final count never painted).
    double lastReplyMs = std::nan("");         // after the search
    double shownMs = std::nan("");             // final count painted, after the last reply
    double grewMs = std::nan("");              // last record stored, after the last reply
    double lastStoredMs = std::nan("");        // last record stored, after the search
    double shownAfterStoredMs = std::nan("");  // final count painted, after the last record
    double handlerUsPerAnswer = 0;
    double handlerUsPerDatagram = 0;
    long peakKiB = 0;
};

// ---------------------------------------------------------------------------------------------
// Kernel counters

// The Udp counters of /proc/net/snmp of the calling process's namespace, by name.
std::map<std::string, long> UdpCounters() {
    std::map<std::string, long> counters;
    std::ifstream in("/proc/net/snmp");
    std::string names, values, line;
    while (std::getline(in, line)) {
        if (line.rfind("Udp:", 0) != 0) continue;
        if (names.empty()) {
            names = line;
        } else {
            values = line;
            break;
        }
    }
    std::istringstream n(names), v(values);
    std::string name, value;
    n >> name;
    v >> value;
    while (n >> name && v >> value) counters[name] = std::strtol(value.c_str(), nullptr, 10);
    return counters;
}

// ---------------------------------------------------------------------------------------------
// Packet tap: every UDP datagram to our port arriving on the tool's interface, stamped by the
// kernel on arrival. Opened by the root parent; read by the child only after its run. The kernel
// copies the first bytes of each into a memory-mapped ring (no copy of the packet is queued), so
// the tap slows the receive path as little as it can; --no-tap shows what is left of that.

struct Tap {
    int fd = -1;
    unsigned char* ring = nullptr;
    std::size_t frameSize = 0;
    std::size_t frameCount = 0;
};

constexpr unsigned kTapFrameSize = 256;  // header, address and 96 bytes of the packet
constexpr unsigned kTapBlockSize = 1u << 16;
constexpr unsigned kTapBlocks = 512;  // 131 072 frames, 32 MiB: several bursts of 30 000

void CloseTap(Tap& tap) {
    if (tap.ring) ::munmap(tap.ring, tap.frameSize * tap.frameCount);
    if (tap.fd >= 0) ::close(tap.fd);
    tap = Tap{};
}

Tap OpenTap(const char* iface) {
    Tap tap;
    tap.fd = ::socket(AF_PACKET, SOCK_DGRAM | SOCK_CLOEXEC, htons(ETH_P_IP));
    if (tap.fd < 0) return tap;
    // From the IP header: UDP, not a later IP fragment, destination port 9999; keep 96 bytes.
    sock_filter code[] = {
        {BPF_LD | BPF_B | BPF_ABS, 0, 0, 9},
        {BPF_JMP | BPF_JEQ | BPF_K, 0, 6, IPPROTO_UDP},
        {BPF_LD | BPF_H | BPF_ABS, 0, 0, 6},
        {BPF_JMP | BPF_JSET | BPF_K, 4, 0, 0x1fff},
        {BPF_LDX | BPF_B | BPF_MSH, 0, 0, 0},
        {BPF_LD | BPF_H | BPF_IND, 0, 0, 2},
        {BPF_JMP | BPF_JEQ | BPF_K, 0, 1, zolink::kLocalPort},
        {BPF_RET | BPF_K, 0, 0, 96},
        {BPF_RET | BPF_K, 0, 0, 0},
    };
    sock_fprog program{static_cast<unsigned short>(std::size(code)), code};
    const int version = TPACKET_V2;
    tpacket_req req{kTapBlockSize, kTapBlocks, kTapFrameSize,
                    kTapBlocks * (kTapBlockSize / kTapFrameSize)};
    sockaddr_ll at{};
    at.sll_family = AF_PACKET;
    at.sll_protocol = htons(ETH_P_IP);
    at.sll_ifindex = static_cast<int>(if_nametoindex(iface));
    if (at.sll_ifindex == 0 ||
        ::setsockopt(tap.fd, SOL_SOCKET, SO_ATTACH_FILTER, &program, sizeof program) != 0 ||
        ::setsockopt(tap.fd, SOL_PACKET, PACKET_VERSION, &version, sizeof version) != 0 ||
        ::setsockopt(tap.fd, SOL_PACKET, PACKET_RX_RING, &req, sizeof req) != 0) {
        CloseTap(tap);
        return tap;
    }
    tap.frameSize = req.tp_frame_size;
    tap.frameCount = req.tp_frame_nr;
    if (::bind(tap.fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) CloseTap(tap);
    return tap;
}

// The ring is mapped only to be read, after the run: once mapped its pages count as the tool's.
bool MapTap(Tap& tap) {
    if (tap.ring) return true;
    if (tap.fd < 0) return false;
    void* ring = ::mmap(nullptr, tap.frameSize * tap.frameCount, PROT_READ | PROT_WRITE, MAP_SHARED,
                        tap.fd, 0);
    if (ring == MAP_FAILED) return false;
    tap.ring = static_cast<unsigned char*>(ring);
    return true;
}

struct TapReport {
    long datagrams = 0;       // search answer datagrams
    std::int64_t lastNs = 0;  // arrival of the last of them
    long drops = 0;           // packets the tap itself lost (its ring was full)
};

// Takes what the ring holds, counting what arrived from sinceNs on, and hands the frames back to
// the kernel.
TapReport ReadTap(Tap& tap, std::int64_t sinceNs) {
    TapReport report;
    if (!MapTap(tap)) return report;
    for (std::size_t i = 0; i < tap.frameCount; ++i) {
        auto* frame = tap.ring + i * tap.frameSize;
        auto* header = reinterpret_cast<tpacket2_hdr*>(frame);
        if (!(__atomic_load_n(&header->tp_status, __ATOMIC_ACQUIRE) & TP_STATUS_USER)) continue;
        const auto* from =
            reinterpret_cast<const sockaddr_ll*>(frame + TPACKET_ALIGN(sizeof(tpacket2_hdr)));
        const unsigned char* packet = frame + header->tp_net;
        const std::size_t got = header->tp_snaplen;
        const std::size_t payload = got >= 20 ? std::size_t{packet[0] & 0x0fu} * 4 + 8 : got;
        if (from->sll_pkttype != PACKET_OUTGOING && got >= payload + zolink::kHeaderSize &&
            packet[payload] == static_cast<unsigned char>(DeviceCommand::Search)) {
            const std::int64_t ns = std::int64_t{header->tp_sec} * 1000000000 + header->tp_nsec;
            if (ns >= sinceNs) {
                ++report.datagrams;
                report.lastNs = std::max(report.lastNs, ns);
            }
        }
        __atomic_store_n(&header->tp_status, TP_STATUS_KERNEL, __ATOMIC_RELEASE);
    }
    tpacket_stats stats{};
    socklen_t length = sizeof stats;
    if (::getsockopt(tap.fd, SOL_PACKET, PACKET_STATISTICS, &stats, &length) == 0)
        report.drops = stats.tp_drops;  // the call also resets them
    return report;
}

// ---------------------------------------------------------------------------------------------
// The child: one discovery through the shown window

// Records every paint of the total label with the count it showed, stamped after the paint.
class TotalPaintWatch : public QObject {
public:
    explicit TotalPaintWatch(CVelmora& w) : m_window(w) {}
    struct Paint {
        int count;
        std::int64_t ns;
    };
    std::vector<Paint> paints;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint) return false;
        const QString text = m_window.GetDlgItemText(IDC_TOTAL);
        const int colon = static_cast<int>(text.lastIndexOf(QLatin1Char(':')));
        bool ok = false;
        const int count = text.mid(colon + 1).toInt(&ok);
        watched->event(event);  // paint now, so the stamp follows it
        if (ok) paints.push_back({count, RealNs()});
        return true;
    }

private:
    CVelmora& m_window;
};

void WaitMs(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The CPUs this process may run on, in order.
std::vector<int> AllowedCpus() {
    std::vector<int> cpus;
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &allowed)) cpus.push_back(cpu);
    return cpus;
}

// Keeps the calling process (and the threads it starts) on the first `count` allowed CPUs.
int RestrictCpus(int count) {
    const std::vector<int> allowed = AllowedCpus();
    if (count <= 0 || static_cast<int>(allowed.size()) < count) return -1;
    cpu_set_t chosen;
    CPU_ZERO(&chosen);
    for (int i = 0; i < count; ++i) CPU_SET(allowed[static_cast<std::size_t>(i)], &chosen);
    return sched_setaffinity(0, sizeof chosen, &chosen);
}

int DropToNobody() {
    if (setgroups(0, nullptr) != 0 || setgid(kNogroup) != 0 || setuid(kNobody) != 0) return -1;
    // Must not be able to regain root.
    if (setuid(0) == 0 || getuid() != kNobody || geteuid() != kNobody) return -1;
    return 0;
}

// Runs in the forked child; returns its exit code (0 all found, 1 panels lost, 2 set-up failed).
int ChildRun(const Options& opt, const Case& c, const Mode& m, const std::string& work, Tap tap,
             int resultFd) {
    Result result;
    result.total = c.count;
    if (opt.cpus > 0 && RestrictCpus(opt.cpus) != 0) {
        std::fprintf(stderr, "cannot restrict the tool to %d CPUs\n", opt.cpus);
        return 2;
    }
    if (m.asNobody && DropToNobody() != 0) {
        std::fprintf(stderr, "cannot drop to the user nobody\n");
        return 2;
    }
    if (::chdir(work.c_str()) != 0) return 2;
    const std::string cache = work + "/.cache";
    ::setenv("HOME", work.c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", work.c_str(), 1);
    ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", opt.platform.c_str(), 1);
    const std::string xauth = work + "/.Xauthority";
    if (std::filesystem::exists(xauth)) ::setenv("XAUTHORITY", xauth.c_str(), 1);

    int argc = 1;
    char name[] = "bench_app_discovery";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    zo::InstallFontSubstitutions();
    zo::UiSeam::SetScripted(true);
    {
        CVelmora w;
        w.Create();
        if (m.bufferRequest > 0) w.Socket().SetReceiveBufferRequest(m.bufferRequest);

        double handlerUs = 0;
        long handledDatagrams = 0, handledAnswers = 0, readAhead = 0;
        std::size_t stored = 0;
        std::int64_t grewNs = 0;
        w.BindMessage(WM_SOCKET_MESSAGE, [&](std::uintptr_t wp, std::intptr_t lp) {
            const auto t = std::chrono::steady_clock::now();
            const std::intptr_t r = w.OnSocketMessage(wp, lp);
            handlerUs +=
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t)
                    .count();
            if (w.deviceStore.Size() != stored) {
                stored = w.deviceStore.Size();
                grewNs = RealNs();
            }
            return r;
        });
        // The window's own search binding, counting what it is handed.
        w.Dispatcher().Bind(DeviceCommand::Search, [&](const ReplyDatagram& reply) {
            ++handledDatagrams;
            if (reply.isFinal) ++handledAnswers;
            if (reply.work != nullptr) ++readAhead;
            w.ParseSearchCmd(reply.body, reply.isFinal, reply.from, reply.work);
        });

        w.show();
        for (int i = 0; i < 200 && !(w.windowHandle() && w.windowHandle()->isExposed()); ++i)
            WaitMs(10);
        WaitMs(300);  // first paints and the fonts settle
        QWidget* total = w.GetDlgItem(IDC_TOTAL);
        if (!total || !w.isVisible()) {
            std::fprintf(stderr, "the main window is not shown\n");
            w.hide();
            return 2;
        }
        TotalPaintWatch watch(w);
        total->installEventFilter(&watch);

        const auto before = UdpCounters();
        const std::int64_t searchNs = RealNs();
        w.ClickDlgItem(IDC_REFRESH);
        result.receiveBuffer = w.Socket().ReceiveBufferSize();

        QEventLoop loop;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const std::int64_t now = RealNs();
            const bool allShown = static_cast<int>(w.deviceStore.Size()) == c.count &&
                                  !watch.paints.empty() && watch.paints.back().count == c.count;
            const std::int64_t since = grewNs ? grewNs : searchNs;
            if (allShown || now - since > std::int64_t{opt.quietMs} * 1000000 ||
                now - searchNs > std::int64_t{120} * 1000000000)
                loop.quit();
        });
        tick.start(10);
        loop.exec();
        tick.stop();
        WaitMs(100);  // a paint of the last count still due
        const auto after = UdpCounters();
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        result.peakKiB = usage.ru_maxrss;
        const TapReport arrivals = ReadTap(tap, searchNs);

        result.found = static_cast<int>(w.deviceStore.Size());
        result.rcvbufErrors = after.at("RcvbufErrors") - before.at("RcvbufErrors");
        result.inErrors = after.at("InErrors") - before.at("InErrors");
        result.socketRead = after.at("InDatagrams") - before.at("InDatagrams");
        result.arrived = arrivals.datagrams;
        result.tapDrops = arrivals.drops;
        result.handledDatagrams = handledDatagrams;
        result.handledAnswers = handledAnswers;
        result.readAhead = readAhead;
        std::int64_t shownNs = 0;
        for (const auto& paint : watch.paints) {
            if (paint.count == result.found && result.found > 0) {
                shownNs = paint.ns;
                break;
            }
        }
        if (shownNs > 0 && grewNs > 0) result.shownAfterStoredMs = Ms(shownNs - grewNs);
        if (grewNs > 0) result.lastStoredMs = Ms(grewNs - searchNs);
        if (arrivals.lastNs > 0) {
            result.lastReplyMs = Ms(arrivals.lastNs - searchNs);
            if (grewNs > 0) result.grewMs = Ms(grewNs - arrivals.lastNs);
            if (shownNs > 0) result.shownMs = Ms(shownNs - arrivals.lastNs);
        }
        if (handledAnswers > 0) result.handlerUsPerAnswer = handlerUs / handledAnswers;
        if (handledDatagrams > 0) result.handlerUsPerDatagram = handlerUs / handledDatagrams;
        total->removeEventFilter(&watch);
        // A shown dialog destroyed while visible sends its focus-out command into the half-
        // destroyed base (ZoDialog::OnCommand after ~ZoDialog): hide it first.
        w.hide();
    }
    result.ok = 1;

    char cpus[48];
    if (opt.cpus > 0)
        std::snprintf(cpus, sizeof cpus, "%d CPUs", opt.cpus);
    else
        std::snprintf(cpus, sizeof cpus, "all CPUs");
    if (opt.busy > 0)
        std::snprintf(cpus + std::strlen(cpus), sizeof cpus - std::strlen(cpus), ", %d busy",
                      opt.busy);
    char arrival[200] = "no packet tap";
    if (opt.tap) {
        std::snprintf(arrival, sizeof arrival,
                      "%ld answer datagrams arrived, the last %.1f ms after the search; final "
                      "total shown %.1f ms after the last reply (last record stored %.1f ms "
                      "after it)",
                      result.arrived, result.lastReplyMs, result.shownMs, result.grewMs);
    }
    std::printf(
        "%s | %s (uid %d), %s, %s: found %d/%d, lost %d; receive buffer %d B; "
        "RcvbufErrors +%ld (InErrors +%ld); %ld datagrams read by the socket, %ld handled; "
        "last record stored %.1f ms after the search; %s; "
        "final total shown %.1f ms after the last record was stored; handler %.2f us per answer "
        "(%ld answers, %ld read ahead), %.2f us per datagram; peak resident %ld KiB%s\n",
        c.name, m.key, static_cast<int>(getuid()), cpus, opt.platform.c_str(), result.found,
        c.count, c.count - result.found, result.receiveBuffer, result.rcvbufErrors, result.inErrors,
        result.socketRead, result.handledDatagrams, result.lastStoredMs, arrival,
        result.shownAfterStoredMs,
        result.handlerUsPerAnswer, result.handledAnswers, result.readAhead,
        result.handlerUsPerDatagram,
        result.peakKiB, result.tapDrops ? " (the tap lost copies: last reply may be early)" : "");
    std::fflush(stdout);
    if (::write(resultFd, &result, sizeof result) != static_cast<ssize_t>(sizeof result)) return 2;
    return result.found == c.count ? 0 : 1;
}

// ---------------------------------------------------------------------------------------------
// The parent: one case and mode

// A private working folder the tool's user owns (its log, settings and single-instance lock).
std::string MakeWorkFolder(bool forNobody) {
    char pattern[] = "/tmp/discobench.XXXXXX";
    if (!::mkdtemp(pattern)) return {};
    std::string folder = pattern;
    if (forNobody) {
        if (::chown(pattern, kNobody, kNogroup) != 0) return {};
        // An X display needs its cookie readable by the tool's user.
        const char* xauth = std::getenv("XAUTHORITY");
        const char* home = std::getenv("HOME");
        const std::string source =
            xauth ? std::string(xauth) : std::string(home ? home : "") + "/.Xauthority";
        const std::string copy = folder + "/.Xauthority";
        std::error_code ec;
        if (std::getenv("DISPLAY") && std::filesystem::copy_file(source, copy, ec)) {
            if (::chown(copy.c_str(), kNobody, kNogroup) != 0) return {};
        }
    }
    return folder;
}

// A loaded PC: processes that only burn CPU, spread one by one over the tool's CPUs when --cpus
// restricts it (so the tool shares them), anywhere otherwise.
std::vector<pid_t> StartSpinners(const Options& opt) {
    std::vector<pid_t> spinners;
    const std::vector<int> allowed = AllowedCpus();
    for (int i = 0; i < opt.busy; ++i) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (opt.cpus > 0 && !allowed.empty()) {
                cpu_set_t one;
                CPU_ZERO(&one);
                CPU_SET(allowed[static_cast<std::size_t>(i % opt.cpus) % allowed.size()], &one);
                sched_setaffinity(0, sizeof one, &one);
            }
            volatile unsigned long spins = 0;
            for (;;) spins = spins + 1;
        }
        if (pid > 0) spinners.push_back(pid);
    }
    return spinners;
}

void StopSpinners(const std::vector<pid_t>& spinners) {
    for (const pid_t pid : spinners) ::kill(pid, SIGKILL);
    for (const pid_t pid : spinners) {
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
}

int RunOne(const Options& opt, const Case& c, const Mode& m, Result* out) {
    const char* devNs = std::getenv("ZO_NETNS_DEV");
    const char* devIface = std::getenv("ZO_DEV_IFACE");
    const char* toolIface = std::getenv("ZO_TOOL_IFACE");
    std::vector<std::string> args{"--count", std::to_string(c.count), "--ip-base", "10.77.1.1/16"};
    if (c.ownAddresses) {
        args.insert(args.end(), {"--add-addresses", devIface ? devIface : "", "--fragment", "3",
                                 "--interleave"});
    }
    panelsim::SimProcess sim;
    if (sim.Start(args, devNs ? devNs : "", 120000) != 0) {
        std::fprintf(stderr, "panelsim did not start\n");
        return 2;
    }
    Tap tap;
    if (opt.tap) tap = OpenTap(toolIface ? toolIface : "");
    if (opt.tap && tap.fd < 0) {
        std::fprintf(stderr, "cannot open the packet tap on %s: %s\n", toolIface ? toolIface : "?",
                     std::strerror(errno));
        return 2;
    }
    const std::string work = MakeWorkFolder(m.asNobody);
    int pipeFds[2];
    if (work.empty() || ::pipe2(pipeFds, O_CLOEXEC) != 0) {
        CloseTap(tap);
        return 2;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    const std::vector<pid_t> spinners = StartSpinners(opt);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        const int code = ChildRun(opt, c, m, work, tap, pipeFds[1]);
        std::fflush(stdout);
        std::fflush(stderr);
        ::_exit(code);  // the parent's objects (the simulator) are not the child's to end
    }
    ::close(pipeFds[1]);
    CloseTap(tap);
    int status = 0;
    if (child > 0) {
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    StopSpinners(spinners);
    Result result;
    const bool got = child > 0 && ::read(pipeFds[0], &result, sizeof result) ==
                                      static_cast<ssize_t>(sizeof result);
    ::close(pipeFds[0]);
    sim.Stop();
    std::error_code ec;
    std::filesystem::remove_all(work, ec);
    if (!got || !result.ok) {
        std::fprintf(stderr, "%s | %s: the tool's run failed (status %d)\n", c.name, m.key, status);
        return 2;
    }
    *out = result;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 2;
}

// ---------------------------------------------------------------------------------------------

int Usage() {
    std::fprintf(stderr,
                 "usage: scripts/netns-run --topology pair -- bench_app_discovery [--cpus N] "
                 "[--runs N]\n       [--case 500|2000|10000|10000-own]... "
                 "[--mode root|nobody|nobody-212992]...\n       [--platform offscreen|xcb] "
                 "[--busy N] [--no-tap] [--quiet-ms MS]\n");
    return 2;
}

int ParseOptions(int argc, char** argv, Options* opt) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (a == "--help" || a == "-h") return Usage();
        if (a == "--no-tap") {
            opt->tap = false;
            continue;
        }
        if (!value) return Usage();
        ++i;
        if (a == "--platform") {
            opt->platform = value;
        } else if (a == "--cpus") {
            opt->cpus = std::atoi(value);
        } else if (a == "--runs") {
            opt->runs = std::max(1, std::atoi(value));
        } else if (a == "--busy") {
            opt->busy = std::max(0, std::atoi(value));
        } else if (a == "--quiet-ms") {
            opt->quietMs = std::max(100, std::atoi(value));
        } else if (a == "--case") {
            const auto* it = std::find_if(std::begin(kCases), std::end(kCases), [&](const Case& c) {
                return c.key == std::string(value);
            });
            if (it == std::end(kCases)) return Usage();
            opt->cases.push_back(it);
        } else if (a == "--mode") {
            const auto* it = std::find_if(std::begin(kModes), std::end(kModes), [&](const Mode& m) {
                return m.key == std::string(value);
            });
            if (it == std::end(kModes)) return Usage();
            opt->modes.push_back(it);
        } else {
            return Usage();
        }
    }
    if (opt->cases.empty())
        for (const Case& c : kCases) opt->cases.push_back(&c);
    if (opt->modes.empty())
        for (const Mode& m : kModes) opt->modes.push_back(&m);
    return 0;
}

// Lowest and highest of the values that could be measured (NaN ones are left out).
struct Span {
    double low = 1e300, high = -1e300;
    void Add(double v) {
        if (std::isnan(v)) return;
        low = std::min(low, v);
        high = std::max(high, v);
    }
    std::string Text(const char* format) const {
        if (high < low) return "-";
        char text[48];
        std::snprintf(text, sizeof text, format, low, high);
        return text;
    }
};

}  // namespace

int main(int argc, char** argv) {
    Options opt;
    if (ParseOptions(argc, argv, &opt) != 0) return 2;
    if (!std::getenv("ZO_NETNS_DEV") || !std::getenv("ZO_TOOL_IFACE")) {
        std::fprintf(stderr, "run me inside scripts/netns-run --topology pair\n");
        return 77;
    }
    if (geteuid() != 0) {
        std::fprintf(stderr, "run me as root: the tool's user is dropped per run\n");
        return 77;
    }
    if (opt.platform != "offscreen" && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        std::fprintf(stderr, "--platform %s needs a display\n", opt.platform.c_str());
        return 2;
    }
    std::printf(
        "targets: 0 lost in every case; final total shown <= 200 ms after the last "
        "reply (10 000 panels); handler <= 10 us per search answer\n");

    struct Summary {
        int runs = 0, lostRuns = 0, worstLost = 0, receiveBuffer = 0;
        long worstRcvbufErrors = 0;
        Span shown, shownAfterStored, handler, lastReply;
    };
    std::map<std::pair<const Case*, const Mode*>, Summary> table;
    int worst = 0;
    for (int run = 0; run < opt.runs; ++run) {
        for (const Case* c : opt.cases) {
            for (const Mode* m : opt.modes) {
                Result r;
                const int code = RunOne(opt, *c, *m, &r);
                worst = std::max(worst, code);
                if (code > 1) continue;
                Summary& s = table[{c, m}];
                ++s.runs;
                s.lostRuns += r.found != r.total;
                s.worstLost = std::max(s.worstLost, r.total - r.found);
                s.worstRcvbufErrors = std::max(s.worstRcvbufErrors, r.rcvbufErrors);
                s.receiveBuffer = r.receiveBuffer;
                s.shown.Add(r.shownMs);
                s.shownAfterStored.Add(r.shownAfterStoredMs);
                s.handler.Add(r.handlerUsPerAnswer);
                s.lastReply.Add(r.lastReplyMs);
            }
        }
    }

    std::printf("\nsummary (%s, %s, %d busy; min-max over %d run%s)\n", opt.platform.c_str(),
                opt.cpus > 0 ? (std::to_string(opt.cpus) + " CPUs").c_str() : "all CPUs", opt.busy,
                opt.runs, opt.runs == 1 ? "" : "s");
    // last reply: after the search; shown: the final total painted, after the last reply and
    // after the last record was stored.
    std::printf("%-56s %-14s %9s %6s %8s %14s %12s %12s %12s\n", "case", "tool", "rcvbuf", "lost",
                "rcvbufE", "last reply ms", "shown ms", "after stored", "us/answer");
    for (const Case* c : opt.cases) {
        for (const Mode* m : opt.modes) {
            const auto it = table.find({c, m});
            if (it == table.end()) {
                std::printf("%-56s %-14s failed to run\n", c->name, m->key);
                continue;
            }
            const Summary& s = it->second;
            std::printf("%-56s %-14s %9d %6d %8ld %14s %12s %12s %12s %s\n", c->name, m->key,
                        s.receiveBuffer, s.worstLost, s.worstRcvbufErrors,
                        s.lastReply.Text("%.0f-%.0f").c_str(), s.shown.Text("%.0f-%.0f").c_str(),
                        s.shownAfterStored.Text("%.0f-%.0f").c_str(),
                        s.handler.Text("%.1f-%.1f").c_str(), s.lostRuns ? "LOST" : "");
        }
    }
    return worst;
}
