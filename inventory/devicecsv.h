// The device list as a CSV file: header, one line per device, CRLF line ends, text in code page
// 936 as the rest of the PC's files. Qt-free.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "inventory/device.h"

// The header line without its line end.
extern const char kDeviceCsvHeader[];

// One device line ("%d,%s,%s,%s,%s,%s,%d": number, deviceId, deviceModel, softVersion, MAC,
// IP, 9090) ending in CRLF. A field holding a comma, quote or line break is quoted, so it keeps
// its column; a line break inside it is written CRLF. Texts are converted from UTF-8 to code
// page 936 (characters that code page lacks become '?'). Every field is written whole, however
// long.
std::string DeviceCsvLine(const SVelmoraDevice& device);
// The whole file: header then one line per record, in the order given.
std::string DeviceCsvContent(const std::vector<const SVelmoraDevice*>& devices);
// folder + "/devices.csv"; folder is a UTF-8 path (an empty folder gives "/devices.csv").
std::string DeviceCsvPath(std::string_view folder);

// Creates or replaces folder/devices.csv with the given records. The content goes into a new
// file beside it that replaces the name only once written, synced and closed; on any failure
// that file is removed, so the folder holds the complete new file or what it held before.
// 0, or the system error of the failed create ("open file fail, ERROR:%d" in the log) or of the
// write, sync, close or rename ("write file fail, ERROR:%d").
int WriteDeviceCsv(std::string_view folder, const std::vector<const SVelmoraDevice*>& devices);
