// Restart (button 1024) and restore defaults (button 1023) of the checked devices, and the two
// single-device requests the device settings dialog reuses. The pattern every batch operation
// follows: confirm, read the credentials, one broadcast request per checked row, results later
// in the rows as the devices answer.
#pragma once

#include <string>

class IOperationHost;
struct SVelmoraDevice;

// Sends the datagram the host's buffer holds when build is 0. A request that could not be built
// or sent marks the device's row "发送失败" at once, so no stale status passes for its result.
// Returns build when it failed, else the send's result.
int SendDeviceRequest(IOperationHost& host, const SVelmoraDevice& device, int build);

// One restart (restore) request for device with these narrow credentials and the local address
// read now. 0 when sent; -1 for a null argument, a missing socket buffer or a request that does
// not fit; otherwise the error of the local address read or of the send.
int ReStartDevice(IOperationHost& host, const char* userName, const char* userPassword,
                  const SVelmoraDevice* device);
int RecoveDevice(IOperationHost& host, const char* userName, const char* userPassword,
                 const SVelmoraDevice* device);

// The batch handlers: the last request's result (0 when nothing was sent), 1 when the operator
// said No, or the credential read's error.
int RestartCheckedDevices(IOperationHost& host);
int RecoverCheckedDevices(IOperationHost& host);
