// One simulated panel: what it reports in a search, its account, its network settings, its
// parameter document and what it received; plus building a device set (generated or from a
// JSON file).
#pragma once

#include <json/value.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "wire.h"

namespace panelsim {

// A file reassembled from numbered Base64 chunks (application package or prompt audio).
struct Transfer {
    bool active = false;    // chunks are expected
    bool complete = false;  // the chunk flagged as the last one arrived
    int errorCode = 0;      // what the device answered when it gave up (5 or 6), else 0
    int chunks = 0;
    int nextNumber = 0;
    long long size = 0;
    std::string replyIp;  // `ip` of the start request: chunks carry none
    std::string fileName;
    int type = 0;
    Sha256 hash;
};

struct Device {
    // Members of the search reply.
    std::string deviceId;
    int netWorkType = 0;
    std::string authorization = "1";
    std::string hardVersion;
    std::string deviceModel;
    std::string softVersion;
    std::string arithmeticVersion;
    std::string modelVersion;
    std::string mac;
    std::string ip;
    std::string mask = "255.255.255.0";
    std::string gateway;
    std::string dns1;
    std::string dns2;
    std::string simNo;
    std::string productModel;
    bool dhcp = false;

    std::string userName;
    std::string userPassword;

    std::string logFileName;
    // The log is made on its first download: thousands of devices need not hold one each.
    const std::string& LogText();
    void SetLogText(std::string text) {
        logText_ = std::move(text);
        logReady_ = true;
    }
    int index = 0;
    long long logSize = 0;
    // Total length the log pieces report; -1: the log's real length.
    long long logFileLength = -1;
    // Upgrade chunk this device answers with "upgrade failed"; -1: the simulator's setting.
    int upgradeFailAt = -1;
    // Search requests this device leaves unanswered before it answers (as if they were lost).
    int ignoreSearches = 0;
    // Answers to requests naming this device that it loses after acting on them (as if lost on
    // the way back); search answers are not counted.
    int dropAnswers = 0;
    int answersDropped = 0;
    // The softVersion a complete upgrade package gives this device (its searches show it from
    // then on); empty: the version stays, as a package of the same version would leave it.
    std::string upgradeVersion;

    Json::Value params;               // current parameter document
    // The document of a factory-new device of this kind, shared by the devices of one kind.
    std::shared_ptr<const Json::Value> defaults;
    std::map<int, int> forcedErrors;  // command code -> errorCode from the device file

    // What happened to the device.
    int restarts = 0;
    int restores = 0;
    int addressChanges = 0;
    int passwordChanges = 0;
    int timeSyncs = 0;
    int imports = 0;
    int exports = 0;
    int parameterReads = 0;
    int parameterWrites = 0;
    int logDownloads = 0;
    int refused = 0;              // requests refused (each answered with its errorCode)
    Json::Value clock;            // last time synchronisation (null before)
    long long silentUntilMs = 0;  // rebooting: no answers until then

    Transfer upgrade;
    Transfer audio;                       // the upload in progress
    std::vector<std::string> audioFiles;  // finished uploads, as state texts

private:
    std::string logText_;
    bool logReady_ = false;
};

struct GenerateOptions {
    int count = 1;
    unsigned seed = 1;
    std::string user = "admin";
    std::string password = "123456";
    std::string ipBase = "192.168.1.100";
    int prefix = 24;
    int foreignEvery = 0;  // every Nth device keeps a factory address on 192.168.1.0/24
    long long logSize = 100000;
};

// Device i of a generated set: distinct MAC, SN and IP, a mix of models and versions.
// `defaults`: params restored to their defaults (DefaultsOf), when the caller has it already.
Device GenerateDevice(const GenerateOptions& options, int index, const Json::Value& params,
                      std::shared_ptr<const Json::Value> defaults = nullptr);
// The document of a factory-new device whose current document is `params`.
std::shared_ptr<const Json::Value> DefaultsOf(const Json::Value& params);
std::vector<Device> GenerateDevices(const GenerateOptions& options, const Json::Value& params);
// Reads a device set: {"devices":[{...}]} or a bare array. Members not given take the values a
// generated device of the same index would have. 0, or -1 with the reason.
int LoadDevices(const std::string& text, const GenerateOptions& options, const Json::Value& params,
                std::vector<Device>& devices, std::string& why);

// The device's state as a JSON object text (for --state).
std::string DeviceStateText(const Device& device);
std::string TransferText(const Transfer& transfer);
// Command code for a name of --error ("restart", "2", ...): 0..11, kForceGet, kForceSet; -1.
constexpr int kForceGet = 12;  // get parameters only
constexpr int kForceSet = 13;  // set parameters only
int CommandFromName(const std::string& name);

// Dotted IPv4 text <-> host-order number; strict (four decimal octets 0..255).
bool ParseIpv4(const std::string& text, uint32_t& out);
std::string FormatIpv4(uint32_t address);
// Prefix length of a contiguous netmask, or -1.
int MaskPrefix(uint32_t mask);

}  // namespace panelsim
