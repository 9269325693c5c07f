// The real zobatch against the simulated panels across the isolated network: every command
// changes the panels as asked and exits 0, each datagram equal to what the window's builders
// give for the same operation; wrong password, silence, an empty selection and a held port each
// give their exit code; an upgrade of thousands of panels reaches each of them whole.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <json/json.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "inventory/device.h"
#include "link/broadcast.h"
#include "operations/addressrequest.h"
#include "operations/exportconfig.h"
#include "operations/identityrequest.h"
#include "operations/importconfig.h"
#include "operations/logdownload.h"
#include "operations/passwordrequest.h"
#include "operations/timingrequest.h"
#include "operations/upgradestream.h"
#include "parameters/audioupload.h"
#include "parameters/panelparamsjson.h"
#include "parameters/panelparamswriter.h"
#include "parameters/parameterrequest.h"
#include "clitestutil.h"
#include "simprocess.h"

namespace {

using namespace clitest;

constexpr char kLocal[] = "10.77.0.1";
constexpr char kPassword[] = "pa\"ss";
const char* const kMacs[] = {"02:5A:00:00:01:01", "02:5A:00:00:01:02"};

struct Result {
    int exitCode = -1;
    std::string out;
    std::string err;
};

class BatchSimTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (Env("ZO_NETNS_DEV").empty()) GTEST_SKIP() << "needs the pair topology of netns-run";
        // Of this process alone: other builds of the tree may run the same test meanwhile.
        dir = ::testing::TempDir() + "zobatch_sim_" + std::to_string(::getpid());
        std::system(("rm -rf " + Quote(dir) + " && mkdir -p " + Quote(dir)).c_str());
        std::ostringstream devices;
        devices << "{\"devices\":[";
        for (int i = 0; i < 2; ++i) {
            devices << (i ? "," : "") << "{\"netWorkMacAddress\":\"" << kMacs[i]
                    << "\",\"deviceId\":\"SN" << i << "\",\"deviceModel\":\"FRT-710\","
                    << "\"productModel\":\"FRT710\",\"userName\":\"admin\","
                    << "\"userPassword\":\"pa\\\"ss\",\"netWorkIpAddress\":\"10.77.1." << 5 + i
                    << "\",\"netWorkmask\":\"255.255.0.0\",\"netWorkGateway\":\"10.77.0.1\"}";
        }
        devices << "]}";
        WriteText(dir + "/devices.json", devices.str());
        record = dir + "/record.jsonl";
        ASSERT_EQ(0, StartSim());
        identity = {"admin", kPassword, kLocal};
        buffer = owner.GetSockBuffer(zolink::kSockBufferSize);
        for (int i = 0; i < 2; ++i) {
            device[i].netWorkMacAddress = kMacs[i];
            device[i].productModel = "FRT710";
        }
    }

    // Kept after a failure, to be looked at.
    void TearDown() override {
        if (!dir.empty() && !HasFailure()) std::system(("rm -rf " + Quote(dir)).c_str());
    }

    // The simulator on dir/devices.json, recording into `record`.
    int StartSim() {
        return sim.Start({"--devices", dir + "/devices.json", "--add-addresses",
                          Env("ZO_DEV_IFACE"), "--record", record, "--log-size", "70000"},
                         Env("ZO_NETNS_DEV"));
    }

    // The zobatch command with the password in its environment; --address and a short wait
    // first. Also usable as the arguments of another command.
    std::string Command(const std::vector<std::string>& args,
                        const std::string& password = kPassword) {
        std::string line = "env ZOBATCH_PASSWORD=" + Quote(password) + " " + Quote(Env("ZOBATCH")) +
                           " --address " + kLocal + " --wait 1.5 --timeout 1.5 --lang en";
        for (const std::string& a : args) line += " " + Quote(a);
        return line;
    }

    // Runs a shell line; its standard output goes to `out` (a redirection target, dir/out by
    // default), its standard error to dir/err, its standard input comes from `in`.
    Result RunLine(const std::string& line, const std::string& out = "",
                   const std::string& in = "/dev/null") {
        const std::string target = out.empty() ? Quote(dir + "/out") : out;
        std::system(("rm -f " + Quote(dir + "/out")).c_str());
        const int status = std::system((line + " >" + target + " 2>" + Quote(dir + "/err") +
                                        " <" + Quote(in))
                                           .c_str());
        Result r;
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = ReadText(dir + "/out");
        r.err = ReadText(dir + "/err");
        return r;
    }

    Result Run(const std::vector<std::string>& args, const std::string& password = kPassword) {
        return RunLine(Command(args, password));
    }

    // The hex of every datagram of `command` the simulator received since the last call.
    std::vector<std::string> Received(int command) {
        std::vector<std::string> hex;
        std::istringstream lines(ReadText(record));
        std::string line;
        int seen = 0;
        while (std::getline(lines, line)) {
            if (++seen <= recordSeen) continue;
            const Json::Value r = ParseJson(line);
            if (r["header"]["command"].asInt() == command) hex.push_back(r["hex"].asString());
        }
        recordSeen = seen;
        return hex;
    }

    // The devices are served in the order they answered the search: one request each is
    // compared as a set.
    static std::vector<std::string> Sorted(std::vector<std::string> hex) {
        std::sort(hex.begin(), hex.end());
        return hex;
    }

    // The built datagram of each call, as hex.
    template <typename Build>
    std::vector<std::string> Expected(Build build) {
        std::vector<std::string> hex;
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(0, build(buffer, i));
            hex.push_back(Hex(buffer));
        }
        std::sort(hex.begin(), hex.end());
        return hex;
    }

    // Runs zobatch with `args` in the background, sends it `signal` once `marker` shows on its
    // standard error, and waits for its end.
    Result Interrupted(const std::vector<std::string>& args, const std::string& marker,
                       int signal) {
        return Interrupted(
            args, [&](const std::string& err) { return err.find(marker) != std::string::npos; },
            signal);
    }
    // Sends `signal` once `ready` holds for what standard error says (or after ten seconds).
    Result Interrupted(const std::vector<std::string>& args,
                       const std::function<bool(const std::string& err)>& ready, int signal) {
        const std::string line = "exec " + Command(args) + " >" + Quote(dir + "/out") + " 2>" +
                                 Quote(dir + "/err") + " </dev/null";
        std::remove((dir + "/err").c_str());
        std::remove((dir + "/out").c_str());
        const pid_t child = ::fork();
        if (child < 0) return {};
        if (child == 0) {
            ::signal(SIGINT, SIG_DFL);
            ::signal(SIGTERM, SIG_DFL);
            ::execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        for (int i = 0; i < 400 && !ready(ReadText(dir + "/err")); ++i) ::usleep(25000);
        ::kill(child, signal);
        int status = 0;
        ::waitpid(child, &status, 0);
        Result r;
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = ReadText(dir + "/out");
        r.err = ReadText(dir + "/err");
        return r;
    }

    Json::Value State() {
        Json::Value state;
        EXPECT_EQ(0, sim.Snapshot());
        EXPECT_EQ(0, sim.ReadState(state));
        return state;
    }

    std::string dir, record;
    int recordSeen = 0;
    panelsim::SimProcess sim;
    OperationIdentity identity;
    SockBufferOwner owner;
    SockBuffer* buffer = nullptr;
    SVelmoraDevice device[2];
};

#define EXPECT_RAN(result, code) \
    EXPECT_EQ(code, (result).exitCode) << (result).out << (result).err

