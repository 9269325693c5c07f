// Joining search answers per sender within byte bounds, numbering, the one duplicate check, the
// store's size bound, the bounded log of a search, and the socket buffer's clearing extent on
// the datagram path.
#include "inventory/discovery.h"

#include <gtest/gtest.h>
#include <netinet/in.h>

#include <algorithm>
#include <tuple>
#include <vector>

#include "inventory/devicestore.h"
#include "inventorytestutil.h"
#include "link/datagram.h"
#include "link/replydispatch.h"
#include "logcapture.h"

using namespace inventorytest;

namespace {
constexpr const char* kOperation = "CVelmora::ParseSearchCmd";
constexpr std::size_t kCost = CSearchAccumulator::kSenderCost;

// Splits text into n fragments of nearly equal size.
std::vector<std::string> Split(const std::string& text, int n) {
    std::vector<std::string> parts;
    const std::size_t step = (text.size() + n - 1) / n;
    for (std::size_t i = 0; i < text.size(); i += step) parts.push_back(text.substr(i, step));
    return parts;
}

uint32_t Address(int i) {
    return 0x0A4D0000u + static_cast<uint32_t>(i);
}

std::size_t CountLines(const std::string& text) {
    const auto lines = LoggedLines();
    return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [&](const auto& l) {
        return l.function == kOperation && l.text == text;
    }));
}

// Feeds datagrams into discovery and the store the way the main window does: every record the
// discovery hands out is appended without a check of its own, and must be taken.
struct Discovery {
    explicit Discovery(std::size_t maxDevices = CDeviceStore::kDefaultMaxDevices,
                       const SDiscoveryLimits& limits = {})
        : store(maxDevices), discovery(limits) {
        ClearLog();
    }
    CDeviceStore store;
    CDeviceDiscovery discovery;
    int refused = 0;  // records the store would not take
    // When set, every datagram is read ahead first, as the socket's preparing threads do.
    CSearchPreparer* preparer = nullptr;

    void Datagram(uint32_t address, const std::string& body, bool isFinal) {
        std::unique_ptr<DatagramWork> work;
        if (preparer != nullptr) {
            const std::vector<unsigned char> wire = Wire(body, isFinal);
            sockaddr_in from{};
            from.sin_addr.s_addr = address;
            from.sin_port = 9090;
            work = preparer->Order(wire.data(), wire.size(), from);
            if (work) preparer->Prepare(work.get());
        }
        // The window hands the body on up to its first zero byte.
        const std::size_t before = store.Size();
        const SVelmoraDevice* device = discovery.OnSearchDatagram(
            address, 9090, body.c_str(), isFinal, kLocal, store,
            dynamic_cast<SPreparedSearchAnswer*>(work.get()));
        // A record handed out is the store's, and the store grew by it alone.
        if (device && (store.Size() != before + 1 || store.FindByMac(device->netWorkMacAddress) != device))
            ++refused;
        if (!device && store.Size() != before) ++refused;
    }
    // A search answer datagram as it arrives: header, then the body.
    static std::vector<unsigned char> Wire(const std::string& body, bool isFinal,
                                           DeviceCommand command = DeviceCommand::Search) {
        std::vector<unsigned char> wire(zolink::kHeaderSize + body.size());
        DatagramHeader header;
        header.command = static_cast<std::uint8_t>(command);
        header.isFinal = isFinal ? 1 : 0;
        header.bodyLength = static_cast<std::uint32_t>(body.size());
        WriteDatagramHeader(header, wire.data());
        std::copy(body.begin(), body.end(), wire.begin() + zolink::kHeaderSize);
        return wire;
    }
    void Whole(uint32_t address, const Json::Value& answer) {
        Datagram(address, Text(answer), true);
    }
    // Every sender's first fragment, then every second, and so on: all answers in flight at once.
    void Interleaved(int senders, int fragments) {
        std::vector<std::vector<std::string>> parts;
        for (int i = 0; i < senders; ++i) parts.push_back(Split(Text(Answer(Mac(i))), fragments));
        for (int f = 0; f < fragments; ++f) {
            for (int i = 0; i < senders; ++i) Datagram(Address(i), parts[i][f], f + 1 == fragments);
        }
    }
};
}  // namespace

