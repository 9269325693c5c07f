// zobatch audio FILE --type success|fail: a custom prompt uploaded to each selected panel, one
// upload at a time.
#include <cctype>
#include <fstream>
#include <iterator>

#include "batchinterrupt.h"
#include "batchprogress.h"
#include "commands/commands.h"
#include "inventory/deviceresult.h"
#include "operations/operationresult.h"
#include "parameters/audioupload.h"
#include "parameters/cp936text.h"

using std::chrono::milliseconds;

int RunAudio(SRun& run) {
    const SBatchOptions& o = run.o;
    if (o.arguments.size() != 1) return Usage("audio takes one FILE and --type success|fail");
    if (o.audioType != "success" && o.audioType != "fail")
        return Usage("audio takes --type success or --type fail");
    const AudioFileType type = o.audioType == "success" ? AudioFileType::Success : AudioFileType::Fail;
    const std::string path = o.arguments[0];
    std::string lower = path;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower.size() < 4 || (lower.compare(lower.size() - 4, 4, ".mp3") != 0 &&
                             lower.compare(lower.size() - 4, 4, ".wav") != 0))
        return Usage("a prompt is a .mp3 or .wav file");
    std::ifstream in(path, std::ios::binary);
    if (!in) return Usage("cannot read " + path);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int code = Prepare(run);
    if (code != 0) return code;
    const std::string name = Utf8ToCp936(AudioFileNameOfPath(path));
    SockBuffer* buffer = run.session.SendBuffer();
    if (o.dryRun) {
        const std::uint64_t chunks = (bytes.size() + kAudioChunkSize - 1) / kAudioChunkSize;
        run.PreviewEach(
            [&](SockBuffer* b, const SVelmoraDevice& d, std::size_t) {
                return BuildAudioStartRequest(b, run.ParamsIdentity(d.netWorkMacAddress), type,
                                              name);
            },
            "then, once accepted, " + std::to_string(chunks) + " chunks (command 11) of up to " +
                std::to_string(kAudioChunkSize) + " bytes of " + path + " (" +
                std::to_string(bytes.size()) + " bytes)");
        return run.Print();
    }
    // Chunks name one device each: one upload at a time.
    for (std::size_t i = 0; i < run.targets.size(); ++i) {
        if (BatchInterrupted()) {
            MarkNotStarted(run, i);
            break;
        }
        SBatchRow& row = run.rows[i];
        const std::string& mac = run.targets[i].netWorkMacAddress;
        CReplyDispatcher dispatcher;
        dispatcher.Bind(DeviceCommand::UploadAudio, [&](const ReplyDatagram& reply) {
            OperationReply result;
            if (ReadOperationReply(std::string_view(reply.body, reply.bodyLength),
                                   run.identity.localAddress, &result) != kDeviceResultOk ||
                result.netWorkMacAddress != mac)
                return;
            SetRowResult(&row, result.errorCode);
        });
        if (BuildAudioStartRequest(buffer, run.ParamsIdentity(mac), type, name) != 0 ||
            run.session.Send() != 0) {
            SetRowFailure(&row, kSendFailedText);
            continue;
        }
        run.session.Receive(dispatcher, run.WaitEnd(), [&] { return row.answered; });
        if (!row.Succeeded()) continue;  // refused, or no answer
        row.answered = false;            // the end of the upload gives the outcome
        CProgress bar(o, "audio " + mac, bytes.size());
        std::uint64_t offset = 0;
        int number = 0;
        for (; offset < bytes.size() && !row.answered; ++number) {
            if (BatchInterrupted()) {
                SetRowFailure(&row, kStoppedText);
                row.detail = "interrupted after chunk " + std::to_string(number) + " (" +
                             std::to_string(offset) + " of " + std::to_string(bytes.size()) +
                             " bytes sent)";
                break;
            }
            const std::uint64_t count =
                std::min<std::uint64_t>(kAudioChunkSize, bytes.size() - offset);
            const bool last = IsLastAudioChunk(offset + count, bytes.size());
            if (BuildAudioChunkRequest(buffer, mac, number, last,
                                       reinterpret_cast<const unsigned char*>(bytes.data()) + offset,
                                       static_cast<int>(count)) != 0 ||
                run.session.Send() != 0) {
                SetRowFailure(&row, kSendFailedText);
                break;
            }
            offset += count;
            bar.Show(offset);
            // The pause between chunks, taking any answer (an error stops the upload).
            run.session.Receive(dispatcher, BatchClock::now() + milliseconds(kAudioChunkPauseMs),
                                [&] { return row.answered; });
        }
        bar.Finish();
        if (!row.answered)
            run.session.Receive(dispatcher, run.WaitEnd(), [&] { return row.answered; });
    }
    return run.Print();
}
