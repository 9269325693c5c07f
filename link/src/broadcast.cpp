// BroadcastSocket on POSIX sockets: one wildcard socket tied to the chosen address's interface
// (Linux delivers no broadcasts to a socket bound to a unicast address), and the listening
// thread that keeps draining the system's queue into a bounded ring and notifies the consumer.
#include "link/broadcast.h"

#include <arpa/inet.h>
#include <errno.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <poll.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zolog/zologmacro.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>
#include <shared_mutex>
#include <vector>

namespace {

// The queue is bounded by its bytes alone: 65 536 panels answering in three fragments each
// (about 170 bytes a fragment) fit behind a stalled consumer. A datagram takes at least
// kMinRecordBytes of the ring, so the entry table, sized from the two, is never the bound
// (SetQueueBytes makes it smaller, for tests).
constexpr std::size_t kRingBytes = 48u << 20;
constexpr std::uint32_t kMinRecordBytes = 128;
// Touched when the pool is made: the first burst must not meet a page fault at every new page of
// the queue while the system's receive buffer fills. The rest is touched when a burst needs it.
constexpr std::size_t kPretouchedRingBytes = 16u << 20;
constexpr std::size_t kSlotBytes = 65536;  // larger than any IPv4 UDP payload
constexpr int kBatch = 32;
// Batches per drain pass: under a flood the listening thread still notifies between passes.
constexpr int kBatchesPerPass = 16;
// Far shorter than the few milliseconds of a burst an ordinary user's receive buffer holds.
constexpr std::chrono::microseconds kBurstNap{300};
// Datagrams the consumer takes (or a preparing thread prepares) between two looks of its own into
// the system's queue.
constexpr unsigned kTakesPerHelpingDrain = 8;
// Where CPUs are plenty they look only when the listening thread has not finished a drain for
// this long: it is then waiting for a CPU. An ordinary user's receive buffer holds a few
// milliseconds of a burst. With few CPUs they always look.
constexpr std::int64_t kListenerLateNs = 1'000'000;
// CPUs the process must be allowed to use for a preparing thread to run (and for a second one):
// with fewer, one more busy thread takes CPU time the listening thread needs, and the system's
// queue overflows.
constexpr int kCpusForPreparing = 4;
constexpr int kCpusForTwoPreparers = 8;

int UsableCpus() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0) return 1;
    return CPU_COUNT(&allowed);
}

std::int64_t SteadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
// Prepared datagrams in a row that make a preparing thread notify while more wait to be
// prepared: a consumer faster than the preparers is then not woken for every single one.
constexpr std::size_t kPreparedPerNotification = 8;
// Unprepared datagrams beyond which, or an age of the oldest beyond which, the consumer stops
// waiting for the preparing threads and takes them as they are (they are behind: they run at a
// lower priority, and on a loaded machine get little CPU).
constexpr std::size_t kStealBacklog = 256;
constexpr std::int64_t kStealAgeNs = 5'000'000;
// How much lower the preparing threads' priority is than the process's (a nice increment, which
// needs no privilege): they only ever save the consumer work, so they must not take a CPU from
// the listening thread or the consumer.
constexpr int kPreparerNiceIncrement = 10;
constexpr int kSelectTimeoutMs = 500;
constexpr int kRecvWaitMs = 1000;
constexpr int kWantedRcvBuf = 16 << 20;

void CloseFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// Sizes the system's receive buffer and returns what it gave. request 0: the largest the
// system lets us have (beyond rmem_max only with privileges); else exactly that, as anyone may.
int SizeReceiveBuffer(int fd, int request) {
    int asked = request;
    if (request == 0) {
        asked = kWantedRcvBuf;
        if (::setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &asked, sizeof asked) != 0) {
            int limit = 0;
            if (FILE* f = std::fopen("/proc/sys/net/core/rmem_max", "r")) {
                if (std::fscanf(f, "%d", &limit) != 1) limit = 0;
                std::fclose(f);
            }
            int want = limit > 0 ? std::min(asked, limit) : asked;
            ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &want, sizeof want);
        }
    } else {
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &asked, sizeof asked);
    }
    int obtained = 0;
    socklen_t length = sizeof obtained;
    if (::getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &obtained, &length) != 0) obtained = 0;
    // The system reports twice what it grants for payload; less than asked means its limit hit.
    if (obtained < asked) {
        ZOLOG(64, "BroadcastSocket::OpenSocket", "receive buffer %d bytes, less than the %d asked",
              obtained, asked);
    }
    return obtained;
}

