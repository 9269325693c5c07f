// Failures before the results.
#include "batcherror.h"

#include "batchoutput.h"

namespace {

// Each failure is printed at once, and the first message stays in this string for the JSON error
// object.
std::string gFirst;

}  // namespace

int ReportFailure(int code, const std::string& message) {
    std::fprintf(stderr, "zobatch: %s\n", message.c_str());
    // An empty message leaves the slot open, so the next failure can still fill it.
    if (gFirst.empty()) gFirst = message;
    return code;
}

const std::string& FirstFailure() { return gFirst; }

void PrintErrorObject(std::FILE* out, const std::string& message, int code) {
    std::string text = message;
    if (text.empty()) text = code == 3 ? "the network could not be used" : "usage error";
    std::fprintf(out, "{\"error\":%s,\"exit\":%d}\n", JsonQuoted(text).c_str(), code);
    std::fflush(out);
}
