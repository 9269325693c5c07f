// What zobatch prints: the per-device result rows and the discovery's table, as an aligned
// table, JSON or CSV (UTF-8). Qt-free.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>
#include <vector>

#include "batchoptions.h"
#include "inventory/discovery.h"
#include "operations/batchcore.h"

struct SVelmoraDevice;

// A device that gave no answer within the wait shows kNoAnswerText, or kSentNoAnswerText when
// the request may have acted (operations/batchcore.h).
// A panel of the inventory that did not answer the search.
inline constexpr char kNotFoundText[] = "未发现";
// A transfer the operator stopped.
inline constexpr char kStoppedText[] = "已停止";
// A panel an interrupted run never began to send to.
inline constexpr char kNotStartedText[] = "未开始";

// The outcome of one selected device.
struct SBatchRow {
    std::string mac;
    std::string ip;
    std::string sn;
    bool answered = false;  // a result arrived (or a local failure was recorded)
    int code = 0;           // the device's result code; -1 for a local failure
    std::string status;     // the window's status text, kNoAnswerText, or a local failure's
    std::string detail;     // a file written, versions before and after, ...
    bool sentNoAnswer = false;  // not answered, but the request may have acted

    bool Succeeded() const { return answered && code == 0; }
};

SBatchRow RowOfDevice(const SVelmoraDevice& device);
// Records the device's result code with the window's status text for it.
void SetRowResult(SBatchRow* row, int code);
// Records a failure that happened here (the request could not be built, sent or written).
void SetRowFailure(SBatchRow* row, const std::string& status);

// Prints the rows (no-answer rows get kNoAnswerText or kSentNoAnswerText; the table shows every text through
// TerminalText) and returns the exit code they give: kExitOk when every row succeeded, else
// kExitDeviceError. A failed write is not seen here: CCheckedOutput tells it.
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

// The text as the table shows it: UTF-8 text (Chinese included) as it is; a control character
// escaped (\n, \r, \t, \0, \\ for a backslash, \xNN for the other C0 bytes and DEL, \u00NN for
// the C1 controls, \uNNNN for the line separators and the bidirectional controls) and a byte
// that is not UTF-8 as \xNN, so device text can neither move the cursor, colour or clear the
// terminal, nor end a line or hide what follows it.
std::string TerminalText(const std::string& text);
// JSON string literal of UTF-8 text (quotes included).
std::string JsonQuoted(const std::string& text);
// CSV field, quoted when it holds a comma, quote or line break.
std::string CsvField(const std::string& text);
// Columns a terminal gives the UTF-8 text (East Asian wide characters count two).
std::size_t DisplayWidth(const std::string& text);

// Standard output as zobatch writes it: a stdio stream on a file descriptor that keeps the
// system error of its first failed write or close (stdio itself keeps only a flag and loses
// errno), so a full disk, /dev/full or a closed descriptor is told, never taken for success.
// Not thread-safe beyond what stdio gives; one owner.
class CCheckedOutput {
public:
    // Takes `fd` over: Close() closes it. A descriptor that is not open (the shell's >&-) is
    // held on /dev/null, so that no file opened later takes its number and receives the
    // results; every write to it then fails with EBADF.
    explicit CCheckedOutput(int fd);
    ~CCheckedOutput();
    CCheckedOutput(const CCheckedOutput&) = delete;
    CCheckedOutput& operator=(const CCheckedOutput&) = delete;

    // The stream (line-buffered on a terminal, fully buffered otherwise); nullptr when it could
    // not be made (no memory).
    std::FILE* Stream() const { return m_stream; }
    // Flushes and closes the stream and the descriptor. 0 when every byte reached the file;
    // otherwise the first system error met (EIO when the system gave none). Later calls repeat
    // the result.
    int Close();

private:
    static ssize_t Write(void* cookie, const char* data, std::size_t size);
    static int CloseDescriptor(void* cookie);

    int m_fd;
    int m_error = 0;
    bool m_closed = false;
    bool m_notOpen = false;  // fd was not open when we took it
    std::FILE* m_stream = nullptr;
};

// Holds each of the descriptors 0 to 2 that is not open on /dev/null: otherwise the next file
// or socket opened takes its number, and what goes to standard error lands in it.
void HoldStandardDescriptors();

// The exit code once the results were written (writeError 0) or not (a system error): a failed
// write says "zobatch: cannot write the results: <reason>" on `err` and turns success into
// kExitDeviceError; a code that already says the run failed (1, 2, 3) stands.
int ExitCodeAfterWriting(int code, int writeError, std::FILE* err);
