// Reads back a built request: header fields and body text, for byte-exact comparisons.
#pragma once

#include <string>

#include "link/datagram.h"

struct BuiltDatagram {
    DatagramHeader header;
    std::string body;
    bool lengthsAgree = false;  // buffer length == 7 + bodyLength == 7 + body size
};

inline BuiltDatagram ReadBuilt(const SockBuffer* buffer) {
    BuiltDatagram d;
    if (buffer == nullptr || buffer->length < zolink::kHeaderSize) return d;
    d.header = ReadDatagramHeader(buffer->data);
    d.body.assign(reinterpret_cast<const char*>(buffer->data) + zolink::kHeaderSize,
                  buffer->length - zolink::kHeaderSize);
    d.lengthsAgree = d.header.bodyLength == d.body.size();
    return d;
}
