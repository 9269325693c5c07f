// Helpers of the inventory tests: search answers as the panels write them.
#pragma once

#include <json/json.h>

#include <string>

namespace inventorytest {

// Builds search answers as JSON values, their text form and numbered MAC addresses, so that a test
// can make many distinct panels from a counter.
constexpr const char* kLocal = "10.77.0.1";

// A complete search answer of one panel for this PC.
inline Json::Value Answer(const std::string& mac, const std::string& ip = "192.168.1.20",
                          const std::string& model = "ZF-8000") {
    Json::Value v(Json::objectValue);
    v["pcServerIp"] = kLocal;
    // The serial ends in the last five characters of the MAC: "00:1A:2B:3C:01:02" gives "SN01:02".
    // A shorter MAC is taken whole, as the subtraction would wrap below zero.
    v["deviceId"] = "SN" + mac.substr(mac.size() > 5 ? mac.size() - 5 : 0);
    v["deviceModel"] = model;
    v["softVersion"] = "V1.2.3";
    v["hardVersion"] = "H2";
    v["arithmeticVersion"] = "A7";
    v["modelVersion"] = "M3";
    v["authorization"] = "1";
    v["netWorkType"] = 1;
    v["netWorkMacAddress"] = mac;
    v["netWorkIpAddress"] = ip;
    v["netWorkmask"] = "255.255.255.0";
    v["netWorkGateway"] = "192.168.1.1";
    v["netWorkDns1"] = "8.8.8.8";
    v["netWorkDns2"] = "8.8.4.4";
    v["simNo"] = "";
    v["productModel"] = "PM1";
    return v;
}

inline std::string Text(const Json::Value& v) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, v);
}

// Only the low 16 bits of i count: 258 ends in "01:02", and 65536 repeats the address of 0.
inline std::string Mac(int i) {
    char text[32];
    std::snprintf(text, sizeof text, "00:1A:2B:3C:%02X:%02X", (i >> 8) & 0xFF, i & 0xFF);
    return text;
}

}  // namespace inventorytest