// Another socket of this host holds the port when a bind without SO_REUSEADDR on the wildcard
// address is refused: ours would share the port with it and lose the direct answers to it.
bool PortHeldElsewhere(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;  // the real socket's creation reports the error
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_port = htons(port);
    any.sin_addr.s_addr = htonl(INADDR_ANY);
    const bool held =
        ::bind(fd, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0 && errno == EADDRINUSE;
    ::close(fd);
    return held;
}

}  // namespace

// recvmmsg staging: datagrams land here first and are packed into the ring.
struct BroadcastSocket::Staged {
    unsigned char bytes[kSlotBytes * kBatch];
    mmsghdr msgs[kBatch];
    iovec iov[kBatch];
    sockaddr_in names[kBatch];
    alignas(cmsghdr) unsigned char control[kBatch][64];
    bool keep[kBatch];
};

BroadcastSocket::BroadcastSocket() {
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

BroadcastSocket::~BroadcastSocket() {
    CloseSocket();
    CloseFd(wakeFd_);
    delete staged_;
}

bool BroadcastSocket::AllocatePool() {
    std::lock_guard<std::mutex> drain(drainMutex_);
    if (staged_ != nullptr) return true;
    // Made without exceptions: a failure is OpenSocket's ENOMEM.
    const std::size_t ringBytes =
        queueBytesRequest_ >= kMinRecordBytes && queueBytesRequest_ < kRingBytes ? queueBytesRequest_
                                                                               : kRingBytes;
    const std::size_t entryCount = ringBytes / kMinRecordBytes;
    std::unique_ptr<Staged> staged(new (std::nothrow) Staged);
    std::unique_ptr<unsigned char[]> ring(new (std::nothrow) unsigned char[ringBytes]);
    std::unique_ptr<Entry[]> entries(new (std::nothrow) Entry[entryCount]);
    std::unique_ptr<std::unique_ptr<DatagramWork>[]> works(
        new (std::nothrow) std::unique_ptr<DatagramWork>[entryCount]);
    std::unique_ptr<bool[]> ready(new (std::nothrow) bool[entryCount]());
    if (!staged || !ring || !entries || !works || !ready) return false;
    std::memset(ring.get(), 0, std::min(ringBytes, kPretouchedRingBytes));
    std::memset(static_cast<void*>(staged.get()), 0, sizeof(Staged));
    std::lock_guard<std::mutex> lock(mutex_);
    ring_ = std::move(ring);
    entries_ = std::move(entries);
    works_ = std::move(works);
    ready_ = std::move(ready);
    ringSize_ = static_cast<std::uint32_t>(ringBytes);
    entryCount_ = entryCount;
    staged_ = staged.release();
    return true;
}

void BroadcastSocket::CloseSockets() {
    {
        std::unique_lock<std::shared_mutex> fdLock(fdMutex_);
        CloseFd(socket_);
        port_.store(0);
        address_ = 0;
        subnetBroadcast_ = 0;
        ifIndex_ = 0;
        receiveBufferSize_.store(0);
        // The next socket counts from 0 again; what this one lost stays counted.
        systemBase_.fetch_add(systemDrops_.exchange(0, std::memory_order_relaxed),
                              std::memory_order_relaxed);
    }
    std::uint32_t dropped = 0;
    {
        std::lock_guard<std::mutex> drain(drainMutex_);
        dropped = droppedInBurst_;
        droppedInBurst_ = 0;
    }
    ReportDrops(dropped, "BroadcastSocket::CloseSocket");
    std::vector<std::unique_ptr<DatagramWork>> discarded;  // destroyed outside the lock
    std::lock_guard<std::mutex> lock(mutex_);
    for (std::size_t i = 0; i < count_ && works_; ++i) {
        const std::size_t at = (head_ + i) % entryCount_;
        if (works_[at]) discarded.push_back(std::move(works_[at]));
        ready_[at] = false;
    }
    taken_ += count_;  // gone as if taken: a late work for one of them goes nowhere
    claimed_ = taken_;
    head_ = count_ = 0;
    ringHead_ = ringTail_ = 0;
    notified_ = false;
}

void BroadcastSocket::ReportDrops(std::uint32_t dropped, const char* function) {
    if (dropped > 0) ZOLOG(64, function, "receive queue full, %u datagrams dropped", dropped);
}

SocketDrops BroadcastSocket::Drops() const {
    SocketDrops drops;
    drops.system = systemBase_.load(std::memory_order_relaxed) +
                   systemDrops_.load(std::memory_order_relaxed);
    drops.queue = queueDrops_.load(std::memory_order_relaxed);
    return drops;
}

// Creates a datagram socket with the two options every socket of ours carries. `kept`: the
// socket that stays open is the one whose handle is logged (a probe is not).
int BroadcastSocket::MakeSocket(int* fd, bool kept) {
    const int on = 1;
    *fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (*fd < 0) {
        const int error = errno;  // before the log line can change it
        ZOLOG(64, "BroadcastSocket::OpenSocket", "socket fail");
        return error;
    }
    if (kept) ZOLOG(32, "BroadcastSocket::OpenSocket", "socket OK, %d", *fd);
    // Linux takes these options as an int, not as a single byte.
    if (::setsockopt(*fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) {
        const int error = errno;  // before the log line can change it
        ZOLOG(64, "BroadcastSocket::OpenSocket", "setsockopt socket SO_REUSEADDR fail");
        return error;
    }
    if (::setsockopt(*fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) {
        const int error = errno;  // before the log line can change it
        ZOLOG(64, "BroadcastSocket::OpenSocket", "setsockopt socket SO_BROADCAST fail");
        return error;
    }
    // The system's count of what it dropped for want of room comes with every datagram; without
    // it the drops go unseen, nothing else is lost.
    ::setsockopt(*fd, SOL_SOCKET, SO_RXQ_OVFL, &on, sizeof on);
    return 0;
}

int BroadcastSocket::OpenSocket(std::uint32_t address, std::uint16_t port) {
    ZOLOG(32, "BroadcastSocket::OpenSocket", "OpenSocket before");
    // A second open replaces the first one.
    StopListening();
    CloseSockets();
    int result = 0;
    const int on = 1;
    int fd = -1;
    int probe = -1;
    int ifIndex = 0;
    std::uint32_t subnetBroadcast = 0;
    int obtained = 0;
    sockaddr_in local{};
    socklen_t localLength = sizeof local;
    char ifName[IF_NAMESIZE] = {};
    const bool wildcard = address == htonl(INADDR_ANY);
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    local.sin_addr.s_addr = address;

    // The socket kept is made first, so its handle is the one logged whatever follows. It is
    // published only once complete: a sender on another thread sees it whole or not at all.
    result = MakeSocket(&fd, true);
    if (result != 0) goto done;
    if (port != 0 && PortHeldElsewhere(port)) {
        result = EADDRINUSE;
        ZOLOG(64, "BroadcastSocket::OpenSocket", "port %u already in use by another socket",
              static_cast<unsigned>(port));
        goto done;
    }
    // The wildcard address already takes everything. Any other address is bound on a probe
    // first: it must be one of ours.
    if (!wildcard) {
        result = MakeSocket(&probe, false);
        if (result != 0) goto done;
    }
    if (::bind(wildcard ? fd : probe, reinterpret_cast<const sockaddr*>(&local), sizeof local) !=
        0) {
        result = errno;
        ZOLOG(64, "BroadcastSocket::OpenSocket", "bind socket  fail");
        goto done;
    }
    if (::getsockname(wildcard ? fd : probe, reinterpret_cast<sockaddr*>(&local), &localLength) !=
        0) {
        result = errno;
        ZOLOG(64, "BroadcastSocket::OpenSocket", "getsockname fail");
        goto done;
    }
    if (!wildcard) {
        CloseFd(probe);
        // A socket bound to a unicast address never sees broadcasts on Linux: the socket kept
        // is the wildcard one on the same port, tied to the address's interface.
        ifaddrs* interfaces = nullptr;
        if (::getifaddrs(&interfaces) == 0) {
            for (ifaddrs* i = interfaces; i != nullptr; i = i->ifa_next) {
                if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_INET) continue;
                if (reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr != address)
                    continue;
                ifIndex = static_cast<int>(::if_nametoindex(i->ifa_name));
                std::snprintf(ifName, sizeof ifName, "%s", i->ifa_name);
                if ((i->ifa_flags & IFF_BROADCAST) != 0 && i->ifa_broadaddr != nullptr) {
                    subnetBroadcast =
                        reinterpret_cast<const sockaddr_in*>(i->ifa_broadaddr)->sin_addr.s_addr;
                }
                break;
            }
            ::freeifaddrs(interfaces);
        }
        if (ifIndex == 0) {
            result = EADDRNOTAVAIL;
            ZOLOG(64, "BroadcastSocket::OpenSocket", "interface of the address not found");
            goto done;
        }
        // Tied to the interface, a socket on another interface does not compete for our direct
        // answers. Where this is not allowed the interface test of each datagram suffices.
        ::setsockopt(fd, SOL_SOCKET, SO_BINDTODEVICE, ifName,
                     static_cast<socklen_t>(std::strlen(ifName)));
        if (::setsockopt(fd, IPPROTO_IP, IP_PKTINFO, &on, sizeof on) != 0) {
            result = errno;
            ZOLOG(64, "BroadcastSocket::OpenSocket", "setsockopt socket IP_PKTINFO fail");
            goto done;
        }
        sockaddr_in any = local;
        any.sin_addr.s_addr = htonl(INADDR_ANY);
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0) {
            result = errno;
            ZOLOG(64, "BroadcastSocket::OpenSocket", "bind socket  fail");
            goto done;
        }
    }
    obtained = SizeReceiveBuffer(fd, receiveBufferRequest_);
    if (!AllocatePool()) {
        result = ENOMEM;
        ZOLOG(64, "BroadcastSocket::OpenSocket", "receive queue allocation fail");
        goto done;
    }
    {
        std::unique_lock<std::shared_mutex> fdLock(fdMutex_);
        socket_ = fd;
        fd = -1;
        address_ = address;
        ifIndex_ = ifIndex;
        subnetBroadcast_ = subnetBroadcast;
        port_.store(ntohs(local.sin_port));
        receiveBufferSize_.store(obtained);
    }

done:
    CloseFd(probe);
    CloseFd(fd);
    ZOLOG(32, "BroadcastSocket::OpenSocket", "OpenSocket after, ERROR:%d", result);
    return result;
}

void BroadcastSocket::Wake() {
    if (wakeFd_ >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] ssize_t w = ::write(wakeFd_, &one, sizeof one);
    }
}

