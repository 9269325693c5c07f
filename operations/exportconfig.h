// Configuration export: the request, the per-sender joining of the fragmented answers, and the
// file each answer becomes. Qt-free; the reply handler on the UI thread and the command-line
// tool both drive it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "inventory/searchaccumulator.h"
#include "link/datagram.h"
#include "operations/identityrequest.h"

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

// deviceModel + "_" + deviceId + ".json", the two device texts reduced to a plain name
// (SafeFileName) and cut so that the name stays within one file name component; with a MAC,
// deviceModel + "_" + deviceId + "_" + MAC + ".json", the MAC kept whole and the two texts cut
// further.
std::string ExportFileName(std::string_view deviceModel, std::string_view deviceId,
                           std::string_view mac = {});

// folder + "/" + ExportFileName(deviceModel, deviceId). -1 for a null output, ENAMETOOLONG when
// the whole path would pass 511 bytes.
int ExportFilePath(std::string_view folder, std::string_view deviceModel,
                   std::string_view deviceId, std::string* path);

// The files of one export batch: each target's name decided from all the batch's targets, so
// that no two devices share a file. MODEL_ID.json where no other target of the batch comes to
// the same name once cleaned and cut (ASCII case not told apart), MODEL_ID_MAC.json where one
// does (UniqueDeviceNames). Answers of devices outside the batch make no file.
class CExportPlan {
public:
    struct Target {
        std::string mac;  // netWorkMacAddress, as the answer names the device
        std::string deviceModel;
        std::string deviceId;
    };

    CExportPlan() = default;
    CExportPlan(std::string folder, const std::vector<Target>& targets);

    const std::string& Folder() const { return m_folder; }
    // The file name of the target with this MAC; null when it is not one of the batch.
    const std::string* FileNameOf(const std::string& mac) const;
    std::size_t Size() const { return m_names.size(); }

private:
    std::string m_folder;
    std::unordered_map<std::string, std::string> m_names;
};

// Writes the content whole (CDeviceFileWriter: NAME.partial, then renamed) with mode 0600, as it
// holds the device's platform secret. 0 or the errno; on failure nothing of it stays.
int WriteExportFile(const std::string& folder, const std::string& name, std::string_view content);

enum ExportReplyResult : int {
    kExportWritten = 0,
    kExportNotObject = 1,      // "parse json data fail"
    kExportOtherPc = 2,        // pcServerIp is not this PC's: ignored silently
    kExportUnknownDevice = 3,  // "cannot found device": not a target of the batch
    kExportNoMembers = 4,      // no configuration in the answer: no file
    kExportPathTooLong = 5,    // folder and name pass 511 bytes: no file
    kExportWriteFail = 6,      // "open %s fail, ERROR:%d": the file could not be written whole
    kExportDeviceError = 7,    // the device answered with a non-zero errorCode: no file
};

struct ExportOutcome {
    std::string mac;    // the answering device, once read
    std::string path;   // the file, once its name is known
    int errorCode = 0;  // the device's errorCode (kExportDeviceError)
    int error = 0;      // errno of a failed write, ENAMETOOLONG for a path too long
};

// Handles one whole export answer: checks it is for this PC and from a target of the plan,
// refuses a device's error answer (errorCode not 0, or not an integer) and an answer that holds
// no configuration (no entity object beside its identity members), and writes the target's
// file into the plan's folder. Logs each outcome under "CVelmora::ParseExportConfigCmd".
int HandleExportAnswer(std::string_view answer, std::string_view localAddress,
                       const CExportPlan& plan, ExportOutcome* outcome);

// The status text (UTF-8, the window's Chinese) of a device's row for an export result:
// "成功", the device result text of its errorCode (empty for a code without one), "导出失败"
// for an answer without a configuration, "写入失败" for a file that could not be written.
// Null for the results that name no target of the batch (nothing to show).
const char* ExportStatusText(int result, int errorCode);
