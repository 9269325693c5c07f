// libFuzzer target: the path of received datagrams (the socket buffer cleared and filled as the
// socket does, header, dispatch by command, search answers joined per sender into records and
// the store, result replies) and the settings file reader. The discovery and the store get small
// bounds so that eviction, the total bound, the full store and the log bound all run. Every
// datagram is also read ahead as the socket's preparing threads do, and a second discovery given
// what was read must hand out exactly the records of the first.
// Input: records of [sender address, 4 bytes][length, 2 bytes little-endian][datagram bytes];
// the length 0xFFFF starts a new search instead (no datagram follows).
// Seeds: fuzz/app/corpus/; dictionary: fuzz/app/dispatch.dict.
#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "app/settings.h"
#include "inventory/deviceresult.h"
#include "inventory/devicestore.h"
#include "inventory/discovery.h"
#include "link/datagram.h"
#include "link/replydispatch.h"

// Its log lines are formatted by the AppendLogA of fuzzsupport.cpp.

namespace {
constexpr std::size_t kMaxDevices = 8;
SDiscoveryLimits SmallLimits() {
    SDiscoveryLimits limits;
    limits.maxAnswerBytes = 1024;
    limits.maxTotalBytes = 4 * CSearchAccumulator::kSenderCost + 1536;
    limits.logLinesPerKind = 4;
    return limits;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string account;
    ParseSettings(std::string_view(reinterpret_cast<const char*>(data), size), &account);

    static const std::string local = "10.77.0.1";
    static SockBufferOwner owner;
    static SockBuffer* buffer = owner.GetSockBuffer(zolink::kSockBufferSize);
    CDeviceStore store(kMaxDevices);
    CDeviceDiscovery discovery(SmallLimits());
    CDeviceStore aheadStore(kMaxDevices);
    CDeviceDiscovery ahead(SmallLimits());
    CSearchPreparer preparer(SmallLimits());
    CReplyDispatcher dispatcher;
    dispatcher.Bind(0, [&](const ReplyDatagram& r) {
        // The window takes the body up to its first zero; nothing stale may lie behind it.
        const std::string_view body(r.body);
        if (body.size() > r.bodyLength) __builtin_trap();
        const std::size_t storedBefore = store.Size();
        const SVelmoraDevice* d = discovery.OnSearchDatagram(
            r.from.sin_addr.s_addr, r.from.sin_port, body, r.isFinal != 0, local, store);
        const SVelmoraDevice* a = ahead.OnSearchDatagram(
            r.from.sin_addr.s_addr, r.from.sin_port, body, r.isFinal != 0, local, aheadStore,
            dynamic_cast<SPreparedSearchAnswer*>(r.work));
        // Read ahead or not, the same record.
        if ((d == nullptr) != (a == nullptr)) __builtin_trap();
        if (d && (d->netWorkMacAddress != a->netWorkMacAddress || d->number != a->number ||
                  d->deviceId != a->deviceId || d->netWorkType != a->netWorkType)) {
            __builtin_trap();
        }
        // A record handed out is the one the store took, and only then did the store grow.
        if (store.Size() != storedBefore + (d ? 1 : 0)) __builtin_trap();
        if (d && store.FindByMac(d->netWorkMacAddress) != d) __builtin_trap();
        if (a && aheadStore.FindByMac(a->netWorkMacAddress) != a) __builtin_trap();
        if (store.Size() > kMaxDevices) __builtin_trap();
    });
    for (std::uint8_t c = 1; c < CReplyDispatcher::kCommandCount; ++c) {
        dispatcher.Bind(c, [&](const ReplyDatagram& r) {
            SDeviceResult result;
            if (ReadDeviceResult(r.body, local, &result) == kDeviceResultOk) {
                store.FindByMac(result.netWorkMacAddress);
            }
        });
    }
    size_t at = 0;
    while (at + 6 <= size) {
        sockaddr_in from{};
        std::memcpy(&from.sin_addr.s_addr, data + at, 4);
        from.sin_port = htons(9090);
        size_t length = data[at + 4] | (size_t(data[at + 5]) << 8);
        at += 6;
        if (length == 0xFFFF) {
            discovery.Clear();
            store.Clear();
            ahead.Clear();
            aheadStore.Clear();
            preparer.Clear();
            continue;
        }
        if (length > size - at) length = size - at;
        // Read ahead from the datagram as received, as a preparing thread does.
        std::unique_ptr<DatagramWork> work = preparer.Order(data + at, length, from);
        if (work) preparer.Prepare(work.get());
        // As the window receives: the buffer cleared, then the datagram copied in.
        ClearSockBuffer(buffer);
        std::memcpy(buffer->data, data + at, length);
        buffer->length = static_cast<std::uint32_t>(length);
        dispatcher.Dispatch(buffer->data, buffer->length, buffer->capacity, from, work.get());
        at += length;
    }
    if (discovery.Accumulator().PendingTotalBytes() > SmallLimits().maxTotalBytes) __builtin_trap();
    discovery.Clear();
    return 0;
}
