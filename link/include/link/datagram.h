// The datagram every request and answer travels in: the 7-byte header, the command codes,
// the ports and the one socket buffer that requests are built in and answers received into.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zolink {

inline constexpr std::uint16_t kDevicePort = 9090;  // destination of every request
inline constexpr std::uint16_t kLocalPort = 9999;   // our bound port, destination of answers
inline constexpr std::uint32_t kHeaderSize = 7;
inline constexpr std::uint32_t kSockBufferSize = 65536;  // data area of the one socket buffer
// Largest payload of one UDP datagram over IPv4 (65535 less the IP and UDP headers): a request
// of the full buffer would be refused by the system with EMSGSIZE.
inline constexpr std::uint32_t kMaxUdpPayload = 65507;
// Longest request text: what one datagram carries behind the header.
inline constexpr std::uint32_t kMaxRequestText = kMaxUdpPayload - kHeaderSize;

inline constexpr std::uint8_t kDirectionRequest = 2;  // byte 2 of every request
inline constexpr std::uint8_t kFinalFragment = 1;     // byte 1 of every request

}  // namespace zolink

// Byte 0 of the header; a request and the answers to it carry the same code.
enum class DeviceCommand : std::uint8_t {
    Search = 0,
    RestoreDefaults = 1,
    Restart = 2,
    ResetAddress = 3,
    UpgradeApk = 4,
    ResetPassword = 5,
    ImportConfig = 6,
    Timing = 7,
    ExportConfig = 8,
    Parameters = 9,  // get (deviceRequestParams 0) and set (1)
    DownloadLog = 10,
    UploadAudio = 11,
};
inline constexpr std::uint8_t kLastDeviceCommand = 11;  // higher codes are dropped on receipt
inline constexpr std::size_t kDeviceCommandCount = std::size_t{kLastDeviceCommand} + 1;

// Bytes 0 to 6 of a datagram. In memory it is a plain record; on the wire it is packed and
// bodyLength is little-endian, so always go through the two functions below.
struct DatagramHeader {
    std::uint8_t command = 0;
    std::uint8_t isFinal = 0;    // answers: 0 = more text follows, anything else = last
    std::uint8_t direction = 0;  // 2 = request (answers carrying 2 are ignored)
    std::uint32_t bodyLength = 0;
};

// Writes the 7 wire bytes of `header` to `out`.
void WriteDatagramHeader(const DatagramHeader& header, unsigned char* out);
// Reads the 7 wire bytes at `in`.
DatagramHeader ReadDatagramHeader(const unsigned char* in);

// One allocated block: capacity and length, then `capacity` bytes of data (header + text).
struct SockBuffer {
    std::uint32_t capacity;
    std::uint32_t length;  // valid bytes in data (the datagram length)
    unsigned char data[];  // NOLINT: the data area follows the two counters in the same block
};

// Sets the length to 0 and zeroes the data area as far as the last datagram used it: a
// 65536-byte clear per datagram would cost more than reading a search answer. The area stays
// all zero between uses as long as every writer sets `length` to what it wrote (a received
// datagram; a finished request, whose text the writer terminates) or leaves a text without
// zeros that the clear follows (a request that failed half-written). A text inside the area
// still ends at its datagram's length: the dispatcher writes the zero behind it. A null buffer
// is ignored.
void ClearSockBuffer(SockBuffer* buffer);

// Owner of the one socket buffer. GetSockBuffer(n) creates it on the first call (block of
// n + 9 rounded down to even bytes, capacity = block - 8, i.e. n rounded up to even) and on every
// call zeroes the whole data area and returns it; nullptr when the allocation failed. A later
// call with another n returns the buffer made first. Freed by the destructor. Not thread-safe:
// it belongs to the UI thread.
class SockBufferOwner {
public:
    SockBufferOwner() = default;
    ~SockBufferOwner();
    SockBufferOwner(const SockBufferOwner&) = delete;
    SockBufferOwner& operator=(const SockBufferOwner&) = delete;

    SockBuffer* GetSockBuffer(std::uint32_t n);
    // The buffer if it exists (nothing is created or cleared).
    SockBuffer* Buffer() const { return buffer_; }
    void ClearSockBuffer() { ::ClearSockBuffer(buffer_); }

private:
    SockBuffer* buffer_ = nullptr;
};
