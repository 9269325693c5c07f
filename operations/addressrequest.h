// The network address change request (command 3): DHCP, or static settings where each device of
// a batch gets the start address counted up by its row. Qt-free, shared by the dialog flow and
// the command-line program.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "link/datagram.h"
#include "operations/identityrequest.h"

struct SVelmoraDevice;

// Four octets, first octet first; all 0 on construction.
struct Ipv4Octets {
    std::uint8_t o1 = 0;
    std::uint8_t o2 = 0;
    std::uint8_t o3 = 0;
    std::uint8_t o4 = 0;

    bool operator==(const Ipv4Octets&) const = default;
    // The address as a host-order 32-bit number (o1 in the top byte).
    std::uint32_t Value() const;
    static Ipv4Octets FromValue(std::uint32_t value);
    // Dotted text, "192.168.1.100".
    std::string Text() const;
};

// What the address dialog (or a command line) chose. Netmask, gateway and the DNS servers are
// the same for every device; the start address is counted up per row.
struct AddressSetting {
    std::uint8_t dhcp = 0;  // 1: the devices switch to DHCP and every address below is ignored
    Ipv4Octets start;
    Ipv4Octets gateway;
    Ipv4Octets dns1;
    Ipv4Octets dns2;
    Ipv4Octets mask;
};

// Dotted text into four octets, piece by piece: the text before the first, second and third dot
// gives o1, o2, o3, the text after the third dot o4, each read as a decimal number with leading
// blanks and a sign allowed and anything after the digits ignored ("12abc" is 12, "abc" 0). When
// a dot is missing, reading stops and the octets not reached keep their values. A piece longer
// than 7 characters, or a value outside 0..255, gives 0 for its octet (never the low 8 bits of
// it, which would name some other address). A null text changes nothing.
void SplitDottedAddress(const char* text, std::uint8_t& o1, std::uint8_t& o2, std::uint8_t& o3,
                        std::uint8_t& o4);
// Same into a record that starts all 0 (what the single-device dialog is pre-filled with).
Ipv4Octets SplitDottedAddress(std::string_view text);

// The settings the single-device change starts from: dhcp 0 and the device's current address,
// netmask, gateway and DNS servers.
AddressSetting AddressSettingOfDevice(const SVelmoraDevice& device);

// The static address of the row `index` of a batch: the start address with index added to its
// fourth octet, with no carry. False (and *address untouched) when the sum passes 255: such a
// row has no valid address.
bool AddressOfRow(const Ipv4Octets& start, unsigned index, Ipv4Octets* address);

// Builds the address change for `device` in `buffer` (cleared first):
//   {"userName":..,"userPassword":..,"ip":..,"netWorkMacAddress":..,"addressInfo":{"dhcp":1}}
// or, static, "addressInfo":{"dhcp":0,"wiredIpv4Address":"a.b.c.d","wiredIpv4Netmask":..,
// "wiredIpv4Gateway":..,"wiredIpv4dDns1":..,"wiredIpv4dDns2":..}} (the DNS keys are spelled so by
// the devices). 0 when ready to send; -1 for a null buffer, a static row whose address would pass
// .255 (see AddressOfRow; check a whole batch first with PlanAddressBatch), or a request that
// does not fit. On -1 the buffer holds no datagram.
int BuildAddressRequest(SockBuffer* buffer, const OperationIdentity& identity,
                        const SVelmoraDevice& device, const AddressSetting& setting,
                        unsigned index);
