// zobatch audio FILE --type success|fail: a custom prompt uploaded to each selected panel, one
// upload at a time; an upload whose start or end went unanswered is repeated whole (--retry).
#include <cctype>
#include <fstream>
#include <iterator>

#include "batchinterrupt.h"
#include "batchprogress.h"
#include "commands/commands.h"
#include "commands/onetarget.h"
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
    // Chunks name one device each: one upload at a time, on a core of its own.
    for (std::size_t i = 0; i < run.targets.size(); ++i) {
        if (BatchInterrupted()) {
            MarkNotStarted(run, i);
            break;
        }
        const std::string& mac = run.targets[i].netWorkMacAddress;
        // Where the upload stands: its start asked, its chunks going out, its last one sent.
        enum class Step { Start, Chunks, LastSent } step = Step::Start;
        SBatchOperation op;
        op.command = DeviceCommand::UploadAudio;
        op.build = [&](SockBuffer* b, const SVelmoraDevice& d, std::size_t, int) {
            return BuildAudioStartRequest(b, run.ParamsIdentity(d.netWorkMacAddress), type, name);
        };
        // The start's 0 lets the chunks go; an error at any point ends the upload; the 0 that
        // ends it comes only once the last chunk has left (before, it is a late answer to a
        // start asked again).
        op.accept = [&step](std::size_t, std::string_view, SBatchAnswer* answer) {
            if (answer->errorCode != 0) return;
            if (step == Step::Start) {
                step = Step::Chunks;
                answer->more = true;
            } else if (step == Step::Chunks) {
                answer->more = true;
            }
        };
        // A start asked again begins the upload anew, and the prompt the device keeps is the
        // same file however often it went: the whole upload is repeated (--retry).
        op.repeat.repeat = BatchRepeat::Safe;
        COneTarget one(run, i, std::move(op));
        one.Run([&](int) {
            step = Step::Start;
            one.Receive(run.WaitEnd(), [&] { return step != Step::Start; });
            if (step == Step::Start) return;  // refused (closed), or no answer
            CProgress bar(o, "audio " + mac, bytes.size());
            std::uint64_t offset = 0;
            for (int number = 0; offset < bytes.size() && !one.Core().Done(); ++number) {
                if (BatchInterrupted()) {
                    // A prompt only half sent replaces nothing: the upload stops here.
                    one.Core().Stop();
                    run.rows[i].detail = "interrupted after chunk " + std::to_string(number) +
                                         " (" + std::to_string(offset) + " of " +
                                         std::to_string(bytes.size()) + " bytes sent)";
                    break;
                }
                const std::uint64_t count =
                    std::min<std::uint64_t>(kAudioChunkSize, bytes.size() - offset);
                const bool last = IsLastAudioChunk(offset + count, bytes.size());
                const unsigned char* data =
                    reinterpret_cast<const unsigned char*>(bytes.data()) + offset;
                if (!one.Core().SendStep(0, [&](SockBuffer* b, const SVelmoraDevice&, std::size_t,
                                                int) {
                        return BuildAudioChunkRequest(b, mac, number, last, data,
                                                      static_cast<int>(count));
                    }))
                    break;  // closed: the chunk could not be sent
                offset += count;
                if (last) step = Step::LastSent;
                bar.Show(offset);
                // The pause between chunks, taking any answer (an error stops the upload).
                one.Receive(BatchClock::now() + milliseconds(kAudioChunkPauseMs));
            }
            bar.Finish();
            if (!one.Core().Done()) one.Receive(run.WaitEnd());
        });
        one.Core().CloseUnanswered();
    }
    return run.Print();
}