TEST_F(BatchSimTest, EveryCommandActsOnTheSelectionWithTheWindowsBytes) {
    Result r = Run({"--json", "discover"});
    EXPECT_RAN(r, 0);
    const Json::Value listed = ParseJson(r.out);
    ASSERT_EQ(2, listed["count"].asInt()) << r.out;
    Received(0);

    const std::vector<std::string> all = {"--all"};
    auto with = [&](std::vector<std::string> args) {
        args.insert(args.end(), all.begin(), all.end());
        return Run(args);
    };

    EXPECT_RAN(with({"restart"}), 0);
    EXPECT_EQ(Expected([&](SockBuffer* b, int i) {
                  return BuildIdentityRequest(b, DeviceCommand::Restart, identity, kMacs[i]);
              }),
              Sorted(Received(2)));
    EXPECT_RAN(with({"restore"}), 0);
    EXPECT_EQ(Expected([&](SockBuffer* b, int i) {
                  return BuildIdentityRequest(b, DeviceCommand::RestoreDefaults, identity, kMacs[i]);
              }),
              Sorted(Received(1)));

    EXPECT_RAN(with({"time", "--at", "2024-02-29 23:59:58", "--platform-time"}), 0);
    TimingSetting timing;
    timing.ntp = 0;
    timing.synPlatformTime = 1;
    timing.date = timing.time = {2024, 2, 29, 23, 59, 58};
    EXPECT_EQ(Expected([&](SockBuffer* b, int i) {
                  return BuildTimingRequest(b, identity, device[i], timing);
              }),
              Sorted(Received(7)));

    const std::string packageFile = dir + "/package.apk";
    WriteText(packageFile, std::string(40000, 'p'));
    EXPECT_RAN(with({"upgrade", packageFile}), 0);
    {
        // One stream for both, its MAC list in the order the devices answered the search.
        const std::string bytes = ReadText(packageFile);
        const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
        auto stream = [&](const std::vector<std::string>& macs) {
            std::string list;
            BuildUpgradeMacList(macs, &list);
            std::vector<std::string> expected;
            BuildUpgradeStartRequest(buffer, identity, list);
            expected.push_back(Hex(buffer));
            BuildUpgradeChunkRequest(buffer, list, 0, false, data, 32768);
            expected.push_back(Hex(buffer));
            BuildUpgradeChunkRequest(buffer, list, 1, true, data + 32768, 40000 - 32768);
            expected.push_back(Hex(buffer));
            return expected;
        };
        const std::vector<std::string> got = Received(4);
        EXPECT_TRUE(got == stream({kMacs[0], kMacs[1]}) || got == stream({kMacs[1], kMacs[0]}));
    }

    const std::string exportDir = dir + "/export";
    r = with({"export", exportDir});
    EXPECT_RAN(r, 0);
    EXPECT_EQ(Expected([&](SockBuffer* b, int i) {
                  return BuildExportRequest(b, identity, kMacs[i], "FRT710");
              }),
              Sorted(Received(8)));
    const std::string exported = exportDir + "/FRT-710_SN0.json";
    ASSERT_FALSE(ReadText(exported).empty()) << r.out;

    EXPECT_RAN(with({"import", exported}), 0);
    const std::string importText = ReadText(exported);
    EXPECT_EQ(Expected([&](SockBuffer* b, int i) {
                  return BuildImportRequest(b, identity, {kMacs[i], "FRT710"}, importText);
              }),
              Sorted(Received(6)));

    const std::string logDir = dir + "/logs";
    r = with({"--json", "log", logDir});
    EXPECT_RAN(r, 0);
    EXPECT_EQ(Expected([&](SockBuffer* b, int i) { return BuildLogRequest(b, identity, kMacs[i]); }),
              Sorted(Received(10)));
    const Json::Value logs = ParseJson(r.out);
    ASSERT_EQ(2u, logs["results"].size()) << r.out;
    EXPECT_EQ(70000u, ReadText(logs["results"][0]["detail"].asString()).size());

    const std::string paramsFile = dir + "/params.json";
    EXPECT_RAN(Run({"params", "get", "--mac", kMacs[0], "--out", paramsFile}), 0);
    ASSERT_EQ(0, BuildGetParamsRequest(buffer, {"admin", kPassword, kLocal, kMacs[0]}));
    EXPECT_EQ(std::vector<std::string>{Hex(buffer)}, Received(9));
    PanelParams params;
    ASSERT_EQ(0, PanelParamsFromJson(ReadText(paramsFile), &params));
    params.videoAudio.audioVolumeValue.value = 3;
    WriteText(paramsFile, PanelParamsToJson(params));
    EXPECT_RAN(with({"params", "set", paramsFile}), 0);
    EXPECT_EQ(Expected([&](SockBuffer* b, int i) {
                  return BuildSetParamsRequest(b, {"admin", kPassword, kLocal, kMacs[i]}, params);
              }),
              Sorted(Received(9)));
    r = Run({"--json", "params", "diff", "--mac", std::string(kMacs[0]) + "," + kMacs[1]});
    EXPECT_RAN(r, 0);
    EXPECT_EQ(0u, ParseJson(r.out)["differences"].size()) << r.out;
    Received(9);

    const std::string prompt = dir + "/welcome.mp3";
    WriteText(prompt, std::string(32768 * 2, 'a'));
    EXPECT_RAN(with({"audio", prompt, "--type", "fail"}), 0);
    {
        // Device after device, in the order they answered the search.
        const std::string bytes = ReadText(prompt);
        const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
        auto upload = [&](int i) {
            std::vector<std::string> expected;
            BuildAudioStartRequest(buffer, {"admin", kPassword, kLocal, kMacs[i]},
                                   AudioFileType::Fail, "welcome.mp3");
            expected.push_back(Hex(buffer));
            // A file of whole chunks ends with its last full chunk flagged.
            BuildAudioChunkRequest(buffer, kMacs[i], 0, false, data, 32768);
            expected.push_back(Hex(buffer));
            BuildAudioChunkRequest(buffer, kMacs[i], 1, true, data + 32768, 32768);
            expected.push_back(Hex(buffer));
            return expected;
        };
        std::vector<std::string> inOrder = upload(0), reversed = upload(1);
        const std::vector<std::string> first(inOrder), second(reversed);
        inOrder.insert(inOrder.end(), second.begin(), second.end());
        reversed.insert(reversed.end(), first.begin(), first.end());
        const std::vector<std::string> got = Received(11);
        EXPECT_TRUE(got == inOrder || got == reversed);
    }

    EXPECT_RAN(with({"address", "--static", "10.77.3.1", "--mask", "255.255.0.0", "--gateway",
                     "10.77.0.1", "--dns1", "10.77.0.53"}),
               0);
    AddressSetting setting;
    setting.start = SplitDottedAddress("10.77.3.1");
    setting.mask = SplitDottedAddress("255.255.0.0");
    setting.gateway = SplitDottedAddress("10.77.0.1");
    setting.dns1 = SplitDottedAddress("10.77.0.53");
    EXPECT_EQ(Expected([&](SockBuffer* b, int i) {
                  return BuildAddressRequest(b, identity, device[i], setting, i);
              }),
              Sorted(Received(3)));

    const std::string newPasswordFile = dir + "/new";
    WriteText(newPasswordFile, "n3w\n");
    EXPECT_RAN(with({"password", "--new-password-file", newPasswordFile}), 0);
    EXPECT_EQ(Expected([&](SockBuffer* b, int i) {
                  return BuildPasswordRequest(b, {"admin", kPassword, "n3w"}, kLocal, device[i]);
              }),
              Sorted(Received(5)));

    const Json::Value state = State();
    ASSERT_EQ(2u, state["devices"].size());
    for (const Json::Value& d : state["devices"]) {
        EXPECT_EQ("n3w", d["userPassword"].asString());
        EXPECT_EQ(1, d["restarts"].asInt());
        EXPECT_EQ(1, d["restores"].asInt());
        EXPECT_EQ(1, d["timeSyncs"].asInt());
        EXPECT_EQ(1, d["imports"].asInt());
        EXPECT_EQ(1, d["logDownloads"].asInt());
        EXPECT_EQ(1, d["parameterWrites"].asInt());
        EXPECT_EQ(0, d["refused"].asInt()) << d.toStyledString();
    }
    EXPECT_EQ("10.77.3.1", state["devices"][0]["address"]["netWorkIpAddress"].asString())
        << state["devices"][0].toStyledString();
    EXPECT_EQ("10.77.3.2", state["devices"][1]["address"]["netWorkIpAddress"].asString());
}

// --force answers conflicts with other devices; it never sends an address no host can have or a
// netmask no panel can use. A gateway on another subnet is a conflict: refused, then sent when
// forced.
TEST_F(BatchSimTest, ForceNeverSendsAnAddressNoHostCanHave) {
    const struct {
        const char* start;
        const char* mask;
        const char* why;
    } refused[] = {
        {"10.77.255.255", "255.255.0.0",
         "address 10.77.255.255 is the subnet's network or broadcast"},
        {"10.77.0.0", "255.255.0.0", "address 10.77.0.0 is the subnet's network or broadcast"},
        {"255.255.255.255", "255.255.0.0", "is the limited broadcast address"},
        {"10.77.3.9", "255.255.255.254", "Subnet mask 255.255.255.254 is too long"},
    };
    for (const auto& c : refused) {
        const Result r = Run({"address", "--mac", kMacs[0], "--static", c.start, "--mask", c.mask,
                              "--gateway", "10.77.0.1", "--force"});
        EXPECT_RAN(r, 2);
        EXPECT_NE(std::string::npos, r.err.find(c.why)) << c.start << r.err;
        EXPECT_NE(std::string::npos, r.err.find("--force does not override")) << r.err;
        EXPECT_TRUE(Received(3).empty()) << c.start;
    }
    const std::vector<std::string> outside = {"address",     "--mac",     kMacs[0],
                                              "--static",    "10.77.3.9", "--mask",
                                              "255.255.0.0", "--gateway", "10.78.0.1"};
    Result r = Run(outside);
    EXPECT_RAN(r, 2);
    EXPECT_NE(std::string::npos,
              r.err.find("The gateway 10.78.0.1 is outside the subnet 10.77.0.0/255.255.0.0"))
        << r.err;
    EXPECT_TRUE(Received(3).empty());
    EXPECT_EQ("10.77.1.5", State()["devices"][0]["address"]["netWorkIpAddress"].asString());

    // Forced, it goes out; this panel refuses a gateway it cannot reach, and that is the result.
    std::vector<std::string> forced = outside;
    forced.push_back("--force");
    r = Run(forced);
    EXPECT_RAN(r, 1);
    EXPECT_NE(std::string::npos, r.out.find("Parameter error")) << r.out;
    EXPECT_EQ(1u, Received(3).size());
    EXPECT_EQ("10.77.1.5", State()["devices"][0]["address"]["netWorkIpAddress"].asString());
}

// A file with one item changes that item and nothing else of the panel: the current document is
// read first and the file laid over it. A panel whose document cannot be read is sent nothing.
TEST_F(BatchSimTest, ParamsSetOfOneItemChangesOnlyThatItem) {
    const Json::Value before = State()["devices"][0]["parameters"];
    ASSERT_EQ(3, before["panelRestartManagerEntity"]["scheduledRestartTime"]["hour"].asInt())
        << before.toStyledString();
    ASSERT_NE(7, before["panelAlgoParamsEntity"]["compareIntervalTime"]["value"].asInt());
    const std::string file = dir + "/one.json";
    WriteText(file,
              R"({"panelAlgoParamsEntity":{"compareIntervalTime":{"present":true,"value":7}}})");
    const std::string absent = "02:5A:00:00:09:09";
    const Result r =
        Run({"--json", "params", "set", file, "--mac", std::string(kMacs[0]) + "," + absent});
    EXPECT_RAN(r, 1);
    const Json::Value rows = ParseJson(r.out)["results"];
    ASSERT_EQ(2u, rows.size()) << r.out;
    EXPECT_EQ("Success", rows[0]["statusText"].asString()) << r.out;
    EXPECT_EQ("No answer", rows[1]["statusText"].asString()) << r.out;
    EXPECT_NE(std::string::npos, rows[1]["detail"].asString().find("nothing sent")) << r.out;
    // The read and the set of the first panel, the read alone of the absent one (asked again
    // as often as --retry allows: a read).
    const std::vector<std::string> sent = Received(9);
    ASSERT_EQ(5u, sent.size());
    ASSERT_EQ(0, BuildGetParamsRequest(buffer, {"admin", kPassword, kLocal, absent}));
    for (std::size_t k = 2; k < 5; ++k) EXPECT_EQ(Hex(buffer), sent[k]) << k;

    Json::Value expected = before;
    expected["panelAlgoParamsEntity"]["compareIntervalTime"]["value"] = 7;
    const Json::Value after = State()["devices"][0]["parameters"];
    EXPECT_EQ(expected, after) << after.toStyledString();
    EXPECT_EQ(3, after["panelRestartManagerEntity"]["scheduledRestartTime"]["hour"].asInt());
}

