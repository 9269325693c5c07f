// The devices' behaviour: takes one received datagram and produces the datagrams the
// simulated panels answer with. No sockets here; the network side sends what it returns.
#pragma once

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "device.h"
#include "wire.h"

namespace panelsim {

enum class ReplyMode { Unicast, Broadcast, Auto };

struct SimConfig {
    ReplyMode reply = ReplyMode::Auto;
    int fragments = 1;        // split search and export answers into this many datagrams
    bool interleave = false;  // alternate the fragments of different devices' answers
    int jitterMs = 0;         // random delay of each device's search answer, 0..jitterMs
    uint16_t replyPort = 9999;
    std::map<int, int> forcedErrors;  // command code (or kForceGet/kForceSet) -> errorCode
    int upgradeFailAt = -1;           // upgrade chunk number answered with errorCode 5
    int logPiece = 30000;             // bytes of the log per datagram
    int pieceGapMs = 5;               // pause between two log pieces
    int rebootMs = 0;                 // silence after a restart or restore
    unsigned seed = 1;
};

// Where a request came from.
struct Peer {
    uint32_t address = 0;  // host order
    uint16_t port = 0;
    int ifindex = 0;  // interface it arrived on (0: unknown)
};

// One datagram to send.
struct Outgoing {
    std::string bytes;
    uint32_t source = 0;  // the answering device's address at the time of the answer
    bool broadcast = false;
    uint32_t destination = 0;  // unicast destination (host order)
    uint16_t port = 9999;
    int ifindex = 0;
    long long dueMs = 0;
};

// What the simulator made of a datagram (for --record).
struct Verdict {
    bool hasHeader = false;
    Header header;
    bool valid = false;
    std::string error;
    int replies = 0;
};

// A device moved to another address (the network side may move the host address too).
struct AddressEvent {
    std::string oldIp;
    int oldPrefix = 24;
    std::string newIp;
    int newPrefix = 24;
};

class Simulator {
public:
    Simulator(SimConfig config, std::vector<Device> devices);

    // Handles one received datagram. A malformed one (bad header, body that is not one strict
    // JSON object) is not answered.
    void Handle(const uint8_t* data, size_t len, const Peer& from, long long nowMs,
                std::vector<Outgoing>& out, Verdict& verdict);

    const std::vector<Device>& Devices() const { return devices_; }
    std::vector<Device>& Devices() { return devices_; }
    int FindDevice(const std::string& mac) const;
    std::vector<AddressEvent> TakeAddressEvents();
    // {"devices":[...]} with every device's state.
    std::string StateText() const;

private:
    struct Context {
        const Peer* from;
        long long now;
        std::vector<Outgoing>* out;
        Verdict* verdict;
        uint8_t command;
        std::string_view body;
        // How the text departs from the way the tool writes this request (empty: it does not).
        std::string wire;
        // Admit compares the member order with its list; the set and import requests have
        // checks of their own.
        bool checkOrder = true;
    };

    void Dispatch(uint8_t command, const Json::Value& root, Context& c);
    void Search(const Json::Value& root, Context& c);
    void Simple(const Json::Value& root, Context& c);  // restore, restart
    void Address(const Json::Value& root, Context& c);
    void Upgrade(const Json::Value& root, Context& c);
    void Password(const Json::Value& root, Context& c);
    void Import(const Json::Value& root, Context& c);
    void TimeSync(const Json::Value& root, Context& c);
    void Export(const Json::Value& root, Context& c);
    void Parameters(const Json::Value& root, Context& c);
    void Log(const Json::Value& root, Context& c);
    void Audio(const Json::Value& root, Context& c);

    // The addressed device for requests naming one MAC (string member); -1 when it is not one
    // of ours or is rebooting.
    int Target(const Json::Value& mac, Context& c);
    // The device a request naming one MAC is for, with the `ip` its answers carry; null when
    // no device of ours answers it.
    Device* Addressed(const Json::Value& root, Context& c, std::string& ip);
    // Members, their order, credentials and forced errors: 0 to go on, otherwise the code to
    // answer with.
    int Admit(const Json::Value& root, const Device& d, const std::vector<const char*>& members,
              int forceKey, Context& c);
    int Forced(const Device& d, int key) const;
    void Send(Device& d, Context& c, const std::string& body, bool fragmented, long long due,
              std::vector<std::vector<Outgoing>>* perDevice = nullptr);
    void Result(Device& d, Context& c, const std::string& ip, int code, bool withMac = true);
    // Checks one numbered Base64 chunk and adds it to the transfer: kOk (t.complete after the
    // last one), kRepeated for the previous chunk again (ignored), else the code the transfer
    // ended with (failCode for a gap, bad data or chunk failAt; 6 for a malformed chunk).
    static constexpr int kRepeated = -1;
    int AddChunk(Transfer& t, const Json::Value& root, const char* dataMember, int failCode,
                 int failAt, Context& c);

    SimConfig config_;
    std::vector<Device> devices_;
    std::unordered_map<std::string, int> byMac_;
    std::vector<AddressEvent> addressEvents_;
    std::mt19937 rng_;
};

}  // namespace panelsim
