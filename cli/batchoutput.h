// What zobatch prints: the per-device result rows and the discovery's table, as an aligned
// table, JSON or CSV (UTF-8). Qt-free.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "batchoptions.h"
#include "inventory/discovery.h"

struct SVelmoraDevice;

// Status of a device that gave no answer within the wait.
inline constexpr char kNoAnswerText[] = "无响应";

// The outcome of one selected device.
struct SBatchRow {
    std::string mac;
    std::string ip;
    std::string sn;
    bool answered = false;  // a result arrived (or a local failure was recorded)
    int code = 0;           // the device's result code; -1 for a local failure
    std::string status;     // the window's status text, kNoAnswerText, or a local failure's
    std::string detail;     // a file written, versions before and after, ...

    bool Succeeded() const { return answered && code == 0; }
};

SBatchRow RowOfDevice(const SVelmoraDevice& device);
// Records the device's result code with the window's status text for it.
void SetRowResult(SBatchRow* row, int code);
// Records a failure that happened here (the request could not be built, sent or written).
void SetRowFailure(SBatchRow* row, const std::string& status);

// Prints the rows (no-answer rows get kNoAnswerText) and returns the exit code they give:
// kExitOk when every row succeeded, else kExitDeviceError.
int PrintRows(std::vector<SBatchRow>& rows, BatchFormat format, std::FILE* out);

// What discover --stats adds.
struct SDiscoverySummary {
    SDiscoveryStats stats;
    std::size_t evictedSenders = 0;
    std::size_t datagramsReceived = 0;  // every datagram the socket gave, of any command
    SocketDrops drops;                  // answers lost before they could be read
};

void PrintDevices(const std::vector<const SVelmoraDevice*>& devices, BatchFormat format,
                  const SDiscoverySummary* summary, std::FILE* out);

// JSON string literal of UTF-8 text (quotes included).
std::string JsonQuoted(const std::string& text);
// CSV field, quoted when it holds a comma, quote or line break.
std::string CsvField(const std::string& text);
// Columns a terminal gives the UTF-8 text (East Asian wide characters count two).
std::size_t DisplayWidth(const std::string& text);