TEST(SearchAccumulator, EveryAnswerInFlightIsJoined) {
    // Far more senders than any count bound used to allow, each answering in three fragments
    // interleaved with all the others: only bytes bound them.
    for (int senders : {20, 4097, 10000}) {
        Discovery d;
        d.Interleaved(senders, 3);
        ASSERT_EQ(static_cast<std::size_t>(senders), d.store.Size()) << senders;
        EXPECT_EQ(0u, d.discovery.Accumulator().EvictedSenders()) << senders;
        EXPECT_EQ(0u, d.discovery.Accumulator().PendingSenders()) << senders;
        EXPECT_EQ(0u, d.discovery.Accumulator().PendingTotalBytes()) << senders;
        EXPECT_EQ(0, d.refused);
        for (int i : {0, senders / 2, senders - 1}) {
            const SVelmoraDevice* device = d.store.FindByMac(Mac(i));
            ASSERT_NE(nullptr, device) << senders << " " << i;
            EXPECT_EQ(i + 1, device->number);
        }
    }
}

TEST(SearchAccumulator, LostFinalFragmentSpoilsOnlyThatSendersNextAnswer) {
    Discovery d;
    const auto a = Split(Text(Answer(Mac(1))), 3);
    d.Datagram(Address(1), a[0], false);
    d.Datagram(Address(1), a[1], false);  // its final fragment never arrives
    d.Whole(Address(2), Answer(Mac(2)));
    d.Whole(Address(1), Answer(Mac(1)));  // appended to the leftover: unreadable
    d.Whole(Address(3), Answer(Mac(3)));
    EXPECT_EQ(nullptr, d.store.FindByMac(Mac(1)));
    EXPECT_NE(nullptr, d.store.FindByMac(Mac(2)));
    EXPECT_NE(nullptr, d.store.FindByMac(Mac(3)));
    d.Whole(Address(1), Answer(Mac(1)));  // the accumulator was emptied by the failed parse
    EXPECT_NE(nullptr, d.store.FindByMac(Mac(1)));
    EXPECT_EQ(3, d.store.FindByMac(Mac(1))->number);
}

TEST(SearchAccumulator, OversizedAnswerIsDroppedWithItsTail) {
    CSearchAccumulator acc(100);
    std::string answer;
    EXPECT_EQ(kSearchFragmentPending, acc.Append(1, 9090, std::string(60, 'a'), false, &answer));
    EXPECT_EQ(kSearchFragmentOverflow, acc.Append(1, 9090, std::string(60, 'b'), false, &answer));
    EXPECT_EQ(0u, acc.PendingBytes(1, 9090));  // nothing kept past the bound
    EXPECT_EQ(kSearchFragmentOverflow, acc.Append(1, 9090, "{}", false, &answer));
    EXPECT_EQ(kSearchFragmentOverflow, acc.Append(1, 9090, "tail", true, &answer));
    EXPECT_EQ(kSearchFragmentComplete, acc.Append(1, 9090, "{\"x\":1}", true, &answer));
    EXPECT_EQ("{\"x\":1}", answer);
    EXPECT_EQ(kSearchFragmentOverflow, acc.Append(2, 9090, std::string(101, 'c'), true, &answer));
    EXPECT_EQ(0u, acc.PendingSenders());
    EXPECT_EQ(0u, acc.PendingTotalBytes());
}

TEST(SearchAccumulator, OversizedLoneAnswerCostsNoOtherSenderItsText) {
    CSearchAccumulator acc(100, kCost + 10);
    std::string answer;
    acc.Append(1, 9090, "{\"a\":", false, &answer);
    EXPECT_EQ(kSearchFragmentOverflow, acc.Append(2, 9090, std::string(101, 'c'), true, &answer));
    ASSERT_EQ(kSearchFragmentComplete, acc.Append(1, 9090, "1}", true, &answer));
    EXPECT_EQ("{\"a\":1}", answer);
}

