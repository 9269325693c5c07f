// The operation requests as the simulated panels read them: each request, sent from the tool's
// host of the isolated network, changes the device's state and is answered 成功.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <json/json.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "inventory/device.h"
#include "link/broadcast.h"
#include "operations/addressplan.h"
#include "operations/deviceopsrequest.h"
#include "operations/identityrequest.h"
#include "operations/operationresult.h"
#include "operations/passwordrequest.h"
#include "operations/timingrequest.h"
#include "parameters/parameterrequest.h"
#include "simprocess.h"

namespace {

// Drives simulated panels over a real socket. The fixture writes a two-device inventory, starts
// the simulator and opens the tool's socket; a test then builds a request into the shared buffer,
// lets Exchange send it and wait for the matching answer, and reads the effect from the
// simulator's state through Device. Steps within a test depend on their order, since passwords and
// counters carry over from one request to the next. An unset environment variable reads as empty
// text, which the skip in SetUp relies on.
std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

std::string ToolAddress() {
    std::string a = Env("ZO_TOOL_ADDR");
    return a.substr(0, a.find('/'));
}

// Exchange and Device compare these as exact text, so their upper case has to match what the
// simulator reports.
constexpr char kMacA[] = "02:5A:00:00:00:0A";
constexpr char kMacB[] = "02:5A:00:00:00:0B";

// gtest constructs a new fixture for each test, so the simulator starts again from the device file
// and a password changed in one test does not reach the next.
class SimRequestTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (Env("ZO_NETNS_DEV").empty()) GTEST_SKIP() << "needs the pair topology of netns-run";
        const std::string file =
            ::testing::TempDir() + "opscore_devices_" + std::to_string(::getpid()) + ".json";
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before the simulator is told to read it.
        std::ofstream(file) << R"({"devices":[
            {"netWorkMacAddress":")"
                            << kMacA << R"(","userName":"ad\"min","userPassword":"p\\w\"",
             "netWorkIpAddress":"10.77.1.5","netWorkmask":"255.255.0.0","netWorkGateway":"10.77.0.1"},
            {"netWorkMacAddress":")"
                            << kMacB << R"(","userName":"ad\"min","userPassword":"p\\w\"",
             "netWorkIpAddress":"10.77.1.6","netWorkmask":"255.255.0.0","netWorkGateway":"10.77.0.1"}]})";
        ASSERT_EQ(sim.Start({"--devices", file, "--add-addresses", Env("ZO_DEV_IFACE"), "--record",
                             ::testing::TempDir() + "opscore_record_" + std::to_string(::getpid()) +
                                 ".jsonl"},
                            Env("ZO_NETNS_DEV")),
                  0);
        ASSERT_EQ(socket.OpenSocket(inet_addr(ToolAddress().c_str()), zolink::kLocalPort), 0);
        buffer = owner.GetSockBuffer(zolink::kSockBufferSize);
        ASSERT_NE(buffer, nullptr);
        a.netWorkMacAddress = kMacA;
        b.netWorkMacAddress = kMacB;
    }

    // Sends what the buffer holds and waits for the answer of `command` from `mac`; its status
    // text, or "no answer".
    std::string Exchange(DeviceCommand command, const std::string& mac) {
        if (socket.SendTo(buffer, zolink::kDevicePort) != 0) return "send failed";
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < until) {
            SockBuffer* in = owner.GetSockBuffer(zolink::kSockBufferSize);
            // A failed receive or a short datagram is no result, just another turn. The deadline
            // is checked between receives, so the five seconds hold only as long as RecvFrom
            // itself returns.
            if (socket.RecvFrom(in) != 0 || in->length < zolink::kHeaderSize) continue;
            const DatagramHeader h = ReadDatagramHeader(in->data);
            // Built requests carry direction 2, so this passes over requests, and also late
            // answers to an earlier command.
            if (h.command != static_cast<std::uint8_t>(command) || h.direction == 2) continue;
            const std::string_view body(reinterpret_cast<const char*>(in->data) + 7,
                                        in->length - 7);
            // Returns without looking at the MAC address; the caller tells which panel answered
            // from its parameterReads counter.
            if (command == DeviceCommand::Parameters) return "answered";  // the document itself
            OperationReply reply;
            // An answer from the other panel does not end the wait; the loop goes on until `mac`
            // answers or time runs out.
            if (ReadOperationReply(body, identity.localAddress, &reply) == 0 &&
                reply.netWorkMacAddress == mac) {
                return reply.statusText;
            }
        }
        return "no answer";
    }

    // Takes a new snapshot on every call, so the state includes what the preceding Exchange
    // changed. A failed snapshot or an unknown MAC address gives a null value, whose members read
    // as 0 or empty text.
    Json::Value Device(const char* mac) {
        Json::Value state;
        if (sim.Snapshot() != 0 || sim.ReadState(state) != 0) return Json::Value();
        for (const Json::Value& d : state["devices"]) {
            if (d["netWorkMacAddress"].asString() == mac) return d;
        }
        return Json::Value();
    }

    panelsim::SimProcess sim;
    BroadcastSocket socket;
    SockBufferOwner owner;
    SockBuffer* buffer = nullptr;
    // The unescaped form of the credentials in the device file. Their quotes and backslash have to
    // survive the escaping of the request and the simulator's parsing, or the panel would refuse
    // the password.
    OperationIdentity identity{"ad\"min", "p\\w\"", ToolAddress()};
    SVelmoraDevice a, b;
};

