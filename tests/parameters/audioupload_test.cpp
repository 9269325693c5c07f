// The custom prompt upload's datagrams, byte for byte.
#include "parameters/audioupload.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/base64.h"

namespace {

// Body() may be called only after a build that succeeded: the refusal for size tested below leaves
// length 0, and length minus the header size would then be no valid count.
struct Buffer {
    Buffer() { buffer = owner.GetSockBuffer(zolink::kSockBufferSize); }
    std::string Body() const {
        return std::string(reinterpret_cast<const char*>(buffer->data) + zolink::kHeaderSize,
                           buffer->length - zolink::kHeaderSize);
    }
    SockBufferOwner owner;
    SockBuffer* buffer = nullptr;
};

}  // namespace

TEST(AudioUpload, StartRequestEscapesEveryTextAndCarriesTheHeader) {
    Buffer b;
    const ParameterRequestIdentity who{"ad\"min", "p\\w", "10.77.0.1", "02:5A:00:00:00:01"};
    // The user name, the password and the file name each hold a quote or a backslash, which must
    // go out with a backslash before it. AudioFileType::Fail is written as 1.
    ASSERT_EQ(0, BuildAudioStartRequest(b.buffer, who, AudioFileType::Fail, "we\"lc.mp3"));
    EXPECT_EQ(R"({"userName":"ad\"min","userPassword":"p\\w","netWorkMacAddress":"02:5A:00:00:00:01",)"
              R"("audioFileType":1,"audioFileName":"we\"lc.mp3","ip":"10.77.0.1"})",
              b.Body());
    const DatagramHeader h = ReadDatagramHeader(b.buffer->data);
    EXPECT_EQ(11, h.command);
    EXPECT_EQ(1, h.isFinal);
    EXPECT_EQ(2, h.direction);
    EXPECT_EQ(b.buffer->length - zolink::kHeaderSize, h.bodyLength);
}

TEST(AudioUpload, ChunkCarriesBase64OfItsBytes) {
    Buffer b;
    // The literal is split because a hex escape takes in all the hex digits after it, so "\xffabc"
    // would be one escape. The six bytes encode as two groups: 01 02 ff gives AQL/ and abc gives
    // YWJj.
    const std::string bytes = "\x01\x02\xff" "abc";
    ASSERT_EQ(0, BuildAudioChunkRequest(b.buffer, "02:5A:00:00:00:01", 2, true,
                                        reinterpret_cast<const unsigned char*>(bytes.data()),
                                        static_cast<int>(bytes.size())));
    EXPECT_EQ(R"({"netWorkMacAddress":"02:5A:00:00:00:01","number":2,"isEnd":1,"audioData":"AQL/YWJj"})",
              b.Body());
    // A full chunk fits one datagram; a missing buffer or bytes are refused.
    const std::vector<unsigned char> full(kAudioChunkSize, 0x5A);
    EXPECT_EQ(0, BuildAudioChunkRequest(b.buffer, "m", 0, false, full.data(), kAudioChunkSize));
    // A full chunk whose datagram would pass 65 507 bytes, though it fits the 65 536-byte
    // buffer, is refused whole: the system would not send it.
    const std::string wide(65507 - 7 - 43692 - 60 + 1, 'm');
    // wide has 21749 characters. The 32768 bytes become 43692 characters of base64, the fixed JSON
    // text takes 60 and the header 7: 65508 in all, one too many. wide.substr(1) below then fits
    // exactly.
    EXPECT_EQ(-1, BuildAudioChunkRequest(b.buffer, wide, 0, false, full.data(), kAudioChunkSize));
    // The buffer still held the full chunk accepted above, so 0 shows that a refusal also drops
    // the earlier datagram.
    EXPECT_EQ(0u, b.buffer->length);
    EXPECT_EQ(0, BuildAudioChunkRequest(b.buffer, wide.substr(1), 0, false, full.data(),
                                        kAudioChunkSize));
    EXPECT_EQ(65507u, b.buffer->length);
    EXPECT_EQ(-1, BuildAudioChunkRequest(nullptr, "m", 0, false, full.data(), 1));
    EXPECT_EQ(-1, BuildAudioChunkRequest(b.buffer, "m", 0, false, nullptr, 1));
}

TEST(AudioUpload, FileNamesAndTheLastChunk) {
    EXPECT_EQ("a.wav", AudioFileNameOfPath("C:\\x\\a.wav"));
    EXPECT_EQ("b.mp3", AudioFileNameOfPath("/home/u/b.mp3"));
    EXPECT_EQ("c.mp3", AudioFileNameOfPath("c.mp3"));
    // {size, chunk ends}: the chunk reaching the size is the last, full or not.
    struct Case {
        std::uint64_t size;
        std::vector<std::uint64_t> ends;
    };
    // 70000 leaves a third chunk of 4464 bytes. 65536 is an exact multiple, so its second chunk is
    // both full and the last, with no empty chunk after it.
    for (const Case& c : {Case{70000, {32768, 65536, 70000}}, Case{65536, {32768, 65536}},
                          Case{1, {1}}}) {
        for (std::size_t i = 0; i < c.ends.size(); ++i) {
            EXPECT_EQ(i + 1 == c.ends.size(), IsLastAudioChunk(c.ends[i], c.size))
                << c.size << " chunk " << i;
        }
    }
}
