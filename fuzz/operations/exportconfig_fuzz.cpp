// libFuzzer target: export answers. The first record names the batch, one target a line
// (MAC, model and ID separated by tabs); every further record is a datagram's body behind one
// byte that says which of four senders sent it (low bits) and whether it is its last fragment
// (0x80). Each whole answer a sender gives is handled as the window does. The batch gives every
// target its own file name (no two equal, ASCII case aside) and every written file lands under
// the name of the answering target, directly in the chosen folder, holding exactly the answer's
// content; nothing else is ever left there.
// Seeds: fuzz/operations/corpus/exportconfig_fuzz/; dictionary: fuzz/operations/exportconfig.dict.
#include <sys/stat.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "../common/fuzzsupport.h"
#include "operations/exportconfig.h"
#include "operations/safefilename.h"

namespace {

std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos) break;
        text.remove_prefix(at + 1);
    }
    return parts;
}

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool PlainName(const std::string& name) {
    return !name.empty() && name.size() <= kMaxFileNameBytes && name != "." && name != ".." &&
           name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

std::string ReadWhole(const std::string& path) {
    std::string text;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) __builtin_trap();
    char chunk[4096];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) text.append(chunk, n);
    std::fclose(f);
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string root = fuzzsupport::ScratchRoot();
    static const std::string folder = root + "/export";
    ::mkdir(folder.c_str(), 0700);

    const auto records = fuzzsupport::Records(data, size);
    std::vector<CExportPlan::Target> targets;
    for (std::string_view line : Split(records[0], '\n')) {
        const auto fields = Split(line, '\t');
        if (fields.size() < 3 || targets.size() >= 16) continue;
        targets.push_back({std::string(fields[0]), std::string(fields[1]), std::string(fields[2])});
        // The single names are what the batch's names are made of.
        const std::string single = ExportFileName(fields[1], fields[2]);
        const std::string withMac = ExportFileName(fields[1], fields[2], fields[0]);
        if (!PlainName(single) || !PlainName(withMac)) __builtin_trap();
    }
    const CExportPlan plan(folder, targets);
    // The same batch in a folder whose path leaves no room for the names, and in one that does
    // not exist: no answer ever makes a file there.
    const CExportPlan longPlan(root + "/" + std::string(490, 'x'), targets);
    const CExportPlan missingPlan(root + "/missing", targets);

    // One name per MAC of the batch, none shared.
    std::set<std::string> names;
    std::set<std::string> macs;
    for (const auto& t : targets) {
        if (!macs.insert(t.mac).second) continue;
        const std::string* name = plan.FileNameOf(t.mac);
        if (name == nullptr || !PlainName(*name)) __builtin_trap();
        if (!names.insert(Lower(*name)).second) __builtin_trap();
    }

    CExportReplyCollector collector(8192, 4 * CExportReplyCollector::kSenderCost + 16384);
    std::set<std::string> written;
    for (std::size_t i = 1; i < records.size(); ++i) {
        std::string_view record = records[i];
        if (record.empty()) continue;
        const unsigned char head = static_cast<unsigned char>(record[0]);
        record.remove_prefix(1);
        std::string answer;
        const int step = collector.Append(0x0a4d0002u + (head & 3u), 9999, record,
                                          (head & 0x80u) != 0, &answer);
        if (step != CExportReplyCollector::kComplete) continue;

        ExportOutcome elsewhere;
        for (const CExportPlan* other : {&longPlan, &missingPlan}) {
            const int r = HandleExportAnswer(answer, "10.77.0.1", *other, &elsewhere);
            if (r == kExportWritten || ((r == kExportPathTooLong || r == kExportWriteFail) &&
                                        elsewhere.error == 0)) {
                __builtin_trap();
            }
        }
        ExportOutcome outcome;
        const int result = HandleExportAnswer(answer, "10.77.0.1", plan, &outcome);
        const char* status = ExportStatusText(result, outcome.errorCode);
        if (result == kExportOtherPc || result == kExportNotObject ||
            result == kExportUnknownDevice) {
            if (status != nullptr) __builtin_trap();
            continue;
        }
        if (status == nullptr || plan.FileNameOf(outcome.mac) == nullptr) __builtin_trap();
        if (result != kExportWritten) continue;
        const std::string& name = *plan.FileNameOf(outcome.mac);
        if (outcome.path != folder + "/" + name) __builtin_trap();
        std::string content;
        if (ExportFileContent(answer, &content) != 0) __builtin_trap();
        if (ReadWhole(outcome.path) != content) __builtin_trap();
        written.insert(name);
    }

    // Only the files written, each directly in the folder; no partial file stays behind.
    const auto inside = fuzzsupport::List(folder);
    if (inside.size() != written.size()) __builtin_trap();
    for (const auto& e : inside)
        if (!e.regular || written.count(e.name) == 0) __builtin_trap();
    if (fuzzsupport::List(root).size() != 1) __builtin_trap();
    fuzzsupport::Empty(folder);
    return 0;
}
