// Address change requests byte for byte, the dotted-address reader, the refusal of a batch that
// would pass .255, the addresses no confirmation lets through and the conflict list.
#include "operations/addressrequest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "datagramtext.h"
#include "inventory/device.h"
#include "operations/addressplan.h"

namespace {

const OperationIdentity kOperator{"admin", "123456", "192.168.1.10"};
constexpr char kIdentity[] =
    R"({"userName":"admin","userPassword":"123456","ip":"192.168.1.10","netWorkMacAddress":"AA:BB:CC:00:11:22",)";

SVelmoraDevice Device(const std::string& mac, const std::string& ip = "") {
    SVelmoraDevice d;
    d.netWorkMacAddress = mac;
    d.netWorkIpAddress = ip;
    return d;
}

AddressSetting StaticFrom(Ipv4Octets start) {
    AddressSetting s;
    s.dhcp = 0;
    s.start = start;
    s.mask = {255, 255, 255, 0};
    s.gateway = {192, 168, 1, 1};
    s.dns1 = {8, 8, 8, 8};
    s.dns2 = {114, 114, 114, 114};
    return s;
}

class AddressRequestTest : public ::testing::Test {
protected:
    SockBufferOwner owner;
    SockBuffer* buffer = owner.GetSockBuffer(zolink::kSockBufferSize);
    SVelmoraDevice device = Device("AA:BB:CC:00:11:22");
};

TEST_F(AddressRequestTest, StaticRowsCountUpTheFourthOctet) {
    const AddressSetting s = StaticFrom({192, 168, 1, 100});
    const struct {
        unsigned row;
        const char* address;
    } rows[] = {{0, "192.168.1.100"}, {2, "192.168.1.102"}, {5, "192.168.1.105"}};
    for (const auto& r : rows) {
        ASSERT_EQ(BuildAddressRequest(buffer, kOperator, device, s, r.row), 0) << r.row;
        const BuiltDatagram d = ReadBuilt(buffer);
        EXPECT_EQ(d.header.command, 3);
        EXPECT_EQ(d.header.isFinal, 1);
        EXPECT_EQ(d.header.direction, 2);
        EXPECT_TRUE(d.lengthsAgree);
        EXPECT_EQ(
            d.body,
            std::string(kIdentity) + R"("addressInfo":{"dhcp":0,"wiredIpv4Address":")" + r.address +
                R"(","wiredIpv4Netmask":"255.255.255.0","wiredIpv4Gateway":"192.168.1.1","wiredIpv4dDns1":"8.8.8.8","wiredIpv4dDns2":"114.114.114.114"}})");
    }
}

TEST_F(AddressRequestTest, DhcpCarriesTheFlagAloneWhateverTheAddresses) {
    AddressSetting s = StaticFrom({10, 0, 0, 250});
    for (std::uint8_t flag : {1, 7}) {
        s.dhcp = flag;
        ASSERT_EQ(BuildAddressRequest(buffer, kOperator, device, s, 200), 0);  // no overflow check
        const BuiltDatagram d = ReadBuilt(buffer);
        EXPECT_EQ(d.header.command, 3);
        EXPECT_EQ(d.body, std::string(kIdentity) + R"("addressInfo":{"dhcp":1}})");
    }
}

TEST_F(AddressRequestTest, QuoteAndBackslashInTheAccountAreEscaped) {
    const OperationIdentity quoted{"a\"dmin", "p\\w\"", "192.168.1.10"};
    AddressSetting s;
    s.dhcp = 1;
    ASSERT_EQ(BuildAddressRequest(buffer, quoted, device, s, 0), 0);
    EXPECT_EQ(
        ReadBuilt(buffer).body,
        R"({"userName":"a\"dmin","userPassword":"p\\w\"","ip":"192.168.1.10","netWorkMacAddress":"AA:BB:CC:00:11:22","addressInfo":{"dhcp":1}})");
}

TEST_F(AddressRequestTest, RowPastTheLastOctetIsNeverBuilt) {
    const AddressSetting s = StaticFrom({192, 168, 1, 250});
    ASSERT_EQ(BuildAddressRequest(buffer, kOperator, device, s, 5), 0);
    EXPECT_NE(ReadBuilt(buffer).body.find("\"192.168.1.255\""), std::string::npos);
    EXPECT_EQ(BuildAddressRequest(buffer, kOperator, device, s, 6), -1);
    EXPECT_EQ(buffer->length, 0u);
    EXPECT_EQ(BuildAddressRequest(nullptr, kOperator, device, s, 0), -1);
}

