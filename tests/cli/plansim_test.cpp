// zobatch plan against twenty simulated panels: a plan of 21 rows (three panels that are not
// there, one already as planned, two panels of the site outside it). The check names each; the
// dry run sends no change; the apply gives every planned panel its own address, byte for byte
// the window's single-device request, and leaves the others alone; the as-built record read
// back as a plan matches the site.
#include <gtest/gtest.h>
#include <json/json.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "inventory/device.h"
#include "operations/addressrequest.h"
#include "operations/identityrequest.h"
#include "operations/siteplan.h"
#include "clitestutil.h"
#include "simprocess.h"

namespace {

using namespace clitest;

constexpr char kLocal[] = "10.77.0.1";
constexpr int kPanels = 20;
constexpr int kPlanned = 18;  // panels 0..17 are in the plan, 18 and 19 are not

std::string Mac(int i) {
    char text[20];
    std::snprintf(text, sizeof text, "02:5A:00:00:02:%02X", i);
    return text;
}
std::string Sn(int i) { return "PL" + std::to_string(100 + i); }
std::string OldIp(int i) { return "10.77.1." + std::to_string(10 + i); }
// Panel 0 is already as planned.
std::string PlannedIp(int i) { return i == 0 ? OldIp(0) : "10.77.3." + std::to_string(100 + i); }

struct Result {
    int exitCode = -1;
    std::string out;
    std::string err;
};

class PlanSimTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (Env("ZO_NETNS_DEV").empty()) GTEST_SKIP() << "needs the pair topology of netns-run";
        dir = ::testing::TempDir() + "zobatch_plan_" + std::to_string(::getpid());
        std::system(("rm -rf " + Quote(dir) + " && mkdir -p " + Quote(dir)).c_str());
        std::ostringstream devices;
        devices << "{\"devices\":[";
        for (int i = 0; i < kPanels; ++i) {
            devices << (i ? "," : "") << "{\"netWorkMacAddress\":\"" << Mac(i)
                    << "\",\"deviceId\":\"" << Sn(i) << "\",\"netWorkIpAddress\":\"" << OldIp(i)
                    << "\",\"netWorkmask\":\"255.255.0.0\",\"netWorkGateway\":\"10.77.0.1\","
                    << "\"netWorkDns1\":\"10.77.0.53\",\"netWorkDns2\":\"0.0.0.0\"}";
        }
        devices << "]}";
        WriteText(dir + "/devices.json", devices.str());
        record = dir + "/record.jsonl";
        ASSERT_EQ(0, sim.Start({"--devices", dir + "/devices.json", "--add-addresses",
                                Env("ZO_DEV_IFACE"), "--record", record},
                               Env("ZO_NETNS_DEV")));

