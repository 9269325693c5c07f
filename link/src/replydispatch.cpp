// Reply dispatch by command code.
#include "link/replydispatch.h"

#include "link/datagram.h"

void CReplyDispatcher::Bind(std::uint8_t command, ReplyHandler handler) {
    if (command < kCommandCount) m_handlers[command] = std::move(handler);
}

int CReplyDispatcher::Dispatch(unsigned char* data, std::size_t length, std::size_t capacity,
                               const sockaddr_in& from, DatagramWork* work) const {
    if (!data || length < zolink::kHeaderSize) return kReplyTooShort;
    if (length >= capacity) return kReplyNoRoom;
    const DatagramHeader header = ReadDatagramHeader(data);
    if (header.direction == zolink::kDirectionRequest) return kReplyRequest;
    if (header.command >= kCommandCount || !m_handlers[header.command]) return kReplyUnknown;
    data[length] = 0;
    ReplyDatagram reply{header.command, header.isFinal,
                        reinterpret_cast<const char*>(data + zolink::kHeaderSize),
                        length - zolink::kHeaderSize, from, work};
    m_handlers[header.command](reply);
    return kReplyDispatched;
}
