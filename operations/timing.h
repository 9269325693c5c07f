// Time synchronisation of the checked devices (button 1029).
#pragma once

class IOperationHost;

// The batch handler: the dialog, then one request per checked device with the local address
// read once. The last request's result (0 when nothing was sent), 1 when cancelled, or the
// credential read's error.
int SynchroniseCheckedDevices(IOperationHost& host);

// The devices' replies (command 7) into their rows, with the handler's log lines.
void ParseTimingReply(IOperationHost& host, const char* body, int isFinal);
