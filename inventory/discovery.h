// The search reply handler's path from datagram to record: per-sender joining of fragments,
// reading the answer, the once-per-MAC and store-size checks, numbering, with the handler's log
// lines. Qt-free; UI thread, apart from CSearchPreparer, which reads answers ahead on the socket's
// preparing threads.
#pragma once

#include <netinet/in.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "inventory/device.h"
#include "inventory/searchaccumulator.h"
#include "link/broadcast.h"

class CDeviceStore;

// Bounds of one discovery. The log bound keeps a flood of made-up answers from filling the disk:
// of each kind of line (the entry and exit pair of a datagram, the answer text, a failure) a
// search writes at most logLinesPerKind, then one line saying so, and the next search starts by
// logging how many were held back. A real segment stays well below it.
// A search is sent in rounds, the same request each time, so a request or an answer lost on the
// way costs no panel: a panel that answered before is a duplicate the discovery drops. The fixed
// rounds are sent while the wait lasts; later ones only while the round before found newcomers.
inline constexpr std::size_t kFixedSearchRounds = 3;
// When round `round` starts (0 = the first request), in milliseconds after the first request:
// 0, 400, 1200, then every 800. waitMs means the round is not sent: none starts in the last
// 300 ms of the wait, where its answers would not make it back in time.
int SearchRoundStartMs(std::size_t round, int waitMs);

struct SDiscoveryLimits {
    std::size_t maxAnswerBytes = CSearchAccumulator::kDefaultMaxAnswerBytes;
    std::size_t maxTotalBytes = CSearchAccumulator::kDefaultMaxTotalBytes;
    std::size_t logLinesPerKind = 8192;
};

// What one search received, for diagnostics (a command line's statistics). Counted since
// construction or the last Clear(); senders forgotten by the bounds are in
// Accumulator().EvictedSenders().
struct SDiscoveryStats {
    std::size_t datagrams = 0;    // search datagrams handed in
    std::size_t answers = 0;      // whole answer texts joined from them
    std::size_t devices = 0;      // new records handed out
    std::size_t duplicates = 0;   // valid answers of a MAC address already stored
    std::size_t otherPc = 0;      // answers naming another PC (or none)
    std::size_t unparsable = 0;   // not JSON, no deviceId, or a member of an unusable type
    std::size_t oversized = 0;    // answers dropped for passing a bound
    std::size_t fullStore = 0;    // valid answers refused because the store was full
    std::size_t readAhead = 0;    // answers whose reading came from CSearchPreparer
};

// A search answer joined and read ahead, on the socket's preparing threads (CSearchPreparer).
struct SPreparedSearchAnswer : DatagramWork {
    std::string text;  // the whole answer text this datagram completed there
    // The text is this datagram's body alone: nothing of its sender was pending there.
    bool whole = false;
    SSearchAnswerRead read;
};

// Reads search answers ahead of the UI thread: the socket's preparer (BroadcastSocket::
// SetPreparer) for the window. Order joins fragments per sender as the handler does, with a
// joiner of its own; Prepare reads each completed text. An answer of one datagram whose sender
// has nothing pending on either side is taken by the handler as it was joined and read here
// (both joins are that one body). An answer of several datagrams is joined by the handler too:
// the socket may hand it a datagram without work (the preparing threads behind on a loaded
// machine), and then only its own join holds every fragment; it uses what was read here when its
// text is the same, and reads the text itself otherwise, so the outcome never depends on it.
// Clear may be called from any thread.
class CSearchPreparer : public DatagramPreparer {
public:
    CSearchPreparer() : CSearchPreparer(SDiscoveryLimits{}) {}
    explicit CSearchPreparer(const SDiscoveryLimits& limits);

    // One received datagram (header and body, as the socket gives it): the answer it completes,
    // not read yet, or null (not a search answer, or the answer goes on).
    std::unique_ptr<DatagramWork> Order(const unsigned char* data, std::size_t length,
                                        const sockaddr_in& from) override;
    // Reads the answer of a work Order made.
    void Prepare(DatagramWork* work) override;
    // A new search starts: the next Order forgets half-received answers first.
    void Clear() { m_clear.store(true, std::memory_order_relaxed); }

private:
    CSearchAccumulator m_accumulator;
    std::atomic<bool> m_clear{false};
};

class CDeviceDiscovery {
public:
    CDeviceDiscovery() : CDeviceDiscovery(SDiscoveryLimits{}) {}
    explicit CDeviceDiscovery(const SDiscoveryLimits& limits);

    // One search datagram body from sender (address, port). Writes the handler's log lines
    // ("InsertDevice before", "parse msg fail", "invalid msg", the answer text, "InsertDevice
    // after") under the operation name "CVelmora::ParseSearchCmd", so a caller adds none.
    // When this datagram completed a valid answer for localAddress, the record is numbered
    // store size + 1 and appended to the store, both under the store's mutex; the store's one
    // look-up by MAC refuses a MAC it holds (a duplicate: the stored record and its number
    // stay), and a full store refuses every newcomer. Returns the stored record when it was
    // appended (owned by the store), null otherwise; the caller only shows it.
    // prepared, when given, is what CSearchPreparer made of this datagram: its join and reading
    // are used (and moved from) as the class comment above it says.
    SVelmoraDevice* OnSearchDatagram(uint32_t senderAddress, uint16_t senderPort,
                                     std::string_view body, bool isFinal,
                                     std::string_view localAddress, CDeviceStore& store,
                                     SPreparedSearchAnswer* prepared = nullptr);

    // A new search starts: forgets half-received answers, logs how many lines the last search
    // held back, and starts the log bounds and the full-store line afresh.
    void Clear();
    const CSearchAccumulator& Accumulator() const { return m_accumulator; }
    // Valid answers of this search refused because the store was full.
    std::size_t DroppedForFullStore() const { return m_droppedFull; }
    const SDiscoveryStats& Stats() const { return m_stats; }

private:
    enum LineKind { kLineEntryExit, kLineAnswer, kLineFailure, kLineKinds };
    // Counts one line of the kind; false once the kind's bound is spent (the first time that
    // happens it logs so).
    bool MayLog(LineKind kind);

    CSearchAccumulator m_accumulator;
    std::size_t m_logLinesPerKind;
    std::size_t m_lines[kLineKinds] = {};
    std::size_t m_droppedFull = 0;
    SDiscoveryStats m_stats;
    std::string m_answer;  // the joined text, its capacity kept from answer to answer
};