// Files of device data: a refused export makes no file and exits 1, names that come to the same
// file get one each, a second log download replaces the first whole, a refused download says
// 密码错误 instead of waiting, a linked per-device folder is refused, a full disk leaves nothing.
TEST_F(BatchSimTest, DeviceFilesAreWholeOwnAndTrue) {
    const std::string longId(259, 'n');
    const char* const macs[] = {"02:5A:00:00:02:01", "02:5A:00:00:02:02", "02:5A:00:00:02:03",
                                "02:5A:00:00:02:04"};
    // Two ids that are one once cleaned, two that are one once cut; the last device has
    // another password, so it refuses the account.
    const std::string ids[] = {"s/x", "s_x", longId + "a", longId + "b"};
    std::ostringstream devices;
    devices << "{\"devices\":[";
    for (int i = 0; i < 4; ++i) {
        devices << (i ? "," : "") << "{\"netWorkMacAddress\":\"" << macs[i] << "\",\"deviceId\":\""
                << ids[i] << "\",\"deviceModel\":\"FRT-710\",\"productModel\":\"FRT710\","
                << "\"userName\":\"admin\",\"userPassword\":\"" << (i == 3 ? "other" : "pa\\\"ss")
                << "\",\"logFileName\":\"panel.log\",\"netWorkIpAddress\":\"10.77.2." << 5 + i
                << "\",\"netWorkmask\":\"255.255.0.0\"}";
    }
    devices << "]}";
    ASSERT_EQ(0, sim.Stop());
    WriteText(dir + "/devices.json", devices.str());
    ASSERT_EQ(0, sim.Start({"--devices", dir + "/devices.json", "--add-addresses",
                            Env("ZO_DEV_IFACE"), "--log-size", "70000"},
                           Env("ZO_NETNS_DEV")));
    auto rowOf = [](const Json::Value& rows, const char* mac) {
        for (const Json::Value& row : rows)
            if (row["mac"].asString() == mac) return row;
        return Json::Value();
    };
    auto files = [](const std::string& folder) {
        std::vector<std::string> names;
        std::istringstream listing(
            [&] {
                std::string out;
                std::FILE* ls = ::popen(("ls -A " + Quote(folder) + " 2>/dev/null").c_str(), "r");
                char line[1024];
                while (ls && std::fgets(line, sizeof line, ls)) out += line;
                if (ls) ::pclose(ls);
                return out;
            }());
        for (std::string name; std::getline(listing, name);) names.push_back(name);
        return names;
    };

    // Export: three files, one each, the refusal none.
    const std::string exportDir = dir + "/export";
    Result r = Run({"--json", "export", "--all", exportDir});
    EXPECT_RAN(r, 1);
    Json::Value rows = ParseJson(r.out)["results"];
    ASSERT_EQ(4u, rows.size()) << r.out;
    const Json::Value refused = rowOf(rows, macs[3]);
    EXPECT_EQ("密码错误", refused["status"].asString()) << r.out;
    EXPECT_EQ(2, refused["code"].asInt());
    std::vector<std::string> expected;
    for (int i = 0; i < 3; ++i) {
        const Json::Value row = rowOf(rows, macs[i]);
        EXPECT_EQ("成功", row["status"].asString()) << r.out;
        const std::string path = row["detail"].asString();
        // The MAC is in every name: none of the three has a name the batch gives nobody else.
        EXPECT_NE(std::string::npos, path.find(std::string("_") + macs[i] + ".json")) << path;
        EXPECT_EQ(macs[i], ParseJson(ReadText(path))["netWorkMacAddress"].asString()) << path;
        expected.push_back(path.substr(exportDir.size() + 1));
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, files(exportDir));

    // Log, twice: one whole log each; the refusal is told, not waited out as silence.
    const std::string logDir = dir + "/logs";
    for (int run = 0; run < 2; ++run) {
        r = Run({"-v", "--json", "log", "--all", logDir});
        EXPECT_RAN(r, 1);
        rows = ParseJson(r.out)["results"];
        ASSERT_EQ(4u, rows.size()) << r.out;
        EXPECT_EQ("密码错误", rowOf(rows, macs[3])["status"].asString()) << r.out;
        EXPECT_EQ("Wrong password", rowOf(rows, macs[3])["statusText"].asString());
        for (int i = 0; i < 3; ++i) {
            const std::string own = logDir + "/" + std::string(macs[i]);
            EXPECT_EQ("成功", rowOf(rows, macs[i])["status"].asString()) << r.out;
            EXPECT_EQ(std::vector<std::string>{"panel.log"}, files(own)) << own;
            EXPECT_EQ(70000u, ReadText(own + "/panel.log").size());
        }
        EXPECT_TRUE(files(logDir + "/" + macs[3]).empty());
        // The progress counts the log's real bytes.
        EXPECT_NE(std::string::npos, r.err.find("(70000 of 70000 bytes)")) << r.err;
    }
    Json::Value state = State();
    ASSERT_EQ(4u, state["devices"].size());
    for (int i = 0; i < 4; ++i) {
        const Json::Value& d = state["devices"][i];
        EXPECT_EQ(i < 3 ? 1 : 0, d["exports"].asInt()) << d.toStyledString();
        EXPECT_EQ(i < 3 ? 2 : 0, d["logDownloads"].asInt());
        EXPECT_EQ(i < 3 ? 0 : 3, d["refused"].asInt());
    }

    // A device's folder that is a link to elsewhere is refused, and nothing goes there.
    const std::string linked = dir + "/linked";
    std::system(("mkdir -p " + Quote(linked) + " " + Quote(dir + "/elsewhere") + " && ln -s " +
                 Quote(dir + "/elsewhere") + " " + Quote(linked + "/" + macs[0]))
                    .c_str());
    r = Run({"--json", "log", "--mac", macs[0], linked});
    EXPECT_RAN(r, 1);
    rows = ParseJson(r.out)["results"];
    EXPECT_EQ("写入失败", rows[0]["status"].asString()) << r.out;
    EXPECT_NE(std::string::npos, rows[0]["detail"].asString().find("symbolic link")) << r.out;
    EXPECT_TRUE(files(dir + "/elsewhere").empty());

    // A full disk (a small tmpfs in a mount namespace of zobatch's own): export, log and
    // params get each report the failure, and leave no file.
    const std::string small = dir + "/small";
    std::system(("mkdir -p " + Quote(small)).c_str());
    auto onSmallDisk = [&](const std::vector<std::string>& args) {
        std::string line = "ZOBATCH_PASSWORD=" + Quote(kPassword) + " " + Quote(Env("ZOBATCH")) +
                           " --address " + kLocal + " --wait 1.5 --timeout 1.5 --lang en";
        for (const std::string& a : args) line += " " + Quote(a);
        const std::string inner =
            "mount -t tmpfs -o size=16k tmpfs " + Quote(small) + " || exit 77; " +
            "dd if=/dev/zero of=" + Quote(small + "/filler") + " bs=1k count=12 2>/dev/null; " +
            line + " >" + Quote(dir + "/out") + " 2>" + Quote(dir + "/err") +
            "; code=$?; ls -A " + Quote(small) + " >" + Quote(dir + "/left") + "; exit $code";
        const int status = std::system(("unshare -m sh -c " + Quote(inner) + " </dev/null").c_str());
        Result res;
        res.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        res.out = ReadText(dir + "/out");
        res.err = ReadText(dir + "/err");
        return res;
    };
    const std::string both = std::string(macs[0]) + "," + macs[1];
    for (const std::string command : {"export", "log", "params"}) {
        r = onSmallDisk(command == "params"
                            ? std::vector<std::string>{"--json", "params", "get", "--mac", both,
                                                       "--out", small}
                            : std::vector<std::string>{"--json", command, "--mac", both, small});
        if (r.exitCode == 77) GTEST_SKIP() << "no mount namespace for a small tmpfs here";
        EXPECT_RAN(r, 1);
        rows = ParseJson(r.out)["results"];
        ASSERT_EQ(2u, rows.size()) << r.out;
        for (const Json::Value& row : rows) {
            EXPECT_EQ("写入失败", row["status"].asString()) << command << r.out;
            EXPECT_NE(std::string::npos, row["detail"].asString().find("No space left")) << r.out;
        }
        // Only the filler is left (the logs' folders made for the downloads went with them).
        EXPECT_EQ("filler\n", ReadText(dir + "/left")) << command;
    }
}

