// libFuzzer target: the path of received datagrams (header, dispatch by command, search answers
// joined per sender into records and the store, result replies) and the settings file reader.
// Input: records of [sender byte][length, 2 bytes little-endian][datagram bytes].
#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/settings.h"
#include "inventory/deviceresult.h"
#include "inventory/devicestore.h"
#include "inventory/discovery.h"
#include "link/datagram.h"
#include "link/replydispatch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string account;
    ParseSettings(std::string_view(reinterpret_cast<const char*>(data), size), &account);

    static const std::string local = "10.77.0.1";
    CDeviceStore store;
    CDeviceDiscovery discovery;
    CReplyDispatcher dispatcher;
    dispatcher.Bind(0, [&](const ReplyDatagram& r) {
        std::unique_ptr<SVelmoraDevice> d = discovery.OnSearchDatagram(
            r.from.sin_addr.s_addr, r.from.sin_port, std::string_view(r.body, r.bodyLength),
            r.isFinal != 0, local, store);
        if (d) store.Append(std::move(d));
    });
    for (std::uint8_t c = 1; c < CReplyDispatcher::kCommandCount; ++c) {
        dispatcher.Bind(c, [&](const ReplyDatagram& r) {
            SDeviceResult result;
            if (ReadDeviceResult(r.body, local, &result) == kDeviceResultOk) {
                store.FindByMac(result.netWorkMacAddress);
            }
        });
    }
    std::vector<unsigned char> buffer(zolink::kSockBufferSize);
    size_t at = 0;
    while (at + 3 <= size) {
        sockaddr_in from{};
        from.sin_addr.s_addr = data[at];
        size_t length = data[at + 1] | (size_t(data[at + 2]) << 8);
        at += 3;
        if (length > size - at) length = size - at;
        std::copy(data + at, data + at + length, buffer.begin());
        dispatcher.Dispatch(buffer.data(), length, buffer.size(), from);
        at += length;
    }
    return 0;
}
