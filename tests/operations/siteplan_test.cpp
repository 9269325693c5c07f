// Site plans: the files spreadsheets write (comma or semicolon, BOM, Chinese or English headers)
// read into rows, every bad row and whole-plan fault refused with its line; the plan against a
// search; the as-built record reads back as a plan.
#include "operations/siteplan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "inventory/device.h"

namespace {

// Reads plan texts with ReadSitePlan, compares the rows with panels from a search through
// CheckSitePlan, and writes the result with AsBuiltCsv, whose text is then read again as a plan.
// Faults come as a file line and a message. Plan wraps the reading of a text expected to be good,
// and Panel makes a search result; a check keeps pointers to the panels it was given, so they have
// to outlive it. Errors joins the faults, one per line, for failure messages.
std::string Errors(const std::vector<SitePlanError>& errors) {
    std::string text;
    for (const SitePlanError& e : errors) text += std::to_string(e.line) + ": " + e.text + "\n";
    return text;
}

// The second panel has to stand on the line right after the first, as its line is checked as
// firstLine + 1.
struct GoodCase {
    const char* name;
    std::string file;
    int firstLine;  // of the first panel's row
};

// Each file plans the same two panels.
TEST(SitePlanRead, SpreadsheetFormsGiveTheSameRows) {
    // The forms differ where spreadsheets do. With semicolons the comma in "Hall, east" is plain
    // text and needs no quotes; a line of nothing but separators counts as blank; a trailing
    // separator adds a nameless column that is accepted.
    const GoodCase cases[] = {
        {"comma", "sn,mac,ip,mask,gateway,label\n"
                  "SN1,,10.1.0.11,255.255.0.0,10.1.0.1,Door 1\n"
                  ",02-5a-00-00-00-02,10.1.0.12,255.255.0.0,10.1.0.1,\"Hall, east\"\n",
         2},
        {"semicolon, BOM, CRLF", "\xEF\xBB\xBFSN;MAC;IP;Mask;Gateway;Label\r\n"
                                 "SN1;;10.1.0.11;255.255.0.0;10.1.0.1;Door 1\r\n"
                                 ";025A00000002;10.1.0.12;255.255.0.0;10.1.0.1;Hall, east\r\n"
                                 ";;;;;\r\n",
         2},
        {"Chinese header, trailing separator, blank lines",
         "序列号,MAC地址,IP地址,子网掩码,默认网关,安装位置,\n\n"
         "SN1,,10.1.0.11,255.255.0.0,10.1.0.1,Door 1,\n"
         " ,02:5A:00:00:00:02, 10.1.0.12 ,255.255.0.0,10.1.0.1,\"Hall, east\",\n\n",
         3},
        {"English variants, as-built columns ignored",
         "Serial Number,MAC Address,IP Address,Subnet_Mask,GW,Location,model,outcome\n"
         "SN1,,10.1.0.11,255.255.0.0,10.1.0.1,Door 1,FRT,ok\n"
         ",02:5a:00:00:00:02,10.1.0.12,255.255.0.0,10.1.0.1,\"Hall, east\",FRT,ok\n",
         2},
    };
    for (const GoodCase& c : cases) {
        SitePlan plan;
        std::vector<SitePlanError> errors;
        ASSERT_EQ(0, ReadSitePlan(c.file, &plan, &errors)) << c.name << "\n" << Errors(errors);
        ASSERT_EQ(2u, plan.rows.size()) << c.name;
        const SitePlanRow& a = plan.rows[0];
        const SitePlanRow& b = plan.rows[1];
        EXPECT_EQ("SN1", a.sn) << c.name;
        EXPECT_EQ("", a.mac) << c.name;
        EXPECT_EQ("Door 1", a.label) << c.name;
        EXPECT_TRUE(a.IsStatic()) << c.name;
        EXPECT_EQ("10.1.0.11", a.ip.Text()) << c.name;
        EXPECT_EQ("255.255.0.0", a.mask.Text()) << c.name;
        EXPECT_EQ("10.1.0.1", a.gateway.Text()) << c.name;
        // No file here has a DNS column, and the missing value reads as 0.0.0.0.
        EXPECT_EQ("0.0.0.0", a.dns1.Text()) << c.name;
        // Dashes, bare digits and lower case all end up in this one spelling, which lets later
        // steps compare MAC addresses.
        EXPECT_EQ("02:5A:00:00:00:02", b.mac) << c.name;
        EXPECT_EQ("Hall, east", b.label) << c.name;
        EXPECT_EQ("10.1.0.12", b.ip.Text()) << c.name;
        EXPECT_EQ(c.firstLine, a.line) << c.name;
        EXPECT_EQ(c.firstLine + 1, b.line) << c.name;
    }
}

TEST(SitePlanRead, DhcpAndNamingRows) {
    SitePlan plan;
    std::vector<SitePlanError> errors;
    ASSERT_EQ(0, ReadSitePlan("mac;dhcp;标签\n"
                              "02:5A:00:00:00:01;是;大门\n"
                              "02:5A:00:00:00:02;;仓库\n",
                              &plan, &errors))
        << Errors(errors);
    ASSERT_EQ(2u, plan.rows.size());
    EXPECT_TRUE(plan.rows[0].IsDhcp());
    // An empty device is enough here, because the row itself decides on DHCP.
    EXPECT_EQ(1, PlannedSetting(plan.rows[0], SVelmoraDevice()).dhcp);
    // An empty DHCP cell is not a "no" that calls for a static address: the row merely names the
    // panel and leaves its addressing alone.
    EXPECT_FALSE(plan.rows[1].SetsAddress());
    EXPECT_EQ("仓库", plan.rows[1].label);
}

// Matching a fragment of the message keeps the table independent of its full wording, while the
// line has to be exact.
struct BadCase {
    const char* name;
    std::string file;
    int line;          // of the first error
    const char* says;  // part of its text
};

// The table goes from faults of the header, through those of a single row, to those between rows.
// A fault between rows is reported on the later row and names the earlier one in its text.
TEST(SitePlanRead, FaultsAreRefusedWithTheirLine) {
    const std::string head = "sn,mac,ip,mask,gateway\n";
    const BadCase cases[] = {
        {"no sn or mac column", "ip,mask\n10.1.0.5,255.255.255.0\n", 1, "缺少序列号"},
        {"unknown column", "sn,gatway\nSN1,10.1.0.1\n", 1, "未知的列“gatway”"},
        {"column twice", "sn,ip,IP地址\nSN1,10.1.0.5,10.1.0.6\n", 1, "重复"},
        {"empty file", "\xEF\xBB\xBF\n\n", 1, "没有标题行"},
        {"header only", head, 1, "没有设备"},
        {"not UTF-8", head + "SN1,,10.1.0.5,255.255.255.0,\n\xC3\xC5,,,,\n", 3, "UTF-8"},
        {"bad address", head + "SN1,,10.1.0.5,255.255.255.0,\nSN2,,10.1.0.256,255.255.255.0,\n",
         3, "不是IPv4地址"},
        {"address with a blank inside", head + "SN1,,10.1. 0.5,255.255.255.0,\n", 2, "IPv4"},
        {"bad MAC", head + "SN1,02:5A:00,10.1.0.5,255.255.255.0,\n", 2, "MAC地址“02:5A:00”无效"},
        {"row names no panel", head + ",,10.1.0.5,255.255.255.0,\n", 2, "没有序列号也没有MAC"},
        {"too many fields", head + "SN1,,10.1.0.5,255.255.255.0,,x\n", 2, "6个字段"},
        {"open quote", head + "SN1,,10.1.0.5,255.255.255.0,\n\"SN2,,10.1.0.6\n", 3, "引号"},
        {"address without mask", head + "SN1,,10.1.0.5,,\n", 2, "没有子网掩码"},
        {"gateway without address", head + "SN1,,,,10.1.0.1\n", 2, "没有IP地址"},
        {"DHCP with address", "sn,ip,mask,dhcp\nSN1,10.1.0.5,255.255.255.0,yes\n", 2,
         "不能同时给出地址"},
        {"DHCP value", "sn,dhcp\nSN1,maybe\n", 2, "“maybe”无效"},
        {"netmask not contiguous", head + "SN1,,10.1.0.5,255.0.255.0,\n", 2, "子网掩码255.0.255.0无效"},
        {"netmask /31", head + "SN1,,10.1.0.5,255.255.255.254,\n", 2, "过长"},
        {"network address", head + "SN1,,10.1.0.0,255.255.255.0,\n", 2, "子网的网络地址"},
        {"broadcast address", head + "SN1,,10.1.0.255,255.255.255.0,\n", 2, "子网的广播地址"},
        {"loopback", head + "SN1,,127.0.0.5,255.255.255.0,\n", 2, "回环地址"},
        {"gateway outside the subnet", head + "SN1,,10.1.0.5,255.255.255.0,10.1.1.1\n", 2,
         "网关10.1.1.1不在子网10.1.0.0/255.255.255.0内"},
        {"gateway on the broadcast address", head + "SN1,,10.1.0.5,255.255.255.0,10.1.0.255\n",
         2, "网关10.1.0.255是子网的广播地址"},
        {"address equals gateway", head + "SN1,,10.1.0.1,255.255.255.0,10.1.0.1\n", 2,
         "与网关相同"},
        {"same SN twice", head + "SN1,,10.1.0.5,255.255.255.0,\nSN1,,10.1.0.6,255.255.255.0,\n",
         3, "序列号SN1与第2行重复"},
        {"same MAC in two spellings",
         head + ",02:5a:00:00:00:01,10.1.0.5,255.255.255.0,\n,025A00000001,10.1.0.6,255.255.255.0,\n",
         3, "MAC地址02:5A:00:00:00:01与第2行重复"},
        {"same address twice",
         head + "SN1,,10.1.0.5,255.255.255.0,\nSN2,,10.1.0.5,255.255.255.0,\n", 3,
         "地址10.1.0.5与第2行重复"},
        {"subnet mismatch",
         head + "SN1,,10.1.0.5,255.255.255.0,\nSN2,,10.1.0.6,255.255.255.0,\n"
                "SN3,,10.1.2.7,255.255.255.0,\n",
         4, "不在计划的子网10.1.0.0/255.255.255.0内（第2行）"},
        {"mask differs from the plan's",
         head + "SN1,,10.1.0.5,255.255.255.0,\nSN2,,10.1.0.6,255.255.0.0,\n", 3, "不在计划的子网"},
    };
    for (const BadCase& c : cases) {
        SitePlan plan;
        plan.rows.resize(1);  // emptied on failure
        std::vector<SitePlanError> errors;
        EXPECT_EQ(-1, ReadSitePlan(c.file, &plan, &errors)) << c.name;
        EXPECT_TRUE(plan.rows.empty()) << c.name;
        // An ASSERT, since errors[0] is read next.
        ASSERT_FALSE(errors.empty()) << c.name;
        EXPECT_EQ(c.line, errors[0].line) << c.name << "\n" << Errors(errors);
        EXPECT_NE(std::string::npos, errors[0].text.find(c.says)) << c.name << "\n" << Errors(errors);
    }
}

// Reading goes on after a bad row, so that the user sees the faults of a file in one pass.
TEST(SitePlanRead, EveryBadRowIsNamedAndTranslated) {
    std::vector<SitePlanError> errors;
    // The translator gets the Chinese template with %1 and %2 still in it, and the column name as
    // a separate text; the values are filled in afterwards. Returning an unknown text unchanged
    // leaves that message in Chinese.
    const AddressTextForm english = [](const char* chinese) {
        return std::string(chinese) == "%1“%2”不是IPv4地址" ? std::string("%1 \"%2\" is no IPv4 address")
               : std::string(chinese) == "IP地址"          ? std::string("IP address")
                                                             : std::string(chinese);
    };
    EXPECT_EQ(-1, ReadSitePlan("sn,ip,mask\nSN1,1.2.3,255.0.0.0\nSN2,10.0.0.9,255.0.0.0\n"
                               "SN3,x,255.0.0.0\n",
                               nullptr, &errors, english));
    ASSERT_EQ(2u, errors.size()) << Errors(errors);
    EXPECT_EQ(2, errors[0].line);
    EXPECT_EQ("IP address \"1.2.3\" is no IPv4 address", errors[0].text);
    EXPECT_EQ(4, errors[1].line);
}

// Mask and DNS servers are fixed to values that the plans below agree with or leave out, so
// differences come from the arguments alone. Keep the result in a named variable: a check stores
// its address.
SVelmoraDevice Panel(const char* sn, const char* mac, const char* ip,
                     const char* gateway = "10.1.0.1") {
    SVelmoraDevice d;
    d.deviceId = sn;
    d.netWorkMacAddress = mac;
    d.netWorkIpAddress = ip;
    d.netWorkmask = "255.255.255.0";
    d.netWorkGateway = gateway;
    d.netWorkDns1 = "0.0.0.0";
    d.netWorkDns2 = "0.0.0.0";
    d.deviceModel = "FRT";
    d.softVersion = "1.0";
    return d;
}

// A fault fails the test without stopping it, and the plan then comes back empty; tests that index
// its rows directly depend on a good text.
SitePlan Plan(const std::string& text) {
    SitePlan plan;
    std::vector<SitePlanError> errors;
    EXPECT_EQ(0, ReadSitePlan(text, &plan, &errors)) << Errors(errors);
    return plan;
}

TEST(SitePlanCheck, RowsAgainstTheSite) {
    const SitePlan plan = Plan(
        "sn,mac,ip,mask,gateway,label\n"
        "SN1,,10.1.0.11,255.255.255.0,10.1.0.1,A\n"           // as planned
        "SN2,02:5A:00:00:00:02,10.1.0.12,255.255.255.0,10.1.0.1,B\n"  // differs
        "SN3,,10.1.0.13,255.255.255.0,10.1.0.1,C\n"           // missing
        "SN4,02:5A:00:00:00:09,10.1.0.14,255.255.255.0,10.1.0.1,D\n"  // SN and MAC disagree
        ",02:5a:00:00:00:05,,,,E\n");                          // named only
    const SVelmoraDevice p1 = Panel("SN1", "02:5A:00:00:00:01", "10.1.0.11");
    const SVelmoraDevice p2 = Panel("SN2", "02:5a:00:00:00:02", "10.1.0.50", "0.0.0.0");
    const SVelmoraDevice p4 = Panel("SN4", "02:5A:00:00:00:04", "10.1.0.14");
    const SVelmoraDevice p5 = Panel("SN5", "02:5A:00:00:00:05", "10.1.0.15");
    const SVelmoraDevice extra = Panel("SN9", "02:5A:00:00:00:99", "10.1.0.99");
    // Panels are found by SN or by MAC address, whichever the row gives; if it gives both, they
    // have to belong to the same panel.
    const SitePlanCheck check = CheckSitePlan(plan, {&p1, &p2, &p4, &p5, &extra});
    ASSERT_EQ(5u, check.rows.size());
    EXPECT_EQ(PlanRowState::AsPlanned, check.rows[0].state);
    EXPECT_EQ(&p1, check.rows[0].device);
    EXPECT_EQ(PlanRowState::Differs, check.rows[1].state);
    EXPECT_EQ(&p2, check.rows[1].device);  // its MAC in another case
    // Lists just the fields that change, old value first. The mask is equal on both sides and so
    // is left out.
    EXPECT_EQ("IP地址 10.1.0.50 → 10.1.0.12; 网关 0.0.0.0 → 10.1.0.1",
              PlanChangesText(check.rows[1].changes));
    EXPECT_EQ(PlanRowState::Missing, check.rows[2].state);
    EXPECT_EQ(PlanRowState::Mismatch, check.rows[3].state);
    // SN4 exists, but with a MAC address ending in 04 where the plan says 09. No panel is chosen
    // on half a match; the reason names the MAC address found.
    EXPECT_EQ(nullptr, check.rows[3].device);
    EXPECT_NE(std::string::npos, check.rows[3].why.find("02:5A:00:00:00:04")) << check.rows[3].why;
    // The row plans no address, so finding its panel is enough.
    EXPECT_EQ(PlanRowState::AsPlanned, check.rows[4].state);
    ASSERT_EQ(2u, check.extras.size());  // SN4's panel is named by no row that matched, and SN9
    EXPECT_EQ(&p4, check.extras[0]);
    EXPECT_EQ(&extra, check.extras[1]);
    EXPECT_TRUE(check.conflicts.empty());
    EXPECT_FALSE(check.Matches());
    // Just the differing row needs a request. Rows as planned have nothing to change, and the
    // missing and mismatched ones have no panel to send to.
    EXPECT_EQ((std::vector<std::size_t>{1}), PlanApplyOrder(check));

    // The same site with only the first and the named row planned matches.
    const SitePlanCheck good = CheckSitePlan(
        Plan("sn,ip,mask,gateway\nSN1,10.1.0.11,255.255.255.0,10.1.0.1\n"), {&p1});
    EXPECT_TRUE(good.Matches());
    // A DHCP row cannot be confirmed by a search.
    const SitePlanCheck dhcp = CheckSitePlan(Plan("sn,dhcp\nSN1,yes\n"), {&p1});
    EXPECT_EQ(PlanRowState::DhcpUnconfirmed, dhcp.rows[0].state);
    EXPECT_FALSE(dhcp.Matches());
}

TEST(SitePlanCheck, AddressesHeldOnTheSite) {
    // SN1 is to take SN2's address while SN2 moves on: no conflict, SN2 goes first. SN3 is to
    // take the address of a panel outside the plan: a conflict.
    const SitePlan plan = Plan(
        "sn,ip,mask\nSN1,10.1.0.12,255.255.255.0\nSN2,10.1.0.13,255.255.255.0\n"
        "SN3,10.1.0.99,255.255.255.0\n");
    const SVelmoraDevice p1 = Panel("SN1", "02:5A:00:00:00:01", "10.1.0.11", "0.0.0.0");
    const SVelmoraDevice p2 = Panel("SN2", "02:5A:00:00:00:02", "10.1.0.12", "0.0.0.0");
    const SVelmoraDevice p3 = Panel("SN3", "02:5A:00:00:00:03", "10.1.0.3", "0.0.0.0");
    const SVelmoraDevice other = Panel("SN9", "02:5A:00:00:00:99", "10.1.0.99", "0.0.0.0");
    const SitePlanCheck check = CheckSitePlan(plan, {&p1, &p2, &p3, &other});
    ASSERT_EQ(1u, check.conflicts.size());
    EXPECT_NE(std::string::npos, check.conflicts[0].find("第4行：地址10.1.0.99")) << check.conflicts[0];
    EXPECT_EQ((std::vector<std::size_t>{1, 2, 0}), PlanApplyOrder(check));
}

TEST(SitePlanCheck, ColumnsThePlanLacksAreThePanels) {
    // No DNS columns: the panel's DNS servers are neither compared nor changed. An empty
    // gateway cell is "none"; without a gateway column the panel keeps its own, unless it lies
    // outside the planned subnet.
    SVelmoraDevice p1 = Panel("SN1", "02:5A:00:00:00:01", "10.1.0.11");
    p1.netWorkDns1 = "10.1.0.53";
    const SitePlan withGateway = Plan("sn,ip,mask,gateway\nSN1,10.1.0.11,255.255.255.0,\n");
    const SitePlanCheck check = CheckSitePlan(withGateway, {&p1});
    EXPECT_EQ("网关 10.1.0.1 → 0.0.0.0", PlanChangesText(check.rows[0].changes));
    // The setting takes planned values from the row and fills the rest from the panel, so a
    // request built from it does not wipe the DNS server.
    const AddressSetting s = PlannedSetting(withGateway.rows[0], p1);
    EXPECT_EQ("10.1.0.53", s.dns1.Text());
    EXPECT_EQ("0.0.0.0", s.gateway.Text());

    const SitePlan keep = Plan("sn,ip,mask\nSN1,10.1.0.11,255.255.255.0\nSN2,10.1.0.12,255.255.255.0\n");
    EXPECT_TRUE(CheckSitePlan(keep, {&p1}).rows[0].state == PlanRowState::AsPlanned);
    EXPECT_EQ("10.1.0.1", PlannedSetting(keep.rows[0], p1).gateway.Text());
    // Empty text means that the setting can be sent.
    EXPECT_EQ("", PlannedSettingFault(keep.rows[0], PlannedSetting(keep.rows[0], p1)));
    const SVelmoraDevice elsewhere = Panel("SN2", "02:5A:00:00:00:02", "192.168.1.5", "192.168.1.1");
    const std::string fault =
        PlannedSettingFault(keep.rows[1], PlannedSetting(keep.rows[1], elsewhere));
    EXPECT_NE(std::string::npos, fault.find("192.168.1.1")) << fault;
}

TEST(SitePlanAsBuilt, RecordReadsBackAsAPlan) {
    // Inside a quoted field a doubled quote stands for one, so the label reads: Door "A", north.
    // Its comma and quotes test the quoting of the writer as well.
    const SitePlan plan = Plan("sn,label\nSN1,\"Door \"\"A\"\", north\"\nSN3,Gate\n");
    const SVelmoraDevice p1 = Panel("SN1", "02:5A:00:00:00:01", "10.1.0.11");
    const SVelmoraDevice extra = Panel("SN9", "02:5A:00:00:00:99", "10.1.0.99");
    const SitePlanCheck check = CheckSitePlan(plan, {&p1, &extra});
    // Outcomes are given per plan row, in row order; panels outside the plan follow with the last
    // text. Two rows and one extra panel make three entries.
    const std::vector<AsBuiltEntry> entries =
        AsBuiltEntries(check, {"as planned", "not found"}, "not in the plan");
    ASSERT_EQ(3u, entries.size());
    EXPECT_EQ("SN3", entries[1].sn);
    EXPECT_EQ("not found", entries[1].outcome);
    EXPECT_EQ("", entries[2].label);
    const std::string csv = AsBuiltCsv(entries);
    // Position 0 means that the file starts with the byte order mark and this header. ReadSitePlan
    // knows these column names or ignores them, and that is what makes the record usable as a
    // plan.
    EXPECT_EQ(0u, csv.find("\xEF\xBB\xBFlabel,sn,mac,model,version,ip,mask,gateway,dns1,dns2,outcome\r\n"));
    EXPECT_NE(std::string::npos,
              csv.find("\"Door \"\"A\"\", north\",SN1,02:5A:00:00:00:01,FRT,1.0,10.1.0.11,"
                       "255.255.255.0,10.1.0.1,0.0.0.0,0.0.0.0,as planned\r\n"))
        << csv;

    // Read back, it plans the same panels with their addresses and labels.
    const SitePlan again = Plan(csv);
    ASSERT_EQ(3u, again.rows.size());
    EXPECT_EQ("Door \"A\", north", again.rows[0].label);
    EXPECT_EQ("10.1.0.11", again.rows[0].ip.Text());
    // SN3 was not found, so its address cells are empty and the row just names the panel again.
    EXPECT_FALSE(again.rows[1].SetsAddress());
    // SN9 was outside the first plan; as a row of the record it is now planned with the address it
    // already has.
    EXPECT_TRUE(CheckSitePlan(again, {&p1, &extra}).rows[2].state == PlanRowState::AsPlanned);
}

}  // namespace