TEST_F(BatchSimTest, FailuresGiveTheirExitCodes) {
    // Wrong password: every device answers 密码错误.
    Result r = Run({"--json", "restart", "--all"}, "wrong");
    EXPECT_RAN(r, 1);
    Json::Value rows = ParseJson(r.out)["results"];
    ASSERT_EQ(2u, rows.size()) << r.out;
    for (const Json::Value& row : rows) {
        EXPECT_EQ("密码错误", row["status"].asString());
        EXPECT_EQ("Wrong password", row["statusText"].asString());
        EXPECT_EQ(2, row["code"].asInt());
    }
    // A MAC that exists nowhere: no answer, beside a device that succeeds.
    r = Run({"--json", "restore", "--mac", std::string(kMacs[0]) + ",02:5A:00:00:09:09"});
    EXPECT_RAN(r, 1);
    rows = ParseJson(r.out)["results"];
    ASSERT_EQ(2u, rows.size()) << r.out;
    EXPECT_EQ("成功", rows[0]["status"].asString());
    EXPECT_EQ("无响应", rows[1]["status"].asString());
    EXPECT_EQ("Success", rows[0]["statusText"].asString());
    EXPECT_EQ("No answer", rows[1]["statusText"].asString());
    EXPECT_TRUE(rows[1]["code"].isNull());
    // An address held by the other panel: the conflict is told in English and nothing changes
    // without --force.
    r = Run({"address", "--mac", kMacs[0], "--static", "10.77.1.6", "--mask", "255.255.0.0",
             "--gateway", "10.77.0.1"});
    EXPECT_RAN(r, 2);
    EXPECT_EQ(0u, r.err.find("These addresses conflict:\nDevice 02:5A:00:00:01:01: address "
                             "10.77.1.6 is used by device 02:5A:00:00:01:02\n"))
        << r.err;
    EXPECT_TRUE(std::all_of(r.err.begin(), r.err.end(),
                            [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        << r.err;
    // A selection that matches nothing is an error, not a silent success; so is none at all.
    EXPECT_RAN(Run({"restart", "--model", "no-such-model"}), 2);
    EXPECT_RAN(Run({"restart"}), 2);
    // The upgrade's --verify: the simulated panels keep their version, so each is a failure.
    const std::string package = dir + "/p.apk";
    WriteText(package, "package");
    r = Run({"--json", "upgrade", package, "--verify", "--mac", kMacs[1]});
    EXPECT_RAN(r, 1);
    EXPECT_EQ("版本未变", ParseJson(r.out)["results"][0]["status"].asString()) << r.out;
    // Port 9999 held (the window open): exit 3 and a message naming the port.
    BroadcastSocket window;
    ASSERT_EQ(0, window.OpenSocket(inet_addr(kLocal), zolink::kLocalPort));
    r = Run({"discover"});
    EXPECT_RAN(r, 3);
    EXPECT_NE(std::string::npos, r.err.find("9999")) << r.err;
    // With --json the reader of standard output is told too.
    r = Run({"--json", "restart", "--all"});
    EXPECT_RAN(r, 3);
    EXPECT_EQ(3, ParseJson(r.out)["exit"].asInt()) << r.out;
    EXPECT_NE(std::string::npos, ParseJson(r.out)["error"].asString().find("9999")) << r.out;
    window.CloseSocket();
    // An address that is not this host's.
    r = Run({"--address", "10.77.99.99", "discover"});
    EXPECT_RAN(r, 3);
}

TEST_F(BatchSimTest, TheSearchIsRepeatedSoAPanelThatMissedItIsFoundOnce) {
    // The second panel leaves the first two searches unanswered, as if they had been lost.
    ASSERT_EQ(0, sim.Stop());
    Json::Value devices = ParseJson(ReadText(dir + "/devices.json"));
    devices["devices"][1]["ignoreSearches"] = 2;
    WriteText(dir + "/devices.json", Json::FastWriter().write(devices));
    ASSERT_EQ(0, sim.Start({"--devices", dir + "/devices.json", "--add-addresses",
                            Env("ZO_DEV_IFACE"), "--record", record},
                           Env("ZO_NETNS_DEV")));
    recordSeen = 0;
    Result r = Run({"--json", "--stats", "discover"});
    EXPECT_RAN(r, 0);
    const Json::Value listed = ParseJson(r.out);
    ASSERT_EQ(2, listed["count"].asInt()) << r.out;
    std::vector<std::string> macs;
    for (const Json::Value& d : listed["devices"]) macs.push_back(d["mac"].asString());
    std::sort(macs.begin(), macs.end());
    EXPECT_EQ(std::vector<std::string>(std::begin(kMacs), std::end(kMacs)), macs) << r.out;
    // Every round sends the first request's bytes again.
    const std::vector<std::string> searches = Received(0);
    ASSERT_GE(searches.size(), 3u);
    for (const std::string& hex : searches) EXPECT_EQ(searches[0], hex);

    // --expect ends the search once that many answered; fewer within the wait is a failure.
    EXPECT_RAN(Run({"discover", "--expect", "2"}), 0);
    r = Run({"discover", "--expect", "3"});
    EXPECT_RAN(r, 1);
    EXPECT_NE(std::string::npos, r.err.find("2 of the 3 panels expected")) << r.err;
    EXPECT_RAN(Run({"discover", "--expect", "0"}), 2);
}

// Results that never reached their file fail the run, with the reason on standard error: a
// run that failed already keeps its code.
TEST_F(BatchSimTest, ResultsThatCannotBeWrittenFailTheRun) {
    const struct {
        std::vector<std::string> args;
        std::string password;
    } cases[] = {
        {{"restart", "--all"}, kPassword},
        {{"--csv", "restart", "--all"}, kPassword},
        {{"--json", "discover"}, kPassword},
        {{"restart", "--all"}, "wrong"},  // the devices' refusal: 1 either way, still told
    };
    for (const auto& c : cases) {
        const Result r = RunLine(Command(c.args, c.password), "/dev/full");
        EXPECT_RAN(r, 1);
        EXPECT_NE(std::string::npos,
                  r.err.find("zobatch: cannot write the results: No space left on device\n"))
            << r.err;
    }
    // Standard output closed: the day's log file opened later must not take its place and
    // receive the table.
    const std::string logs = dir + "/logs";
    std::system(("mkdir -p " + Quote(logs)).c_str());
    const Result r = RunLine(Command({"--log-folder", logs, "restart", "--all"}), "&-");
    EXPECT_RAN(r, 1);
    EXPECT_NE(std::string::npos, r.err.find("zobatch: cannot write the results: Bad file "
                                            "descriptor\n"))
        << r.err;
    std::system(("cat " + Quote(logs) + "/*.log >" + Quote(dir + "/logged")).c_str());
    const std::string logged = ReadText(dir + "/logged");
    EXPECT_FALSE(logged.empty());
    EXPECT_EQ(std::string::npos, logged.find("succeeded:")) << logged;
    // The same run with room for its results succeeds.
    EXPECT_RAN(Run({"--csv", "restart", "--all"}), 0);
}

// The CSV of a run redirected to a file on a full disk: a small tmpfs filled up, mounted in a
// mount namespace of this test's own, never the machine's disks.
TEST_F(BatchSimTest, CsvToAFullDiskFailsTheRun) {
    if (std::system("unshare -m true 2>/dev/null") != 0)
        GTEST_SKIP() << "no mount namespace here (unshare -m)";
    const std::string full = dir + "/full";
    std::system(("mkdir -p " + Quote(full)).c_str());
    const std::string inner =
        "mount -t tmpfs -o size=16k zofull \"$0\" || exit 99; "
        "head -c 1048576 /dev/zero >\"$0/fill\" 2>/dev/null; "
        "\"$@\" >\"$0/results.csv\"; code=$?; "
        "wc -c <\"$0/results.csv\" >&2; exit $code";
    const Result r = RunLine("unshare -m sh -c " + Quote(inner) + " " + Quote(full) + " " +
                             Command({"--csv", "restart", "--all"}));
    EXPECT_RAN(r, 1);
    EXPECT_EQ(0u, r.err.find("zobatch: cannot write the results: No space left on device\n0\n"))
        << r.err;
}

// A device text with an escape sequence, a line break and a NUL reaches the terminal escaped,
// on one line with the row's status after it; the machine formats keep the text as it came.
TEST_F(BatchSimTest, TableShowsDeviceTextEscaped) {
    ASSERT_EQ(0, sim.Stop());
    WriteText(
        dir + "/devices.json",
        std::string("{\"devices\":[{\"netWorkMacAddress\":\"") + kMacs[0] +
            "\",\"deviceId\":\"SN\\u001b[2J\\nX\\u0000Y\",\"userName\":\"admin\","
            "\"userPassword\":\"pa\\\"ss\",\"netWorkIpAddress\":\"10.77.1.5\","
            "\"netWorkmask\":\"255.255.0.0\"},{\"netWorkMacAddress\":\"" +
            kMacs[1] +
            "\",\"deviceId\":\"门禁一号\",\"userName\":\"admin\",\"userPassword\":"
            "\"pa\\\"ss\",\"netWorkIpAddress\":\"10.77.1.6\",\"netWorkmask\":\"255.255.0.0\"}]}");
    ASSERT_EQ(0, StartSim());
    const std::string raw("SN\x1b[2J\nX\0Y", 10);
    const std::string shown = "SN\\x1b[2J\\nX\\0Y";
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"restart", "--all"}, std::vector<std::string>{"discover"}}) {
        const Result r = Run(args);
        EXPECT_RAN(r, 0);
        for (unsigned char c : r.out) ASSERT_TRUE(c == '\n' || c >= 0x20) << int(c) << r.out;
        std::vector<std::string> lines;
        std::istringstream in(r.out);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        ASSERT_EQ(4u, lines.size()) << r.out;  // header, two devices, the count
        const auto hostile = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.find(shown) != std::string::npos;
        });
        ASSERT_NE(lines.end(), hostile) << r.out;
        if (args[0] == "restart") {
            EXPECT_NE(std::string::npos, hostile->find("Success")) << r.out;
        }
        EXPECT_NE(std::string::npos, r.out.find("门禁一号")) << r.out;
    }
    const Result json = Run({"--json", "discover"});
    EXPECT_RAN(json, 0);
    const Json::Value devices = ParseJson(json.out)["devices"];
    ASSERT_EQ(2u, devices.size()) << json.out;
    EXPECT_TRUE(devices[0]["sn"].asString() == raw || devices[1]["sn"].asString() == raw)
        << json.out;
}

// platform2secret is masked on the terminal (said once on standard error, with how to see it),
// printed when asked, kept in the private file of --out; a masked document sent back never
// hands the mask to the device.
TEST_F(BatchSimTest, SecretMaskedOnTheTerminalKeptInFiles) {
    const std::string secret = "s3cr3t-Key";
    ASSERT_EQ(0, sim.Stop());
    std::ostringstream devices;
    devices << "{\"devices\":[";
    for (int i = 0; i < 2; ++i) {
        devices << (i ? "," : "") << "{\"netWorkMacAddress\":\"" << kMacs[i]
                << "\",\"userName\":\"admin\",\"userPassword\":\"pa\\\"ss\","
                << "\"netWorkIpAddress\":\"10.77.1." << 5 + i << "\",\"netWorkmask\":"
                << "\"255.255.0.0\",\"parameters\":{\"panelWorkModelEntity\":{\"platform2secret\":"
                << "{\"value\":\"" << secret << "\",\"defaultValue\":\"\"}}}}";
    }
    devices << "]}";
    WriteText(dir + "/devices.json", devices.str());
    ASSERT_EQ(0, StartSim());
    auto count = [](const std::string& text, const std::string& what) {
        std::size_t n = 0;
        for (std::size_t at = text.find(what); at != std::string::npos;
             at = text.find(what, at + 1))
            ++n;
        return n;
    };

    Result r = Run({"params", "get", "--mac", kMacs[0]});
    EXPECT_RAN(r, 0);
    EXPECT_EQ(0u, count(r.out + r.err, secret)) << r.out << r.err;
    EXPECT_NE(std::string::npos, r.out.find("\"******\"")) << r.out;
    EXPECT_EQ(1u, count(r.err, "--show-secrets")) << r.err;
    const std::string masked = r.out;

    r = Run({"params", "get", "--all"});  // two masked documents, one note
    EXPECT_RAN(r, 0);
    EXPECT_EQ(0u, count(r.out + r.err, secret));
    EXPECT_EQ(2u, count(r.out, "\"******\"")) << r.out;
    EXPECT_EQ(1u, count(r.err, "--show-secrets")) << r.err;

    r = Run({"params", "get", "--mac", kMacs[0], "--show-secrets"});
    EXPECT_RAN(r, 0);
    EXPECT_EQ(1u, count(r.out, secret)) << r.out;
    EXPECT_EQ(0u, count(r.err, "--show-secrets")) << r.err;

    const std::string file = dir + "/params.json";
    r = Run({"params", "get", "--mac", kMacs[0], "--out", file});
    EXPECT_RAN(r, 0);
    EXPECT_EQ(0u, count(r.out + r.err, secret)) << r.out << r.err;
    EXPECT_EQ(1u, count(ReadText(file), secret));
    struct stat info {};
    ASSERT_EQ(0, ::stat(file.c_str(), &info));
    EXPECT_EQ(0600u, info.st_mode & 0777);

    // The masked output sent back: the device keeps its secret and never receives the mask.
    WriteText(dir + "/masked.json", masked);
    Received(9);
    r = Run({"params", "set", dir + "/masked.json", "--mac", kMacs[0]});
    EXPECT_NE(std::string::npos, r.err.find("platform2secret is masked")) << r.err;
    for (const std::string& hex : Received(9))
        EXPECT_EQ(std::string::npos, hex.find("2a2a2a2a2a2a")) << "the mask was sent";
    const Json::Value state = State();
    EXPECT_EQ(secret,
              state["devices"][0]["parameters"]["panelWorkModelEntity"]["platform2secret"]["value"]
                  .asString())
        << state["devices"][0].toStyledString();
}

