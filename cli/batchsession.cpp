// The socket side of zobatch.
#include "batchsession.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "batchoptions.h"
#include "link/request.h"

int ResolveLocalAddress(const std::string& address, const std::string& interfaceName,
                        std::string* dotted, std::string* error) {
    if (!address.empty()) {
        in_addr parsed{};
        if (inet_pton(AF_INET, address.c_str(), &parsed) != 1) {
            *error = "not an IPv4 address: " + address;
            return kExitUsage;
        }
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &parsed, text, sizeof text);
        *dotted = text;
        return 0;
    }
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        *error = std::string("cannot list the local addresses: ") + std::strerror(errno);
        return kExitNetwork;
    }
    std::string found;
    for (ifaddrs* a = list; a != nullptr && found.empty(); a = a->ifa_next) {
        if (a->ifa_addr == nullptr || a->ifa_addr->sa_family != AF_INET) continue;
        if (!interfaceName.empty() ? interfaceName != a->ifa_name
                                   : (a->ifa_flags & IFF_LOOPBACK) != 0)
            continue;
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(a->ifa_addr)->sin_addr, text,
                  sizeof text);
        found = text;
    }
    freeifaddrs(list);
    if (found.empty()) {
        *error = interfaceName.empty() ? "this host has no IPv4 address but loopback"
                                       : "interface " + interfaceName + " has no IPv4 address";
        return kExitNetwork;
    }
    *dotted = found;
    return 0;
}

CBatchSession::CBatchSession() {
    m_sendBuffer = m_sendOwner.GetSockBuffer(zolink::kSockBufferSize);
    // Replies land in a block of their own, laid out as the socket buffer is.
    void* block = std::calloc(1, sizeof(SockBuffer) + zolink::kSockBufferSize);
    m_receiveBuffer = static_cast<SockBuffer*>(block);
    if (m_receiveBuffer) m_receiveBuffer->capacity = zolink::kSockBufferSize;
}

CBatchSession::~CBatchSession() {
    m_socket.CloseSocket();
    std::free(m_receiveBuffer);
}

void CBatchSession::OnReadable(void* self) {
    auto* session = static_cast<CBatchSession*>(self);
    {
        std::lock_guard<std::mutex> lock(session->m_mutex);
        session->m_notified = true;
    }
    session->m_readable.notify_one();
}

int CBatchSession::Open(const std::string& localAddress, std::uint16_t port) {
    m_localAddress = localAddress;
    if (m_sendBuffer == nullptr || m_receiveBuffer == nullptr) return kExitNetwork;
    const int opened = m_socket.OpenSocket(inet_addr(localAddress.c_str()), port);
    if (opened != 0) return opened;
    m_socket.SetCallback(&CBatchSession::OnReadable, this);
    return 0;
}

int CBatchSession::Send() { return Send(m_sendBuffer); }

int CBatchSession::Send(const SockBuffer* buffer) {
    return m_socket.SendTo(buffer, zolink::kDevicePort);
}

void CBatchSession::Receive(const CReplyDispatcher& dispatcher, BatchClock::time_point deadline,
                            const std::function<bool()>& done) {
    for (;;) {
        // Take everything queued; the EAGAIN that ends this acknowledges the notification.
        for (;;) {
            sockaddr_in from{};
            m_receiveBuffer->length = 0;
            const int got = m_socket.TryRecvFrom(m_receiveBuffer, &from);
            if (got == EAGAIN || got == EBADF || got == -1) break;
            if (got != 0) continue;  // EMSGSIZE: dropped by the socket
            m_lastReply = BatchClock::now();
            ++m_replies;
            dispatcher.Dispatch(m_receiveBuffer->data, m_receiveBuffer->length,
                                m_receiveBuffer->capacity, from);
            if (done && done()) return;
        }
        if (done && done()) return;
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_readable.wait_until(lock, deadline, [this] { return m_notified; })) return;
        m_notified = false;
    }
}

int CBatchSession::Discover(int waitMs, CDeviceDiscovery* discovery, CDeviceStore* store,
                            std::size_t expect) {
    discovery->Clear();
    store->Clear();
    RequestWriter writer(m_sendBuffer);
    writer.Append("{\"ip\":\"%s\"}", m_localAddress.c_str());
    if (writer.Finish(DeviceCommand::Search) != 0) return -1;
    const int sent = Send();
    if (sent != 0) return sent;
    CReplyDispatcher dispatcher;
    dispatcher.Bind(DeviceCommand::Search, [&](const ReplyDatagram& reply) {
        // The discovery appends what it finds to the store itself.
        discovery->OnSearchDatagram(reply.from.sin_addr.s_addr, reply.from.sin_port,
                                    std::string_view(reply.body, reply.bodyLength),
                                    reply.isFinal != 0, m_localAddress, *store);
    });
    const BatchClock::time_point start = BatchClock::now();
    const BatchClock::time_point end = start + std::chrono::milliseconds(waitMs);
    auto enough = [&] { return expect > 0 && store->Size() >= expect; };
    const SocketDrops dropsBefore = m_socket.Drops();
    auto lost = [&] {
        const SocketDrops now = m_socket.Drops();
        m_searchDrops.system = now.system - dropsBefore.system;
        m_searchDrops.queue = now.queue - dropsBefore.queue;
        return m_searchDrops.Total();
    };
    std::uint64_t lostBefore = 0;
    // The same request again at each round: a panel whose request or answer was lost answers a
    // later one; one that answered before is a duplicate to the discovery and is listed once.
    std::size_t round = 1;
    std::size_t foundBefore = 0;
    for (;;) {
        const BatchClock::time_point next =
            start + std::chrono::milliseconds(SearchRoundStartMs(round, waitMs));
        Receive(dispatcher, std::min(next, end), enough);
        if (enough() || BatchClock::now() >= end) break;
        // Past the fixed rounds, search again only while the last round still found panels or
        // lost answers (the panels behind them answer the next one).
        const std::uint64_t lostNow = lost();
        const bool newcomers = store->Size() > foundBefore || lostNow > lostBefore;
        foundBefore = store->Size();
        lostBefore = lostNow;
        if (round >= kFixedSearchRounds && !newcomers) {
            Receive(dispatcher, end, enough);
            break;
        }
        // The text is still in the send buffer: it is sent as it was built.
        if (Send() != 0) {
            Receive(dispatcher, end, enough);
            break;
        }
        ++m_searchRounds;
        ++round;
    }
    lost();
    return 0;
}
