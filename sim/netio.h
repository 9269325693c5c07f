// The simulator's one UDP socket: receiving requests with the address they were sent to,
// sending answers in batches from each device's own address, and adding the devices'
// addresses to an interface.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "simulator.h"

namespace panelsim {

class Endpoint {
public:
    Endpoint() = default;
    ~Endpoint();
    Endpoint(const Endpoint&) = delete;
    Endpoint& operator=(const Endpoint&) = delete;

    // Binds addr:port (host order) with SO_REUSEADDR, SO_BROADCAST and IP_PKTINFO. 0 or -1.
    int Open(uint32_t address, uint16_t port, std::string& why);
    int Fd() const { return fd_; }

    // Reads up to `max` waiting datagrams without blocking; `to` is the address the datagram
    // was sent to (broadcast or one of ours). Returns the number read.
    using Sink =
        std::function<void(const uint8_t* data, size_t len, const Peer& from, uint32_t to)>;
    int Receive(const Sink& sink, int max);

    // Sends the datagrams, in order, in batches. A device whose address is on this host sends
    // from it; otherwise the kernel picks the host's address on the interface the request came
    // in on. Returns the number that could not be sent.
    int Send(std::vector<Outgoing>& datagrams);

    // Re-reads the host's IPv4 addresses.
    void RefreshLocalAddresses();
    bool IsLocal(uint32_t address) const { return local_.count(address) != 0; }

private:
    int fd_ = -1;
    std::set<uint32_t> local_;
    int lastErrno_ = 0;
};

// Interface names as the kernel allows them (1 to 15 of [A-Za-z0-9_.-]).
bool ValidInterfaceName(const std::string& name);
// Adds (or removes) addresses "a.b.c.d/prefix" on an interface with one `ip -force -batch -`.
// 0 when ip ran and exited 0.
int ChangeAddresses(const std::string& iface, const std::vector<std::pair<std::string, int>>& list,
                    bool add);

}  // namespace panelsim