void BroadcastSocket::StopListening() {
    {
        std::lock_guard<std::mutex> lock(mutex_);  // the preparing thread tests it waiting
        running_.store(false);
    }
    stop_.request_stop();
    Wake();
    toPrepare_.notify_all();
    std::vector<std::thread*> threads{&listenThread_};
    for (std::thread& thread : prepareThreads_) threads.push_back(&thread);
    for (std::thread* thread : threads) {
        if (!thread->joinable()) continue;
        if (thread->get_id() == std::this_thread::get_id()) {
            // Called from the callback: the thread ends when the callback returns.
            thread->detach();
        } else {
            thread->join();
        }
    }
    prepareThreads_.clear();
    {
        // What is queued stays, prepared or not, for RecvFrom and the next listening thread.
        std::lock_guard<std::mutex> lock(mutex_);
        preparing_ = false;
        claimed_ = taken_;  // a new preparing thread starts again at the oldest
    }
    if (wakeFd_ >= 0) {
        std::uint64_t value = 0;
        [[maybe_unused]] ssize_t r = ::read(wakeFd_, &value, sizeof value);
    }
}

void BroadcastSocket::CloseSocket() {
    ZOLOG(32, "BroadcastSocket::CloseSocket", "CloseSocket before");
    StopListening();
    CloseSockets();
    ZOLOG(32, "BroadcastSocket::CloseSocket", "CloseSocket after, ERROR:0");
}

