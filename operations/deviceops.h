// The row buttons "设置" (message 0x464: the device settings dialog and the operation chosen
// there, for that device alone) and "详情" (message 0x465: the details dialog).
#pragma once

class IOperationHost;

// The settings flow for the device of row. The chosen operation's result (0 when sent), 1 when
// the dialog was cancelled or the operation is not available, or -1 when the row has no record
// or the account is refused.
int RunDeviceOps(IOperationHost& host, int row);

// The details of the device of row. 0 when shown, -1 when the row has no record.
int ShowDeviceInfo(IOperationHost& host, int row);
