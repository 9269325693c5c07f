// The get-parameters request (command 9, deviceRequestParams 0) and who asks: what both
// parameter requests carry besides the document.
#pragma once

#include <string>

#include "link/datagram.h"

// Narrow (code page 936) user name and password, the PC's dotted address that the device
// answers with as pcServerIp, and the MAC address of the device asked.
struct ParameterRequestIdentity {
    std::string userName;
    std::string userPassword;
    std::string localAddress;
    std::string mac;
};

// {"userName":..,"userPassword":..,"netWorkMacAddress":..,"ip":..,"deviceRequestParams":0}
// behind the command-9 header in `buffer` (cleared first); texts JSON-escaped. 0 when the
// datagram is ready to send; -1 for a null buffer or a request that does not fit (the buffer is
// then empty).
int BuildGetParamsRequest(SockBuffer* buffer, const ParameterRequestIdentity& identity);
