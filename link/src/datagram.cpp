// The datagram header on the wire and the one socket buffer.
#include "link/datagram.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

void WriteDatagramHeader(const DatagramHeader& header, unsigned char* out) {
    out[0] = header.command;
    out[1] = header.isFinal;
    out[2] = header.direction;
    out[3] = static_cast<unsigned char>(header.bodyLength & 0xFF);
    out[4] = static_cast<unsigned char>((header.bodyLength >> 8) & 0xFF);
    out[5] = static_cast<unsigned char>((header.bodyLength >> 16) & 0xFF);
    out[6] = static_cast<unsigned char>((header.bodyLength >> 24) & 0xFF);
}

DatagramHeader ReadDatagramHeader(const unsigned char* in) {
    DatagramHeader header;
    header.command = in[0];
    header.isFinal = in[1];
    header.direction = in[2];
    header.bodyLength = static_cast<std::uint32_t>(in[3]) | static_cast<std::uint32_t>(in[4]) << 8 |
                        static_cast<std::uint32_t>(in[5]) << 16 |
                        static_cast<std::uint32_t>(in[6]) << 24;
    return header;
}

void ClearSockBuffer(SockBuffer* buffer) {
    if (buffer == nullptr) return;
    // Only what the last datagram used (and always the header and the first text byte): every
    // byte beyond was zero already. A request that failed half-written has no length, but its
    // text runs on without a zero up to where it stopped, so the clear follows it that far.
    const std::size_t capacity = buffer->capacity;
    std::size_t end = std::min<std::size_t>(
        std::max<std::size_t>(buffer->length, std::size_t{zolink::kHeaderSize} + 1), capacity);
    std::memset(buffer->data, 0, end);
    while (end < capacity && buffer->data[end] != 0) buffer->data[end++] = 0;
    buffer->length = 0;
}

SockBufferOwner::~SockBufferOwner() {
    std::free(buffer_);
}

SockBuffer* SockBufferOwner::GetSockBuffer(std::uint32_t n) {
    if (buffer_ == nullptr) {
        // Block of n + 9 rounded down to even; the two counters take 8, the rest is data.
        const std::size_t block = (static_cast<std::size_t>(n) + 9) & ~static_cast<std::size_t>(1);
        void* memory = std::malloc(block);
        if (memory == nullptr) return nullptr;
        buffer_ = static_cast<SockBuffer*>(memory);
        buffer_->capacity = static_cast<std::uint32_t>(block - 8);
        buffer_->length = 0;
    }
    std::memset(buffer_->data, 0, buffer_->capacity);
    return buffer_;
}