TEST(SearchAccumulator, TotalBoundForgetsOnlyTheIdlestSender) {
    // Room for three senders with a few bytes each.
    CSearchAccumulator acc(1000, 3 * kCost + 9);
    std::string answer;
    acc.Append(1, 9090, "a1", false, &answer);
    acc.Append(2, 9090, "b1", false, &answer);
    acc.Append(1, 9090, "a2", false, &answer);  // sender 2 is now the idlest
    acc.Append(3, 9090, "c1", false, &answer);
    EXPECT_EQ(3 * kCost + 8, acc.PendingTotalBytes());
    EXPECT_EQ(0u, acc.EvictedSenders()) << "within the bound nobody is forgotten";

    EXPECT_EQ(kSearchFragmentPending, acc.Append(4, 9090, "d1", false, &answer));
    EXPECT_EQ(1u, acc.EvictedSenders());
    EXPECT_EQ(0u, acc.PendingBytes(2, 9090));
    EXPECT_EQ(3u, acc.PendingSenders());
    // The sender that grows is never the one forgotten for its own room: the idlest other is.
    ASSERT_EQ(kSearchFragmentComplete, acc.Append(1, 9090, "a3", true, &answer));
    EXPECT_EQ("a1a2a3", answer);
    EXPECT_EQ(2u, acc.EvictedSenders());
    EXPECT_EQ(0u, acc.PendingBytes(3, 9090));
    ASSERT_EQ(kSearchFragmentComplete, acc.Append(4, 9090, "d2", true, &answer));
    EXPECT_EQ("d1d2", answer);
    EXPECT_EQ(0u, acc.PendingTotalBytes());

    // Same address, other port: a sender of its own.
    acc.Append(5, 9091, "e1", false, &answer);
    ASSERT_EQ(kSearchFragmentComplete, acc.Append(5, 9090, "f", true, &answer));
    EXPECT_EQ("f", answer);
    EXPECT_EQ(2u, acc.PendingBytes(5, 9091));
}

TEST(SearchAccumulator, SenderThatCannotFitIsRefusedNotKept) {
    CSearchAccumulator acc(100, kCost + 50);
    std::string answer;
    EXPECT_EQ(kSearchFragmentOverflow, acc.Append(1, 9090, std::string(60, 'x'), false, &answer));
    EXPECT_EQ(kCost, acc.PendingTotalBytes()) << "only the marker that drops its tail";
    EXPECT_EQ(kSearchFragmentOverflow, acc.Append(1, 9090, "}", true, &answer));
    EXPECT_EQ(0u, acc.PendingTotalBytes());
    CSearchAccumulator none(100, kCost - 1);  // not even room to follow a sender
    EXPECT_EQ(kSearchFragmentOverflow, none.Append(1, 9090, "{", false, &answer));
    EXPECT_EQ(0u, none.PendingSenders());
    EXPECT_EQ(kSearchFragmentComplete, none.Append(1, 9090, "{}", true, &answer));
}

TEST(SearchAccumulator, FloodOfUnfinishedAnswersStaysWithinTheDefaultBound) {
    // Every sender port a new sender that never sends its end: large fragments, then tiny ones.
    const std::size_t bound = CSearchAccumulator::kDefaultMaxTotalBytes;
    for (const std::size_t size : {std::size_t(60000), std::size_t(1)}) {
        CSearchAccumulator acc;
        const std::string fragment(size, '{');
        std::string answer;
        for (uint32_t i = 0; i < 200000; ++i) {
            acc.Append(0x0A4D0002u + (i >> 16), static_cast<uint16_t>(i), fragment, false, &answer);
            ASSERT_LE(acc.PendingTotalBytes(), bound) << i;
            if (size > 1 && i == 4096) break;
        }
        EXPECT_EQ(bound / (size + kCost), acc.PendingSenders()) << size;
        // The newest senders are the ones kept, and a real answer still gets through.
        EXPECT_EQ(0u, acc.PendingBytes(0x0A4D0002u, 0)) << size;
        EXPECT_EQ(kSearchFragmentComplete, acc.Append(0x0A4D0001u, 9090, "{}", true, &answer));
        acc.Clear();
        EXPECT_EQ(0u, acc.PendingSenders());
        EXPECT_EQ(0u, acc.PendingTotalBytes());
    }
}

