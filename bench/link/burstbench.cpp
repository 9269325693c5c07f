// Receive path under a burst: one search answered at once by thousands of simulated panels.
// Reports how many answers reached the (simulated) UI thread, the receive buffer the system gave,
// the system's count of datagrams dropped for a full receive buffer (Udp RcvbufErrors of
// /proc/net/snmp, before and after each round), the time from the send to the last answer, and
// the heap allocations per datagram once the first round has warmed the path up (the socket, the
// notifications and the log lines together; the target is none). Opens sockets: run it only
// inside scripts/netns-run.
//
//   scripts/netns-run --topology pair -- build/bin/link_burst_bench [--count 2000] [--rounds 5]
//       [--rcvbuf BYTES] [--busy-ms MS] [--handler-us U] [--raw] [--no-log-lines]
//       [-- panelsim options such as --reply broadcast --fragment 2]
//
// The devices are panelsim in the devices' namespace (--raw: a plain sender thread there
// instead). --rcvbuf is the receive buffer asked for as an ordinary user asks (default 212992,
// Debian's net.core.rmem_max, which such a user gets doubled; 0: as large as allowed, beyond
// the limit when privileged). --busy-ms keeps the UI thread busy for MS after each search before
// it takes anything, as a repaint would (default 500). --handler-us adds U microseconds of work
// per datagram on the UI thread. --no-log-lines drops the log lines before they are formatted,
// so the allocation figure is the socket's and the notifications' alone.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zolog/zolog.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "link/broadcast.h"
#include "link/datagram.h"
#include "link/request.h"

#ifdef ZO_HAVE_PANELSIM
#include "simprocess.h"
#endif

// Every allocation of the process goes through malloc, calloc or realloc: counted while asked.
extern "C" void* __libc_malloc(std::size_t);
extern "C" void* __libc_calloc(std::size_t, std::size_t);
extern "C" void* __libc_realloc(void*, std::size_t);

namespace {
std::atomic<bool> gCounting{false};
std::atomic<long> gAllocations{0};
inline void Count() {
    if (gCounting.load(std::memory_order_relaxed))
        gAllocations.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

extern "C" void* malloc(std::size_t n) {
    Count();
    return __libc_malloc(n);
}
extern "C" void* calloc(std::size_t count, std::size_t n) {
    Count();
    return __libc_calloc(count, n);
}
extern "C" void* realloc(void* p, std::size_t n) {
    Count();
    return __libc_realloc(p, n);
}

namespace {

using Clock = std::chrono::steady_clock;

// The UI thread as the main window is: the callback posts an event and returns; on the event the
// UI thread takes datagrams with TryRecvFrom until EAGAIN.
class Consumer {
public:
    explicit Consumer(BroadcastSocket& socket) : socket_(socket) {}
    ~Consumer() { socket_.CloseSocket(); }
    static void Notify(void* self) { static_cast<Consumer*>(self)->Post(); }

    // Waits up to `idle` for an event, then runs `handle` for every datagram taken on it.
    template <typename Handle>
    bool HandleEvent(std::chrono::milliseconds idle, SockBuffer* buffer, Handle handle) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            if (!changed_.wait_for(lock, idle, [&] { return posted_; })) return false;
            posted_ = false;
        }
        for (;;) {
            ClearSockBuffer(buffer);
            sockaddr_in from{};
            if (socket_.TryRecvFrom(buffer, &from) != 0) break;
            handle(from);
        }
        return true;
    }

private:
    void Post() {
        std::lock_guard<std::mutex> lock(mutex_);
        posted_ = true;
        changed_.notify_all();
    }

    BroadcastSocket& socket_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool posted_ = false;
};

// Udp RcvbufErrors of this namespace: datagrams the system dropped for a full receive buffer.
long RcvbufErrors() {
    std::ifstream snmp("/proc/net/snmp");
    std::string names, values;
    while (std::getline(snmp, names)) {
        if (names.rfind("Udp:", 0) != 0 || !std::getline(snmp, values)) continue;
        std::istringstream n(names), v(values);
        std::string name, value;
        while (n >> name && v >> value) {
            if (name == "RcvbufErrors") return std::stol(value);
        }
    }
    return -1;
}

// --raw: answers every datagram on port 9090 with `count` search-sized datagrams at once.
class RawDevices {
public:
    RawDevices(const char* ns, int count) : count_(count) {
        std::thread maker([&] {
            const int nsFd = ::open((std::string("/run/netns/") + ns).c_str(), O_RDONLY);
            if (nsFd < 0 || ::setns(nsFd, CLONE_NEWNET) != 0) return;
            ::close(nsFd);
            fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
            const int on = 1;
            ::setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(zolink::kDevicePort);
            if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
                ::close(fd_);
                fd_ = -1;
            }
        });
        maker.join();
        if (fd_ >= 0) thread_ = std::thread([this] { Run(); });
    }
    ~RawDevices() {
        stop_ = true;
        if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
        if (thread_.joinable()) thread_.join();
        if (fd_ >= 0) ::close(fd_);
    }
    bool Ok() const { return fd_ >= 0; }

private:
    void Run() {
        std::vector<unsigned char> reply(7 + 640, 'x');
        unsigned char request[2048];
        while (!stop_) {
            sockaddr_in from{};
            socklen_t length = sizeof from;
            const ssize_t n = ::recvfrom(fd_, request, sizeof request, 0,
                                         reinterpret_cast<sockaddr*>(&from), &length);
            if (n <= 0) break;
            for (int i = 0; i < count_; ++i) {
                DatagramHeader h;
                h.command = 0;
                h.isFinal = 1;
                h.direction = 1;
                h.bodyLength = static_cast<std::uint32_t>(reply.size() - 7);
                WriteDatagramHeader(h, reply.data());
                std::snprintf(reinterpret_cast<char*>(reply.data()) + 7, 16, "{\"n\":%06d", i);
                ::sendto(fd_, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from),
                         sizeof from);
            }
        }
    }

    int count_;
    int fd_ = -1;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