        // What the site's administrator sent: Chinese headers, semicolons, a BOM; panels named
        // by SN, by MAC (in another spelling) or by both; no second DNS column.
        std::string plan = "\xEF\xBB\xBF序列号;MAC地址;IP地址;子网掩码;网关;首选DNS;安装位置\r\n";
        for (int i = 0; i < kPlanned; ++i) {
            std::string mac = Mac(i);
            if (i % 3 == 1) {
                for (char& c : mac) c = c == ':' ? '-' : static_cast<char>(std::tolower(c));
            }
            plan += (i % 3 == 1 ? "" : Sn(i)) + ";" + (i % 3 == 0 ? "" : mac) + ";" +
                    PlannedIp(i) + ";255.255.0.0;10.77.0.1;10.77.0.53;门 " + std::to_string(i) +
                    "\r\n";
        }
        for (int k = 1; k <= 3; ++k)
            plan += "PLX" + std::to_string(k) + ";;10.77.3.20" + std::to_string(k) +
                    ";255.255.0.0;10.77.0.1;;缺失 " + std::to_string(k) + "\r\n";
        planFile = dir + "/plan.csv";
        WriteText(planFile, plan);
    }

    void TearDown() override {
        if (!dir.empty() && !HasFailure()) std::system(("rm -rf " + Quote(dir)).c_str());
    }

    Result Run(const std::vector<std::string>& args) {
        std::string line = "env ZOBATCH_PASSWORD=123456 " + Quote(Env("ZOBATCH")) + " --address " +
                           kLocal + " --wait 1.5";
        for (const std::string& a : args) line += " " + Quote(a);
        const int status = std::system((line + " >" + Quote(dir + "/out") + " 2>" +
                                        Quote(dir + "/err") + " </dev/null")
                                           .c_str());
        Result r;
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = ReadText(dir + "/out");
        r.err = ReadText(dir + "/err");
        return r;
    }

    // The address change datagrams (hex) the simulator received since the last call, by the
    // MAC they name.
    std::map<std::string, std::vector<std::string>> AddressRequests() {
        std::map<std::string, std::vector<std::string>> byMac;
        std::istringstream lines(ReadText(record));
        std::string line;
        int seen = 0;
        while (std::getline(lines, line)) {
            if (++seen <= recordSeen) continue;
            const Json::Value r = ParseJson(line);
            if (r["header"]["command"].asInt() != 3) continue;
            const Json::Value body = ParseJson(r["body"].asString());
            byMac[body["netWorkMacAddress"].asString()].push_back(r["hex"].asString());
        }
        recordSeen = seen;
        return byMac;
    }

    Json::Value Devices() {
        Json::Value state;
        EXPECT_EQ(0, sim.Snapshot());
        EXPECT_EQ(0, sim.ReadState(state));
        return state["devices"];
    }

    // The request the window's single-device change sends panel i for the plan.
    std::string ExpectedRequest(int i) {
        SockBufferOwner owner;
        SockBuffer* buffer = owner.GetSockBuffer(zolink::kSockBufferSize);
        SVelmoraDevice d;
        d.netWorkMacAddress = Mac(i);
        AddressSetting s;
        s.start = SplitDottedAddress(PlannedIp(i));
        s.mask = {255, 255, 0, 0};
        s.gateway = {10, 77, 0, 1};
        s.dns1 = {10, 77, 0, 53};
        EXPECT_EQ(0, BuildAddressRequest(buffer, {"admin", "123456", kLocal}, d, s, 0));
        return Hex(buffer);
    }

    std::string dir, record, planFile;
    int recordSeen = 0;
    panelsim::SimProcess sim;
};

TEST_F(PlanSimTest, CheckDryRunApplyAndTheAsBuiltRecord) {
    // The check: per row, and the panels outside the plan; the site does not match.
    Result r = Run({"--json", "plan", "check", planFile});
    EXPECT_EQ(1, r.exitCode) << r.err;
    const Json::Value check = ParseJson(r.out);
    ASSERT_TRUE(check.isObject()) << r.out << r.err;
    ASSERT_EQ(21u, check["rows"].size());
    std::map<std::string, int> states;
    for (const Json::Value& row : check["rows"]) ++states[row["state"].asString()];
    EXPECT_EQ(1, states["as-planned"]);
    EXPECT_EQ(17, states["differs"]);
    EXPECT_EQ(3, states["missing"]);
    const Json::Value& second = check["rows"][1];
    EXPECT_EQ(Mac(1), second["found"]["mac"].asString());
    EXPECT_EQ(OldIp(1), second["found"]["ip"].asString());
    ASSERT_EQ(1u, second["changes"].size());  // the address alone: the rest is as planned
    EXPECT_EQ("ip", second["changes"][0]["field"].asString());
    EXPECT_EQ(PlannedIp(1), second["changes"][0]["planned"].asString());
    ASSERT_EQ(2u, check["notInPlan"].size());
    std::set<std::string> extras = {check["notInPlan"][0]["mac"].asString(),
                                    check["notInPlan"][1]["mac"].asString()};
    EXPECT_EQ((std::set<std::string>{Mac(18), Mac(19)}), extras);
    EXPECT_FALSE(check["matches"].asBool());

    // The dry run sends no change.
    AddressRequests();
    r = Run({"plan", "apply", planFile, "--dry-run"});
    EXPECT_EQ(0, r.exitCode) << r.out << r.err;
    EXPECT_NE(std::string::npos, r.out.find("17 of 21 panels would be sent")) << r.out;
    EXPECT_TRUE(AddressRequests().empty());
    EXPECT_EQ(OldIp(5), Devices()[5]["address"]["netWorkIpAddress"].asString());

    // The apply.
    const std::string asBuilt = dir + "/as-built.csv";
    r = Run({"plan", "apply", planFile, "--as-built", asBuilt});
    EXPECT_EQ(1, r.exitCode) << r.out << r.err;  // three missing, two outside the plan
    EXPECT_NE(std::string::npos, r.out.find("changed: 17 of 17 sent")) << r.out;
    const auto requests = AddressRequests();
    EXPECT_EQ(0u, requests.count(Mac(0)));  // already as planned
    for (int i = 1; i < kPlanned; ++i) {
        ASSERT_EQ(1u, requests.count(Mac(i))) << i;
        EXPECT_EQ((std::vector<std::string>{ExpectedRequest(i)}), requests.at(Mac(i))) << i;
    }
    EXPECT_EQ(0u, requests.count(Mac(18)));
    EXPECT_EQ(17u, requests.size());
    const Json::Value devices = Devices();
    ASSERT_EQ(static_cast<unsigned>(kPanels), devices.size());
    for (int i = 0; i < kPanels; ++i) {
        const Json::Value& a = devices[i]["address"];
        EXPECT_EQ(i < kPlanned ? PlannedIp(i) : OldIp(i), a["netWorkIpAddress"].asString()) << i;
        EXPECT_EQ("255.255.0.0", a["netWorkmask"].asString()) << i;
        EXPECT_EQ("10.77.0.1", a["netWorkGateway"].asString()) << i;
        EXPECT_EQ("10.77.0.53", a["netWorkDns1"].asString()) << i;
        EXPECT_EQ(i < kPlanned && i > 0 ? 1 : 0, devices[i]["addressChanges"].asInt()) << i;
    }

    // The as-built record: the plan's rows with their labels, then the two outside it; read
    // back without the missing rows, it is a plan the site matches.
    const std::string text = ReadText(asBuilt);
    SitePlan built;
    std::vector<SitePlanError> errors;
    ASSERT_EQ(0, ReadSitePlan(text, &built, &errors)) << text;
    ASSERT_EQ(23u, built.rows.size()) << text;
    EXPECT_EQ("门 3", built.rows[3].label);
    EXPECT_EQ(Sn(3), built.rows[3].sn);
    EXPECT_EQ(Mac(3), built.rows[3].mac);
    EXPECT_NE(std::string::npos, text.find(",Success\r\n")) << text;
    EXPECT_NE(std::string::npos, text.find("缺失 1,PLX1,,,,,,,,,Not found\r\n")) << text;
    EXPECT_NE(std::string::npos, text.find("," + Mac(19) + ",")) << text;
    std::string site;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (line.find("PLX") == std::string::npos) site += line + "\n";
    WriteText(dir + "/site.csv", site);
    r = Run({"plan", "check", dir + "/site.csv"});
    EXPECT_EQ(0, r.exitCode) << r.out << r.err;
    EXPECT_NE(std::string::npos, r.out.find("The site matches the plan.")) << r.out;
}