TEST(Discovery, DuplicateMacIsRefusedByTheDiscoveryWithItsFirstNumberKept) {
    Discovery d;
    d.Whole(Address(1), Answer(Mac(1), "192.168.1.1"));
    d.Whole(Address(2), Answer(Mac(2)));
    EXPECT_EQ(nullptr,
              d.discovery.OnSearchDatagram(Address(1), 9090, Text(Answer(Mac(1), "192.168.1.99")),
                                           true, kLocal, d.store));
    d.Whole(Address(3), Answer(Mac(3)));
    ASSERT_EQ(3u, d.store.Size());
    EXPECT_EQ(0, d.refused);
    EXPECT_EQ(1, d.store.FindByMac(Mac(1))->number);
    EXPECT_EQ("192.168.1.1", d.store.FindByMac(Mac(1))->netWorkIpAddress);
    // Numbers stay consecutive in store order although a duplicate came between.
    for (std::size_t i = 0; i < d.store.Size(); ++i) EXPECT_EQ(int(i) + 1, d.store.At(i)->number);
    // MACs compare exactly: another case is another device.
    d.Whole(Address(4), Answer("00:1a:2b:3c:00:01"));
    EXPECT_EQ(4u, d.store.Size());
}

TEST(Discovery, RefusedAnswersAddNothingAndLeaveNoLeftover) {
    Discovery d;
    Json::Value other = Answer(Mac(1));
    other["pcServerIp"] = "10.77.0.2";
    Json::Value bad = Answer(Mac(2));
    bad["deviceModel"] = Json::Value(Json::arrayValue);
    d.Whole(Address(1), other);
    d.Whole(Address(2), bad);
    d.Datagram(Address(3), "{garbage", true);
    EXPECT_TRUE(d.store.Empty());
    EXPECT_EQ(0u, d.discovery.Accumulator().PendingSenders());
    d.Whole(Address(3), Answer(Mac(3)));
    ASSERT_EQ(1u, d.store.Size());
    EXPECT_EQ(1, d.store.At(0)->number);
}

TEST(Discovery, NormalAnswersLogTheirLinesUnchanged) {
    Discovery d;
    const std::string text = Text(Answer(Mac(1)));
    const auto parts = Split(Text(Answer(Mac(2))), 2);
    d.Datagram(Address(1), text, true);
    d.Datagram(Address(2), parts[0], false);
    d.Datagram(Address(2), parts[1], true);
    d.Datagram(Address(3), "{", true);
    std::vector<std::pair<int, std::string>> lines;
    for (const CapturedLine& l : LoggedLines()) {
        EXPECT_EQ(kOperation, l.function);
        EXPECT_EQ("discovery", l.file);
        lines.emplace_back(l.level, l.text);
    }
    const std::vector<std::pair<int, std::string>> expected = {
        {32, "InsertDevice before"},
        {32, text},
        {32, "InsertDevice after"},
        {32, "InsertDevice before"},  // a fragment that is not the last: no closing line
        {32, "InsertDevice before"},
        {32, parts[0] + parts[1]},
        {32, "InsertDevice after"},
        {32, "InsertDevice before"},
        {64, "parse msg fail"},
        {32, "InsertDevice after"},
    };
    EXPECT_EQ(expected, lines);
}

