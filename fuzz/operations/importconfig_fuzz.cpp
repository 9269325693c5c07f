// libFuzzer target: an import file chosen by the operator. The input is the file: it is read
// with its bound and, when it can be sent, made into the request for two devices. A file is read
// whole or refused (too large, nothing behind its first byte), and the request carries the
// identity members and then the file from its second byte, byte for byte, behind a header that
// states the body's length; a file is refused for all devices when one request would not fit.
// Seeds: fuzz/operations/corpus/importconfig_fuzz/; dictionary: fuzz/operations/importconfig.dict.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "../common/fuzzsupport.h"
#include "operations/importconfig.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = fuzzsupport::ScratchRoot() + "/import.json";
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (!fuzzsupport::WriteFile(path, bytes)) __builtin_trap();

    std::string text;
    const int loaded = LoadImportFile(path, &text);
    if (size > zolink::kMaxRequestText + 1) {
        if (loaded != kImportTooLarge) __builtin_trap();
        return 0;
    }
    if (size < 2) {
        if (loaded != -2) __builtin_trap();
        return 0;
    }
    if (loaded != 0 || text != bytes) __builtin_trap();

    const OperationIdentity identity{"admin", "123456", "10.77.0.1"};
    const std::vector<ImportTarget> targets{{"AA:BB:CC:DD:EE:01", "ZO-F1"},
                                            {"AA:BB:CC:DD:EE:02", "ZO-F2 Pro"}};
    const int fits = CheckImportFits(identity, targets, text);
    static SockBufferOwner owner;
    static SockBuffer* buffer = owner.GetSockBuffer(zolink::kSockBufferSize);
    // The check refuses the file for all when one request would not fit, and only then.
    bool refused = false;
    for (const ImportTarget& target : targets) {
        const int built = BuildImportRequest(buffer, identity, target, text);
        if (built != 0) {
            if (built != kImportTooLarge || fits != kImportTooLarge) __builtin_trap();
            refused = true;
            continue;
        }
        if (buffer->length < zolink::kHeaderSize || buffer->length > zolink::kMaxUdpPayload)
            __builtin_trap();
        const DatagramHeader header = ReadDatagramHeader(buffer->data);
        if (header.command != static_cast<std::uint8_t>(DeviceCommand::ImportConfig) ||
            header.bodyLength != buffer->length - zolink::kHeaderSize) {
            __builtin_trap();
        }
        const std::string_view body(reinterpret_cast<const char*>(buffer->data) + zolink::kHeaderSize,
                                    header.bodyLength);
        const std::string_view tail = bytes.substr(1);
        if (body.size() < tail.size() || body.substr(body.size() - tail.size()) != tail ||
            body.substr(0, 13) != "{\"userName\":\"") {
            __builtin_trap();
        }
    }
    if (refused != (fits != 0)) __builtin_trap();
    return 0;
}
