// Network address change of the checked devices (button 1025) and of one device (the device
// settings dialog): the dialog, the whole-batch checks, one request per device.
#pragma once

#include "operations/addressrequest.h"

class IOperationHost;
struct AddressChangeSent;
struct SVelmoraDevice;

// What a device asked to take setting (with this address when static) will show once it
// confirms, for its row.
AddressChangeSent AddressChangeOf(const AddressSetting& setting, const Ipv4Octets& address);

// One address change request for device: DHCP, or static with the start address counted up by
// index. 0 when sent; -1 for a null argument, a missing socket buffer, an address past .255 or a
// request that does not fit; otherwise the error of the local address read (shown as
// "读取PC网络地址错误") or of the send.
int ResetAddress(IOperationHost& host, const char* userName, const char* userPassword,
                 const SVelmoraDevice* device, const AddressSetting* setting, unsigned index);

// The batch handler. Before anything is sent a static batch is refused whole, with an error box
// no answer overrides, when a row's address would pass .255 or is one no host can have (its
// subnet's network or broadcast address, 0/8, loopback, multicast, reserved) or when the netmask,
// gateway or a DNS server cannot be used; its conflicts (addresses held by other devices,
// repeated, equal to the gateway, outside the subnet, a gateway outside the subnet) are shown for
// the operator to go on or cancel. Returns the last request's result (0 when nothing was sent),
// 1 when cancelled or refused, or the credential read's error.
int ChangeCheckedAddresses(IOperationHost& host);

// The whole single-device change: the dialog pre-filled with device's current settings (shown on
// "静态"), the batch handler's checks for that one device, then ResetAddress with index 0. 1 when
// cancelled or refused.
int ChangeDeviceAddress(IOperationHost& host, const char* userName, const char* userPassword,
                        const SVelmoraDevice& device);

// The devices' replies (command 3) into their rows, with the handler's log lines.
void ParseResetAddrReply(IOperationHost& host, const char* body, int isFinal);
