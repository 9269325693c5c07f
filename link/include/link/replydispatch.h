// Hands one received datagram to the reply handler of its command code: requests (direction 2),
// runts and unknown codes are dropped. Qt-free and stateless apart from its handler table; it
// belongs to the UI thread.
#pragma once

#include <netinet/in.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <utility>

#include "link/datagram.h"

class DatagramWork;

// What one reply handler receives. body is zero-terminated and stays valid, unchanged, for the
// whole call, also while the handler sends or runs a modal window: the caller dispatches from a
// buffer that nothing else writes into during the call (the main window receives into a buffer of
// its own, apart from the one requests are built in);
// bodyLength counts its bytes (the datagram length less the header); isFinal is header byte 1;
// from is the sender as the socket reported it; work is what the socket's preparer made of the
// datagram (null when nothing), the handler's to use up during the call.
struct ReplyDatagram {
    std::uint8_t command;
    std::uint8_t isFinal;
    const char* body;
    std::size_t bodyLength;
    sockaddr_in from;
    DatagramWork* work = nullptr;
};

using ReplyHandler = std::function<void(const ReplyDatagram&)>;

enum ReplyDispatchResult : int {
    kReplyDispatched = 0,
    kReplyRequest = 1,   // direction 2: somebody's request, not an answer
    kReplyUnknown = 2,   // command code without a handler
    kReplyTooShort = 3,  // fewer bytes than the header
    kReplyNoRoom = 4,    // no byte left behind the data for the terminating zero
};

class CReplyDispatcher {
public:
    static constexpr std::size_t kCommandCount = kDeviceCommandCount;

    // Binds the handler of a command code (0 to kLastDeviceCommand); later binding replaces
    // earlier. A null handler unbinds.
    void Bind(std::uint8_t command, ReplyHandler handler);
    void Bind(DeviceCommand command, ReplyHandler handler) {
        Bind(static_cast<std::uint8_t>(command), std::move(handler));
    }
    // Binds every {command, handler} pair of a table, in any order.
    void Bind(std::initializer_list<std::pair<DeviceCommand, ReplyHandler>> table) {
        for (const auto& [command, handler] : table) Bind(command, handler);
    }

    // Reads the 7-byte header of data[0, length) and calls the handler of its command with the
    // text behind it. capacity is the size of the buffer data lives in: the byte at data[length]
    // is set to zero (so the body is a C string whatever the sender put in) when length is below
    // capacity; otherwise the datagram is refused. bodyLength in the header is not consulted:
    // the datagram's own length is what counts.
    int Dispatch(unsigned char* data, std::size_t length, std::size_t capacity,
                 const sockaddr_in& from, DatagramWork* work = nullptr) const;

private:
    std::array<ReplyHandler, kCommandCount> m_handlers;
};