TEST(Discovery, FloodOfAnswersLogsBoundedLinesAndTheirCount) {
    SDiscoveryLimits limits;
    limits.logLinesPerKind = 3;
    Discovery d(CDeviceStore::kDefaultMaxDevices, limits);
    for (int i = 0; i < 10; ++i) d.Whole(Address(i), Answer(Mac(i)));
    for (int i = 0; i < 5; ++i) d.Datagram(Address(100 + i), "{", true);
    EXPECT_EQ(10u, d.store.Size()) << "the bound holds back lines, never answers";
    EXPECT_EQ(3u, CountLines("InsertDevice before"));
    EXPECT_EQ(3u, CountLines("InsertDevice after"));
    EXPECT_EQ(3u, CountLines("parse msg fail"));
    EXPECT_EQ(1u, CountLines(Text(Answer(Mac(2)))));
    EXPECT_EQ(0u, CountLines(Text(Answer(Mac(3)))));
    for (const char* kind : {"InsertDevice before/after", "answer text", "failure"}) {
        EXPECT_EQ(1u, CountLines("3 " + std::string(kind) +
                                 " lines written in this search, further ones not logged"))
            << kind;
    }
    ClearLog();
    d.discovery.Clear();  // the next search tells what the last one held back
    EXPECT_TRUE(
        Logged(64, kOperation, "12 InsertDevice before/after lines of the last search not logged"));
    EXPECT_TRUE(Logged(64, kOperation, "7 answer text lines of the last search not logged"));
    EXPECT_TRUE(Logged(64, kOperation, "2 failure lines of the last search not logged"));
    ClearLog();
    d.store.Clear();
    d.Whole(Address(1), Answer(Mac(1)));
    EXPECT_EQ(1u, CountLines("InsertDevice before")) << "a new search logs afresh";
}

TEST(Discovery, FullStoreDropsFurtherAnswersWithOneLine) {
    Discovery d(4);
    d.Interleaved(9, 2);
    ASSERT_EQ(4u, d.store.Size());
    EXPECT_EQ(0, d.refused);
    EXPECT_EQ(5u, d.discovery.DroppedForFullStore());
    EXPECT_EQ(nullptr, d.store.FindByMac(Mac(4)));
    const std::string line =
        "device store full at 4 devices, further answers of this search dropped";
    EXPECT_EQ(1u, CountLines(line));
    EXPECT_TRUE(Logged(64, kOperation, line));
    // A known device is still a duplicate, not a drop.
    d.Whole(Address(0), Answer(Mac(0)));
    EXPECT_EQ(5u, d.discovery.DroppedForFullStore());
    // The next search may fill the store again and logs once again.
    d.discovery.Clear();
    d.store.Clear();
    ClearLog();
    d.Interleaved(6, 1);
    EXPECT_EQ(4u, d.store.Size());
    EXPECT_EQ(1u, CountLines(line));
}

TEST(DeviceStore, ClearDestroysRecordsAndNumberingRestarts) {
    CDeviceStore store;
    for (int i = 0; i < 2000; ++i) {
        auto device = std::make_unique<SVelmoraDevice>();
        device->number = store.NextNumber();
        device->netWorkMacAddress = Mac(i);
        ASSERT_EQ(kDeviceStoreAppended, store.Append(std::move(device)));
    }
    EXPECT_EQ(1234, store.FindByMac(Mac(1233))->number);
    EXPECT_EQ(nullptr, store.FindByMac("00:1A:2B:3C:FF:FF"));
    EXPECT_EQ(nullptr, store.At(2000));
    EXPECT_EQ(kDeviceStoreInvalid, store.Append(nullptr));
    store.Clear();
    EXPECT_TRUE(store.Empty());
    EXPECT_EQ(nullptr, store.FindByMac(Mac(0)));
    EXPECT_EQ(1, store.NextNumber());
}

TEST(DeviceStore, AppendPastTheBoundKeepsWhatItHolds) {
    CDeviceStore store(2);
    auto record = [](int i) {
        auto device = std::make_unique<SVelmoraDevice>();
        device->netWorkMacAddress = Mac(i);
        return device;
    };
    ASSERT_EQ(kDeviceStoreAppended, store.Append(record(0)));
    ASSERT_EQ(kDeviceStoreAppended, store.Append(record(1)));
    EXPECT_TRUE(store.Full());
    EXPECT_EQ(kDeviceStoreFull, store.Append(record(2)));
    EXPECT_EQ(kDeviceStoreDuplicate, store.Append(record(1)));
    EXPECT_EQ(2u, store.Size());
    EXPECT_EQ(nullptr, store.FindByMac(Mac(2)));
}

