// Test helper: runs panelsim (the simulated panel devices) as a child process of a test.
//
// Usage (inside a test that already runs in a namespace made by scripts/netns-run):
//
//     panelsim::SimProcess sim;
//     // current namespace; or sim.Start(args, getenv("ZO_NETNS_DEV")) for the devices' host
//     ASSERT_EQ(0, sim.Start({"--count", "50", "--ip-base", "10.77.1.1/16",
//                             "--add-addresses", getenv("ZO_DEV_IFACE")},
//                            getenv("ZO_NETNS_DEV")));
//     ... talk to the devices on UDP port sim.Port() ...
//     Json::Value state;
//     ASSERT_EQ(0, sim.Stop());               // SIGTERM; panelsim writes its --state file
//     ASSERT_EQ(0, sim.ReadState(state));     // state["devices"][i]["userPassword"] ...
//
// Start() adds "--state <private temporary file>" unless the arguments name one, starts
// `panelsim ARGS` (or `ip netns exec NAME panelsim ARGS` when a namespace is given), and waits
// for the line "panelsim ready <port> <count>" on the child's stdout. The child's stderr is
// the test's stderr. Snapshot() asks a running simulator to write its state now (SIGUSR1)
// and waits for "panelsim state written". The destructor stops a child still running and
// removes the temporary folder.
//
// The executable is the panelsim of this build tree; the environment variable PANELSIM
// overrides it. Not thread-safe: one test thread drives one SimProcess.
#pragma once

#include <json/value.h>
#include <sys/types.h>

#include <string>
#include <vector>

namespace panelsim {

class SimProcess {
public:
    SimProcess();
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    // 0 once the ready line was read; -1 when the child could not start, exited, or did not
    // become ready within timeoutMs (it is then killed).
    int Start(const std::vector<std::string>& args, const std::string& netns = "",
              int timeoutMs = 10000);
    // SIGTERM and wait (SIGKILL after timeoutMs). Returns the child's exit code, 0 after a clean
    // stop; -1 when nothing was running or it had to be killed.
    int Stop(int timeoutMs = 5000);
    // Writes the state file now without stopping. 0 on success.
    int Snapshot(int timeoutMs = 5000);

    bool Running() const { return pid_ > 0; }
    pid_t Pid() const { return pid_; }
    int Port() const { return port_; }    // from the ready line
    int Count() const { return count_; }  // number of simulated devices
    const std::string& StatePath() const { return statePath_; }
    const std::string& TempDir() const { return tempDir_; }  // private folder for the test

    // Raw text of the state file; empty when there is none.
    std::string ReadStateText() const;
    // Parsed state file; 0 on success, -1 when missing or not JSON.
    int ReadState(Json::Value& state) const;

    // Path of the panelsim executable used by Start().
    static std::string Executable();

private:
    int ReadLine(std::string& line, int timeoutMs);
    void Reap(int status);

    pid_t pid_ = -1;
    int outFd_ = -1;
    int port_ = 0;
    int count_ = 0;
    std::string pending_;
    std::string tempDir_;
    std::string statePath_;
};

}  // namespace panelsim
