// The simulator's UDP socket (IP_PKTINFO in both directions, sendmmsg batches) and the
// interface address helper.
#include "netio.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace panelsim {

// Carries the simulator's datagrams over one UDP socket and puts device addresses on a network
// interface by running the ip tool. Open must succeed before Receive or Send is used, and the
// destructor closes the socket. Receive hands each datagram to a callback with its sender, arrival
// interface and destination address; Send uses that interface and the set of local addresses to
// choose how an answer leaves. RefreshLocalAddresses fills this set, so it has to run again after
// ChangeAddresses. Addresses are host-order numbers outside the socket calls and are converted at
// that border.
Endpoint::~Endpoint() {
    if (fd_ >= 0) close(fd_);
}

// Returns 0, or -1 with the reason in why. After a failure the descriptor may stay open until the
// destructor closes it.
int Endpoint::Open(uint32_t address, uint16_t port, std::string& why) {
    fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
        why = std::string("socket: ") + strerror(errno);
        return -1;
    }
    int one = 1;
    setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &one, sizeof one) != 0 ||
        setsockopt(fd_, IPPROTO_IP, IP_PKTINFO, &one, sizeof one) != 0) {
        why = std::string("setsockopt: ") + strerror(errno);
        return -1;
    }
    // Room for a burst of upgrade chunks in, and for thousands of search answers out.
    int big = 8 << 20;
    // The results are not checked, because the kernel may cap the sizes and the socket works with
    // smaller buffers too.
    setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &big, sizeof big);
    setsockopt(fd_, SOL_SOCKET, SO_SNDBUF, &big, sizeof big);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(address);
    if (bind(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        why = std::string("bind: ") + strerror(errno);
        return -1;
    }
    RefreshLocalAddresses();
    return 0;
}

// Rebuilds the set from nothing, so addresses that have left the host disappear. If the query
// fails, the set stays empty.
void Endpoint::RefreshLocalAddresses() {
    local_.clear();
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return;
    for (ifaddrs* i = list; i; i = i->ifa_next) {
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
        local_.insert(ntohl(reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr));
    }
    freeifaddrs(list);
}

// Takes up to max waiting datagrams without blocking and returns how many were delivered. The
// buffer is reused for each one, so the sink must copy whatever it wants to keep.
int Endpoint::Receive(const Sink& sink, int max) {
    static thread_local std::vector<uint8_t> buf(kMaxDatagram + 64);
    int count = 0;
    while (count < max) {
        sockaddr_in from{};
        iovec iov{buf.data(), buf.size()};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))];
        msghdr msg{};
        msg.msg_name = &from;
        msg.msg_namelen = sizeof from;
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        // With MSG_DONTWAIT an empty queue shows up as an error, which ends the loop below like
        // any other error except EINTR.
        ssize_t n = recvmsg(fd_, &msg, MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        Peer peer;
        peer.address = ntohl(from.sin_addr.s_addr);
        peer.port = ntohs(from.sin_port);
        uint32_t to = 0;
        for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
            if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
                in_pktinfo info;
                // Copied out because the control data need not be aligned for a direct read.
                memcpy(&info, CMSG_DATA(c), sizeof info);
                peer.ifindex = info.ipi_ifindex;
                to = ntohl(info.ipi_addr.s_addr);
            }
        }
        sink(buf.data(), static_cast<size_t>(n), peer, to);
        ++count;
    }
    return count;
}

