// BroadcastSocket on POSIX sockets: the socket bound to the chosen address, a companion socket
// for the answers broadcast on that address's interface, and the listening thread that moves
// bursts of datagrams into a bounded queue and reports them one by one.
#include "link/broadcast.h"

#include <arpa/inet.h>
#include <errno.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>

#include <zolog/zologmacro.h>

namespace {

constexpr std::size_t kRingBytes = 16u << 20;  // room for thousands of answers at once
constexpr std::size_t kMaxEntries = 16384;
constexpr std::size_t kSlotBytes = 65536;  // larger than any IPv4 UDP payload
constexpr int kBatch = 16;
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

bool Before(const timespec& a, const timespec& b) {
    return a.tv_sec != b.tv_sec ? a.tv_sec < b.tv_sec : a.tv_nsec < b.tv_nsec;
}

}  // namespace

// recvmmsg staging for one socket: datagrams land here first and are packed into the ring.
struct BroadcastSocket::Staged {
    std::vector<unsigned char> bytes;
    mmsghdr msgs[kBatch];
    iovec iov[kBatch];
    sockaddr_in names[kBatch];
    alignas(cmsghdr) unsigned char control[kBatch][128];
    timespec stamp[kBatch];
    bool keep[kBatch];
    int count = 0;
};

