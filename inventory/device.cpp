// Building a device record from a search answer.
#include "inventory/device.h"

#include <json/json.h>

#include <cstring>

#include "link/replyjson.h"

bool IsLocalAddress(const char* text, std::string_view localAddress) {
    if (text == nullptr || localAddress.empty()) return false;
    return localAddress == std::string_view(text);
}

bool IsLocalAddress(const Json::Value& member, std::string_view localAddress) {
    if (!member.isString() || localAddress.empty()) return false;
    const char* begin = nullptr;
    const char* end = nullptr;
    if (!member.getString(&begin, &end)) return false;
    return std::string_view(begin, static_cast<std::size_t>(end - begin)) == localAddress;
}

int ReadSearchAnswer(std::string_view text, std::string_view localAddress, SVelmoraDevice* device) {
    Json::Value root;
    if (!ParseJsonObject(text, &root)) return kSearchAnswerNotObject;
    if (root["deviceId"].isNull()) return kSearchAnswerNoDeviceId;
    if (!IsLocalAddress(root["pcServerIp"], localAddress)) return kSearchAnswerOtherPc;

    SVelmoraDevice read;
    struct TextField {
        const char* member;
        std::string SVelmoraDevice::*field;
    };
    static const TextField kTexts[] = {
        {"hardVersion", &SVelmoraDevice::hardVersion},
        {"deviceModel", &SVelmoraDevice::deviceModel},
        {"deviceId", &SVelmoraDevice::deviceId},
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
    int type = 0;
    if (!JsonMemberInt(root["netWorkType"], &type)) return kSearchAnswerBadMember;
    read.netWorkType = type;
    for (const TextField& text : kTexts) {
        if (!JsonMemberText(root[text.member], &(read.*text.field))) return kSearchAnswerBadMember;
    }
    if (device != nullptr) *device = std::move(read);
    return kSearchAnswerOk;
}
