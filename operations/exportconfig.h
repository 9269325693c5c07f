// Configuration export: the request, the per-sender joining of the fragmented answers, and the
// file each answer becomes. Qt-free; the reply handler on the UI thread and the command-line
// tool both drive it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "inventory/searchaccumulator.h"
#include "link/datagram.h"
#include "operations/identityrequest.h"

class CDeviceStore;

// {"userName":..,"userPassword":..,"netWorkMacAddress":..,"ip":..,"productModel":..} behind the
// header of command 8. 0 when ready; -1 for a null buffer or a request that does not fit.
int BuildExportRequest(SockBuffer* buffer, const OperationIdentity& identity,
                       const std::string& mac, const std::string& productModel);

// Joins the fragments of export answers, one text per sender (address and port), so that two
// devices answering at once each give their own whole answer. It is the search answers'
// accumulator with bounds fit for a parameter document: memory is bounded by bytes, the text of
// one answer and what all pending senders cost together; when a fragment would pass the total,
// the senders idle longest are forgotten first. Not thread-safe: the UI thread owns it.
class CExportReplyCollector {
public:
    static constexpr std::size_t kDefaultMaxAnswerBytes = 4 * 1024 * 1024;
    static constexpr std::size_t kDefaultMaxTotalBytes = 32 * 1024 * 1024;
    // What each pending sender costs on top of its text.
    static constexpr std::size_t kSenderCost = CSearchAccumulator::kSenderCost;

    enum Result : int {
        kPending = kSearchFragmentPending,    // kept; the answer goes on in a later datagram
        kComplete = kSearchFragmentComplete,  // *answer holds the sender's whole text
        kOverflow = kSearchFragmentOverflow,  // the sender's text passed a bound: dropped, and
                                              // its further fragments up to and including its
                                              // next final one, so a tail is never read as an
                                              // answer of its own
    };

    explicit CExportReplyCollector(std::size_t maxAnswerBytes = kDefaultMaxAnswerBytes,
                                   std::size_t maxTotalBytes = kDefaultMaxTotalBytes)
        : m_accumulator(maxAnswerBytes, maxTotalBytes) {}

    int Append(std::uint32_t senderAddress, std::uint16_t senderPort, std::string_view fragment,
               bool isFinal, std::string* answer) {
        return m_accumulator.Append(senderAddress, senderPort, fragment, isFinal, answer);
    }
    void Clear() { m_accumulator.Clear(); }
    std::size_t PendingSenders() const { return m_accumulator.PendingSenders(); }
    std::size_t PendingTotalBytes() const { return m_accumulator.PendingTotalBytes(); }

private:
    CSearchAccumulator m_accumulator;
};

// The file's content: "{" and then the answer after its first comma, byte for byte (the first
// member, pcServerIp, is dropped; nothing is re-formatted). -1 when the answer holds no comma: it
// has no member beside the first, and "{" plus the whole text would not be JSON.
int ExportFileContent(std::string_view answer, std::string* content);

// folder + "/" + deviceModel + "_" + deviceId + ".json", the two device texts reduced to a plain
// name (SafeFileName) and cut so that the name stays within one file name component. -1 for a
// null output, ENAMETOOLONG when the whole path would pass 511 bytes.
int ExportFilePath(std::string_view folder, std::string_view deviceModel,
                   std::string_view deviceId, std::string* path);

// Creates or empties the file with mode 0600 (it holds the device's platform secret) and writes
// the content. 0 or the errno.
int WriteExportFile(const std::string& path, std::string_view content);

enum ExportReplyResult : int {
    kExportWritten = 0,
    kExportNotObject = 1,      // "parse json data fail"
    kExportOtherPc = 2,        // pcServerIp is not this PC's: ignored silently
    kExportUnknownDevice = 3,  // "cannot found device"
    kExportNoMembers = 4,      // nothing behind the first member: no file
    kExportPathTooLong = 5,    // folder and name pass 511 bytes: no file
    kExportOpenFail = 6,       // "open %s fail, ERROR:%d"; *error holds the errno
};

// Handles one whole export answer: checks it is for this PC, finds the device by its
// netWorkMacAddress among every record of the store (not only those on the page), and writes
// its file into folder. Logs each outcome under "CVelmora::ParseExportConfigCmd". *path (when
// given) receives the file's path once it is known, *error the errno of a failed write.
int HandleExportAnswer(std::string_view answer, std::string_view localAddress,
                       const CDeviceStore& store, std::string_view folder, std::string* path,
                       int* error);