void Usage() {
    std::fprintf(stderr,
                 "usage: link_burst_bench [--count N] [--rounds R] [--rcvbuf BYTES] "
                 "[--busy-ms MS] [--handler-us U] [--raw] [--no-log-lines] "
                 "[-- panelsim options]\n(run it through scripts/netns-run --topology pair)\n");
}

}  // namespace

int main(int argc, char** argv) {
    int count = 2000;
    int rounds = 5;
    int handlerUs = 0;
    int rcvbuf = 212992;
    int busyMs = 500;
    bool raw = false;
    bool logLines = true;
    std::vector<std::string> simArgs;
    int fragments = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--count" && i + 1 < argc) {
            count = std::atoi(argv[++i]);
        } else if (a == "--rounds" && i + 1 < argc) {
            rounds = std::atoi(argv[++i]);
        } else if (a == "--rcvbuf" && i + 1 < argc) {
            rcvbuf = std::atoi(argv[++i]);
        } else if (a == "--busy-ms" && i + 1 < argc) {
            busyMs = std::atoi(argv[++i]);
        } else if (a == "--handler-us" && i + 1 < argc) {
            handlerUs = std::atoi(argv[++i]);
        } else if (a == "--raw") {
            raw = true;
        } else if (a == "--no-log-lines") {
            logLines = false;
        } else if (a == "--") {
            for (++i; i < argc; ++i) {
                simArgs.emplace_back(argv[i]);
                if (simArgs.back() == "--fragment" && i + 1 < argc)
                    fragments = std::atoi(argv[i + 1]);
            }
        } else {
            Usage();
            return 2;
        }
    }
    const char* toolAddr = std::getenv("ZO_TOOL_ADDR");
    const char* devNs = std::getenv("ZO_NETNS_DEV");
    const char* devIface = std::getenv("ZO_DEV_IFACE");
    if (toolAddr == nullptr || devNs == nullptr || devIface == nullptr || count <= 0) {
        Usage();
        return 77;
    }

    // Logging as the program does it, into a private folder.
    char folder[] = "/tmp/link_burst_bench.XXXXXX";
    if (::mkdtemp(folder) == nullptr) return 1;
    const std::string logPath = std::string(folder) + "/burst.log";
    LogInit();
    SetLogFilePathA(logPath.c_str());
    if (!logLines) SetLogAttribute(1000, 0, 0, 0, 0, 0, 0);  // above every level in use

#ifdef ZO_HAVE_PANELSIM
    panelsim::SimProcess sim;