BroadcastSocket::BroadcastSocket() {
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

BroadcastSocket::~BroadcastSocket() {
    CloseSocket();
    CloseFd(wakeFd_);
    delete[] staged_;
}

bool BroadcastSocket::AllocatePool() {
    if (staged_ != nullptr) return true;
    Staged* staged = new (std::nothrow) Staged[2];
    if (staged == nullptr) return false;
    for (int i = 0; i < 2; ++i) staged[i].bytes.resize(kSlotBytes * kBatch);
    ring_.resize(kRingBytes);
    entries_.resize(kMaxEntries);
    staged_ = staged;
    return true;
}

void BroadcastSocket::CloseSockets() {
    CloseFd(socket_);
    CloseFd(bcastSocket_);
    port_ = 0;
    address_ = 0;
    subnetBroadcast_ = 0;
    ifIndex_ = 0;
    std::lock_guard<std::mutex> lock(mutex_);
    head_ = count_ = 0;
    ringHead_ = ringTail_ = ringUsed_ = 0;
}

int BroadcastSocket::OpenSocket(std::uint32_t address, std::uint16_t port) {
    ZOLOG(32, "BroadcastSocket::OpenSocket", "OpenSocket before");
    // A second open replaces the first one.
    if (listenThread_.joinable() || socket_ >= 0) {
        running_.store(false);
        stop_.request_stop();
        if (wakeFd_ >= 0) {
            const std::uint64_t one = 1;
            [[maybe_unused]] ssize_t w = ::write(wakeFd_, &one, sizeof one);
        }
        if (listenThread_.joinable()) listenThread_.join();
        CloseSockets();
    }
    int result = 0;
    const int on = 1;
    sockaddr_in local{};
    socklen_t localLength = sizeof local;
    ifaddrs* interfaces = nullptr;

    socket_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (socket_ < 0) {
        result = errno;
        ZOLOG(64, "BroadcastSocket::OpenSocket", "socket fail");
        goto done;
    }
    ZOLOG(32, "BroadcastSocket::OpenSocket", "socket OK, %d", socket_);
    // Linux takes these options as an int, not as a single byte.
    if (::setsockopt(socket_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) {
        result = errno;
        ZOLOG(64, "BroadcastSocket::OpenSocket", "setsockopt socket SO_REUSEADDR fail");
        goto done;
    }
    if (::setsockopt(socket_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) {
        result = errno;
        ZOLOG(64, "BroadcastSocket::OpenSocket", "setsockopt socket SO_BROADCAST fail");
        goto done;
    }
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    local.sin_addr.s_addr = address;
    if (::bind(socket_, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        result = errno;
        ZOLOG(64, "BroadcastSocket::OpenSocket", "bind socket  fail");
        goto done;
    }
    if (::getsockname(socket_, reinterpret_cast<sockaddr*>(&local), &localLength) != 0) {
        result = errno;
        ZOLOG(64, "BroadcastSocket::OpenSocket", "getsockname fail");
        goto done;
    }
    EnlargeReceiveBuffer(socket_);
    ::setsockopt(socket_, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
    address_ = address;

    // Bound to the wildcard address a socket already takes the broadcasts too.
    if (address != htonl(INADDR_ANY)) {
        if (::getifaddrs(&interfaces) == 0) {
            for (ifaddrs* i = interfaces; i != nullptr; i = i->ifa_next) {
                if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_INET) continue;
                if (reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr != address)
                    continue;
                ifIndex_ = static_cast<int>(::if_nametoindex(i->ifa_name));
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
        bcastSocket_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in any{};
        any.sin_family = AF_INET;
        any.sin_port = local.sin_port;
        any.sin_addr.s_addr = htonl(INADDR_ANY);
        if (bcastSocket_ < 0 ||
            ::setsockopt(bcastSocket_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
            ::setsockopt(bcastSocket_, IPPROTO_IP, IP_PKTINFO, &on, sizeof on) != 0 ||
            ::bind(bcastSocket_, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0) {
            result = errno;
            ZOLOG(64, "BroadcastSocket::OpenSocket", "bind broadcast socket fail");
            goto done;
        }
        EnlargeReceiveBuffer(bcastSocket_);
        ::setsockopt(bcastSocket_, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
    }
    if (!AllocatePool()) {
        result = ENOMEM;
        ZOLOG(64, "BroadcastSocket::OpenSocket", "receive queue allocation fail");
        goto done;
    }
    port_ = ntohs(local.sin_port);

done:
    if (result != 0) CloseSockets();
    ZOLOG(32, "BroadcastSocket::OpenSocket", "OpenSocket after, ERROR:%d", result);
    return result;
}

void BroadcastSocket::CloseSocket() {
    ZOLOG(32, "BroadcastSocket::CloseSocket", "CloseSocket before");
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
        const ssize_t sent = ::sendto(socket_, buffer->data, buffer->length, MSG_NOSIGNAL,
                                      reinterpret_cast<const sockaddr*>(&to), sizeof to);
        if (sent < 1) result = errno;
    }
    ZOLOG(32, "BroadcastSocket::SendTo", "SendTo after, ERROR:%d", result);
    return result;
}

int BroadcastSocket::ReadBatch(int fd, bool broadcastSide, Staged* staged) {
    staged->count = 0;
    if (fd < 0) return 0;
    for (int i = 0; i < kBatch; ++i) {
        staged->iov[i].iov_base = staged->bytes.data() + static_cast<std::size_t>(i) * kSlotBytes;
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
    // Never read more than the queue can take: a datagram read is never dropped here.
    const std::size_t freeEntries = entries_.size() - count_;
    std::size_t contiguous;
    if (count_ == 0) {
        contiguous = ring_.size();
    } else if (ringTail_ > ringHead_) {
        contiguous = std::max<std::size_t>(ring_.size() - ringTail_, ringHead_);
    } else {
        contiguous = ringHead_ - ringTail_;
    }
    // Both sockets read in the same round, so each takes half.
    const std::size_t limit =
        std::min<std::size_t>({static_cast<std::size_t>(kBatch), freeEntries / 2,
                               contiguous / (2 * kSlotBytes)});
    if (limit == 0) return 0;
    const int n = ::recvmmsg(fd, staged->msgs, static_cast<unsigned>(limit), MSG_DONTWAIT, nullptr);
    if (n <= 0) return 0;
    for (int i = 0; i < n; ++i) {
        msghdr& h = staged->msgs[i].msg_hdr;
        staged->stamp[i] = timespec{0, 0};
        int ifIndex = 0;
        std::uint32_t destination = 0;
        for (cmsghdr* c = CMSG_FIRSTHDR(&h); c != nullptr; c = CMSG_NXTHDR(&h, c)) {
            if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
                std::memcpy(&staged->stamp[i], CMSG_DATA(c), sizeof(timespec));
            } else if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
                in_pktinfo info;
                std::memcpy(&info, CMSG_DATA(c), sizeof info);
                ifIndex = info.ipi_ifindex;
                destination = info.ipi_addr.s_addr;
            }
        }
        bool keep = staged->msgs[i].msg_len > 0 && (h.msg_flags & MSG_TRUNC) == 0;
        if (keep && broadcastSide) {
            // Only what arrived on our interface, sent to our address or broadcast there.
            keep = ifIndex == ifIndex_ &&
                   (destination == htonl(INADDR_BROADCAST) ||
                    (subnetBroadcast_ != 0 && destination == subnetBroadcast_) ||
                    destination == address_);
        }
        staged->keep[i] = keep;
    }
    staged->count = n;
    return n;
}

bool BroadcastSocket::PushLocked(const unsigned char* data, std::uint32_t length,
                                 const sockaddr_in& from) {
    if (count_ == entries_.size()) return false;
    if (count_ == 0) ringHead_ = ringTail_ = 0;
    std::uint32_t at;
    const auto size = static_cast<std::uint32_t>(ring_.size());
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
    std::memcpy(ring_.data() + at, data, length);
    ringTail_ = at + length;
    Entry& e = entries_[(head_ + count_) % entries_.size()];
    e.offset = at;
    e.length = length;
    e.from = from;
    ++count_;
    ringUsed_ += length;
    return true;
}

void BroadcastSocket::DrainLocked() {
    if (staged_ == nullptr) return;
    Staged& a = staged_[0];
    Staged& b = staged_[1];
    for (;;) {
        const int na = ReadBatch(socket_, false, &a);
        const int nb = ReadBatch(bcastSocket_, true, &b);
        if (na == 0 && nb == 0) break;
        // Two sockets, one arrival order: merge the batches by their receive time stamps.
        int i = 0, j = 0;
        while (i < na || j < nb) {
            Staged* s;
            int k;
            if (j >= nb || (i < na && !Before(b.stamp[j], a.stamp[i]))) {
                s = &a;
                k = i++;
            } else {
                s = &b;
                k = j++;
            }
            if (!s->keep[k]) continue;
            PushLocked(s->bytes.data() + static_cast<std::size_t>(k) * kSlotBytes,
                       s->msgs[k].msg_len, s->names[k]);
        }
    }
    if (count_ > 0) queued_.notify_all();
}

void BroadcastSocket::WaitReadable(int timeoutMs) const {
    pollfd fds[3];
    nfds_t n = 0;
    if (socket_ >= 0) fds[n++] = pollfd{socket_, POLLIN, 0};
    if (bcastSocket_ >= 0) fds[n++] = pollfd{bcastSocket_, POLLIN, 0};
    if (wakeFd_ >= 0) fds[n++] = pollfd{wakeFd_, POLLIN, 0};
    ::poll(fds, n, timeoutMs);
}

int BroadcastSocket::RecvFrom(SockBuffer* buffer, sockaddr_in* from) {
    ZOLOG(32, "BroadcastSocket::RecvFrom", "RecvFrom before");
    int result = 0;
    long count = -1;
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
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kRecvWaitMs);
        for (;;) {
            if (count_ == 0) DrainLocked();
            if (count_ > 0) break;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            // The listening thread may take what arrives; it tells us through `queued_`.
            lock.unlock();
            WaitReadable(static_cast<int>(std::min<long>(left.count(), 50)));
            lock.lock();
        }
        if (count_ == 0) {
            result = EAGAIN;
        } else {
            const Entry e = entries_[head_];
            head_ = (head_ + 1) % entries_.size();
            --count_;
            ringUsed_ -= e.length;
            if (count_ > 0) {
                ringHead_ = entries_[head_].offset;
            } else {
                ringHead_ = ringTail_ = 0;
            }
            if (e.length > buffer->capacity) {
                result = EMSGSIZE;
            } else {
                std::memcpy(buffer->data, ring_.data() + e.offset, e.length);
                buffer->length = e.length;
                count = e.length;
                if (from != nullptr) *from = e.from;
            }
        }
    }
    lock.unlock();
    ZOLOG(32, "BroadcastSocket::RecvFrom", "recv length:%ld", count);
    ZOLOG(32, "BroadcastSocket::RecvFrom", "RecvFrom after, ERROR:%d", result);
    return result;
}

void BroadcastSocket::SetCallback(ReadableCallback callback, void* userValue) {
    ZOLOG(32, "BroadcastSocket::SetCallback", "SetCallback before");
    // A listening thread still running would never see `running` fall: stop it first.
    if (listenThread_.joinable()) {
        running_.store(false);
        stop_.request_stop();
        if (wakeFd_ >= 0) {
            const std::uint64_t one = 1;
            [[maybe_unused]] ssize_t w = ::write(wakeFd_, &one, sizeof one);
        }
        listenThread_.join();
    }
    if (wakeFd_ >= 0) {
        std::uint64_t value = 0;
        [[maybe_unused]] ssize_t r = ::read(wakeFd_, &value, sizeof value);
    }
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
