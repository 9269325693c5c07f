// The search reply handler's path: fragments, answer, record.
#include "inventory/discovery.h"

#include <zolog/zologmacro.h>

#include <string>

#include "inventory/devicestore.h"

namespace {
constexpr const char* kOperation = "CVelmora::ParseSearchCmd";
}

std::unique_ptr<SVelmoraDevice> CDeviceDiscovery::OnSearchDatagram(
    uint32_t senderAddress, uint16_t senderPort, std::string_view body, bool isFinal,
    std::string_view localAddress, const CDeviceStore& store) {
    ZOLOG(32, kOperation, "InsertDevice before");
    std::unique_ptr<SVelmoraDevice> device;
    std::string answer;
    const int joined = m_accumulator.Append(senderAddress, senderPort, body, isFinal, &answer);
    if (joined == kSearchFragmentPending) return device;  // the answer goes on later
    if (joined == kSearchFragmentOverflow) {
        ZOLOG(64, kOperation, "answer too long, dropped");
    } else {
        device = std::make_unique<SVelmoraDevice>();
        const int read = ReadSearchAnswer(answer, localAddress, device.get());
        if (read == kSearchAnswerNotObject) {
            ZOLOG(64, kOperation, "parse msg fail");
        } else if (read == kSearchAnswerNoDeviceId) {
            ZOLOG(64, kOperation, "invalid msg");
        } else {
            ZOLOG(32, kOperation, "%s", answer.c_str());
            if (read == kSearchAnswerBadMember) ZOLOG(64, kOperation, "invalid msg");
        }
        if (read == kSearchAnswerOk) {
            ZOSmartLock lock(&store.Mutex());
            device->number = store.NextNumber();
        } else {
            device.reset();
        }
    }
    ZOLOG(32, kOperation, "InsertDevice after");
    return device;
}
