// Restart (button 1024) and restore defaults (button 1023) of the checked devices, and the two
// single-device requests the device settings dialog reuses. The pattern every batch operation
// follows: confirm, read the credentials, one broadcast request per checked row, results later
// in the rows as the devices answer.
#pragma once

#include <string>

class IOperationHost;
struct SVelmoraDevice;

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

// The devices' replies (commands 2 and 1) into their rows, with their handlers' log lines.
void ParseReStartReply(IOperationHost& host, const char* body, int isFinal);
void ParseRecoveReply(IOperationHost& host, const char* body, int isFinal);
