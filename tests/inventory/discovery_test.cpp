// Joining search answers per sender, numbering, and the store's once-per-MAC rule.
#include "inventory/discovery.h"

#include <gtest/gtest.h>

#include <vector>

#include "inventory/devicestore.h"
#include "inventorytestutil.h"

using namespace inventorytest;

namespace {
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

// Feeds datagrams into discovery and the store the way the main window does.
struct Discovery {
    CDeviceStore store;
    CDeviceDiscovery discovery;
    int duplicates = 0;

    void Datagram(uint32_t address, const std::string& body, bool isFinal) {
        auto device = discovery.OnSearchDatagram(address, 9090, body, isFinal, kLocal, store);
        if (device && store.Append(std::move(device)) == kDeviceStoreDuplicate) ++duplicates;
    }
    void Whole(uint32_t address, const Json::Value& answer) {
        Datagram(address, Text(answer), true);
    }
};
}  // namespace

TEST(SearchAccumulator, InterleavedFragmentsOfTwentyDevicesStayApart) {
    Discovery d;
    std::vector<std::vector<std::string>> parts;
    for (int i = 0; i < 20; ++i) parts.push_back(Split(Text(Answer(Mac(i))), 3));
    // Round robin: every device's first fragment, then every second, then every final one.
    for (int f = 0; f < 3; ++f) {
        for (int i = 0; i < 20; ++i) d.Datagram(Address(i), parts[i][f], f == 2);
    }
    ASSERT_EQ(20u, d.store.Size());
    for (int i = 0; i < 20; ++i) {
        const SVelmoraDevice* device = d.store.FindByMac(Mac(i));
        ASSERT_NE(nullptr, device) << i;
        EXPECT_EQ(i + 1, device->number);
    }
    EXPECT_EQ(0u, d.discovery.Accumulator().PendingSenders());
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
    CSearchAccumulator acc(100, 8);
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
}

TEST(SearchAccumulator, OversizedLoneAnswerCostsNoOtherSenderItsText) {
    CSearchAccumulator acc(100, 1);
    std::string answer;
    acc.Append(1, 9090, "{\"a\":", false, &answer);
    EXPECT_EQ(kSearchFragmentOverflow, acc.Append(2, 9090, std::string(101, 'c'), true, &answer));
    ASSERT_EQ(kSearchFragmentComplete, acc.Append(1, 9090, "1}", true, &answer));
    EXPECT_EQ("{\"a\":1}", answer);
}

TEST(SearchAccumulator, SenderLimitForgetsTheIdlestSender) {
    CSearchAccumulator acc(1000, 2);
    std::string answer;
    acc.Append(1, 9090, "a1", false, &answer);
    acc.Append(2, 9090, "b1", false, &answer);
    acc.Append(1, 9090, "a2", false, &answer);  // sender 2 is now the idlest
    acc.Append(3, 9090, "c1", false, &answer);
    EXPECT_EQ(2u, acc.PendingSenders());
    EXPECT_EQ(0u, acc.PendingBytes(2, 9090));
    ASSERT_EQ(kSearchFragmentComplete, acc.Append(1, 9090, "a3", true, &answer));
    EXPECT_EQ("a1a2a3", answer);
    // Same address, other port: a sender of its own.
    acc.Append(3, 9091, "d1", false, &answer);
    ASSERT_EQ(kSearchFragmentComplete, acc.Append(3, 9090, "c2", true, &answer));
    EXPECT_EQ("c1c2", answer);
}

TEST(SearchAccumulator, TotalBoundForgetsTheIdlestSendersFirst) {
    CSearchAccumulator acc(100, 8, 250);
    std::string answer;
    acc.Append(1, 9090, std::string(90, 'a'), false, &answer);
    acc.Append(2, 9090, std::string(90, 'b'), false, &answer);
    acc.Append(1, 9090, "a", false, &answer);  // sender 2 is now the idlest
    EXPECT_EQ(kSearchFragmentPending, acc.Append(3, 9090, std::string(90, 'c'), false, &answer));
    EXPECT_EQ(0u, acc.PendingBytes(2, 9090));
    EXPECT_EQ(91u, acc.PendingBytes(1, 9090));
    EXPECT_EQ(181u, acc.PendingTotalBytes());
    // A completed answer gives its bytes back.
    ASSERT_EQ(kSearchFragmentComplete, acc.Append(1, 9090, "z", true, &answer));
    EXPECT_EQ(std::string(90, 'a') + "az", answer);
    EXPECT_EQ(90u, acc.PendingTotalBytes());
    // So does an overflow, and a sender that can never fit is refused rather than kept.
    EXPECT_EQ(kSearchFragmentOverflow, acc.Append(3, 9090, std::string(20, 'c'), false, &answer));
    EXPECT_EQ(0u, acc.PendingTotalBytes());
    CSearchAccumulator tight(100, 8, 50);
    EXPECT_EQ(kSearchFragmentOverflow, tight.Append(1, 9090, std::string(60, 'x'), false, &answer));
    EXPECT_EQ(0u, tight.PendingTotalBytes());
    tight.Clear();
    EXPECT_EQ(0u, tight.PendingSenders());
}

TEST(SearchAccumulator, FloodOfUnfinishedAnswersStaysWithinTheDefaultBound) {
    // Every sender port a new sender, each sending one datagram-sized fragment and never its end.
    CSearchAccumulator acc;
    const std::string fragment(60000, '{');
    std::string answer;
    for (uint32_t i = 0; i < 4096; ++i) {
        acc.Append(0x0A4D0002u, static_cast<uint16_t>(i), fragment, false, &answer);
        ASSERT_LE(acc.PendingTotalBytes(), CSearchAccumulator::kDefaultMaxTotalBytes) << i;
    }
    EXPECT_EQ(CSearchAccumulator::kDefaultMaxTotalBytes / fragment.size(), acc.PendingSenders());
    // The newest senders are the ones kept, and a real answer still gets through.
    EXPECT_EQ(fragment.size(), acc.PendingBytes(0x0A4D0002u, 4095));
    EXPECT_EQ(0u, acc.PendingBytes(0x0A4D0002u, 0));
    EXPECT_EQ(kSearchFragmentComplete, acc.Append(0x0A4D0003u, 9090, "{}", true, &answer));
}

TEST(Discovery, DuplicateMacIsStoredOnceWithItsFirstNumber) {
    Discovery d;
    d.Whole(Address(1), Answer(Mac(1), "192.168.1.1"));
    d.Whole(Address(2), Answer(Mac(2)));
    d.Whole(Address(1), Answer(Mac(1), "192.168.1.99"));  // answers a second search again
    d.Whole(Address(3), Answer(Mac(3)));
    ASSERT_EQ(3u, d.store.Size());
    EXPECT_EQ(1, d.duplicates);
    EXPECT_EQ(1, d.store.FindByMac(Mac(1))->number);
    EXPECT_EQ("192.168.1.1", d.store.FindByMac(Mac(1))->netWorkIpAddress);
    // Numbers stay consecutive in store order although a duplicate came between.
    for (std::size_t i = 0; i < d.store.Size(); ++i) EXPECT_EQ(int(i) + 1, d.store.At(i)->number);
    // MACs compare exactly: another case is another device.
    Json::Value lower = Answer("00:1a:2b:3c:00:01");
    d.Whole(Address(4), lower);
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