int BroadcastSocket::SendTo(const SockBuffer* buffer, std::uint16_t port) {
    ZOLOG(32, "BroadcastSocket::SendTo", "SendTo before");
    int result = 0;
    if (buffer == nullptr || buffer->length == 0 || buffer->length > buffer->capacity) {
        result = -1;
        ZOLOG(64, "BroadcastSocket::SendTo", "invalid buffer");
    } else {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_BROADCAST);
        iovec iov{const_cast<unsigned char*>(buffer->data), buffer->length};
        msghdr message{};
        message.msg_name = &to;
        message.msg_namelen = sizeof to;
        message.msg_iov = &iov;
        message.msg_iovlen = 1;
        alignas(cmsghdr) unsigned char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
        // Held across the send: CloseSocket cannot close (and the system cannot reuse) the
        // descriptor under it.
        std::shared_lock<std::shared_mutex> fdLock(fdMutex_);
        if (socket_ < 0) {
            result = EBADF;
        } else {
            // From the chosen address and out of its interface, though bound to the wildcard.
            if (ifIndex_ != 0) {
                message.msg_control = control;
                message.msg_controllen = sizeof control;
                cmsghdr* c = CMSG_FIRSTHDR(&message);
                c->cmsg_level = IPPROTO_IP;
                c->cmsg_type = IP_PKTINFO;
                c->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
                in_pktinfo info{};
                info.ipi_ifindex = ifIndex_;
                info.ipi_spec_dst.s_addr = address_;
                std::memcpy(CMSG_DATA(c), &info, sizeof info);
            }
            const ssize_t sent = ::sendmsg(socket_, &message, MSG_NOSIGNAL);
            if (sent < 1) result = errno;
        }
    }
    ZOLOG(32, "BroadcastSocket::SendTo", "SendTo after, ERROR:%d", result);
    return result;
}