#endif
    RawDevices* rawDevices = nullptr;
    const char* devices = "panelsim";
    if (raw) {
        rawDevices = new RawDevices(devNs, count);
        devices = "raw sender";
        if (!rawDevices->Ok()) {
            std::fprintf(stderr, "cannot open the raw sender in %s\n", devNs);
            return 1;
        }
    } else {
#ifdef ZO_HAVE_PANELSIM
        std::vector<std::string> args = {"--count",      std::to_string(count), "--ip-base",
                                         "10.77.1.1/16", "--add-addresses",     devIface};
        args.insert(args.end(), simArgs.begin(), simArgs.end());
        if (sim.Start(args, devNs, 60000) != 0) {
            std::fprintf(stderr, "panelsim did not start\n");
            return 1;
        }
#else
        std::fprintf(stderr, "panelsim is not part of this build: use --raw\n");
        return 77;
#endif
    }

    SockBufferOwner owner;
    SockBuffer* buffer = owner.GetSockBuffer(zolink::kSockBufferSize);
    BroadcastSocket socket;
    socket.SetReceiveBufferRequest(rcvbuf);
    if (buffer == nullptr || socket.OpenSocket(inet_addr(toolAddr), zolink::kLocalPort) != 0) {
        std::fprintf(stderr, "cannot open the socket on %s\n", toolAddr);
        return 1;
    }
    Consumer ui(socket);
    socket.SetCallback(&Consumer::Notify, &ui);

    const int expected = count * fragments;
    std::printf("receive path: one search answered by %d devices (%s, %d datagrams expected)",
                count, devices, expected);
    if (!simArgs.empty()) std::printf(", panelsim options:");
    for (const auto& a : simArgs) std::printf(" %s", a.c_str());
    std::printf("\n");
    std::printf("receive buffer: asked %d%s, obtained %d bytes\n", rcvbuf,
                rcvbuf == 0 ? " (as large as allowed)" : "", socket.ReceiveBufferSize());
    std::printf("UI thread busy %d ms after each search, then %d us of work per datagram\n",
                busyMs, handlerUs);

    // The counter must see what the libraries allocate, or its zero means nothing.
    gCounting.store(true);
    {
        std::string probe(4096, 'x');
        std::printf("%s", probe.c_str() + 4096);
    }
    gCounting.store(false);
    if (gAllocations.exchange(0) == 0) {
        std::fprintf(stderr, "the allocation counter sees nothing\n");
        return 1;
    }

    int allRounds = 0;
    double worstMs = 0, bestMs = 1e9, sumMs = 0;
    long warmDatagrams = 0;
    std::vector<std::uint32_t> senders;  // reserved once: the bookkeeping allocates nothing
    senders.reserve(static_cast<std::size_t>(expected));
    for (int round = 1; round <= rounds; ++round) {
        RequestWriter w(buffer);
        w.Append("{\"ip\":\"%s\"}", toolAddr);
        if (w.Finish(DeviceCommand::Search) != 0) return 1;
        int delivered = 0;
        senders.clear();
        gCounting.store(round > 1);
        const auto start = Clock::now();
        auto last = start;
        const long kernelDropsBefore = RcvbufErrors();
        if (socket.SendTo(buffer, zolink::kDevicePort) != 0) return 1;
        if (busyMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(busyMs));
        while (delivered < expected) {
            const bool got = ui.HandleEvent(std::chrono::milliseconds(2000), buffer,
                                            [&](const sockaddr_in& from) {
                if (buffer->length >= 7 && buffer->data[0] == 0 && buffer->data[2] != 2) {
                    ++delivered;
                    senders.push_back(from.sin_addr.s_addr);
                    last = Clock::now();
                }
                if (handlerUs > 0) {
                    const auto until = Clock::now() + std::chrono::microseconds(handlerUs);
                    while (Clock::now() < until) {
                    }
                }
            });
            if (!got) break;
        }
        const long kernelDropsAfter = RcvbufErrors();
        gCounting.store(false);
        if (round > 1) warmDatagrams += delivered;
        std::sort(senders.begin(), senders.end());
        const auto distinct =
            static_cast<std::size_t>(std::unique(senders.begin(), senders.end()) - senders.begin());
        const double ms = std::chrono::duration<double, std::milli>(last - start).count();
        std::printf(
            "  round %d: found %d/%d, %zu distinct senders, send to last %.1f ms, "
            "RcvbufErrors %ld -> %ld (+%ld)\n",
            round, delivered, expected, distinct, ms, kernelDropsBefore, kernelDropsAfter,
            kernelDropsAfter - kernelDropsBefore);
        if (delivered == expected) ++allRounds;
        worstMs = std::max(worstMs, ms);
        bestMs = std::min(bestMs, ms);
        sumMs += ms;
        // Let stragglers of this round drain before the next search.
        while (ui.HandleEvent(std::chrono::milliseconds(300), buffer, [](const sockaddr_in&) {})) {
        }
    }
    std::printf(
        "all delivered in %d of %d rounds; send to last: best %.1f ms, mean %.1f ms, "
        "worst %.1f ms\n",
        allRounds, rounds, bestMs, sumMs / rounds, worstMs);
    if (warmDatagrams > 0) {
        std::printf("heap allocations after the first round: %ld for %ld datagrams (%.3f each)\n",
                    gAllocations.load(), warmDatagrams,
                    static_cast<double>(gAllocations.load()) / static_cast<double>(warmDatagrams));
    }
    socket.CloseSocket();
    delete rawDevices;
#ifdef ZO_HAVE_PANELSIM
    if (sim.Running()) sim.Stop();
#endif
    std::string cleanup = std::string("rm -rf '") + folder + "'";
    if (std::system(cleanup.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", folder);
    return allRounds == rounds ? 0 : 1;
}
