// Joins the fragments of search answers, one accumulator per sender (address and port), so that
// fragments of devices answering at the same moment never mix. Qt-free, not thread-safe: it
// belongs to the search reply handler on the UI thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>

enum SearchFragmentResult : int {
    kSearchFragmentPending = 0,   // kept; the answer goes on in a later datagram
    kSearchFragmentComplete = 1,  // *answer holds the sender's whole text, its accumulator emptied
    kSearchFragmentOverflow = 2,  // the sender's text grew past a bound: dropped (see Append)
};

// Memory is bounded three ways: the text of one answer, the number of senders with a pending
// text, and the bytes pending over all senders. A burst of senders that never finish their
// answers (a lost final fragment, or a flood on purpose) thus costs at most maxTotalBytes.
class CSearchAccumulator {
public:
    static constexpr std::size_t kDefaultMaxAnswerBytes = 256 * 1024;
    static constexpr std::size_t kDefaultMaxSenders = 4096;
    static constexpr std::size_t kDefaultMaxTotalBytes = 16 * 1024 * 1024;

    explicit CSearchAccumulator(std::size_t maxAnswerBytes = kDefaultMaxAnswerBytes,
                                std::size_t maxSenders = kDefaultMaxSenders,
                                std::size_t maxTotalBytes = kDefaultMaxTotalBytes);

    // Appends one fragment of the sender's answer. senderAddress and senderPort are the
    // datagram's source as the socket reports them (any byte order, used only as a key).
    // A final fragment completes the answer. A sender whose text would exceed the answer bound
    // loses what it had gathered, and its further fragments are dropped up to and including its
    // next final one, so the tail of an oversized answer is never read as an answer of its own.
    // When a new sender would pass the sender limit, or a fragment the total bound, the senders
    // idle longest are forgotten first; a fragment that fits in no way is an overflow.
    int Append(uint32_t senderAddress, uint16_t senderPort, std::string_view fragment, bool isFinal,
               std::string* answer);

    // Forgets every pending text (for example when a new search starts).
    void Clear();

    std::size_t PendingSenders() const { return m_pending.size(); }
    std::size_t PendingBytes(uint32_t senderAddress, uint16_t senderPort) const;
    std::size_t PendingTotalBytes() const { return m_totalBytes; }

private:
    struct Pending {
        std::string text;
        std::list<uint64_t>::iterator use;  // place in m_byUse
        bool discarding = false;
    };
    using PendingMap = std::unordered_map<uint64_t, Pending>;
    static uint64_t Key(uint32_t address, uint16_t port) {
        return (static_cast<uint64_t>(address) << 16) | port;
    }
    void Forget(PendingMap::iterator entry);
    // Forgets the idlest senders other than key until bytes more fit; false when they cannot.
    bool MakeRoom(uint64_t key, std::size_t bytes);

    std::size_t m_maxAnswerBytes;
    std::size_t m_maxSenders;
    std::size_t m_maxTotalBytes;
    std::size_t m_totalBytes = 0;
    std::list<uint64_t> m_byUse;  // senders with a pending text, idlest first
    PendingMap m_pending;
};