int BroadcastSocket::ReadBatch(Staged* staged) {
    for (int i = 0; i < kBatch; ++i) {
        staged->iov[i].iov_base = staged->bytes + static_cast<std::size_t>(i) * kSlotBytes;
        staged->iov[i].iov_len = kSlotBytes;
        msghdr& h = staged->msgs[i].msg_hdr;
        h.msg_name = &staged->names[i];
        h.msg_namelen = sizeof(sockaddr_in);
        h.msg_iov = &staged->iov[i];
        h.msg_iovlen = 1;
        h.msg_control = staged->control[i];
        h.msg_controllen = sizeof staged->control[i];
        h.msg_flags = 0;
        staged->msgs[i].msg_len = 0;
    }
    const int n = ::recvmmsg(socket_, staged->msgs, kBatch, MSG_DONTWAIT, nullptr);
    if (n <= 0) return 0;
    for (int i = 0; i < n; ++i) {
        msghdr& h = staged->msgs[i].msg_hdr;
        // Empty datagrams carry nothing to hand over.
        bool keep = staged->msgs[i].msg_len > 0 && (h.msg_flags & MSG_TRUNC) == 0;
        int arrivedOn = 0;
        std::uint32_t destination = 0;
        for (cmsghdr* c = CMSG_FIRSTHDR(&h); c != nullptr; c = CMSG_NXTHDR(&h, c)) {
            if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
                in_pktinfo info;
                std::memcpy(&info, CMSG_DATA(c), sizeof info);
                arrivedOn = info.ipi_ifindex;
                destination = info.ipi_addr.s_addr;
            } else if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SO_RXQ_OVFL) {
                // The socket's drops since it was made: it only grows.
                std::uint32_t drops = 0;
                std::memcpy(&drops, CMSG_DATA(c), sizeof drops);
                std::uint32_t seen = systemDrops_.load(std::memory_order_relaxed);
                while (drops > seen &&
                       !systemDrops_.compare_exchange_weak(seen, drops, std::memory_order_relaxed)) {
                }
            }
        }
        if (keep && ifIndex_ != 0) {
            // Ours: arrived on our interface, sent to our address or broadcast there.
            keep = arrivedOn == ifIndex_ &&
                   (destination == address_ || destination == htonl(INADDR_BROADCAST) ||
                    (subnetBroadcast_ != 0 && destination == subnetBroadcast_));
        }
        staged->keep[i] = keep;
    }
    return n;
}

bool BroadcastSocket::PushLocked(const unsigned char* data, std::uint32_t length,
                                 const sockaddr_in& from, std::int64_t queuedNs) {
    if (count_ == entryCount_) return false;
    if (count_ == 0) ringHead_ = ringTail_ = 0;
    std::uint32_t at;
    const std::uint32_t size = ringSize_;
    // What the record takes of the ring: the bytes bound the queue, whatever the datagrams' size.
    const std::uint32_t room = std::max(length, kMinRecordBytes);
    if (count_ == 0 || ringTail_ > ringHead_) {
        if (room <= size - ringTail_) {
            at = ringTail_;
        } else if (count_ > 0 && room < ringHead_) {
            at = 0;  // wrap; the tail end stays unused until the head passes it
        } else if (count_ == 0 && room <= size) {
            at = 0;
        } else {
            return false;
        }
    } else if (room < ringHead_ - ringTail_) {
        at = ringTail_;
    } else {
        return false;
    }
    std::memcpy(ring_.get() + at, data, length);
    ringTail_ = at + room;
    Entry& e = entries_[(head_ + count_) % entryCount_];
    e.offset = at;
    e.length = length;
    e.from = from;
    e.queuedNs = queuedNs;
    ++count_;
    return true;
}