TEST_F(PlanSimTest, AFaultyPlanSendsNothing) {
    WriteText(dir + "/bad.csv", ReadText(planFile) + "PL999;;10.77.3.101;255.255.0.0;10.77.0.1;;x\r\n");
    AddressRequests();
    const Result r = Run({"plan", "apply", dir + "/bad.csv"});
    EXPECT_EQ(2, r.exitCode);
    EXPECT_NE(std::string::npos, r.err.find("bad.csv:23: Address 10.77.3.101 repeats line 3"))
        << r.err;
    EXPECT_TRUE(AddressRequests().empty());
}

// What a panel answered reaches the terminal escaped, also in the disagreement on stderr: a
// serial number with a control sequence cannot clear the screen or hide the line.
TEST_F(PlanSimTest, APanelsTextInTheDisagreementIsEscaped) {
    ASSERT_EQ(0, sim.Stop());
    WriteText(dir + "/odd.json",
              "{\"devices\":[{\"netWorkMacAddress\":\"" + Mac(0) +
                  "\",\"deviceId\":\"PL1\\u001b[2J\",\"netWorkIpAddress\":\"" + OldIp(0) +
                  "\",\"netWorkmask\":\"255.255.0.0\"}]}");
    ASSERT_EQ(0, sim.Start({"--devices", dir + "/odd.json", "--add-addresses",
                            Env("ZO_DEV_IFACE"), "--record", record},
                           Env("ZO_NETNS_DEV")));
    WriteText(dir + "/one.csv", "sn;mac;ip;mask;gateway\r\n" + Sn(0) + ";" + Mac(0) +
                                    ";10.77.3.100;255.255.0.0;10.77.0.1\r\n");
    AddressRequests();
    const Result r = Run({"plan", "apply", dir + "/one.csv"});
    EXPECT_EQ(2, r.exitCode) << r.err;
    EXPECT_EQ(std::string::npos, r.err.find('\x1b')) << r.err;
    EXPECT_NE(std::string::npos, r.err.find("PL1\\x1b[2J")) << r.err;
    EXPECT_TRUE(AddressRequests().empty());
}

}  // namespace
