// BroadcastSocket on POSIX sockets: one wildcard socket tied to the chosen address's interface
// (Linux delivers no broadcasts to a socket bound to a unicast address), and the listening
// thread that moves bursts of datagrams into a bounded queue and reports them one by one.
#include "link/broadcast.h"

#include <arpa/inet.h>
#include <errno.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zolog/zologmacro.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

constexpr std::size_t kRingBytes = 16u << 20;  // room for thousands of answers at once
constexpr std::size_t kMaxEntries = 16384;
constexpr std::size_t kSlotBytes = 65536;  // larger than any IPv4 UDP payload
constexpr int kBatch = 32;
constexpr int kSelectTimeoutMs = 500;
constexpr int kRecvWaitMs = 1000;
constexpr int kWantedRcvBuf = 16 << 20;

void CloseFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// Largest receive buffer the system lets us have: beyond rmem_max only with privileges.
void EnlargeReceiveBuffer(int fd) {
    int want = kWantedRcvBuf;
    if (::setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &want, sizeof want) == 0) return;
    int limit = 0;
    if (FILE* f = std::fopen("/proc/sys/net/core/rmem_max", "r")) {
        if (std::fscanf(f, "%d", &limit) != 1) limit = 0;
        std::fclose(f);
    }
    if (limit <= 0) limit = want;
    want = std::min(want, limit);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &want, sizeof want);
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
    if (staged_ != nullptr) return true;
    // Made without exceptions: a failure is OpenSocket's ENOMEM.
    std::unique_ptr<Staged> staged(new (std::nothrow) Staged);
    std::unique_ptr<unsigned char[]> ring(new (std::nothrow) unsigned char[kRingBytes]);
    std::unique_ptr<Entry[]> entries(new (std::nothrow) Entry[kMaxEntries]);
    if (!staged || !ring || !entries) return false;
    ring_ = std::move(ring);
    entries_ = std::move(entries);
    ringSize_ = static_cast<std::uint32_t>(kRingBytes);
    entryCount_ = kMaxEntries;
    staged_ = staged.release();
    return true;
}

void BroadcastSocket::CloseSockets() {
    CloseFd(socket_);
    port_ = 0;
    address_ = 0;
    subnetBroadcast_ = 0;
    ifIndex_ = 0;
    std::lock_guard<std::mutex> lock(mutex_);
    head_ = count_ = 0;
    ringHead_ = ringTail_ = 0;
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
    return 0;
}

int BroadcastSocket::OpenSocket(std::uint32_t address, std::uint16_t port) {
    ZOLOG(32, "BroadcastSocket::OpenSocket", "OpenSocket before");
    // A second open replaces the first one.
    if (listenThread_.joinable() || socket_ >= 0) {
        StopListening();
        CloseSockets();
    }
    int result = 0;
    const int on = 1;
    int probe = -1;
    sockaddr_in local{};
    socklen_t localLength = sizeof local;
    char ifName[IF_NAMESIZE] = {};
    const bool wildcard = address == htonl(INADDR_ANY);
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    local.sin_addr.s_addr = address;

    // The socket kept is made first, so its handle is the one logged whatever follows.
    result = MakeSocket(&socket_, true);
    if (result != 0) goto done;
    // The wildcard address already takes everything. Any other address is bound on a probe
    // first: it must be one of ours, and the port free.
    if (!wildcard) {
        result = MakeSocket(&probe, false);
        if (result != 0) goto done;
    }
    if (::bind(wildcard ? socket_ : probe, reinterpret_cast<const sockaddr*>(&local),
               sizeof local) != 0) {
        result = errno;
        ZOLOG(64, "BroadcastSocket::OpenSocket", "bind socket  fail");
        goto done;
    }
    if (::getsockname(wildcard ? socket_ : probe, reinterpret_cast<sockaddr*>(&local),
                      &localLength) != 0) {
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
                ifIndex_ = static_cast<int>(::if_nametoindex(i->ifa_name));
                std::snprintf(ifName, sizeof ifName, "%s", i->ifa_name);
                if ((i->ifa_flags & IFF_BROADCAST) != 0 && i->ifa_broadaddr != nullptr) {
                    subnetBroadcast_ =
                        reinterpret_cast<const sockaddr_in*>(i->ifa_broadaddr)->sin_addr.s_addr;
                }
                break;
            }
            ::freeifaddrs(interfaces);
        }
        if (ifIndex_ == 0) {
            result = EADDRNOTAVAIL;
            ZOLOG(64, "BroadcastSocket::OpenSocket", "interface of the address not found");
            goto done;
        }
        // Tied to the interface, a second tool socket on another interface does not compete
        // for our direct answers. Where this is not allowed the interface test below suffices.
        ::setsockopt(socket_, SOL_SOCKET, SO_BINDTODEVICE, ifName,
                     static_cast<socklen_t>(std::strlen(ifName)));
        if (::setsockopt(socket_, IPPROTO_IP, IP_PKTINFO, &on, sizeof on) != 0) {
            result = errno;
            ZOLOG(64, "BroadcastSocket::OpenSocket", "setsockopt socket IP_PKTINFO fail");
            goto done;
        }
        sockaddr_in any = local;
        any.sin_addr.s_addr = htonl(INADDR_ANY);
        if (::bind(socket_, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0) {
            result = errno;
            ZOLOG(64, "BroadcastSocket::OpenSocket", "bind socket  fail");
            goto done;
        }
    }
    EnlargeReceiveBuffer(socket_);
    if (!AllocatePool()) {
        result = ENOMEM;
        ZOLOG(64, "BroadcastSocket::OpenSocket", "receive queue allocation fail");
        goto done;
    }
    address_ = address;
    port_ = ntohs(local.sin_port);