int BroadcastSocket::Drain(const char* function) {
    return DrainPasses(function, false);
}

int BroadcastSocket::TryDrain(const char* function) {
    return DrainPasses(function, true);
}

void BroadcastSocket::HelpDrain(unsigned* sinceLast, const char* function) {
    if (++*sinceLast < kTakesPerHelpingDrain) return;
    *sinceLast = 0;
    if (!cpuRich_ ||
        SteadyNs() - lastListenerDrainNs_.load(std::memory_order_relaxed) > kListenerLateNs) {
        TryDrain(function);
    }
}

int BroadcastSocket::DrainPasses(const char* function, bool helping) {
    std::uint32_t dropped = 0;
    int read = 0;
    // The staging area is held for one batch at a time: a drainer that loses its CPU between
    // batches does not keep the other from reading meanwhile.
    for (int pass = 0; pass < kBatchesPerPass; ++pass) {
        std::unique_lock<std::mutex> drain(drainMutex_, std::defer_lock);
        if (helping) {
            if (!drain.try_lock()) break;  // the other drainer is reading: nothing to help
        } else {
            drain.lock();
        }
        if (staged_ == nullptr || socket_ < 0) break;
        // Read without the ring's lock: the consumer takes meanwhile.
        const int n = ReadBatch(staged_);
        read += n;
        if (n > 0) {
            bool added = false;
            const std::int64_t now = SteadyNs();
            std::lock_guard<std::mutex> lock(mutex_);
            for (int i = 0; i < n; ++i) {
                if (!staged_->keep[i]) continue;
                if (PushLocked(staged_->bytes + static_cast<std::size_t>(i) * kSlotBytes,
                               staged_->msgs[i].msg_len, staged_->names[i], now)) {
                    added = true;
                } else {
                    ++dropped;
                }
            }
            if (added) {
                queued_.notify_all();
                if (preparing_) toPrepare_.notify_all();
            }
        }
        if (n < kBatch) break;
    }
    if (dropped > 0) queueDrops_.fetch_add(dropped, std::memory_order_relaxed);
    if (read == 0 && dropped == 0 && helping) return 0;
    // A burst of drops is reported once, by the first pass that drops nothing more.
    std::uint32_t report = 0;
    {
        std::lock_guard<std::mutex> drain(drainMutex_);
        if (dropped > 0) {
            droppedInBurst_ += dropped;
        } else {
            report = droppedInBurst_;
            droppedInBurst_ = 0;
        }
    }
    ReportDrops(report, function);
    return read;
}

void BroadcastSocket::WaitReadable(int timeoutMs) const {
    pollfd fds[2];
    nfds_t n = 0;
    if (socket_ >= 0) fds[n++] = pollfd{socket_, POLLIN, 0};
    if (wakeFd_ >= 0) fds[n++] = pollfd{wakeFd_, POLLIN, 0};
    ::poll(fds, n, timeoutMs);
}

std::size_t BroadcastSocket::ReadyLocked() const {
    if (!preparing_ || count_ == 0) return count_;
    if (ready_[head_]) return 1;
    const bool behind =
        count_ > kStealBacklog || SteadyNs() - entries_[head_].queuedNs > kStealAgeNs;
    return behind ? 1 : 0;
}

std::size_t BroadcastSocket::ReadyRunLocked(std::size_t limit) const {
    std::size_t run = 0;
    while (run < count_ && run < limit && ready_[(head_ + run) % entryCount_]) ++run;
    return run;
}

int BroadcastSocket::TakeLocked(SockBuffer* buffer, sockaddr_in* from, int* count,
                                std::unique_ptr<DatagramWork>* work) {
    if (ReadyLocked() == 0) return EAGAIN;
    const Entry e = entries_[head_];
    *work = std::move(works_[head_]);  // null for one taken unprepared
    ready_[head_] = false;
    head_ = (head_ + 1) % entryCount_;
    --count_;
    ++taken_;
    if (count_ > 0) {
        ringHead_ = entries_[head_].offset;
    } else {
        ringHead_ = ringTail_ = 0;
    }
    if (e.length > buffer->capacity) return EMSGSIZE;
    std::memcpy(buffer->data, ring_.get() + e.offset, e.length);
    buffer->length = e.length;
    *count = static_cast<int>(e.length);
    if (from != nullptr) *from = e.from;
    return 0;
}