// The socket buffer is cleared only as far as the last datagram went: a shorter datagram after
// a longer one must still reach its handler alone, without the longer one's tail.
TEST(DatagramPath, ShorterDatagramAfterALongerOneCarriesNoStaleBytes) {
    SockBufferOwner owner;
    SockBuffer* buffer = owner.GetSockBuffer(zolink::kSockBufferSize);
    ASSERT_NE(nullptr, buffer);
    CDeviceStore store;
    CDeviceDiscovery discovery;
    std::vector<std::string> bodies;
    CReplyDispatcher dispatcher;
    dispatcher.Bind(0, [&](const ReplyDatagram& r) {
        bodies.emplace_back(r.body);  // as the window takes it: up to the first zero
        discovery.OnSearchDatagram(r.from.sin_addr.s_addr, r.from.sin_port, bodies.back(),
                                   r.isFinal != 0, kLocal, store);
    });
    auto receive = [&](const std::string& body, bool isFinal) {
        ClearSockBuffer(buffer);
        DatagramHeader header;
        header.isFinal = isFinal ? 1 : 0;
        header.bodyLength = static_cast<uint32_t>(body.size());
        WriteDatagramHeader(header, buffer->data);
        std::copy(body.begin(), body.end(), buffer->data + zolink::kHeaderSize);
        buffer->length = static_cast<uint32_t>(zolink::kHeaderSize + body.size());
        sockaddr_in from{};
        from.sin_addr.s_addr = Address(1);
        return dispatcher.Dispatch(buffer->data, buffer->length, buffer->capacity, from);
    };
    Json::Value padded = Answer(Mac(1));
    padded["padding"] = std::string(30000, 'p');
    const std::string longer = Text(padded);
    const auto shorter = Split(Text(Answer(Mac(2))), 2);
    ASSERT_EQ(kReplyDispatched, receive(longer, true));
    ASSERT_EQ(kReplyDispatched, receive(shorter[0], false));
    ASSERT_EQ(kReplyDispatched, receive(shorter[1], true));
    ASSERT_EQ(kReplyDispatched, receive("", true));  // just a header
    ASSERT_EQ(4u, bodies.size());
    EXPECT_EQ(longer, bodies[0]);
    EXPECT_EQ(shorter[0], bodies[1]);
    EXPECT_EQ(shorter[1], bodies[2]);
    EXPECT_EQ("", bodies[3]);
    EXPECT_EQ(2u, store.Size());
    // What lies beyond the clearing extent is never read; the cleared part is zero.
    ClearSockBuffer(buffer);
    EXPECT_EQ(0u, buffer->length);
    EXPECT_TRUE(std::all_of(buffer->data, buffer->data + zolink::kHeaderSize + 1,
                            [](unsigned char c) { return c == 0; }));
}

TEST(Discovery, StatsCountEachKindOfAnswerAndStartAfreshOnClear) {
    Discovery d(2);
    Json::Value other = Answer(Mac(1));
    other["pcServerIp"] = "10.77.0.2";
    d.Interleaved(2, 3);                                   // 6 datagrams, 2 devices
    d.Whole(Address(1), Answer(Mac(0)));                   // duplicate
    d.Whole(Address(5), other);                            // another PC's
    d.Datagram(Address(6), "{garbage", true);              // unparsable
    d.Whole(Address(7), Answer(Mac(7)));                   // store of 2 is full
    d.Datagram(Address(8), std::string(300 * 1024, 'x'), true);  // past the answer bound
    const SDiscoveryStats& s = d.discovery.Stats();
    EXPECT_EQ(11u, s.datagrams);
    EXPECT_EQ(6u, s.answers);
    EXPECT_EQ(2u, s.devices);
    EXPECT_EQ(1u, s.duplicates);
    EXPECT_EQ(1u, s.otherPc);
    EXPECT_EQ(1u, s.unparsable);
    EXPECT_EQ(1u, s.oversized);
    EXPECT_EQ(1u, s.fullStore);
    d.discovery.Clear();
    EXPECT_EQ(0u, d.discovery.Stats().datagrams);
    EXPECT_EQ(0u, d.discovery.Stats().devices);
}