TEST(SplitDottedAddress, PiecesIntoOctets) {
    const struct {
        const char* text;
        Ipv4Octets expected;
    } cases[] = {
        {"192.168.1.100", {192, 168, 1, 100}},
        {"0.0.0.0", {0, 0, 0, 0}},
        {"255.255.255.255", {255, 255, 255, 255}},
        {"10.1.2", {10, 1, 0, 0}},  // third dot missing: o3 and o4 not reached
        {"10", {0, 0, 0, 0}},       // no dot at all
        {"", {0, 0, 0, 0}},
        {"1.2.3.4.5", {1, 2, 3, 4}},        // the rest after the third dot is read as a number
        {"12abc.x.3 .  4", {12, 0, 3, 4}},  // leading blanks skipped, text after digits ignored
        {"256.300.1.999", {0, 0, 1, 0}},    // out of range: 0, not the low 8 bits
        {"-1.2.3.4", {0, 2, 3, 4}},
        {"00000001.2.3.4", {0, 2, 3, 4}},  // 8 characters: longer than any octet can be
        {"0000001.2.3.4", {1, 2, 3, 4}},   // 7 characters still read
        {"1.2.3.123456789012345678901234567890", {1, 2, 3, 0}},
        {"1.2.3.", {1, 2, 3, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SplitDottedAddress(std::string(c.text)), c.expected) << c.text;
    }
}

TEST(SplitDottedAddress, OctetsNotReachedKeepTheirValues) {
    std::uint8_t o1 = 9, o2 = 9, o3 = 9, o4 = 9;
    SplitDottedAddress("10.20", o1, o2, o3, o4);
    EXPECT_EQ(o1, 10);
    EXPECT_EQ(o2, 9);  // "20" follows the last dot found: reading stopped before it
    EXPECT_EQ(o3, 9);
    EXPECT_EQ(o4, 9);
    SplitDottedAddress(nullptr, o1, o2, o3, o4);
    EXPECT_EQ(o1, 10);
}

TEST(AddressSettingOfDevice, TheDevicesCurrentSettings) {
    SVelmoraDevice d = Device("m", "10.77.1.5");
    d.netWorkmask = "255.255.0.0";
    d.netWorkGateway = "10.77.0.1";
    d.netWorkDns1 = "1.1.1.1";
    d.netWorkDns2 = "nodots";
    const AddressSetting s = AddressSettingOfDevice(d);
    EXPECT_EQ(s.dhcp, 0);
    EXPECT_EQ(s.start, (Ipv4Octets{10, 77, 1, 5}));
    EXPECT_EQ(s.mask, (Ipv4Octets{255, 255, 0, 0}));
    EXPECT_EQ(s.gateway, (Ipv4Octets{10, 77, 0, 1}));
    EXPECT_EQ(s.dns1, (Ipv4Octets{1, 1, 1, 1}));
    EXPECT_EQ(s.dns2, (Ipv4Octets{}));
}

TEST(PlanAddressBatch, RefusesTheWholeBatchNamingTheFirstOverflow) {
    const SVelmoraDevice a = Device("A"), b = Device("B"), c = Device("C"), d = Device("D");
    const std::vector<AddressBatchRow> rows = {{0, &a}, {3, &b}, {7, &c}, {9, &d}};
    AddressPlan plan;

    ASSERT_EQ(PlanAddressBatch(StaticFrom({192, 168, 1, 100}), rows, &plan), 0);
    ASSERT_EQ(plan.addresses.size(), 4u);
    EXPECT_EQ(plan.addresses[3].Text(), "192.168.1.109");

    // 250 + 7 and 250 + 9 pass .255: the third row is named, no address is planned.
    const AddressSetting high = StaticFrom({192, 168, 1, 250});
    ASSERT_EQ(PlanAddressBatch(high, rows, &plan), -1);
    EXPECT_EQ(plan.firstOverflow, 2u);
    EXPECT_TRUE(plan.addresses.empty());
    EXPECT_EQ(AddressOverflowText(high, rows[plan.firstOverflow]),
              "设备C：地址超出范围（192.168.1.250加7超过255），未发送任何修改");

    AddressSetting dhcp = high;
    dhcp.dhcp = 1;
    EXPECT_EQ(PlanAddressBatch(dhcp, rows, &plan), 0);
    EXPECT_TRUE(plan.addresses.empty());

    EXPECT_EQ(PlanAddressBatch(high, {{0, nullptr}}, &plan), -1);
    EXPECT_EQ(PlanAddressBatch(high, rows, nullptr), -1);
}

TEST(FindAddressConflicts, OneLinePerConflict) {
    const SVelmoraDevice a = Device("A", "10.0.0.5"), b = Device("B"), c = Device("C");
    const SVelmoraDevice other = Device("O", "192.168.1.102"), far = Device("F", "192.168.1.200");
    const std::vector<const SVelmoraDevice*> discovered = {&a, &b, &c, &other, &far};
    AddressSetting dhcp;
    dhcp.dhcp = 1;
    AddressSetting masked = StaticFrom({192, 168, 1, 100});
    masked.mask = {255, 255, 255, 128};  // hosts .1 to .126

    const struct {
        const char* name;
        AddressSetting setting;
        std::vector<AddressBatchRow> rows;
        std::vector<std::string> lines;
    } cases[] = {
        {"none", StaticFrom({192, 168, 1, 100}), {{0, &a}, {1, &b}}, {}},
        {"dhcp", dhcp, {{0, &a}, {2, &b}}, {}},
        {"held by a device outside the batch",
         StaticFrom({192, 168, 1, 100}),
         {{0, &a}, {2, &b}},
         {"设备B：地址192.168.1.102已被设备O使用"}},
        {"a device of the batch keeps its own address",
         [] {
             AddressSetting s = StaticFrom({10, 0, 0, 5});
             s.gateway = {10, 0, 0, 1};
             return s;
         }(),
         {{0, &a}},
         {}},
        {"repeat within the batch",
         StaticFrom({192, 168, 1, 10}),
         {{1, &a}, {1, &b}},
         {"设备B：地址192.168.1.11与设备A重复"}},
        {"gateway", StaticFrom({192, 168, 1, 1}), {{0, &a}}, {"设备A：地址192.168.1.1与网关相同"}},
        {"outside the subnet (its broadcast address is refused elsewhere)",
         masked,
         {{20, &a}, {27, &b}, {28, &c}},
         {"设备C：地址192.168.1.128不在子网192.168.1.0/255.255.255.128内"}},
        {"gateway outside the subnet",
         [] {
             AddressSetting s = StaticFrom({192, 168, 1, 100});
             s.gateway = {192, 168, 2, 1};
             return s;
         }(),
         {{0, &a}},
         {"网关192.168.2.1不在子网192.168.1.0/255.255.255.0内"}},
        {"no gateway is no conflict",
         [] {
             AddressSetting s = StaticFrom({192, 168, 1, 100});
             s.gateway = {};
             return s;
         }(),
         {{0, &a}},
         {}},
        {"rows past .255 and an unusable netmask are not conflicts",
         [] {
             AddressSetting s = StaticFrom({192, 168, 1, 254});
             s.mask = {255, 0, 255, 0};
             return s;
         }(),
         {{0, &a}, {2, &b}},
         {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FindAddressConflicts(c.setting, c.rows, discovered), c.lines) << c.name;
    }
}

// What no "continue anyway" may send: every address no host can have, every unusable netmask.
TEST(FindForbiddenAddresses, EveryAddressNoHostCanHave) {
    const SVelmoraDevice a = Device("A"), b = Device("B");
    const auto with = [](Ipv4Octets start, Ipv4Octets mask, Ipv4Octets gateway = {}) {
        AddressSetting s = StaticFrom(start);
        s.mask = mask;
        s.gateway = gateway;
        return s;
    };
    const Ipv4Octets c24{255, 255, 255, 0}, c28{255, 255, 255, 240};
    const struct {
        const char* name;
        AddressSetting setting;
        std::vector<AddressBatchRow> rows;
        std::vector<std::string> lines;
    } cases[] = {
        {"usable", with({192, 168, 1, 100}, c24, {192, 168, 1, 1}), {{0, &a}, {5, &b}}, {}},
        {"a /30 leaves two hosts",
         with({10, 0, 0, 1}, {255, 255, 255, 252}),
         {{0, &a}, {1, &b}},
         {}},
        {"network address",
         with({192, 168, 1, 0}, c24),
         {{0, &a}},
         {"设备A：地址192.168.1.0是子网的网络地址或广播地址"}},
        {"broadcast address counted up to",
         with({192, 168, 1, 250}, c24),
         {{1, &a}, {5, &b}},
         {"设备B：地址192.168.1.255是子网的网络地址或广播地址"}},
        {"the edges of a row's own /28",
         with({10, 1, 1, 14}, c28),
         {{0, &a}, {2, &b}},
         {"设备B：地址10.1.1.16是子网的网络地址或广播地址"}},
        {"past .255",
         with({192, 168, 1, 254}, c24),
         {{2, &a}},
         {"设备A：地址超出范围（192.168.1.254加2超过255）"}},
        {"255.255.255.255",
         with({255, 255, 255, 255}, c24),
         {{0, &a}},
         {"设备A：地址255.255.255.255是受限广播地址，不能用作设备地址"}},
        {"0.0.0.0",
         with({0, 0, 0, 0}, c24),
         {{0, &a}},
         {"设备A：地址0.0.0.0是本网络地址（0/8），不能用作设备地址"}},
        {"loopback",
         with({127, 0, 0, 1}, c24),
         {{0, &a}},
         {"设备A：地址127.0.0.1是回环地址，不能用作设备地址"}},
        {"multicast",
         with({224, 0, 0, 5}, c24),
         {{0, &a}},
         {"设备A：地址224.0.0.5是组播地址，不能用作设备地址"}},
        {"reserved",
         with({240, 0, 0, 5}, c24),
         {{0, &a}},
         {"设备A：地址240.0.0.5是保留地址（240/4），不能用作设备地址"}},
        {"no netmask", with({192, 168, 1, 100}, {}), {{0, &a}}, {"子网掩码0.0.0.0无效"}},
        {"holes in the netmask",
         with({192, 168, 1, 100}, {255, 0, 255, 0}),
         {{0, &a}},
         {"子网掩码255.0.255.0无效"}},
        {"/31",
         with({192, 168, 1, 100}, {255, 255, 255, 254}),
         {{0, &a}},
         {"子网掩码255.255.255.254过长，子网中没有可用的主机地址"}},
        {"/32",
         with({192, 168, 1, 100}, {255, 255, 255, 255}),
         {{0, &a}},
         {"子网掩码255.255.255.255过长，子网中没有可用的主机地址"}},
        {"gateway on the subnet's broadcast address",
         with({192, 168, 1, 100}, c24, {192, 168, 1, 255}),
         {{0, &a}},
         {"网关192.168.1.255是子网的广播地址，不能使用"}},
        {"gateway on the network address",
         with({192, 168, 1, 100}, c24, {192, 168, 1, 0}),
         {{0, &a}},
         {"网关192.168.1.0是子网的网络地址，不能使用"}},
        {"multicast gateway, 255.255.255.255 as DNS",
         [&] {
             AddressSetting s = with({192, 168, 1, 100}, c24, {239, 1, 1, 1});
             s.dns2 = {255, 255, 255, 255};
             return s;
         }(),
         {{0, &a}},
         {"网关239.1.1.1是组播地址，不能使用", "从DNS255.255.255.255是受限广播地址，不能使用"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FindForbiddenAddresses(c.setting, c.rows), c.lines) << c.name;
        // The same batch as a confirmable conflict list never carries these lines.
        for (const std::string& line : FindAddressConflicts(c.setting, c.rows, {}))
            EXPECT_EQ(std::find(c.lines.begin(), c.lines.end(), line), c.lines.end()) << c.name;
    }
    AddressSetting dhcp = with({255, 255, 255, 255}, {});
    dhcp.dhcp = 1;
    EXPECT_TRUE(FindForbiddenAddresses(dhcp, {{0, &a}}).empty());
}

TEST(JoinConflictLines, AtMostTenLinesThenEllipsis) {
    std::vector<std::string> lines;
    for (int i = 1; i <= 12; ++i) lines.push_back("L" + std::to_string(i));
    EXPECT_EQ(JoinConflictLines(lines), "L1\nL2\nL3\nL4\nL5\nL6\nL7\nL8\nL9\nL10\n…");
    lines.resize(10);
    EXPECT_EQ(JoinConflictLines(lines), "L1\nL2\nL3\nL4\nL5\nL6\nL7\nL8\nL9\nL10");
    EXPECT_EQ(JoinConflictLines({}), "");
}

}  // namespace
