// The search reply handler's path: fragments, answer, record.
#include "inventory/discovery.h"

#include <zolog/zologmacro.h>

#include <cstring>

#include "link/datagram.h"

#include "inventory/devicestore.h"

namespace {
constexpr const char* kOperation = "CVelmora::ParseSearchCmd";
constexpr const char* kLineKindNames[] = {"InsertDevice before/after", "answer text", "failure"};
}  // namespace

CDeviceDiscovery::CDeviceDiscovery(const SDiscoveryLimits& limits)
    : m_accumulator(limits.maxAnswerBytes, limits.maxTotalBytes),
      m_logLinesPerKind(limits.logLinesPerKind) {}

bool CDeviceDiscovery::MayLog(LineKind kind) {
    const std::size_t count = m_lines[kind]++;
    if (count < m_logLinesPerKind) return true;
    if (count == m_logLinesPerKind) {
        ZOLOG(64, kOperation, "%zu %s lines written in this search, further ones not logged",
              m_logLinesPerKind, kLineKindNames[kind]);
    }
    return false;
}

void CDeviceDiscovery::Clear() {
    for (int kind = 0; kind < kLineKinds; ++kind) {
        if (m_lines[kind] > m_logLinesPerKind) {
            ZOLOG(64, kOperation, "%zu %s lines of the last search not logged",
                  m_lines[kind] - m_logLinesPerKind, kLineKindNames[kind]);
        }
        m_lines[kind] = 0;
    }
    m_droppedFull = 0;
    m_stats = SDiscoveryStats{};
    m_accumulator.Clear();
    std::string().swap(m_answer);
}

CSearchPreparer::CSearchPreparer(const SDiscoveryLimits& limits)
    : m_accumulator(limits.maxAnswerBytes, limits.maxTotalBytes) {}

std::unique_ptr<DatagramWork> CSearchPreparer::Order(const unsigned char* data,
                                                     std::size_t length,
                                                     const sockaddr_in& from) {
    if (m_clear.exchange(false, std::memory_order_relaxed)) m_accumulator.Clear();
    if (data == nullptr || length < zolink::kHeaderSize) return nullptr;
    const DatagramHeader header = ReadDatagramHeader(data);
    if (header.direction == zolink::kDirectionRequest ||
        header.command != static_cast<std::uint8_t>(DeviceCommand::Search)) {
        return nullptr;
    }
    // The body as the handler sees it: up to its first zero byte.
    const char* body = reinterpret_cast<const char*>(data + zolink::kHeaderSize);
    const std::size_t bodyLength = ::strnlen(body, length - zolink::kHeaderSize);
    auto prepared = std::make_unique<SPreparedSearchAnswer>();
    prepared->whole = !m_accumulator.HasPending(from.sin_addr.s_addr, from.sin_port);
    if (m_accumulator.Append(from.sin_addr.s_addr, from.sin_port,
                             std::string_view(body, bodyLength), header.isFinal != 0,
                             &prepared->text) != kSearchFragmentComplete) {
        return nullptr;
    }
    return prepared;
}

void CSearchPreparer::Prepare(DatagramWork* work) {
    auto* answer = dynamic_cast<SPreparedSearchAnswer*>(work);
    if (answer != nullptr) ReadSearchAnswerText(answer->text, &answer->read);
}

SVelmoraDevice* CDeviceDiscovery::OnSearchDatagram(uint32_t senderAddress, uint16_t senderPort,
                                                   std::string_view body, bool isFinal,
                                                   std::string_view localAddress,
                                                   CDeviceStore& store,
                                                   SPreparedSearchAnswer* prepared) {
    const bool entryExit = MayLog(kLineEntryExit);
    if (entryExit) ZOLOG(32, kOperation, "InsertDevice before");
    SVelmoraDevice* stored = nullptr;
    ++m_stats.datagrams;
    int joined;
    bool readAhead = false;
    if (prepared != nullptr && prepared->whole && isFinal &&
        !m_accumulator.HasPending(senderAddress, senderPort)) {
        // Joined once, on the preparing thread: the answer is this one body on both sides.
        m_answer.swap(prepared->text);
        joined = kSearchFragmentComplete;
        readAhead = true;
    } else {
        joined = m_accumulator.Append(senderAddress, senderPort, body, isFinal, &m_answer);
        readAhead = joined == kSearchFragmentComplete && prepared != nullptr &&
                    prepared->text == m_answer;
    }
    if (joined == kSearchFragmentPending) return stored;  // the answer goes on later
    if (joined == kSearchFragmentOverflow) {
        ++m_stats.oversized;
        if (MayLog(kLineFailure)) ZOLOG(64, kOperation, "answer too long, dropped");
    } else {
        auto device = std::make_unique<SVelmoraDevice>();
        int read;
        if (readAhead) {
            read = JudgeSearchAnswer(&prepared->read, localAddress, device.get());
            ++m_stats.readAhead;
        } else {
            read = ReadSearchAnswer(m_answer, localAddress, device.get());
        }
        ++m_stats.answers;
        if (read == kSearchAnswerOtherPc) {
            ++m_stats.otherPc;
        } else if (read != kSearchAnswerOk) {
            ++m_stats.unparsable;
        }
        if (read == kSearchAnswerNotObject) {
            if (MayLog(kLineFailure)) ZOLOG(64, kOperation, "parse msg fail");
        } else if (read == kSearchAnswerNoDeviceId) {
            if (MayLog(kLineFailure)) ZOLOG(64, kOperation, "invalid msg");
        } else {
            if (MayLog(kLineAnswer)) ZOLOG(32, kOperation, "%s", m_answer.c_str());
            if (read == kSearchAnswerBadMember && MayLog(kLineFailure)) {
                ZOLOG(64, kOperation, "invalid msg");
            }
        }
        if (read == kSearchAnswerOk) {
            ZOSmartLock lock(&store.Mutex());
            device->number = store.NextNumber();
            SVelmoraDevice* record = device.get();
            const int appended = store.Append(std::move(device));
            if (appended == kDeviceStoreAppended) {
                stored = record;
                ++m_stats.devices;
            } else if (appended == kDeviceStoreDuplicate) {
                ++m_stats.duplicates;  // known already: the stored record and its number stay
            } else {
                if (m_droppedFull++ == 0) {
                    ZOLOG(64, kOperation,
                          "device store full at %zu devices, further answers of this search "
                          "dropped",
                          store.MaxDevices());
                }
                ++m_stats.fullStore;
            }
        }
    }
    if (entryExit) ZOLOG(32, kOperation, "InsertDevice after");
    return stored;
}

int SearchRoundStartMs(std::size_t round, int waitMs) {
    static constexpr int kFixed[kFixedSearchRounds] = {0, 400, 1200};
    const int at = round < kFixedSearchRounds
                       ? kFixed[round]
                       : kFixed[kFixedSearchRounds - 1] +
                             static_cast<int>(round - kFixedSearchRounds + 1) * 800;
    return at > waitMs - 300 ? waitMs : at;
}