TEST_F(SimRequestTest, EveryOperationIsReadAndApplied) {
    TimingSetting ntp;
    ntp.ntp = 1;
    ntp.synPlatformTime = 1;
    ASSERT_EQ(BuildTimingRequest(buffer, identity, a, ntp), 0);
    EXPECT_EQ(Exchange(DeviceCommand::Timing, kMacA), "成功");
    EXPECT_EQ(Device(kMacA)["clock"]["ntp"].asInt(), 1);
    EXPECT_EQ(Device(kMacA)["clock"]["synPlatformTime"].asInt(), 1);

    TimingSetting manual;
    manual.ntp = 0;
    // The date takes its first three numbers from here and the time its last three from the next
    // line; single digits are padded, so 7, 8, 9 arrives as 07:08:09.
    manual.date = {2024, 3, 5, 0, 0, 0};
    manual.time = {0, 0, 0, 7, 8, 9};
    ASSERT_EQ(BuildTimingRequest(buffer, identity, a, manual), 0);
    EXPECT_EQ(Exchange(DeviceCommand::Timing, kMacA), "成功");
    EXPECT_EQ(Device(kMacA)["clock"]["date"].asString(), "2024/03/05");
    EXPECT_EQ(Device(kMacA)["clock"]["time"].asString(), "07:08:09");

    ASSERT_EQ(BuildGetParamsRequest(buffer, {identity.userName, identity.userPassword,
                                             identity.localAddress, a.netWorkMacAddress}),
              0);
    EXPECT_EQ(Exchange(DeviceCommand::Parameters, kMacA), "answered");
    EXPECT_EQ(Device(kMacA)["parameterReads"].asInt(), 1);

    const PasswordChange change{identity.userName, identity.userPassword, "n\"e\\w"};
    ASSERT_EQ(BuildPasswordRequest(buffer, change, identity.localAddress, a), 0);
    EXPECT_EQ(Exchange(DeviceCommand::ResetPassword, kMacA), "成功");
    EXPECT_EQ(Device(kMacA)["userPassword"].asString(), "n\"e\\w");
    // B has the same user name and old password, so the MAC address in the request is what keeps
    // it unchanged.
    EXPECT_EQ(Device(kMacB)["userPassword"].asString(), "p\\w\"");

    // From here on device A accepts the new password, so later requests need this identity.
    const OperationIdentity changed{identity.userName, "n\"e\\w", identity.localAddress};
    ASSERT_EQ(BuildIdentityRequest(buffer, DeviceCommand::Restart, changed, kMacA), 0);
    EXPECT_EQ(Exchange(DeviceCommand::Restart, kMacA), "成功");
    ASSERT_EQ(BuildIdentityRequest(buffer, DeviceCommand::RestoreDefaults, changed, kMacA), 0);
    EXPECT_EQ(Exchange(DeviceCommand::RestoreDefaults, kMacA), "成功");
    // Still one after the restore: restoring defaults is not counted as a restart.
    EXPECT_EQ(Device(kMacA)["restarts"].asInt(), 1);
    EXPECT_EQ(Device(kMacA)["restores"].asInt(), 1);

    // The old password no longer opens device A.
    ASSERT_EQ(BuildIdentityRequest(buffer, DeviceCommand::Restart, identity, kMacA), 0);
    // This also shows that the restore kept the new password and did not return to the one in the
    // device file.
    EXPECT_EQ(Exchange(DeviceCommand::Restart, kMacA), "密码错误");
}

TEST_F(SimRequestTest, StaticBatchThenDhcp) {
    AddressSetting s;
    s.dhcp = 0;
    s.start = {10, 77, 2, 10};
    s.mask = {255, 255, 0, 0};
    s.gateway = {10, 77, 0, 1};
    s.dns1 = {10, 77, 0, 53};
    s.dns2 = {8, 8, 8, 8};
    const std::vector<AddressBatchRow> rows = {{0, &a}, {2, &b}};
    const std::vector<const SVelmoraDevice*> discovered = {&a, &b};
    EXPECT_TRUE(FindAddressConflicts(s, rows, discovered).empty());
    AddressPlan plan;
    ASSERT_EQ(PlanAddressBatch(s, rows, &plan), 0);
    for (const AddressBatchRow& row : rows) {
        ASSERT_EQ(BuildAddressRequest(buffer, identity, *row.device, s, row.index), 0);
        EXPECT_EQ(Exchange(DeviceCommand::ResetAddress, row.device->netWorkMacAddress), "成功");
    }
    const Json::Value da = Device(kMacA)["address"], db = Device(kMacB)["address"];
    EXPECT_EQ(da["netWorkIpAddress"].asString(), "10.77.2.10");
    EXPECT_EQ(db["netWorkIpAddress"].asString(), "10.77.2.12");
    EXPECT_EQ(db["netWorkmask"].asString(), "255.255.0.0");
    EXPECT_EQ(db["netWorkGateway"].asString(), "10.77.0.1");
    EXPECT_EQ(db["netWorkDns1"].asString(), "10.77.0.53");
    EXPECT_EQ(db["netWorkDns2"].asString(), "8.8.8.8");
    EXPECT_EQ(da["dhcp"].asInt(), 0);

    // Switching to DHCP needs no addresses; the setting is accepted with the rest left at its
    // defaults.
    AddressSetting dhcp;
    dhcp.dhcp = 1;
    ASSERT_EQ(BuildAddressRequest(buffer, identity, a, dhcp, 0), 0);
    EXPECT_EQ(Exchange(DeviceCommand::ResetAddress, kMacA), "成功");
    EXPECT_EQ(Device(kMacA)["address"]["dhcp"].asInt(), 1);
}

}  // namespace
