// The record of one discovered panel and how it is built from the text of a search answer.
// Qt-free; safe against answers of any shape (wrong member types never throw out of here).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Json {
class Value;
}

// One discovered device. Texts hold the bytes of the answer's string values as received (UTF-8
// on the wire); a member that arrived as a number or boolean holds its decimal / "true" / "false"
// rendering, a missing member an empty text.
struct SVelmoraDevice {
    int32_t number = -1;  // position in discovery order, from 1
    int32_t netWorkType = 0;
    std::string hardVersion;
    std::string deviceModel;
    std::string deviceId;
    std::string softVersion;
    std::string arithmeticVersion;
    std::string modelVersion;
    std::string authorization;
    std::string netWorkMacAddress;  // identity of the device: duplicates, requests, replies
    std::string netWorkIpAddress;
    std::string netWorkmask;
    std::string netWorkGateway;
    std::string netWorkDns1;
    std::string netWorkDns2;
    std::string simNo;
    std::string productModel;
};

// A MAC address in the devices' spelling (upper case, colons) from the usual ones: colons,
// dashes or none, any case. Empty when the text is no MAC address.
std::string NormalizeMacAddress(std::string_view text);

// True when text is present and equal, byte for byte, to the non-empty localAddress.
bool IsLocalAddress(const char* text, std::string_view localAddress);
// Same test for a reply member: only a JSON string can name this PC.
bool IsLocalAddress(const Json::Value& member, std::string_view localAddress);

// Results of reading one complete search answer.
enum SearchAnswerResult : int {
    kSearchAnswerOk = 0,
    kSearchAnswerNotObject = 1,   // not JSON, or not an object ("parse msg fail")
    kSearchAnswerNoDeviceId = 2,  // deviceId null or missing ("invalid msg")
    kSearchAnswerOtherPc = 3,     // pcServerIp missing or another PC's: dropped silently
    kSearchAnswerBadMember = 4,   // a member of a type its field cannot take: dropped
};

// Reads one complete answer text into *device (number left at -1). Pure: logs nothing.
// On any result but kSearchAnswerOk *device is left untouched.
int ReadSearchAnswer(std::string_view text, std::string_view localAddress, SVelmoraDevice* device);

// ReadSearchAnswer in two steps, so that the costly one can run on another thread: the text is
// read without knowing this PC's address, and judged against it later. Judging what was read
// from a text gives what ReadSearchAnswer gives for that text.
struct SSearchAnswerRead {
    int result = kSearchAnswerNotObject;  // never kSearchAnswerOtherPc: that is the judgement's
    bool pcServerIpIsText = false;        // pcServerIp is a JSON string
    std::string pcServerIp;
    SVelmoraDevice device;  // read when result is kSearchAnswerOk
};
void ReadSearchAnswerText(std::string_view text, SSearchAnswerRead* read);
// Moves the record out of *read into *device when the answer is valid and for localAddress.
int JudgeSearchAnswer(SSearchAnswerRead* read, std::string_view localAddress,
                      SVelmoraDevice* device);