// The progress lines (with -v) say what was sent, and Ctrl-C stops the stream: its devices are reported
// stopped, never upgraded, and the run fails.
TEST_F(BatchSimTest, UpgradeProgressIsTrueAndCtrlCStops) {
    const std::string package = dir + "/package.apk";
    WriteText(package, std::string(3 * 32768, 'p'));
    // Standard error is no terminal here: progress only when asked for.
    Result r = Run({"upgrade", package, "--all"});
    EXPECT_RAN(r, 0);
    EXPECT_EQ(std::string::npos, r.err.find("upgrade: ")) << r.err;
    r = Run({"-v", "upgrade", package, "--all"});
    EXPECT_RAN(r, 0);
    std::istringstream lines(r.err);
    std::string line, last;
    int shown = 0;
    while (std::getline(lines, line)) {
        unsigned percent = 0;
        unsigned long long done = 0, total = 0;
        if (std::sscanf(line.c_str(), "upgrade: %u%% (%llu of %llu bytes)", &percent, &done,
                        &total) != 3)
            continue;
        ++shown;
        last = line;
        EXPECT_EQ(98304u, total) << line;
        EXPECT_EQ(done * 100 / total, percent) << line;
    }
    EXPECT_GT(shown, 0) << r.err;
    EXPECT_EQ("upgrade: 100% (98304 of 98304 bytes)", last) << r.err;

    // Some six seconds of chunks, interrupted once they flow: the run stops sending, prints
    // how far each panel got and exits 130.
    WriteText(package, std::string(200 * 32768, 'q'));
    // The progress lines fall where the chunks are when a tenth is passed ("upgrade: 11%"): the
    // interrupt comes with the first one past a tenth and short of the end.
    const auto flowing = [](const std::string& err) {
        std::istringstream progress(err);
        std::string line;
        unsigned percent = 0;
        while (std::getline(progress, line))
            if (std::sscanf(line.c_str(), "upgrade: %u%%", &percent) == 1 && percent >= 10 &&
                percent < 100)
                return true;
        return false;
    };
    r = Interrupted({"-v", "--json", "upgrade", package, "--all"}, flowing, SIGINT);
    EXPECT_RAN(r, 130);
    const Json::Value rows = ParseJson(r.out)["results"];
    ASSERT_EQ(2u, rows.size()) << r.out << r.err;
    const Json::Value devices = State()["devices"];
    for (const Json::Value& row : rows) {
        EXPECT_EQ("已停止", row["status"].asString());
        EXPECT_EQ("Stopped", row["statusText"].asString());
        unsigned chunk = 0, of = 0;
        unsigned long long sent = 0, total = 0;
        ASSERT_EQ(4, std::sscanf(row["detail"].asCString(),
                                 "stopped after chunk %u of %u (%llu of %llu bytes sent)", &chunk,
                                 &of, &sent, &total))
            << row["detail"];
        EXPECT_EQ(200u, of);
        EXPECT_EQ(200ull * 32768, total);
        EXPECT_GE(chunk, 1u);
        EXPECT_LT(chunk, 200u);
        EXPECT_EQ(chunk * 32768ull, sent);
        // What the panel holds is what the row says was sent.
        for (const Json::Value& d : devices) {
            if (d["netWorkMacAddress"] == row["mac"]) {
                EXPECT_EQ(sent, d["upgrade"]["size"].asUInt64()) << d["upgrade"].toStyledString();
            }
        }
    }
}

// upgrade --verify: no chunk is acknowledged, so the version a search shows after the stream
// decides. A panel that installed the package with its answers lost on the way reads Success
// verified; one that answered but still runs the version it had reads 版本未变.
TEST_F(BatchSimTest, UpgradeVerifyTellsTheVersionTheSearchShows) {
    ASSERT_EQ(0, sim.Stop());
    Json::Value devices = ParseJson(ReadText(dir + "/devices.json"));
    for (Json::Value& d : devices["devices"]) d["softVersion"] = "1.0.0";
    devices["devices"][1]["upgradeVersion"] = "2.0.0";
    devices["devices"][1]["dropAnswers"] = 2;  // the start's answer and the final one
    WriteText(dir + "/upgrade.json", Json::FastWriter().write(devices));
    ASSERT_EQ(0, sim.Start({"--devices", dir + "/upgrade.json", "--add-addresses",
                            Env("ZO_DEV_IFACE"), "--record", record},
                           Env("ZO_NETNS_DEV")));
    const std::string package = dir + "/package.apk";
    WriteText(package, std::string(3 * 32768, 'p'));
    const Result r = Run({"--json", "upgrade", "--verify", package, "--all"});
    EXPECT_RAN(r, 1);
    const Json::Value rows = ParseJson(r.out)["results"];
    std::map<std::string, Json::Value> of;
    for (const Json::Value& row : rows) of[row["mac"].asString()] = row;
    ASSERT_EQ(2u, of.size()) << r.out;
    EXPECT_EQ("版本未变", of[kMacs[0]]["status"].asString()) << r.out;
    EXPECT_EQ("Version unchanged", of[kMacs[0]]["statusText"].asString());
    EXPECT_EQ("1.0.0 -> 1.0.0", of[kMacs[0]]["detail"].asString());
    EXPECT_EQ("验证成功", of[kMacs[1]]["status"].asString()) << r.out;
    EXPECT_EQ("Success verified", of[kMacs[1]]["statusText"].asString());
    EXPECT_EQ(0, of[kMacs[1]]["code"].asInt());
    EXPECT_EQ("1.0.0 -> 2.0.0", of[kMacs[1]]["detail"].asString());
    const Json::Value state = State();
    ASSERT_EQ(2u, state["devices"].size());
    for (const Json::Value& d : state["devices"]) {
        const bool lossy = d["netWorkMacAddress"].asString() == kMacs[1];
        EXPECT_EQ(lossy ? "2.0.0" : "1.0.0", d["softVersion"].asString()) << d;
        EXPECT_EQ(lossy ? 2 : 0, d["answersDropped"].asInt()) << d;
        EXPECT_EQ(98304, d["upgrade"]["size"].asInt64()) << d["upgrade"].toStyledString();
    }
}

// More targets than one datagram's MAC list can hold with a full chunk (1 088 and more) are
// split into streams run one after another: every panel receives the whole package, and only
// then is it reported upgraded.
TEST(BatchUpgradeSizing, EveryPanelOfThousandsGetsTheWholePackage) {
    if (Env("ZO_NETNS_DEV").empty()) GTEST_SKIP() << "needs the pair topology of netns-run";
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // Each chunk is decoded once per named panel: a simulator built with a sanitizer falls
    // seconds behind the chunks of a thousand panels and drops them. The sizing itself is
    // covered by the unit tests there.
    GTEST_SKIP() << "the simulated panels are too slow under a sanitizer for 2000 of them";
#endif
    struct Case {
        int count;
        const char* streams;
    };
    for (const Case c : {Case{1087, "1087 targets in 1 streams"}, Case{1088, "1088 targets in 2 streams"},
                         Case{2000, "2000 targets in 2 streams"}}) {
        SCOPED_TRACE(c.count);
        panelsim::SimProcess sim;
        ASSERT_EQ(0, sim.Start({"--count", std::to_string(c.count), "--ip-base", "10.77.4.1/16",
                                "--add-addresses", Env("ZO_DEV_IFACE")},
                               Env("ZO_NETNS_DEV"), 30000));
        const std::string package = sim.TempDir() + "/package.apk";
        std::string bytes(100000, '\0');
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>((i * 131 + i / 7) & 0xFF);
        WriteText(package, bytes);
        const std::string out = sim.TempDir() + "/out", err = sim.TempDir() + "/err";
        const std::string line = "ZOBATCH_PASSWORD=123456 '" + Env("ZOBATCH") +
                                 "' --address " + kLocal + " --wait 5 -v --json upgrade '" +
                                 package + "' --all >'" + out + "' 2>'" + err + "' </dev/null";
        const int status = std::system(line.c_str());
        const std::string errText = ReadText(err);
        EXPECT_EQ(0, WIFEXITED(status) ? WEXITSTATUS(status) : -1) << errText;
        EXPECT_NE(std::string::npos, errText.find(c.streams)) << errText;
        const Json::Value rows = ParseJson(ReadText(out))["results"];
        ASSERT_EQ(static_cast<unsigned>(c.count), rows.size());
        int succeeded = 0;
        for (const Json::Value& row : rows) succeeded += row["status"].asString() == "成功";
        EXPECT_EQ(c.count, succeeded);

        Json::Value state;
        ASSERT_EQ(0, sim.Snapshot(30000));
        ASSERT_EQ(0, sim.ReadState(state));
        ASSERT_EQ(static_cast<unsigned>(c.count), state["devices"].size());
        int whole = 0;
        for (const Json::Value& d : state["devices"]) {
            const Json::Value& upgrade = d["upgrade"];
            if (upgrade["state"].asString() == "complete" && upgrade["size"].asUInt64() == 100000)
                ++whole;
            else if (whole + 1 == c.count)
                ADD_FAILURE() << d.toStyledString();
        }
        EXPECT_EQ(c.count, whole);
        EXPECT_EQ(0, sim.Stop(30000));
    }
}