// The mix of a real search and of what a flood brings, once read only on the UI thread and once
// read ahead: the same records, numbers and log lines; only where the texts agree is the reading
// ahead used.
TEST(Discovery, AnswersReadAheadGiveTheSameRecordsAndLines) {
    const auto run = [](CSearchPreparer* preparer) {
        Discovery d(5);
        d.preparer = preparer;
        Json::Value other = Answer(Mac(1));
        other["pcServerIp"] = "10.77.0.2";
        d.Interleaved(3, 3);                       // 3 devices in 9 interleaved datagrams
        d.Whole(Address(1), Answer(Mac(0)));       // duplicate
        d.Whole(Address(5), other);                // another PC's
        d.Datagram(Address(6), "{garbage", true);  // unparsable
        d.Datagram(Address(6), std::string("{\"deviceId\":\"x\"}\0tail", 21), true);
        d.Whole(Address(7), Answer(Mac(7)));
        d.Whole(Address(8), Answer(Mac(8)));
        d.Whole(Address(9), Answer(Mac(9)));  // the store of 5 is full
        std::vector<std::string> lines;
        for (const CapturedLine& l : LoggedLines()) lines.push_back(l.text);
        std::vector<std::pair<std::string, int>> records;
        for (std::size_t i = 0; i < d.store.Size(); ++i) {
            records.emplace_back(d.store.At(i)->netWorkMacAddress, d.store.At(i)->number);
        }
        return std::make_tuple(lines, records, d.discovery.Stats());
    };
    CSearchPreparer preparer;
    const auto [plainLines, plainRecords, plain] = run(nullptr);
    const auto [aheadLines, aheadRecords, ahead] = run(&preparer);
    EXPECT_EQ(plainLines, aheadLines);
    EXPECT_EQ(plainRecords, aheadRecords);
    EXPECT_EQ(5u, aheadRecords.size());
    EXPECT_EQ(plain.answers, ahead.answers);
    EXPECT_EQ(plain.duplicates, ahead.duplicates);
    EXPECT_EQ(plain.otherPc, ahead.otherPc);
    EXPECT_EQ(plain.unparsable, ahead.unparsable);
    EXPECT_EQ(plain.fullStore, ahead.fullStore);
    EXPECT_EQ(0u, plain.readAhead);
    EXPECT_EQ(ahead.answers, ahead.readAhead);
}

