// What every batch operation shares with the others: sending the request the host's buffer
// holds for one device, and showing a device's result reply in its row. Used by each operation's
// unit, so none of them depends on another.
#pragma once

#include "link/datagram.h"

class IOperationHost;
struct SVelmoraDevice;

// Sends the datagram the host's buffer holds when build is 0. A request that could not be built
// or sent marks the device's row "发送失败" at once, so no stale status passes for its result.
// Returns build when it failed, else the send's result.
int SendDeviceRequest(IOperationHost& host, const SVelmoraDevice& device, int build);

// A device's result reply (pcServerIp, errorCode, netWorkMacAddress) into the status column of
// its row: "成功", "密码错误", ... Logs "parse msg fail" under "CVelmora::ParseErrorMsg" for a
// body that is no object or has a member of the wrong type; an answer to another PC is ignored.
void ShowResultReply(IOperationHost& host, const char* body);

// The reply handler of a result operation: its name's lines around ShowResultReply under
// "CVelmora::<name>" ("<name> before\n<body, secrets masked>", "<closingName> after"; a null
// closingName is name).
// A running batch of command takes the reply first (its outcome writes the row); any other
// answer (a single device's, or one that came after its batch ended) goes to ShowResultReply.
void HandleResultReply(IOperationHost& host, const char* name, const char* closingName,
                       DeviceCommand command, const char* body);