// An inventory names the panels expected: one that does not answer the search is reported Not
// found (and never sent to), in the results and the exit code; --all then means the inventory.
TEST_F(BatchSimTest, PanelsOfTheInventoryThatDidNotAnswerAreNamed) {
    Result r = Run({"--json", "discover"});
    EXPECT_RAN(r, 0);
    // What discover wrote, with a panel that is not there added; a panel outside it is left be.
    Json::Value listed = ParseJson(r.out);
    Json::Value inventory;
    inventory["devices"].append(listed["devices"][0]);
    inventory["devices"].append(Json::Value());
    inventory["devices"][1]["mac"] = "02:5A:00:00:09:09";
    const std::string file = dir + "/inventory.json";
    WriteText(file, Json::FastWriter().write(inventory));
    const std::string inInventory = listed["devices"][0]["mac"].asString();
    Received(2);
    r = Run({"--json", "--inventory", file, "restart", "--all"});
    EXPECT_RAN(r, 1);
    const Json::Value rows = ParseJson(r.out)["results"];
    ASSERT_EQ(2u, rows.size()) << r.out;
    EXPECT_EQ(inInventory, rows[0]["mac"].asString());
    EXPECT_EQ("Success", rows[0]["statusText"].asString());
    EXPECT_EQ("02:5A:00:00:09:09", rows[1]["mac"].asString());
    EXPECT_EQ("未发现", rows[1]["status"].asString());
    EXPECT_EQ("Not found", rows[1]["statusText"].asString());
    EXPECT_EQ(1u, Received(2).size()) << "only the panel found and in the inventory is restarted";

    // discover names the missing panel on standard error and fails; a plain list works as well.
    WriteText(file, inInventory + "\n02:5a:00:00:09:09\n");
    r = Run({"--inventory", file, "discover"});
    EXPECT_RAN(r, 1);
    EXPECT_NE(std::string::npos, r.err.find("02:5A:00:00:09:09")) << r.err;
    EXPECT_NE(std::string::npos, r.err.find("1 of the 2 panels of the inventory not found"))
        << r.err;
    WriteText(file, "not an inventory\n");
    EXPECT_RAN(Run({"--inventory", file, "discover"}), 2);
}

// Every operation, one panel that succeeds, one that refuses with its error and one that is not
// there at all: each row tells its own outcome, never Success for the two others, the run fails,
// and files are left for the panel that succeeded alone.
TEST_F(BatchSimTest, EveryOperationsOutcomeIsTrue) {
    ASSERT_EQ(0, sim.Stop());
    Json::Value devices = ParseJson(ReadText(dir + "/devices.json"));
    for (const char* name : {"restart", "restore", "time", "password", "import", "export", "log",
                             "upgrade", "audio", "get", "set"})
        devices["devices"][1]["errors"][name] = 7;
    WriteText(dir + "/devices.json", Json::FastWriter().write(devices));
    ASSERT_EQ(0, StartSim());
    const std::string absent = "02:5A:00:00:09:09";
    const std::string three = std::string(kMacs[0]) + "," + kMacs[1] + "," + absent;

    // What the operations need: a configuration and a parameter document of the first panel,
    // a new password (changed last), a package and a prompt.
    Result r = Run({"export", "--mac", kMacs[0], dir + "/conf"});
    EXPECT_RAN(r, 0);
    const std::string conf = dir + "/conf/FRT-710_SN0.json";
    EXPECT_RAN(Run({"params", "get", "--mac", kMacs[0], "--out", dir + "/params.json"}), 0);
    WriteText(dir + "/password", "n3w-pass");
    WriteText(dir + "/package.apk", std::string(40000, 'p'));
    WriteText(dir + "/prompt.wav", std::string(40000, 'w'));

    const struct {
        std::vector<std::string> args;
        std::string folder;  // where the successful panel's file goes ("" for none)
        // The upgrade is one stream for its panels: an error stops it for the others too.
        const char* others = "Success";
    } operations[] = {
        {{"restart"}, ""},
        {{"restore"}, ""},
        {{"time", "--pc"}, ""},
        {{"import", conf}, ""},
        {{"export", dir + "/export"}, dir + "/export"},
        {{"log", dir + "/log"}, dir + "/log"},
        {{"upgrade", dir + "/package.apk"}, "", "Stopped"},
        {{"audio", dir + "/prompt.wav", "--type", "success"}, ""},
        {{"params", "set", dir + "/params.json"}, ""},
        {{"params", "get", "--out", dir + "/get"}, dir + "/get"},
        {{"password", "--new-password-file", dir + "/password"}, ""},
    };
    for (const auto& op : operations) {
        std::vector<std::string> args = {"--json"};
        args.insert(args.end(), op.args.begin(), op.args.end());
        args.insert(args.end(), {"--mac", three});
        SCOPED_TRACE(op.args[0] + (op.args.size() > 1 ? " " + op.args[1] : ""));
        r = Run(args);
        EXPECT_RAN(r, 1);
        const Json::Value rows = ParseJson(r.out)["results"];
        ASSERT_EQ(3u, rows.size()) << r.out << r.err;
        std::map<std::string, Json::Value> of;
        for (const Json::Value& row : rows) of[row["mac"].asString()] = row;
        const bool stopped = std::string(op.others) == "Stopped";
        EXPECT_EQ(op.others, of[kMacs[0]]["statusText"].asString()) << r.out << r.err;
        EXPECT_EQ(7, of[kMacs[1]]["code"].asInt()) << r.out;
        EXPECT_EQ("参数错误", of[kMacs[1]]["status"].asString()) << r.out;
        EXPECT_EQ(stopped ? "Stopped" : "No answer", of[absent]["statusText"].asString()) << r.out;
        if (!op.folder.empty()) {
            // One file (or folder) of the panel that succeeded, nothing of the others.
            std::system(("ls -A " + Quote(op.folder) + " >" + Quote(dir + "/left")).c_str());
            const std::string left = ReadText(dir + "/left");
            EXPECT_EQ(1, std::count(left.begin(), left.end(), '\n')) << left;
            EXPECT_EQ(std::string::npos, left.find(kMacs[1] + 9)) << left;
        }
    }
}

// A panel that acts on a request and loses its answer: the repeat each operation allows, or the
// check it makes instead, gives the row that tells what happened, and no operation is done more
// often than the table says.
TEST_F(BatchSimTest, RetriesAndChecksTellWhatHappenedToALostAnswer) {
    Result r = Run({"export", "--mac", kMacs[0], dir + "/conf"});
    EXPECT_RAN(r, 0);
    const std::string conf = dir + "/conf/FRT-710_SN0.json";
    WriteText(dir + "/password", "n3w-pass");
    EXPECT_RAN(Run({"params", "get", "--mac", kMacs[0], "--out", dir + "/params.json"}), 0);
    WriteText(dir + "/prompt.wav", std::string(40000, 'w'));
    const struct {
        std::vector<std::string> args;
        int exitCode;
        const char* status;  // the second panel's, whose first answer is lost
        const char* counter;
        int count;           // how often the second panel did it
    } cases[] = {
        {{"restart"}, 0, "Success", "restarts", 2},
        {{"--retry", "0", "restart"}, 1, "Sent, no answer", "restarts", 1},
        {{"restore"}, 0, "Success", "restores", 2},
        {{"time", "--ntp"}, 0, "Success", "timeSyncs", 2},
        {{"import", conf}, 0, "Success", "imports", 2},
        {{"export", dir + "/again"}, 0, "Success", "exports", 2},
        {{"params", "get", "--out", dir + "/got"}, 0, "Success", "parameterReads", 2},
        {{"params", "set", dir + "/params.json"}, 0, "Success", "parameterWrites", 2},
        // The first piece lost: the log has a hole, and is asked for again from the start.
        {{"log", dir + "/logs"}, 0, "Success", "logDownloads", 2},
        {{"--retry", "0", "log", dir + "/cut"}, 1, "Log incomplete", "logDownloads", 1},
        // The start's answer lost: the upload begins again, one whole prompt on the panel.
        {{"audio", dir + "/prompt.wav", "--type", "fail"}, 0, "Success", "audio", 1},
        // The repeat with the old password is refused: the new one is tried, and accepted.
        {{"password", "--new-password-file", dir + "/password"}, 0, "Success verified",
         "passwordChanges", 1},
        {{"--retry", "0", "password", "--new-password-file", dir + "/password"}, 1,
         "Sent, no answer", "passwordChanges", 1},
        // Silent at its new address: the search finds it there, nothing is sent again.
        {{"address", "--static", "10.77.2.10", "--mask", "255.255.0.0", "--gateway", "10.77.0.1"},
         0, "Success verified", "addressChanges", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args.back());
        ASSERT_EQ(0, sim.Stop());
        Json::Value devices = ParseJson(ReadText(dir + "/devices.json"));
        devices["devices"][1]["dropAnswers"] = 1;
        WriteText(dir + "/drop.json", Json::FastWriter().write(devices));
        ASSERT_EQ(0, sim.Start({"--devices", dir + "/drop.json", "--add-addresses",
                                Env("ZO_DEV_IFACE"), "--record", record},
                               Env("ZO_NETNS_DEV")));
        std::vector<std::string> args = {"--json"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back("--all");
        r = Run(args);
        EXPECT_RAN(r, c.exitCode);
        const Json::Value rows = ParseJson(r.out)["results"];
        std::map<std::string, Json::Value> of;
        for (const Json::Value& row : rows) of[row["mac"].asString()] = row;
        ASSERT_EQ(2u, of.size()) << r.out;
        EXPECT_EQ("Success", of[kMacs[0]]["statusText"].asString()) << r.out;
        EXPECT_EQ(c.status, of[kMacs[1]]["statusText"].asString()) << r.out;
        const Json::Value state = State();
        for (const Json::Value& d : state["devices"]) {
            const bool lossy = d["netWorkMacAddress"].asString() == kMacs[1];
            const Json::Value& done = d[c.counter];
            EXPECT_EQ(lossy ? c.count : 1, done.isArray() ? static_cast<int>(done.size())
                                                          : done.asInt())
                << d;
            EXPECT_EQ(lossy ? 1 : 0, d["answersDropped"].asInt()) << d;
        }
        if (std::find(c.args.begin(), c.args.end(), "log") != c.args.end()) {
            // What is left under the log's name is whole; a cut one only as NAME.partial.
            const std::string kept = of[kMacs[1]]["detail"].asString();
            if (c.exitCode == 0) {
                EXPECT_EQ(100000u, ReadText(kept).size()) << r.out << r.err;
            } else {
                const std::string partial = kept.substr(0, kept.find(" ("));
                ASSERT_EQ(".partial", partial.substr(partial.size() - 8)) << r.out;
                EXPECT_EQ(70000u, ReadText(partial).size()) << r.out;
                EXPECT_EQ("", ReadText(partial.substr(0, partial.size() - 8))) << "no cut log";
            }
        }
        if (std::string(c.status) == "Success verified") {
            EXPECT_NE("", of[kMacs[1]]["detail"].asString()) << r.out;
        }
        if (std::string(c.status) == "Sent, no answer") {
            EXPECT_EQ("已发送，设备未应答", of[kMacs[1]]["status"].asString());
            EXPECT_TRUE(of[kMacs[1]]["code"].isNull()) << r.out;
        }
    }
    // CSV and the table carry the same key.
    ASSERT_EQ(0, sim.Stop());
    ASSERT_EQ(0, sim.Start({"--devices", dir + "/drop.json", "--add-addresses",
                            Env("ZO_DEV_IFACE"), "--record", record},
                           Env("ZO_NETNS_DEV")));
    r = Run({"--csv", "--retry", "0", "restart", "--mac", kMacs[1]});
    EXPECT_RAN(r, 1);
    EXPECT_NE(std::string::npos, r.out.find(",-,\"Sent, no answer\",")) << r.out;
}

// At 5 % loss each way, every panel of a restart ends with a known outcome and none restarts
// more than twice: a panel reboots (silent) for longer than the first repeat's wait and less
// than the second's, so a repeat after a lost answer restarts it once more at most. The loss
// rules refuse some requests on this host already (the send fails): those never restarted.
TEST_F(BatchSimTest, LossyLinkRestartEndsKnownAndRestartsAtMostTwice) {
    if (Env("ZO_LOSS_OUT").empty()) GTEST_SKIP() << "needs netns-run --loss";
    ASSERT_EQ(0, sim.Stop());
    const int count = 40;
    ASSERT_EQ(0, sim.Start({"--count", std::to_string(count), "--ip-base", "10.77.1.1/16",
                            "--add-addresses", Env("ZO_DEV_IFACE"), "--password", kPassword,
                            "--reboot-ms", "3000"},
                           Env("ZO_NETNS_DEV")));
    Result r = Run({"--json", "--retry", "2", "restart", "--all"});
    ASSERT_TRUE(r.exitCode == 0 || r.exitCode == 1) << r.out << r.err;
    const Json::Value rows = ParseJson(r.out)["results"];
    EXPECT_EQ(static_cast<unsigned>(count), rows.size()) << r.out << r.err;
    std::map<std::string, std::string> outcome;
    for (const Json::Value& row : rows) {
        const std::string status = row["statusText"].asString();
        EXPECT_TRUE(status == "Success" || status == "Sent, no answer" || status == "Send failed")
            << row;
        outcome[row["mac"].asString()] = status;
    }
    const Json::Value state = State();
    int restarts = 0;
    for (const Json::Value& d : state["devices"]) {
        const int n = d["restarts"].asInt();
        restarts += n;
        EXPECT_LE(n, 2) << d;
        // Success means that it restarted; a panel never restarted never says so.
        const std::string& said = outcome[d["netWorkMacAddress"].asString()];
        if (said == "Success") {
            EXPECT_GE(n, 1) << d;
        }
        if (said == "Send failed") {
            EXPECT_EQ(0, n) << d;
        }
    }
    std::printf("restart of %d panels at %s%% loss: %zu rows, %d restarts\n", count,
                Env("ZO_LOSS_OUT").c_str(), outcome.size(), restarts);
}

}  // namespace