// The socket hands the window a datagram without work when the preparing threads are behind:
// taken before they ordered it (their joiner never sees it) or while they read it (the work is
// lost). Whatever mix of these a search meets, the records are those of reading on the UI thread
// alone, and an answer of one datagram is taken as the preparer joined it only when neither side
// had anything of its sender pending.
TEST(Discovery, DatagramsTakenWithoutWorkNeverMixAnswers) {
    enum Taken { kPrepared, kUnordered, kLate };
    struct Case {
        const char* what;
        std::vector<Taken> first;   // how sender 1's two fragments are taken
        std::vector<Taken> second;  // then its single-datagram answer (another MAC, same sender)
        std::size_t readAhead;
    };
    const Case cases[] = {
        {"all prepared", {kPrepared, kPrepared}, {kPrepared}, 2},
        {"first fragment unordered", {kUnordered, kPrepared}, {kPrepared}, 1},
        {"final fragment unordered", {kPrepared, kUnordered}, {kPrepared}, 0},
        {"first fragment's work lost", {kLate, kPrepared}, {kPrepared}, 2},
        {"final fragment's work lost", {kPrepared, kLate}, {kPrepared}, 1},
        {"single answer unordered", {kPrepared, kPrepared}, {kUnordered}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CSearchPreparer preparer;
        CDeviceStore store;
        CDeviceDiscovery discovery;
        const auto feed = [&](const std::string& body, bool isFinal, Taken taken,
                              int sender = 1) {
            const std::vector<unsigned char> wire = Discovery::Wire(body, isFinal);
            sockaddr_in from{};
            from.sin_addr.s_addr = Address(sender);
            from.sin_port = 9090;
            std::unique_ptr<DatagramWork> work;
            if (taken != kUnordered) work = preparer.Order(wire.data(), wire.size(), from);
            if (work) preparer.Prepare(work.get());
            if (taken == kLate) work.reset();
            discovery.OnSearchDatagram(Address(sender), 9090, body, isFinal, kLocal, store,
                                       dynamic_cast<SPreparedSearchAnswer*>(work.get()));
        };
        const auto parts = Split(Text(Answer(Mac(1), "192.168.1.1")), 2);
        feed(parts[0], false, c.first[0]);
        feed(parts[1], true, c.first[1]);
        feed(Text(Answer(Mac(2), "192.168.1.2")), true, c.second[0]);
        // A third answer, prepared, from a sender the mix above never touched.
        const std::string third = Text(Answer(Mac(3), "192.168.1.3"));
        feed(third, true, kPrepared, 2);
        ASSERT_EQ(3u, store.Size()) << discovery.Stats().unparsable << " unparsable";
        for (int i = 1; i <= 3; ++i) {
            const SVelmoraDevice* record = store.FindByMac(Mac(i));
            ASSERT_NE(nullptr, record) << i;
            EXPECT_EQ("192.168.1." + std::to_string(i), record->netWorkIpAddress);
            EXPECT_EQ(i, record->number);
        }
        EXPECT_EQ(0u, discovery.Stats().unparsable);
        EXPECT_EQ(c.readAhead + 1, discovery.Stats().readAhead);
    }
}

// What was read ahead of another text (the preparer joined differently, or forgot a sender)
// is never taken for this answer: the handler reads its own text.
TEST(Discovery, ReadingAheadOfAnotherTextIsNotUsed) {
    Discovery d;
    const std::string text = Text(Answer(Mac(1), "192.168.1.1"));
    SPreparedSearchAnswer stale;
    stale.text = Text(Answer(Mac(2), "192.168.1.2"));
    ReadSearchAnswerText(stale.text, &stale.read);
    auto device =
        d.discovery.OnSearchDatagram(Address(1), 9090, text, true, kLocal, d.store, &stale);
    ASSERT_NE(nullptr, device);
    EXPECT_EQ(Mac(1), device->netWorkMacAddress);
    EXPECT_EQ("192.168.1.1", device->netWorkIpAddress);
    EXPECT_EQ(0u, d.discovery.Stats().readAhead);
}

TEST(SearchPreparer, ReadsOnlySearchAnswersAndStartsAfreshOnClear) {
    CSearchPreparer preparer;
    sockaddr_in from{};
    from.sin_addr.s_addr = Address(1);
    const std::string text = Text(Answer(Mac(1)));
    const auto parts = Split(text, 2);
    const auto prepare = [&](const std::vector<unsigned char>& wire) {
        auto work = preparer.Order(wire.data(), wire.size(), from);
        if (work) preparer.Prepare(work.get());
        return work;
    };
    // Other commands, requests and runts carry no answer.
    EXPECT_EQ(nullptr, prepare(Discovery::Wire(text, true, DeviceCommand::Restart)));
    std::vector<unsigned char> request = Discovery::Wire(text, true);
    request[2] = zolink::kDirectionRequest;
    EXPECT_EQ(nullptr, prepare(request));
    EXPECT_EQ(nullptr, preparer.Order(request.data(), 3, from));
    // Fragments are joined per sender; the body ends at its first zero byte, as the handler's.
    EXPECT_EQ(nullptr, prepare(Discovery::Wire(parts[0], false)));
    auto work = prepare(Discovery::Wire(parts[1] + std::string(1, '\0') + "junk", true));
    auto* answer = dynamic_cast<SPreparedSearchAnswer*>(work.get());
    ASSERT_NE(nullptr, answer);
    EXPECT_EQ(text, answer->text);
    EXPECT_EQ(kSearchAnswerOk, answer->read.result);
    EXPECT_EQ(Mac(1), answer->read.device.netWorkMacAddress);
    // A new search: the half answer of the last one is forgotten.
    EXPECT_EQ(nullptr, prepare(Discovery::Wire(parts[0], false)));
    preparer.Clear();
    work = prepare(Discovery::Wire(parts[1], true));
    answer = dynamic_cast<SPreparedSearchAnswer*>(work.get());
    ASSERT_NE(nullptr, answer);
    EXPECT_EQ(parts[1], answer->text);
}