int BroadcastSocket::RecvFrom(SockBuffer* buffer, sockaddr_in* from) {
    ZOLOG(32, "BroadcastSocket::RecvFrom", "RecvFrom before");
    int result = 0;
    int count = -1;
    if (buffer == nullptr) {
        result = -1;
        ZOLOG(64, "BroadcastSocket::RecvFrom", "invalid buffer");
        ZOLOG(32, "BroadcastSocket::RecvFrom", "RecvFrom after, ERROR:%d", result);
        return result;
    }
    if (socket_ < 0) {
        result = EBADF;
    } else {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(kRecvWaitMs);
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            if (count_ == 0 && !running_.load()) {
                // No listening thread: this call drains.
                lock.unlock();
                Drain("BroadcastSocket::RecvFrom");
                lock.lock();
            }
            if (ReadyLocked() > 0) break;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            const auto step = std::min<std::chrono::milliseconds>(
                left, std::chrono::milliseconds(50));
            if (running_.load()) {
                queued_.wait_for(lock, step);
            } else {
                lock.unlock();
                pollfd readable{socket_, POLLIN, 0};
                ::poll(&readable, 1, static_cast<int>(step.count()));
                lock.lock();
            }
        }
        std::unique_ptr<DatagramWork> work;
        result = TakeLocked(buffer, from, &count, &work);
        // Acknowledges the notification; what is still queued is notified anew.
        notified_ = false;
        const bool more = count_ > 0;
        lock.unlock();
        if (more && running_.load()) Wake();  // the listening thread notifies it
    }
    ZOLOG(32, "BroadcastSocket::RecvFrom", "recv length:%d", count);
    ZOLOG(32, "BroadcastSocket::RecvFrom", "RecvFrom after, ERROR:%d", result);
    return result;
}

int BroadcastSocket::TryRecvFrom(SockBuffer* buffer, sockaddr_in* from,
                                 std::unique_ptr<DatagramWork>* work) {
    ZOLOG(32, "BroadcastSocket::TryRecvFrom", "TryRecvFrom before");
    int result = 0;
    int count = -1;
    if (buffer == nullptr) {
        result = -1;
        ZOLOG(64, "BroadcastSocket::TryRecvFrom", "invalid buffer");
    } else if (socket_ < 0) {
        result = EBADF;
    } else {
        if (!running_.load()) {
            // No listening thread: this call drains what is waiting.
            std::unique_lock<std::mutex> lock(mutex_);
            const bool empty = count_ == 0;
            lock.unlock();
            if (empty) Drain("BroadcastSocket::TryRecvFrom");
        } else {
            // During a burst the consumer holds a CPU while the listening thread may wait for
            // one longer than the system's queue lasts: the consumer empties it too, now and
            // then, when the listening thread is late and not at it.
            HelpDrain(&takesSinceDrain_, "BroadcastSocket::TryRecvFrom");
        }
        std::unique_ptr<DatagramWork> taken;  // a discarded one is destroyed outside the lock
        std::unique_lock<std::mutex> lock(mutex_);
        result = TakeLocked(buffer, from, &count, &taken);
        // Decided under the ring's lock: whatever is queued after this is notified anew.
        if (result == EAGAIN) notified_ = false;
        lock.unlock();
        if (work != nullptr) *work = std::move(taken);
    }
    ZOLOG(32, "BroadcastSocket::TryRecvFrom", "recv length:%d", count);
    ZOLOG(32, "BroadcastSocket::TryRecvFrom", "TryRecvFrom after, ERROR:%d", result);
    return result;
}

void BroadcastSocket::SetCallback(ReadableCallback callback, void* userValue) {
    ZOLOG(32, "BroadcastSocket::SetCallback", "SetCallback before");
    // A listening thread still running would never see `running` fall: stop it first.
    StopListening();
    callback_ = callback;
    userValue_ = userValue;
    const int cpus = UsableCpus();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        notified_ = false;  // a new callback has nothing outstanding
        // What is queued already is prepared first.
        cpuRich_ = cpus >= kCpusForPreparing;
        preparing_ = preparer_ != nullptr && cpuRich_;
        claimed_ = taken_;
    }
    stop_ = std::stop_source();
    running_.store(true);
    listenThread_ = std::thread(&BroadcastSocket::OnListen, this);
    if (preparing_) {
        const int threads = cpus >= kCpusForTwoPreparers ? 2 : 1;
        for (int i = 0; i < threads; ++i) {
            prepareThreads_.emplace_back(&BroadcastSocket::OnPrepare, this);
        }
    }
    ZOLOG(32, "BroadcastSocket::SetCallback", "SetCallback after");
}