// Three panels whose serial numbers contain one another, as a site's often do.
class BatchLinesTest : public BatchSimTest {
protected:
    void SetUp() override {
        BatchSimTest::SetUp();
        if (IsSkipped()) return;
        ASSERT_EQ(0, sim.Stop());
        Json::Value devices = ParseJson(ReadText(dir + "/devices.json"));
        Json::Value third = devices["devices"][1];
        third["netWorkMacAddress"] = kThird;
        third["netWorkIpAddress"] = "10.77.1.7";
        devices["devices"].append(third);
        const char* serials[] = {"HOLD0000001", "HOLD00000010", "HOLD00000011"};
        for (int i = 0; i < 3; ++i) devices["devices"][i]["deviceId"] = serials[i];
        WriteText(dir + "/devices.json", Json::FastWriter().write(devices));
        ASSERT_EQ(0, StartSim());
        recordSeen = 0;
    }
    static constexpr char kThird[] = "02:5A:00:00:01:03";
};

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// Argument lines against the panels: what each exits with, the first line it puts on standard
// error (nothing for a clean run) and how many panels it actually restarted. A selection never
// reaches more panels than it names.
TEST_F(BatchLinesTest, ArgumentLinesGiveTheirExitCodeFirstErrorAndTargets) {
    const std::string list = dir + "/list.txt", empty = dir + "/empty.txt",
                      lines = dir + "/lines.jsonl", csv = dir + "/found.csv";
    WriteText(list, "# two of them\n02-5a-00-00-01-01\n\nHOLD00000011\n");
    WriteText(empty, "# nothing\n");
    WriteText(lines, std::string("{\"sn\":\"HOLD00000010\",\"mac\":\"") + kMacs[1] + "\"}\n");
    ASSERT_EQ(0, RunLine(Command({"--csv", "discover"}), Quote(csv)).exitCode);
    const struct {
        std::vector<std::string> args;
        std::string in;  // standard input: a file, or /dev/null
        int exit;
        std::string err;  // first line of standard error
        std::size_t restarted;
    } cases[] = {
        {{"restart", "--sn", "HOLD0000001"}, "", 0, "", 3},  // a substring of all three
        {{"restart", "--sn", "=HOLD0000001"}, "", 0, "", 1},
        {{"restart", "--sn", "=HOLD000000"}, "", 2,
         "zobatch: the selection matches none of the 3 devices found", 0},
        {{"restart", "--mac", "02:5a:00:00:01:03"}, "", 0, "", 1},
        {{"restart", "--mac", "025A00000103", "--sn", "=HOLD0000001"}, "", 2,
         "zobatch: the selection matches none of the 3 devices found", 0},
        {{"restart", "--all", kThird}, "", 2,
         std::string("zobatch: unexpected argument ") + kThird +
             " after restart (select a panel with --mac)", 0},
        {{"--json", "--csv", "restart", "--all"}, "", 2,
         "zobatch: --json and --csv exclude each other", 0},
        {{"restart", "--mac", "zz:zz"}, "", 2,
         "zobatch: --mac takes MAC addresses (02:48:4F:4C:00:01): zz:zz", 0},
        {{"restart", "--sn", "="}, "", 2, "zobatch: --sn takes a text, or =TEXT for exactly TEXT",
         0},
        {{"restart", "--from", list}, "", 0, "", 2},
        {{"restart", "--from", list, "--sn", "=HOLD00000011"}, "", 0, "", 1},  // AND
        {{"restart", "--from", "-"}, lines, 0, "", 1},
        {{"restart", "--from", "-"}, csv, 0, "", 3},  // what discover --csv wrote
        {{"restart", "--from", "-", "--mac", kMacs[0]}, csv, 0, "", 1},
        {{"restart", "--from", empty}, "", 2, "zobatch: --from " + empty + ": it lists no panel",
         0},
        {{"restart", "--from", dir + "/none"}, "", 2,
         "zobatch: --from: cannot read " + dir + "/none", 0},
        {{"restart", "--from", list, "--from", list}, "", 2,
         "zobatch: --from is given once (one FILE, or - for standard input)", 0},
        {{"restart", "--timeout", "0"}, "", 2, "zobatch: --timeout takes seconds from 0.1 to 3600: 0",
         0},
        {{"--lang", "fr", "restart", "--all"}, "", 2, "zobatch: --lang takes en or zh: fr", 0},
        {{"--log-folder", dir + "/no-such", "restart", "--all"}, "", 2,
         "zobatch: --log-folder " + dir +
             "/no-such: No such file or directory (give --create-log-folder to make it)",
         0},
        {{"help", "reboot"}, "", 2, "zobatch: unknown command reboot (see zobatch help)", 0},
    };
    Received(2);
    for (const auto& c : cases) {
        std::string shown;
        for (const std::string& a : c.args) shown += a + " ";
        SCOPED_TRACE(shown);
        const Result r = RunLine(Command(c.args), "", c.in.empty() ? "/dev/null" : c.in);
        EXPECT_RAN(r, c.exit);
        EXPECT_EQ(c.err, FirstLine(r.err)) << r.err;
        EXPECT_EQ(c.restarted, Received(2).size());
    }
    EXPECT_FALSE(::access((dir + "/no-such").c_str(), F_OK) == 0) << "a log folder made unasked";

    // A listed panel that is not there is a row of its own, never sent to, and fails the run.
    WriteText(list, std::string(kMacs[0]) + "\nHOLD9\n10.77.1.99\n");
    Result r = Run({"--json", "restart", "--from", list});
    EXPECT_RAN(r, 1);
    const Json::Value rows = ParseJson(r.out)["results"];
    ASSERT_EQ(3u, rows.size()) << r.out;
    EXPECT_EQ("成功", rows[0]["status"].asString());
    EXPECT_EQ("10.77.1.99", rows[1]["ip"].asString());
    EXPECT_EQ("HOLD9", rows[2]["sn"].asString());
    for (int i : {1, 2}) EXPECT_EQ("Not found", rows[i]["statusText"].asString()) << r.out;
    EXPECT_EQ(1u, Received(2).size());

    // The pipelines of a fleet: discover's output, narrowed by a program or not, into --from -
    // (the second zobatch reads its list before it takes port 9999 from the first).
    r = RunLine("(" + Command({"--json", "discover"}) + " | " +
                Command({"restart", "--from", "-"}) + ")");
    EXPECT_RAN(r, 0);
    EXPECT_EQ(3u, Received(2).size()) << r.out;
    r = RunLine("(" + Command({"--csv", "discover"}) + " | grep -v HOLD00000010 | " +
                Command({"restart", "--from", "-"}) + ")");
    EXPECT_RAN(r, 0);
    EXPECT_EQ(2u, Received(2).size()) << r.out;

    // With --json a run that ends before its results says why on standard output too.
    r = Run({"--json", "restart", "--sn", "=nobody"});
    EXPECT_RAN(r, 2);
    EXPECT_EQ("the selection matches none of the 3 devices found",
              ParseJson(r.out)["error"].asString())
        << r.out;
    EXPECT_EQ(2, ParseJson(r.out)["exit"].asInt());
    r = Run({"--json", "restart", "--bogus"});
    EXPECT_EQ(2, ParseJson(r.out)["exit"].asInt()) << r.out;
    // params diff exits as diff(1) does; params get --csv gives a row per field.
    PanelParams a, b;
    a.videoAudio.audioVolumeValue.present = b.videoAudio.audioVolumeValue.present = true;
    b.videoAudio.audioVolumeValue.value = 4;
    WriteText(dir + "/a.json", PanelParamsToJson(a));
    WriteText(dir + "/b.json", PanelParamsToJson(b));
    EXPECT_RAN(Run({"params", "diff", dir + "/a.json", dir + "/a.json"}), 0);
    r = Run({"params", "diff", dir + "/a.json", dir + "/b.json"});
    EXPECT_RAN(r, 1);
    EXPECT_NE(std::string::npos, r.out.find(".audioVolumeValue.value: 0 -> 4\n"))
        << r.out;
    r = Run({"--csv", "params", "get", "--sn", "=HOLD0000001"});
    EXPECT_RAN(r, 0);
    EXPECT_EQ("MAC,ENTITY,ITEM,FIELD,VALUE\r", FirstLine(r.out));
    EXPECT_NE(std::string::npos, r.out.find(std::string("\n") + kMacs[0] + ",")) << r.out;
    EXPECT_EQ(std::string::npos, r.out.find('{')) << r.out;
    // Asked for, the log folder is made, for the owner alone.
    EXPECT_RAN(Run({"--log-folder", dir + "/made", "--create-log-folder", "restart", "--sn",
                    "=HOLD0000001"}),
               0);
    struct stat info {};
    ASSERT_EQ(0, ::stat((dir + "/made").c_str(), &info));
    EXPECT_EQ(0700u, info.st_mode & 0777);
}

