// The datagram header bytes and the sizes of the socket buffer.
#include "link/datagram.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "link/request.h"

TEST(DatagramHeader, SearchRequestIsTwentyEightBytes) {
    SockBufferOwner owner;
    SockBuffer* buffer = owner.GetSockBuffer(zolink::kSockBufferSize);
    ASSERT_NE(buffer, nullptr);
    RequestWriter w(buffer);
    ASSERT_EQ(w.Append("{\"ip\":\"%s\"}", "192.168.1.10"), 0);
    ASSERT_EQ(w.Finish(DeviceCommand::Search), 0);

    const std::string text = "{\"ip\":\"192.168.1.10\"}";
    ASSERT_EQ(text.size(), 21u);
    const unsigned char header[7] = {0x00, 0x01, 0x02, 0x15, 0x00, 0x00, 0x00};
    ASSERT_EQ(buffer->length, 28u);
    EXPECT_EQ(std::memcmp(buffer->data, header, 7), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer->data) + 7, 21), text);
    EXPECT_EQ(buffer->data[28], 0) << "no terminating zero is sent, but the area stays zeroed";
}

TEST(DatagramHeader, LengthIsLittleEndianBothWays) {
    DatagramHeader h;
    h.command = 9;
    h.isFinal = 0;
    h.direction = 1;
    h.bodyLength = 0x12345678;
    unsigned char bytes[7];
    WriteDatagramHeader(h, bytes);
    const unsigned char expected[7] = {9, 0, 1, 0x78, 0x56, 0x34, 0x12};
    EXPECT_EQ(std::memcmp(bytes, expected, 7), 0);
    const DatagramHeader back = ReadDatagramHeader(expected);
    EXPECT_EQ(back.command, 9);
    EXPECT_EQ(back.isFinal, 0);
    EXPECT_EQ(back.direction, 1);
    EXPECT_EQ(back.bodyLength, 0x12345678u);
}

TEST(SockBuffer, CapacityIsTheRequestRoundedUpToEven) {
    struct Case {
        std::uint32_t n;
        std::uint32_t capacity;
    };
    for (const Case c : {Case{65536, 65536}, Case{5, 6}, Case{6, 6}, Case{1, 2}, Case{0, 0}}) {
        SockBufferOwner owner;
        SockBuffer* buffer = owner.GetSockBuffer(c.n);
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(buffer->capacity, c.capacity) << "n = " << c.n;
        EXPECT_EQ(buffer->length, 0u);
    }
}

TEST(SockBuffer, LaterCallsReturnTheSameBufferZeroed) {
    SockBufferOwner owner;
    EXPECT_EQ(owner.Buffer(), nullptr);
    SockBuffer* first = owner.GetSockBuffer(64);
    std::memset(first->data, 0xAB, first->capacity);
    first->length = 10;
    SockBuffer* again = owner.GetSockBuffer(4096);
    EXPECT_EQ(again, first);
    EXPECT_EQ(again->capacity, 64u) << "the size is fixed by the first call";
    for (std::uint32_t i = 0; i < again->capacity; ++i) ASSERT_EQ(again->data[i], 0) << i;

    std::memset(first->data, 0xCD, first->capacity);
    first->length = 3;
    owner.ClearSockBuffer();
    EXPECT_EQ(first->length, 0u);
    for (std::uint32_t i = 0; i < first->capacity; ++i) ASSERT_EQ(first->data[i], 0) << i;
    ClearSockBuffer(nullptr);  // ignored
}
