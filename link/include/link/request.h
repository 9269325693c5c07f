// The bounded request writer that every request of the tool is built with: JSON text pieces
// behind the 7 header bytes of the socket buffer, then the header and the length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "link/datagram.h"

// Appends `text` to `out` with what JSON requires escaped inside a string: quotation mark,
// backslash and control characters. Other bytes (UTF-8 or code page 936 text) stay as they are,
// so a JSON reader restores the original bytes exactly.
void AppendJsonEscaped(std::string& out, const char* text);
void AppendJsonEscaped(std::string& out, const char* text, std::size_t length);

// Builds one request in a SockBuffer:
//
//     RequestWriter w(buffer);                       // clears the buffer
//     w.Append("{\"ip\":\"%s\"}", localAddress);
//     if (w.Finish(DeviceCommand::Search) == 0) socket.SendTo(buffer, zolink::kDevicePort);
//
// Each piece is bounded by the room left: in the data area (one byte is kept for the terminating
// zero, which is never sent) and in one datagram (header and text at most kMaxUdpPayload). A piece that does not fit refuses the whole request: the writer
// turns failed, every later Append is ignored, Finish returns -1 and leaves the buffer empty
// (length 0), so no partial datagram can go out.
//
// Append is printf-like (flags, width, precision, `*`, length modifiers hh h l ll z j t, the
// conversions d i u x X o c s f F e E g G p %). Every `%s` and `%c` value is JSON-escaped: the
// format pieces put them inside quotation marks, and operator input must not change the
// request's structure. Text that is already JSON (a list of quoted MAC addresses, the members
// of an imported file) goes in with AppendRaw.
class RequestWriter {
public:
    // A null buffer gives a writer that has failed from the start.
    explicit RequestWriter(SockBuffer* buffer);

    // 0 when the piece was written, -1 when it did not fit or the writer had failed before.
    int Append(const char* format, ...) __attribute__((format(printf, 2, 3)));
    int AppendRaw(const char* text);
    int AppendRaw(const char* bytes, std::size_t length);
    // Base64 text of `count` bytes written in place, bounded by the room left.
    int AppendBase64(const unsigned char* bytes, int count);

    // Fills the header (command, isFinal 1, direction 2, bodyLength) and sets the buffer length
    // to text + 7. 0 on success; -1 when the writer failed (the buffer is then cleared).
    int Finish(DeviceCommand command);
    int Finish(std::uint8_t command);

    bool Failed() const { return failed_; }
    std::uint32_t TextLength() const { return written_; }
    // The text written so far (zero-terminated inside the buffer); nullptr without a buffer or
    // when the buffer has no room for any text.
    const char* Text() const;

private:
    void Fail();
    char* Cursor() const;
    // Room left for the text, counting the terminating zero: the smaller of what the data area
    // and one datagram take.
    std::uint32_t Room() const;

    SockBuffer* buffer_;
    std::uint32_t written_ = 0;
    bool failed_ = false;
};
