// Joins the fragments of search answers, one accumulator per sender (address and port), so that
// fragments of devices answering at the same moment never mix. Qt-free, not thread-safe: it
// belongs to the search reply handler on the UI thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

enum SearchFragmentResult : int {
    kSearchFragmentPending = 0,   // kept; the answer goes on in a later datagram
    kSearchFragmentComplete = 1,  // *answer holds the sender's whole text, its accumulator emptied
    kSearchFragmentOverflow = 2,  // the sender's text grew past the bound: dropped (see Append)
};

class CSearchAccumulator {
public:
    static constexpr std::size_t kDefaultMaxAnswerBytes = 256 * 1024;
    static constexpr std::size_t kDefaultMaxSenders = 4096;

    explicit CSearchAccumulator(std::size_t maxAnswerBytes = kDefaultMaxAnswerBytes,
                                std::size_t maxSenders = kDefaultMaxSenders);

    // Appends one fragment of the sender's answer. senderAddress and senderPort are the
    // datagram's source as the socket reports them (any byte order, used only as a key).
    // A final fragment completes the answer. A sender whose text would exceed the bound loses
    // what it had gathered, and its further fragments are dropped up to and including its next
    // final one, so the tail of an oversized answer is never read as an answer of its own.
    // When more senders are pending than the limit, the one idle longest is forgotten.
    int Append(uint32_t senderAddress, uint16_t senderPort, std::string_view fragment, bool isFinal,
               std::string* answer);

    // Forgets every pending text (for example when a new search starts).
    void Clear();

    std::size_t PendingSenders() const { return m_pending.size(); }
    std::size_t PendingBytes(uint32_t senderAddress, uint16_t senderPort) const;

private:
    struct Pending {
        std::string text;
        uint64_t lastUse = 0;
        bool discarding = false;
    };
    static uint64_t Key(uint32_t address, uint16_t port) {
        return (static_cast<uint64_t>(address) << 16) | port;
    }
    void EvictIdlest();

    std::size_t m_maxAnswerBytes;
    std::size_t m_maxSenders;
    uint64_t m_clock = 0;
    std::unordered_map<uint64_t, Pending> m_pending;
};
