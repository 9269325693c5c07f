// zobatch's link to the panels: the local address, the broadcast socket with a wait that ends
// on time, the replies dispatched by command code, and the discovery into a device store.
// Qt-free; one thread drives it (an upgrade worker may send through Socket() meanwhile).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "inventory/devicestore.h"
#include "inventory/discovery.h"
#include "link/broadcast.h"
#include "link/datagram.h"
#include "link/replydispatch.h"

using BatchClock = std::chrono::steady_clock;

// The dotted IPv4 address zobatch works from: `address` as given (checked to be IPv4 text), the
// first IPv4 address of `interfaceName`, or the first non-loopback IPv4 address of the host in
// the system's order. 0, or kExitUsage / kExitNetwork with *error saying why.
int ResolveLocalAddress(const std::string& address, const std::string& interfaceName,
                        std::string* dotted, std::string* error);

class CBatchSession {
public:
    CBatchSession();
    ~CBatchSession();
    CBatchSession(const CBatchSession&) = delete;
    CBatchSession& operator=(const CBatchSession&) = delete;

    // Opens the socket on localAddress:port (9999). 0, or kExitNetwork with *error naming the
    // cause (port held by another program such as the window, address not this host's).
    int Open(const std::string& localAddress, std::uint16_t port = zolink::kLocalPort);
    const std::string& LocalAddress() const { return m_localAddress; }
    BroadcastSocket& Socket() { return m_socket; }

    // The buffer requests are built in (never the one replies arrive in).
    SockBuffer* SendBuffer() { return m_sendBuffer; }
    // Sends what SendBuffer() holds to the devices' port. 0 or the socket's error.
    int Send();
    int Send(const SockBuffer* buffer);

    // Hands every reply that arrives until `deadline` to the handler bound to its command in
    // `dispatcher`; after each it asks `done` (when given) and returns as soon as it says true.
    // Returns when the deadline passes, whatever is still on the way.
    void Receive(const CReplyDispatcher& dispatcher, BatchClock::time_point deadline,
                 const std::function<bool()>& done = {});

    // Broadcasts the search and collects the answers for waitMs into the store, every record
    // through the discovery's checks. The discovery is cleared first; its Stats() tell what came.
    // The search is sent in rounds (see SearchRoundStart), so one lost request or answer does not
    // cost a panel. With expect > 0 it returns as soon as that many panels are in the store.
    int Discover(int waitMs, CDeviceDiscovery* discovery, CDeviceStore* store,
                 std::size_t expect = 0);
    // Search requests sent by the rounds after the first, since the session was made.
    std::size_t SearchRounds() const { return m_searchRounds; }
    // Answers the socket lost during the last Discover (a round follows while it grows).
    const SocketDrops& SearchDrops() const { return m_searchDrops; }

    // When the last reply was taken off the socket (zero before any).
    BatchClock::time_point LastReplyTime() const { return m_lastReply; }
    std::size_t RepliesReceived() const { return m_replies; }

private:
    static void OnReadable(void* self);

    BroadcastSocket m_socket;
    SockBufferOwner m_sendOwner;
    SockBuffer* m_sendBuffer = nullptr;
    SockBuffer* m_receiveBuffer = nullptr;  // a block of its own, apart from the send buffer
    std::string m_localAddress;
    std::mutex m_mutex;
    std::condition_variable m_readable;
    bool m_notified = false;
    BatchClock::time_point m_lastReply{};
    std::size_t m_replies = 0;
    std::size_t m_searchRounds = 0;
    SocketDrops m_searchDrops;
};

