// What the operations ask and tell the operator, through the operator seam: errors captioned
// "提示" with the error icon, and the folder the transfers write device files into.
#pragma once

#include <QString>
#include <string>

class IOperationHost;

// "（N 台设备）", translated: appended to a batch's question or its dialog's title so that the
// operator sees how many devices it acts on.
QString DeviceCountSuffix(int count);
// The ticked rows that have a record: the devices a batch acts on.
int CheckedDeviceCount(const IOperationHost& host);

void ShowOperationError(IOperationHost& host, const char* text);

// Asks for the folder of a transfer with the folder dialog (caption: its title). The folder is a
// file-system path; the device files' names must still fit behind it. 0 with *path set; 1 when
// the operator cancelled; -2 for an empty folder and ENAMETOOLONG for one too long (both shown
// to the operator, the second logged under logName).
// count > 0 adds how many devices the transfer is for to the title.
int AskForDeviceFolder(IOperationHost& host, const char* caption, const char* logName,
                       std::string* path, int count = 0);
