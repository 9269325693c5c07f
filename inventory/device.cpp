// Building a device record from a search answer.
#include "inventory/device.h"

#include <json/json.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>

#include "link/replyjson.h"

bool IsLocalAddress(const char* text, std::string_view localAddress) {
    // The null test has to come first, since building a string_view from a null pointer is
    // undefined. An empty localAddress matches nothing, not even an empty text.
    if (text == nullptr || localAddress.empty()) return false;
    return localAddress == std::string_view(text);
}

bool IsLocalAddress(const Json::Value& member, std::string_view localAddress) {
    if (!member.isString() || localAddress.empty()) return false;
    const char* begin = nullptr;
    const char* end = nullptr;
    // The begin and end form keeps the string's full length, so a NUL byte inside the value takes
    // part in the comparison instead of cutting it short.
    if (!member.getString(&begin, &end)) return false;
    return std::string_view(begin, static_cast<std::size_t>(end - begin)) == localAddress;
}

namespace {
// The members an answer's record is read from. pcServerIp and netWorkType have no text field.
struct SearchMember {
    std::string_view name;
    // A pointer to member lets one loop fill every text field; null marks a member that is handled
    // by its own code.
    std::string SVelmoraDevice::*field;
};
// The first three rows must stay in this order, because kPcServerIp, kNetWorkType and kDeviceId
// index them by position. Rows after them may move freely.
constexpr SearchMember kSearchMembers[] = {
    {"pcServerIp", nullptr},
    {"netWorkType", nullptr},
    {"deviceId", &SVelmoraDevice::deviceId},
    {"hardVersion", &SVelmoraDevice::hardVersion},
    {"deviceModel", &SVelmoraDevice::deviceModel},
    {"softVersion", &SVelmoraDevice::softVersion},
    {"arithmeticVersion", &SVelmoraDevice::arithmeticVersion},
    {"modelVersion", &SVelmoraDevice::modelVersion},
    {"authorization", &SVelmoraDevice::authorization},
    {"netWorkMacAddress", &SVelmoraDevice::netWorkMacAddress},
    {"netWorkIpAddress", &SVelmoraDevice::netWorkIpAddress},
    {"netWorkmask", &SVelmoraDevice::netWorkmask},
    {"netWorkGateway", &SVelmoraDevice::netWorkGateway},
    {"netWorkDns1", &SVelmoraDevice::netWorkDns1},
    {"netWorkDns2", &SVelmoraDevice::netWorkDns2},
    {"simNo", &SVelmoraDevice::simNo},
    {"productModel", &SVelmoraDevice::productModel},
};
constexpr std::size_t kPcServerIp = 0;
constexpr std::size_t kNetWorkType = 1;
constexpr std::size_t kDeviceId = 2;
constexpr std::size_t kSearchMemberCount = std::size(kSearchMembers);
}  // namespace