// --dry-run on every command that sends to panels: the rows it would act on, each request as it
// would go out with the password masked; nothing reaches a panel and nothing is written.
TEST_F(BatchLinesTest, DryRunShowsEveryRequestAndSendsNothing) {
    const std::string package = dir + "/app.apk", prompt = dir + "/ok.mp3",
                      config = dir + "/config.json", params = dir + "/params.json",
                      fresh = dir + "/new.txt";
    WriteText(package, std::string(3 * 32768 + 5, 'p'));
    WriteText(prompt, std::string(40000, 'a'));
    WriteText(config, "{\"k\":1}");
    WriteText(fresh, "n3w-secret\n");
    PanelParams doc;
    doc.videoAudio.audioVolumeValue.present = true;
    WriteText(params, PanelParamsToJson(doc));
    const struct {
        std::vector<std::string> args;
        int command;  // of the first request each panel would get
    } cases[] = {
        {{"restart"}, 2},
        {{"restore"}, 1},
        {{"address", "--dhcp"}, 3},
        {{"password", "--new-password-file", fresh}, 5},
        {{"time", "--pc"}, 7},
        {{"upgrade", package}, 4},
        {{"export", dir + "/exported"}, 8},
        {{"import", config}, 6},
        {{"log", dir + "/logs"}, 10},
        {{"params", "set", params}, 9},
        {{"audio", prompt, "--type", "success"}, 11},
    };
    Received(0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0]);
        std::vector<std::string> args = {"--json", "--dry-run"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.insert(args.end(), {"--sn", "HOLD0000001"});
        const Result r = Run(args);
        EXPECT_RAN(r, 0);
        const Json::Value preview = ParseJson(r.out);
        EXPECT_TRUE(preview["dryRun"].asBool()) << r.out;
        EXPECT_EQ(0, preview["sent"].asInt());
        ASSERT_EQ(3u, preview["targets"].size()) << r.out;
        for (const Json::Value& t : preview["targets"]) {
            ASSERT_GE(t["requests"].size(), 1u) << r.out;
            const Json::Value& q = t["requests"][0];
            EXPECT_EQ(c.command, q["command"].asInt());
            const std::string body = q["body"].asString();
            EXPECT_NE(std::string::npos, body.find(t["mac"].asString())) << body;
            EXPECT_NE(std::string::npos, body.find("\"userPassword\":\"******\"")) << body;
            EXPECT_EQ(std::string::npos, body.find("pa\\\"ss")) << body;
            EXPECT_EQ(std::string::npos, body.find("n3w-secret")) << body;
        }
        EXPECT_EQ("zobatch: --dry-run: nothing was sent", FirstLine(r.err)) << r.err;
        // Only the searches went out.
        std::istringstream lines(ReadText(record));
        std::string line;
        int seen = 0, sent = 0;
        while (std::getline(lines, line))
            if (++seen > recordSeen) sent += ParseJson(line)["header"]["command"].asInt() != 0;
        recordSeen = seen;
        EXPECT_EQ(0, sent);
    }
    EXPECT_NE(0, ::access((dir + "/exported").c_str(), F_OK)) << "a dry run made a folder";
    EXPECT_NE(0, ::access((dir + "/logs").c_str(), F_OK)) << "a dry run made a folder";
    // The table says as much; a command that changes nothing takes no --dry-run.
    Result r = Run({"--dry-run", "restart", "--sn", "=HOLD0000001"});
    EXPECT_RAN(r, 0);
    EXPECT_NE(std::string::npos, r.out.find("panels: 1, requests: 1, sent: 0 (--dry-run)")) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("command 2, ")) << r.out;
    EXPECT_RAN(Run({"--dry-run", "discover"}), 2);
    EXPECT_RAN(Run({"--dry-run", "params", "get", "--all"}), 2);
    // -v says both waits: the search's, and each answer's (--timeout, or the command's own).
    const struct {
        std::vector<std::string> args;
        const char* answer;
    } waits[] = {
        {{"--timeout", "2.5", "restart"}, "up to 2500 ms"},
        {{"restart"}, "up to 5000 ms"},
        {{"upgrade", package}, "up to 60000 ms"},
        {{"log", dir + "/logs"}, "up to 10000 ms"},
    };
    for (const auto& w : waits) {
        std::string line = "env ZOBATCH_PASSWORD=x " + Quote(Env("ZOBATCH")) + " --address " +
                           kLocal + " --wait 0.8 -v --dry-run";
        for (const std::string& a : w.args) line += " " + Quote(a);
        r = RunLine(line + " --all");
        EXPECT_RAN(r, 0);
        EXPECT_NE(std::string::npos, r.err.find("searching from 10.77.0.1 for 800 ms")) << r.err;
        EXPECT_NE(std::string::npos, r.err.find(std::string("each answer is waited for ") + w.answer))
            << r.err;
    }
    EXPECT_TRUE(Received(2).empty());
}

// SIGTERM in the middle of uploads made one panel after another: the panel being served stops
// at its chunk, the others were never begun, the run prints them all and exits 130.
TEST_F(BatchLinesTest, TerminatedRunTellsEachPanelsState) {
    const std::string prompt = dir + "/long.wav";
    WriteText(prompt, std::string(300 * 32768, 'w'));  // some 15 s a panel
    const Result r = Interrupted({"-v", "--json", "audio", prompt, "--type", "fail", "--all"},
                                 "audio ", SIGTERM);
    EXPECT_RAN(r, 130);
    const Json::Value rows = ParseJson(r.out)["results"];
    ASSERT_EQ(3u, rows.size()) << r.out << r.err;
    EXPECT_EQ("Stopped", rows[0]["statusText"].asString()) << r.out;
    unsigned chunk = 0;
    unsigned long long sent = 0, total = 0;
    EXPECT_EQ(3, std::sscanf(rows[0]["detail"].asCString(),
                             "interrupted after chunk %u (%llu of %llu bytes sent)", &chunk, &sent,
                             &total))
        << rows[0]["detail"];
    EXPECT_EQ(chunk * 32768ull, sent);
    EXPECT_EQ(300ull * 32768, total);
    for (int i : {1, 2}) {
        EXPECT_EQ("未开始", rows[i]["status"].asString()) << r.out;
        EXPECT_EQ("Not started", rows[i]["statusText"].asString());
    }
    // Nothing reached the two others.
    const std::vector<std::string> uploads = Received(11);
    EXPECT_FALSE(uploads.empty());
    for (int i : {1, 2}) {
        std::string macHex;
        for (unsigned char ch : rows[i]["mac"].asString()) {
            static const char digits[] = "0123456789abcdef";
            macHex += digits[ch >> 4];
            macHex += digits[ch & 15];
        }
        for (const std::string& hex : uploads)
            EXPECT_EQ(std::string::npos, hex.find(macHex)) << rows[i]["mac"];
    }
}

// A set whose answers are all lost, interrupted once its first repeat has gone: no further
// repeat, the panel reads what may have happened (never Stopped: it may hold the document), the
// others were never begun.
TEST_F(BatchLinesTest, InterruptedRepeatIsTheLastRequest) {
    const std::string document = dir + "/params.json";
    EXPECT_RAN(Run({"params", "get", "--mac", kMacs[0], "--out", document}), 0);
    ASSERT_EQ(0, sim.Stop());
    Json::Value devices = ParseJson(ReadText(dir + "/devices.json"));
    for (Json::Value& d : devices["devices"]) d["dropAnswers"] = 100;
    WriteText(dir + "/devices.json", Json::FastWriter().write(devices));
    ASSERT_EQ(0, StartSim());
    const Result r = Interrupted({"-v", "--json", "--retry", "3", "params", "set", document,
                                  "--all"},
                                 "asked again", SIGTERM);
    EXPECT_RAN(r, 130);
    const Json::Value rows = ParseJson(r.out)["results"];
    ASSERT_EQ(3u, rows.size()) << r.out << r.err;
    EXPECT_EQ("已发送，设备未应答", rows[0]["status"].asString()) << r.out;
    EXPECT_EQ("no answer to 2 requests", rows[0]["detail"].asString()) << r.out;
    for (int i : {1, 2}) EXPECT_EQ("Not started", rows[i]["statusText"].asString()) << r.out;
    std::map<std::string, int> writes;
    const Json::Value state = State();
    for (const Json::Value& d : state["devices"])
        writes[d["netWorkMacAddress"].asString()] = d["parameterWrites"].asInt();
    EXPECT_EQ(2, writes[rows[0]["mac"].asString()]);
    for (int i : {1, 2}) EXPECT_EQ(0, writes[rows[i]["mac"].asString()]) << rows[i]["mac"];
}
