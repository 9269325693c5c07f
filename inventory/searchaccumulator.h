// Joins the fragments of search answers, one accumulator per sender (address and port), so that
// fragments of devices answering at the same moment never mix. Qt-free, not thread-safe: it
// belongs to the search reply handler on the UI thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

enum SearchFragmentResult : int {
    kSearchFragmentPending = 0,   // kept; the answer goes on in a later datagram
    kSearchFragmentComplete = 1,  // *answer holds the sender's whole text, its accumulator emptied
    kSearchFragmentOverflow = 2,  // the sender's text grew past a bound: dropped (see Append)
};

// Memory is bounded by bytes, two ways: the text of one answer, and what all pending senders
// cost together (their texts plus kSenderCost each for the bookkeeping). The number of senders
// follows from these: with the defaults some 35 000 answers of three fragments can be in
// flight at once. A burst of senders that never finish (a lost final fragment, or a flood on
// purpose) thus costs at most maxTotalBytes, and no answer in progress is given up while the
// total bound still holds.
class CSearchAccumulator {
public:
    static constexpr std::size_t kDefaultMaxAnswerBytes = 256 * 1024;
    static constexpr std::size_t kDefaultMaxTotalBytes = 16 * 1024 * 1024;
    // Charged per pending sender on top of its text: its slot and its index entry.
    static constexpr std::size_t kSenderCost = 128;

    explicit CSearchAccumulator(std::size_t maxAnswerBytes = kDefaultMaxAnswerBytes,
                                std::size_t maxTotalBytes = kDefaultMaxTotalBytes);

    // Appends one fragment of the sender's answer. senderAddress and senderPort are the
    // datagram's source as the socket reports them (any byte order, used only as a key).
    // A final fragment completes the answer. A sender whose text would exceed the answer bound
    // loses what it had gathered, and its further fragments are dropped up to and including its
    // next final one, so the tail of an oversized answer is never read as an answer of its own.
    // When a fragment would pass the total bound, the senders idle longest are forgotten first
    // (in constant time each); a fragment that fits in no way is an overflow.
    int Append(uint32_t senderAddress, uint16_t senderPort, std::string_view fragment, bool isFinal,
               std::string* answer);

    // Forgets every pending text and gives its memory back (for example when a new search
    // starts).
    void Clear();

    std::size_t PendingSenders() const { return m_index.size(); }
    // Whether the sender has a text pending, or is dropping the rest of an oversized one.
    bool HasPending(uint32_t senderAddress, uint16_t senderPort) const {
        return m_index.count(Key(senderAddress, senderPort)) != 0;
    }
    // Text bytes pending for one sender.
    std::size_t PendingBytes(uint32_t senderAddress, uint16_t senderPort) const;
    // What the pending senders cost against the total bound: texts plus kSenderCost each.
    std::size_t PendingTotalBytes() const { return m_totalBytes; }
    // Senders forgotten to make room, since construction or the last Clear().
    std::size_t EvictedSenders() const { return m_evicted; }

private:
    static constexpr uint32_t kNone = UINT32_MAX;
    // One pending sender. Slots sit in a pool and are linked from the idlest to the latest.
    struct Slot {
        uint64_t key = 0;
        std::string text;
        uint32_t older = kNone;
        uint32_t newer = kNone;
        bool discarding = false;
    };
    static uint64_t Key(uint32_t address, uint16_t port) {
        return (static_cast<uint64_t>(address) << 16) | port;
    }
    uint32_t Take(uint64_t key);
    void Forget(uint32_t slot);
    void Unlink(uint32_t slot);
    void LinkNewest(uint32_t slot);
    // Forgets the idlest senders other than keep until bytes more fit; false when they cannot.
    bool MakeRoom(uint32_t keep, std::size_t bytes);

    std::size_t m_maxAnswerBytes;
    std::size_t m_maxTotalBytes;
    std::size_t m_totalBytes = 0;
    std::size_t m_evicted = 0;
    std::vector<Slot> m_slots;
    std::vector<uint32_t> m_free;  // slots of the pool not in use
    uint32_t m_idlest = kNone;
    uint32_t m_newest = kNone;
    std::unordered_map<uint64_t, uint32_t> m_index;  // sender -> slot
};
