// Hands one received datagram to the reply handler of its command code: requests (direction 2),
// runts and unknown codes are dropped. Qt-free and stateless apart from its handler table; it
// belongs to the UI thread.
#pragma once

#include <netinet/in.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

// What one reply handler receives. body is zero-terminated and valid only during the call;
// bodyLength counts its bytes (the datagram length less the header); isFinal is header byte 1;
// from is the sender as the socket reported it.
struct ReplyDatagram {
    std::uint8_t command;
    std::uint8_t isFinal;
    const char* body;
    std::size_t bodyLength;
    sockaddr_in from;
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
    static constexpr std::size_t kCommandCount = 12;  // codes 0 to 11

    // Binds the handler of a command code (0-11); later binding replaces earlier. A null handler
    // unbinds.
    void Bind(std::uint8_t command, ReplyHandler handler);

    // Reads the 7-byte header of data[0, length) and calls the handler of its command with the
    // text behind it. capacity is the size of the buffer data lives in: the byte at data[length]
    // is set to zero (so the body is a C string whatever the sender put in) when length is below
    // capacity; otherwise the datagram is refused. bodyLength in the header is not consulted:
    // the datagram's own length is what counts.
    int Dispatch(unsigned char* data, std::size_t length, std::size_t capacity,
                 const sockaddr_in& from) const;

private:
    std::array<ReplyHandler, kCommandCount> m_handlers;
};
