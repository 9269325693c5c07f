// A program of somebody else's on libzoBase and libZoLog: encodes with the one and logs the
// result with the other. Usage: zo_consumer LOGFILE; prints the encoded text.
#include <zobase/zobase64.h>
#include <zolog/zologmacro.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s LOGFILE\n", argv[0]);
        return 2;
    }
    const std::string encoded = CBase64::Encode("consumer");
    LogInit();
    if (SetLogFilePathA(argv[1]) != 0) return 1;
    ZOLOG(32, "Consumer::Main", "encoded %s", encoded.c_str());
    LogExit();
    std::printf("%s\n", encoded.c_str());
    return encoded == "Y29uc3VtZXI=" ? 0 : 1;
}
