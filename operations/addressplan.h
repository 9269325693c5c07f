// Checks of a whole address change batch before anything is sent: the static address of every
// row (a batch with a row past .255 is refused whole), the addresses and netmasks no confirmation
// may let through, and the conflicts an operator should see first. Qt-free.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "operations/addressrequest.h"

struct SVelmoraDevice;

// One device of a batch: its row position in the list (what is added to the start address) and
// its record (not owned).
struct AddressBatchRow {
    unsigned index = 0;
    const SVelmoraDevice* device = nullptr;
};

// Static addresses of a batch, one per row in order, or the refusal of the whole batch.
struct AddressPlan {
    std::vector<Ipv4Octets> addresses;  // empty for DHCP and for a refused batch
    // Position in the rows of the first row whose address would pass .255; npos when none.
    std::size_t firstOverflow = static_cast<std::size_t>(-1);
};

// 0 with plan->addresses filled (DHCP: 0 with no addresses). -1 when the plan is null or a row has
// no device, or the batch is refused because a row would pass .255: plan->firstOverflow then
// names it and nothing of the batch may be sent.
int PlanAddressBatch(const AddressSetting& setting, const std::vector<AddressBatchRow>& rows,
                     AddressPlan* plan);

// Shown form of a Chinese text template (the UI passes its translation; empty: the template).
using AddressTextForm = std::function<std::string(const char* chineseTemplate)>;
// template with %1, %2, ... replaced by args in order.
std::string FillAddressText(const std::string& form, const std::vector<std::string>& args);

// Operator text of a refused batch, naming the first device that would overflow (UTF-8).
std::string AddressOverflowText(const AddressSetting& setting, const AddressBatchRow& row,
                                const AddressTextForm& form = {});

// The addresses no host can have and the settings no device can use, one Chinese line each
// (UTF-8); empty when there is none, and always empty for DHCP. No confirmation overrides them:
// a batch with any such line must not be sent. A line is written for
//   - a netmask that is not leading ones then zeros, is 0.0.0.0, or is /31 or /32 (no host
//     addresses beside the network and broadcast ones, which a panel on a LAN cannot use),
//   - each row address that passes .255, or lies in 0/8, 127/8 (loopback), 224/4 (multicast) or
//     240/4 (reserved, 255.255.255.255 included), or is the network or broadcast address of its
//     own subnet,
//   - a gateway or DNS server that is not 0.0.0.0 ("none") and is such an address (for the
//     subnet of the start address).
std::vector<std::string> FindForbiddenAddresses(const AddressSetting& setting,
                                                const std::vector<AddressBatchRow>& rows,
                                                const AddressTextForm& form = {});

// The conflicts of a static batch that the operator may confirm, one Chinese line each (UTF-8),
// in row order; empty when there is none, and always empty for DHCP. A line is written for each
// row address that
//   - is already held by a discovered device that is not in the batch (`discovered`, e.g. the
//     device store; devices of the batch are recognised by their MAC address),
//   - repeats the address of an earlier row of the batch,
//   - equals the gateway,
//   - lies outside the subnet of the start address and netmask,
// and one for a gateway (not 0.0.0.0) outside that subnet: the devices could not reach it.
// Rows that pass .255 and an unusable netmask are left to FindForbiddenAddresses.
std::vector<std::string> FindAddressConflicts(const AddressSetting& setting,
                                              const std::vector<AddressBatchRow>& rows,
                                              const std::vector<const SVelmoraDevice*>& discovered,
                                              const AddressTextForm& form = {});

// The lines joined for one message box: at most maxLines lines, then a line "…" when there were
// more.
std::string JoinConflictLines(const std::vector<std::string>& lines, std::size_t maxLines = 10);

// A netmask of ones then zeros (not 0).
bool IsContiguousMask(std::uint32_t mask);
// Why no host can have this address whatever the netmask (a Chinese text: limited broadcast,
// network 0, loopback, multicast, 240/4), nullptr when one can.
const char* ReservedAddressReason(std::uint32_t value);