// Sends in batches of up to 256, so 600 datagrams take at least three calls, and returns how many
// were refused. The message headers point into slots, which is sized once and never grows, so
// those pointers stay valid.
int Endpoint::Send(std::vector<Outgoing>& datagrams) {
    constexpr size_t kBatch = 256;
    struct Slot {
        sockaddr_in to;
        iovec iov;
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))];
    };
    std::vector<Slot> slots(kBatch);
    std::vector<mmsghdr> msgs(kBatch);
    int failed = 0;
    size_t done = 0;
    while (done < datagrams.size()) {
        size_t n = std::min(kBatch, datagrams.size() - done);
        for (size_t k = 0; k < n; ++k) {
            Outgoing& o = datagrams[done + k];
            Slot& s = slots[k];
            s.to = sockaddr_in{};
            s.to.sin_family = AF_INET;
            s.to.sin_port = htons(o.port);
            s.to.sin_addr.s_addr = o.broadcast ? htonl(INADDR_BROADCAST) : htonl(o.destination);
            s.iov = iovec{o.bytes.data(), o.bytes.size()};
            memset(s.control, 0, sizeof s.control);
            msghdr& m = msgs[k].msg_hdr;
            m = msghdr{};
            m.msg_name = &s.to;
            m.msg_namelen = sizeof s.to;
            m.msg_iov = &s.iov;
            m.msg_iovlen = 1;
            // A device whose address the host has answers from it. Otherwise the source is left at
            // 0 and the kernel picks one of the host's own.
            bool fromOwn = IsLocal(o.source);
            if (fromOwn || (o.broadcast && o.ifindex > 0)) {
                m.msg_control = s.control;
                m.msg_controllen = sizeof s.control;
                cmsghdr* c = CMSG_FIRSTHDR(&m);
                c->cmsg_level = IPPROTO_IP;
                c->cmsg_type = IP_PKTINFO;
                c->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
                in_pktinfo info{};
                // The interface of the request keeps a broadcast answer on the requester's link.
                info.ipi_ifindex = o.broadcast ? o.ifindex : 0;
                info.ipi_spec_dst.s_addr = fromOwn ? htonl(o.source) : 0;
                memcpy(CMSG_DATA(c), &info, sizeof info);
            }
            msgs[k].msg_len = 0;
        }
        int sent = sendmmsg(fd_, msgs.data(), static_cast<unsigned>(n), 0);
        if (sent < 0) {
            if (errno == EINTR) continue;
            // The first datagram of the batch was refused: report once per kind, skip it.
            if (errno != lastErrno_) {
                fprintf(stderr, "panelsim: send failed: %s\n", strerror(errno));
                lastErrno_ = errno;
            }
            ++failed;
            ++done;
            continue;
        }
        // The kernel may stop early. If the eleventh datagram is refused, it reports 10 sent; the
        // next call starts at that one, fails at once, and the branch above skips it.
        done += static_cast<size_t>(sent);
    }
    return failed;
}

// Linux interface names hold at most 15 characters. The narrow character set also keeps spaces and
// line breaks out of the batch script that ChangeAddresses builds.
bool ValidInterfaceName(const std::string& name) {
    if (name.empty() || name.size() > 15 || name == "." || name == "..") return false;
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '_' || c == '.' || c == '-';
        if (!ok) return false;
    }
    return true;
}

int ChangeAddresses(const std::string& iface, const std::vector<std::pair<std::string, int>>& list,
                    bool add) {
    if (!ValidInterfaceName(iface)) return -1;
    if (list.empty()) return 0;
    std::string script;
    for (const auto& [ip, prefix] : list) {
        uint32_t a = 0;
        if (!ParseIpv4(ip, a) || prefix < 0 || prefix > 32) continue;  // nothing odd reaches ip
        script += add ? "address add " : "address del ";
        script += FormatIpv4(a) + "/" + std::to_string(prefix) + " dev " + iface + "\n";
    }
    int fds[2];
    if (pipe(fds) != 0) return -1;
    pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return -1;
    }
    if (pid == 0) {
        dup2(fds[0], STDIN_FILENO);
        dup2(STDERR_FILENO, STDOUT_FILENO);  // our stdout carries only the ready line
        close(fds[0]);
        // The child must drop its copy of the write end, or it would never see the end of its
        // input.
        close(fds[1]);
        // -force makes ip carry on after a failing line; its exit status still reports the
        // failure.
        execlp("ip", "ip", "-force", "-batch", "-", static_cast<char*>(nullptr));
        // _exit skips the parent's exit handlers and the stdio buffers copied by fork, which would
        // otherwise be written twice.
        _exit(127);
    }
    close(fds[0]);
    const char* p = script.data();
    size_t left = script.size();
    while (left > 0) {
        ssize_t w = write(fds[1], p, left);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) break;
        p += w;
        left -= static_cast<size_t>(w);
    }
    // Ends the script for ip. It has to come before waitpid, or both processes would wait for each
    // other.
    close(fds[1]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : -1;
}

}  // namespace panelsim