void BroadcastSocket::OnListen() {
    ZOLOG(32, "BroadcastSocket::OnListen", "OnListen before");
    while (running_.load()) {
        const int read = Drain("BroadcastSocket::OnListen");
        lastListenerDrainNs_.store(SteadyNs(), std::memory_order_relaxed);
        bool notify = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (ReadyLocked() > 0 && !notified_ && callback_ != nullptr) {
                notified_ = true;
                notify = true;
            }
        }
        // Outside the lock: the callback may take datagrams itself.
        if (notify) callback_(userValue_);
        if (!running_.load()) break;
        // In a burst a wake-up per datagram takes the CPU from the consumer again and again;
        // after a drain that found something, a short nap lets the system gather the next ones.
        if (read > 0) std::this_thread::sleep_for(kBurstNap);
        WaitReadable(kSelectTimeoutMs);
        if (wakeFd_ >= 0) {
            std::uint64_t value = 0;
            [[maybe_unused]] ssize_t r = ::read(wakeFd_, &value, sizeof value);
        }
    }
    std::uint32_t dropped = 0;
    {
        std::lock_guard<std::mutex> drain(drainMutex_);
        dropped = droppedInBurst_;
        droppedInBurst_ = 0;
    }
    ReportDrops(dropped, "BroadcastSocket::OnListen");
    ZOLOG(32, "BroadcastSocket::OnListen", "OnListen after");
}

bool BroadcastSocket::SetPreparer(DatagramPreparer* preparer) {
    if (listenThread_.joinable() || !prepareThreads_.empty()) return false;
    preparer_ = preparer;
    return true;
}

bool BroadcastSocket::IsPreparing() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return preparing_;
}

void BroadcastSocket::OnPrepare() {
    {
        errno = 0;
        const int nice = ::getpriority(PRIO_PROCESS, 0);
        if (errno == 0) {
            // This thread only (Linux applies it per thread).
            ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()),
                          std::min(19, nice + kPreparerNiceIncrement));
        }
    }
    unsigned sinceDrain = 0;
    // Each datagram is ordered from a copy: the consumer may take it meanwhile (when the
    // preparers are behind) and its place in the ring be filled again.
    std::vector<unsigned char> copy;
    copy.reserve(kSlotBytes);
    for (;;) {
        std::uint64_t sequence = 0;
        std::unique_ptr<DatagramWork> work;
        {
            // Claiming and ordering go together, one thread at a time: so Order sees the
            // datagrams in arrival order.
            std::lock_guard<std::mutex> order(orderMutex_);
            std::unique_lock<std::mutex> lock(mutex_);
            toPrepare_.wait(lock, [this] {
                return !running_.load() || std::max(claimed_, taken_) < taken_ + count_;
            });
            if (!running_.load()) break;
            if (claimed_ < taken_) claimed_ = taken_;  // the consumer took those as they were
            sequence = claimed_++;
            const Entry e = entries_[(head_ + (sequence - taken_)) % entryCount_];
            copy.assign(ring_.get() + e.offset, ring_.get() + e.offset + e.length);
            lock.unlock();
            try {
                work = preparer_->Order(copy.data(), copy.size(), e.from);
            } catch (...) {
                work.reset();
            }
        }
        // The costly part, beside the other preparing threads.
        if (work) {
            try {
                preparer_->Prepare(work.get());
            } catch (...) {
                work.reset();
            }
        }
        // Busy in a burst like the consumer, so it helps drain like the consumer.
        HelpDrain(&sinceDrain, "BroadcastSocket::OnPrepare");
        std::unique_ptr<DatagramWork> late;  // made for a datagram taken meanwhile
        bool notify = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (sequence >= taken_) {
                const std::size_t at = (head_ + (sequence - taken_)) % entryCount_;
                works_[at] = std::move(work);
                ready_[at] = true;
                // Notified once a handful is ready at the head, or once all that is queued is.
                const std::size_t run = ReadyRunLocked(kPreparedPerNotification);
                const bool due = run >= kPreparedPerNotification ||
                                 (run == count_ && claimed_ == taken_ + count_);
                if (run > 0 && due && !notified_ && callback_ != nullptr) {
                    notified_ = true;
                    notify = true;
                }
            } else {
                late = std::move(work);
            }
        }
        queued_.notify_all();  // RecvFrom may be waiting for it
        if (notify) callback_(userValue_);  // outside the lock: it may take datagrams itself
    }
}
