// Network address change requests and the dotted-address reader of the single-device dialog.
#include "operations/addressrequest.h"

#include <cstdio>
#include <cstring>

#include "inventory/device.h"
#include "link/request.h"

namespace {

constexpr std::size_t kMaxPiece = 7;  // longest piece a well-formed octet can take, with room

// One piece between dots, read as atoi would; 0 for a piece too long or a value out of range.
std::uint8_t OctetOf(const char* piece, std::size_t length) {
    if (length > kMaxPiece) return 0;
    std::size_t i = 0;
    while (i < length && (piece[i] == ' ' || piece[i] == '\t' || piece[i] == '\n' ||
                          piece[i] == '\r' || piece[i] == '\f' || piece[i] == '\v')) {
        ++i;
    }
    bool negative = false;
    if (i < length && (piece[i] == '+' || piece[i] == '-')) negative = piece[i++] == '-';
    int value = 0;  // at most 7 digits: no overflow
    while (i < length && piece[i] >= '0' && piece[i] <= '9')
        value = value * 10 + (piece[i++] - '0');
    if (negative && value != 0) return 0;
    return value > 255 ? 0 : static_cast<std::uint8_t>(value);
}

}  // namespace

std::uint32_t Ipv4Octets::Value() const {
    return (static_cast<std::uint32_t>(o1) << 24) | (static_cast<std::uint32_t>(o2) << 16) |
           (static_cast<std::uint32_t>(o3) << 8) | o4;
}

Ipv4Octets Ipv4Octets::FromValue(std::uint32_t value) {
    Ipv4Octets a;
    a.o1 = static_cast<std::uint8_t>(value >> 24);
    a.o2 = static_cast<std::uint8_t>(value >> 16);
    a.o3 = static_cast<std::uint8_t>(value >> 8);
    a.o4 = static_cast<std::uint8_t>(value);
    return a;
}

std::string Ipv4Octets::Text() const {
    char text[16];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", o1, o2, o3, o4);
    return text;
}

void SplitDottedAddress(const char* text, std::uint8_t& o1, std::uint8_t& o2, std::uint8_t& o3,
                        std::uint8_t& o4) {
    if (text == nullptr) return;
    std::uint8_t* const octets[] = {&o1, &o2, &o3};
    const char* piece = text;
    for (std::uint8_t* octet : octets) {
        const char* dot = std::strchr(piece, '.');
        if (dot == nullptr) return;
        *octet = OctetOf(piece, static_cast<std::size_t>(dot - piece));
        piece = dot + 1;
    }
    o4 = OctetOf(piece, std::strlen(piece));
}

Ipv4Octets SplitDottedAddress(std::string_view text) {
    const std::string zeroTerminated(text.substr(0, text.find('\0')));
    Ipv4Octets a;
    SplitDottedAddress(zeroTerminated.c_str(), a.o1, a.o2, a.o3, a.o4);
    return a;
}

AddressSetting AddressSettingOfDevice(const SVelmoraDevice& device) {
    AddressSetting s;
    s.dhcp = 0;
    s.start = SplitDottedAddress(device.netWorkIpAddress);
    s.mask = SplitDottedAddress(device.netWorkmask);
    s.gateway = SplitDottedAddress(device.netWorkGateway);
    s.dns1 = SplitDottedAddress(device.netWorkDns1);
    s.dns2 = SplitDottedAddress(device.netWorkDns2);
    return s;
}

bool AddressOfRow(const Ipv4Octets& start, unsigned index, Ipv4Octets* address) {
    if (index > 255u - start.o4) return false;
    if (address != nullptr) {
        *address = start;
        address->o4 = static_cast<std::uint8_t>(start.o4 + index);
    }
    return true;
}

int BuildAddressRequest(SockBuffer* buffer, const OperationIdentity& identity,
                        const SVelmoraDevice& device, const AddressSetting& setting,
                        unsigned index) {
    if (buffer == nullptr) return -1;
    RequestWriter writer(buffer);
    Ipv4Octets address;
    if (setting.dhcp == 0 && !AddressOfRow(setting.start, index, &address)) {
        ClearSockBuffer(buffer);
        return -1;
    }
    writer.Append("{\"userName\":\"%s\",", identity.userName.c_str());
    writer.Append("\"userPassword\":\"%s\",", identity.userPassword.c_str());
    writer.Append("\"ip\":\"%s\",", identity.localAddress.c_str());
    writer.Append("\"netWorkMacAddress\":\"%s\",", device.netWorkMacAddress.c_str());
    writer.Append("\"addressInfo\":{\"dhcp\":%d",
                  setting.dhcp != 0 ? 1 : 0);  // any non-zero is DHCP
    if (setting.dhcp == 0) {
        const Ipv4Octets& m = setting.mask;
        const Ipv4Octets& g = setting.gateway;
        const Ipv4Octets& d1 = setting.dns1;
        const Ipv4Octets& d2 = setting.dns2;
        writer.Append(",\"wiredIpv4Address\":\"%d.%d.%d.%d\"", address.o1, address.o2, address.o3,
                      address.o4);
        writer.Append(",\"wiredIpv4Netmask\":\"%d.%d.%d.%d\"", m.o1, m.o2, m.o3, m.o4);
        writer.Append(",\"wiredIpv4Gateway\":\"%d.%d.%d.%d\"", g.o1, g.o2, g.o3, g.o4);
        writer.Append(",\"wiredIpv4dDns1\":\"%d.%d.%d.%d\"", d1.o1, d1.o2, d1.o3, d1.o4);
        writer.Append(",\"wiredIpv4dDns2\":\"%d.%d.%d.%d\"", d2.o1, d2.o2, d2.o3, d2.o4);
    }
    writer.Append("}}");
    return writer.Finish(DeviceCommand::ResetAddress);
}
