// The requests that name a device by its MAC address and carry nothing but the operator's
// identity: restart (command 2) and restore defaults (command 1).
#pragma once

#include <string>

#include "link/datagram.h"

// Who asks, as every request of the operations carries it: narrow (code page 936) user name and
// password, and the PC's dotted address that the devices answer with as pcServerIp.
struct OperationIdentity {
    std::string userName;
    std::string userPassword;
    std::string localAddress;
};

// Builds {"userName":..,"userPassword":..,"ip":..,"netWorkMacAddress":..} behind the header of
// `command` in `buffer` (cleared first). 0 when the datagram is ready to send; -1 for a null
// buffer or a request that does not fit (the buffer is then empty).
int BuildIdentityRequest(SockBuffer* buffer, DeviceCommand command,
                         const OperationIdentity& identity, const std::string& mac);