// Works in stages, with result holding the verdict for a return at that point: not an object, no
// deviceId, bad member, then ok once every field is copied.
void ReadSearchAnswerText(std::string_view text, SSearchAnswerRead* read) {
    *read = SSearchAnswerRead{};
    Json::Value parsed;
    if (!ParseJsonObject(text, &parsed)) return;  // kSearchAnswerNotObject
    const Json::Value& root = parsed;  // read only: no look-up inserts a member

    // One walk over the answer's members instead of a look-up per field; other members are
    // ignored, missing ones read as null.
    const Json::Value* members[kSearchMemberCount] = {};
    for (auto it = root.begin(); it != root.end(); ++it) {
        const char* end = nullptr;
        const char* begin = it.memberName(&end);
        if (begin == nullptr || end == nullptr) continue;
        const std::string_view name(begin, static_cast<std::size_t>(end - begin));
        for (std::size_t i = 0; i < kSearchMemberCount; ++i) {
            if (kSearchMembers[i].name == name) {
                // Points into parsed, which stays unchanged until the function returns. Table
                // names are unique, so the first match ends the search.
                members[i] = &*it;
                break;
            }
        }
    }
    const auto member = [&members](std::size_t i) -> const Json::Value& {
        return members[i] != nullptr ? *members[i] : Json::Value::nullSingleton();
    };

    if (member(kDeviceId).isNull()) {
        read->result = kSearchAnswerNoDeviceId;
        return;
    }
    // Taken before the other members are checked, so that JudgeSearchAnswer can still tell another
    // PC's answer when a later member is bad.
    const Json::Value& pc = member(kPcServerIp);
    const char* pcBegin = nullptr;
    const char* pcEnd = nullptr;
    if (pc.isString() && pc.getString(&pcBegin, &pcEnd)) {
        read->pcServerIpIsText = true;
        read->pcServerIp.assign(pcBegin, pcEnd);
    }
    // Set ahead of the conversions, so both early returns below report a bad member.
    read->result = kSearchAnswerBadMember;
    int type = 0;
    if (!JsonMemberInt(member(kNetWorkType), &type)) return;
    read->device.netWorkType = type;
    for (std::size_t i = 0; i < kSearchMemberCount; ++i) {
        if (kSearchMembers[i].field == nullptr) continue;
        if (!JsonMemberText(member(i), &(read->device.*kSearchMembers[i].field))) {
            // Drops the fields already copied, netWorkType included, so a failed read never leaves
            // a half-filled record.
            read->device = SVelmoraDevice{};
            return;
        }
    }
    read->result = kSearchAnswerOk;
}

// The order of the tests decides the result: an unreadable answer is reported as such whoever it
// was for, while a bad member is reported only when the address matches; otherwise the result is
// kSearchAnswerOtherPc.
int JudgeSearchAnswer(SSearchAnswerRead* read, std::string_view localAddress,
                      SVelmoraDevice* device) {
    if (read->result == kSearchAnswerNotObject || read->result == kSearchAnswerNoDeviceId) {
        return read->result;
    }
    // Only a JSON string can name this PC.
    if (!read->pcServerIpIsText || localAddress.empty() || read->pcServerIp != localAddress) {
        return kSearchAnswerOtherPc;
    }
    // The move empties the record for later use while result stays ok, so take it from one read
    // only once. A null device just asks for the verdict.
    if (read->result == kSearchAnswerOk && device != nullptr) *device = std::move(read->device);
    return read->result;
}

int ReadSearchAnswer(std::string_view text, std::string_view localAddress, SVelmoraDevice* device) {
    SSearchAnswerRead read;
    ReadSearchAnswerText(text, &read);
    return JudgeSearchAnswer(&read, localAddress, device);
}

// Collects the hex digits in upper case and checks separators on the way, then rebuilds the text:
// aa-bb-cc-dd-ee-01 and aabbccddee01 both give AA:BB:CC:DD:EE:01.
std::string NormalizeMacAddress(std::string_view text) {
    std::string hex;
    char separator = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // isxdigit and toupper need a non-negative value; a plain char from a non-ASCII byte may
        // be negative.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (std::isxdigit(c)) {
            hex.push_back(static_cast<char>(std::toupper(c)));
        } else if ((c == ':' || c == '-') && hex.size() % 2 == 0 && !hex.empty() &&
                   (separator == 0 || separator == static_cast<char>(c))) {
            separator = static_cast<char>(c);  // one kind, between every pair
        } else {
            return std::string();
        }
    }
    const std::size_t separators =
        separator == 0 ? 0 : static_cast<std::size_t>(std::count(text.begin(), text.end(), separator));
    // AABB:CC:DD:EE:FF passes the loop but has four separators, so it is refused here. Empty text
    // fails on the digit count.
    if (hex.size() != 12 || (separator != 0 && separators != 5)) return std::string();
    std::string mac;
    for (std::size_t i = 0; i < 12; i += 2) {
        if (!mac.empty()) mac.push_back(':');
        mac.append(hex, i, 2);
    }
    return mac;
}