done:
    CloseFd(probe);
    if (result != 0) CloseSockets();
    ZOLOG(32, "BroadcastSocket::OpenSocket", "OpenSocket after, ERROR:%d", result);
    return result;
}

void BroadcastSocket::StopListening() {
    running_.store(false);
    stop_.request_stop();
    if (wakeFd_ >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] ssize_t w = ::write(wakeFd_, &one, sizeof one);
    }
    if (listenThread_.joinable()) {
        if (listenThread_.get_id() == std::this_thread::get_id()) {
            // Called from the callback: the thread ends when the callback returns.
            listenThread_.detach();
        } else {
            listenThread_.join();
        }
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
        // From the chosen address and out of its interface, though bound to the wildcard.
        alignas(cmsghdr) unsigned char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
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
    ZOLOG(32, "BroadcastSocket::SendTo", "SendTo after, ERROR:%d", result);
    return result;
}

int BroadcastSocket::ReadBatch(Staged* staged) {
    // Never read more than the queue can take: a datagram read is never dropped here.
    const std::size_t freeEntries = entryCount_ - count_;
    std::size_t contiguous;
    if (count_ == 0) {
        contiguous = ringSize_;
    } else if (ringTail_ > ringHead_) {
        contiguous = std::max<std::size_t>(ringSize_ - ringTail_, ringHead_);
    } else {
        contiguous = ringHead_ - ringTail_;
    }
    const std::size_t limit = std::min<std::size_t>(
        {static_cast<std::size_t>(kBatch), freeEntries, contiguous / kSlotBytes});
    if (limit == 0) return 0;
    for (std::size_t i = 0; i < limit; ++i) {
        staged->iov[i].iov_base = staged->bytes + i * kSlotBytes;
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
    const int n =
        ::recvmmsg(socket_, staged->msgs, static_cast<unsigned>(limit), MSG_DONTWAIT, nullptr);
    if (n <= 0) return 0;
    for (int i = 0; i < n; ++i) {
        msghdr& h = staged->msgs[i].msg_hdr;
        // Empty datagrams carry nothing to hand over.
        bool keep = staged->msgs[i].msg_len > 0 && (h.msg_flags & MSG_TRUNC) == 0;
        if (keep && ifIndex_ != 0) {
            int arrivedOn = 0;
            std::uint32_t destination = 0;
            for (cmsghdr* c = CMSG_FIRSTHDR(&h); c != nullptr; c = CMSG_NXTHDR(&h, c)) {
                if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
                    in_pktinfo info;
                    std::memcpy(&info, CMSG_DATA(c), sizeof info);
                    arrivedOn = info.ipi_ifindex;
                    destination = info.ipi_addr.s_addr;
                }
            }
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
                                 const sockaddr_in& from) {
    if (count_ == entryCount_) return false;
    if (count_ == 0) ringHead_ = ringTail_ = 0;
    std::uint32_t at;
    const std::uint32_t size = ringSize_;
    if (count_ == 0 || ringTail_ > ringHead_) {
        if (length <= size - ringTail_) {
            at = ringTail_;
        } else if (count_ > 0 && length < ringHead_) {
            at = 0;  // wrap; the tail end stays unused until the head passes it
        } else if (count_ == 0 && length <= size) {
            at = 0;
        } else {
            return false;
        }
    } else if (length < ringHead_ - ringTail_) {
        at = ringTail_;
    } else {
        return false;
    }
    std::memcpy(ring_.get() + at, data, length);
    ringTail_ = at + length;
    Entry& e = entries_[(head_ + count_) % entryCount_];
    e.offset = at;
    e.length = length;
    e.from = from;
    ++count_;
    return true;
}

void BroadcastSocket::DrainLocked() {
    if (staged_ == nullptr || socket_ < 0) return;
    for (;;) {
        const int n = ReadBatch(staged_);
        for (int i = 0; i < n; ++i) {
            if (!staged_->keep[i]) continue;
            PushLocked(staged_->bytes + static_cast<std::size_t>(i) * kSlotBytes,
                       staged_->msgs[i].msg_len, staged_->names[i]);
        }
        if (n < kBatch) break;
    }
}

void BroadcastSocket::WaitReadable(int timeoutMs) const {
    pollfd fds[2];
    nfds_t n = 0;
    if (socket_ >= 0) fds[n++] = pollfd{socket_, POLLIN, 0};
    if (wakeFd_ >= 0) fds[n++] = pollfd{wakeFd_, POLLIN, 0};
    ::poll(fds, n, timeoutMs);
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
    std::unique_lock<std::mutex> lock(mutex_);
    if (socket_ < 0) {
        result = EBADF;
    } else {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(kRecvWaitMs);
        for (;;) {
            if (count_ == 0) DrainLocked();
            if (count_ > 0) break;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            // The listening thread may take what arrives; the next round finds it queued.
            lock.unlock();
            WaitReadable(static_cast<int>(std::min<long>(left.count(), 50)));
            lock.lock();
        }
        if (count_ == 0) {
            result = EAGAIN;
        } else {
            const Entry e = entries_[head_];
            head_ = (head_ + 1) % entryCount_;
            --count_;
            if (count_ > 0) {
                ringHead_ = entries_[head_].offset;
            } else {
                ringHead_ = ringTail_ = 0;
            }
            if (e.length > buffer->capacity) {
                result = EMSGSIZE;
            } else {
                std::memcpy(buffer->data, ring_.get() + e.offset, e.length);
                buffer->length = e.length;
                count = static_cast<int>(e.length);
                if (from != nullptr) *from = e.from;
            }
        }
    }
    lock.unlock();
    ZOLOG(32, "BroadcastSocket::RecvFrom", "recv length:%d", count);
    ZOLOG(32, "BroadcastSocket::RecvFrom", "RecvFrom after, ERROR:%d", result);
    return result;
}

void BroadcastSocket::SetCallback(ReadableCallback callback, void* userValue) {
    ZOLOG(32, "BroadcastSocket::SetCallback", "SetCallback before");
    // A listening thread still running would never see `running` fall: stop it first.
    StopListening();
    callback_ = callback;
    userValue_ = userValue;
    stop_ = std::stop_source();
    running_.store(true);
    listenThread_ = std::thread(&BroadcastSocket::OnListen, this);
    ZOLOG(32, "BroadcastSocket::SetCallback", "SetCallback after");
}

void BroadcastSocket::OnListen() {
    ZOLOG(32, "BroadcastSocket::OnListen", "OnListen before");
    while (running_.load()) {
        bool waiting;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            DrainLocked();
            waiting = count_ > 0;
        }
        if (waiting && callback_ != nullptr) {
            callback_(userValue_);
        } else if (waiting) {
            // Nobody to tell: the datagrams wait for RecvFrom.
            pollfd wake{wakeFd_, POLLIN, 0};
            ::poll(&wake, 1, kSelectTimeoutMs);
        } else {
            WaitReadable(kSelectTimeoutMs);
        }
    }
    ZOLOG(32, "BroadcastSocket::OnListen", "OnListen after");
}
