// The search reply handler's path from datagram to record: per-sender joining of fragments,
// reading the answer, numbering it, with the handler's log lines. Qt-free; UI thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "inventory/device.h"
#include "inventory/searchaccumulator.h"

class CDeviceStore;

class CDeviceDiscovery {
public:
    // One search datagram body from sender (address, port). Writes the handler's log lines
    // ("InsertDevice before", "parse msg fail", "invalid msg", the answer text, "InsertDevice
    // after") under the operation name "CVelmora::ParseSearchCmd", so a caller adds none.
    // Returns the new record, numbered store size + 1 under the store's mutex, when this
    // datagram completed a valid answer for localAddress; null otherwise. The caller hands the
    // record to the store (duplicates are refused there) and the list.
    std::unique_ptr<SVelmoraDevice> OnSearchDatagram(uint32_t senderAddress, uint16_t senderPort,
                                                     std::string_view body, bool isFinal,
                                                     std::string_view localAddress,
                                                     const CDeviceStore& store);

    // Forgets half-received answers (a new search starts).
    void Clear() { m_accumulator.Clear(); }
    const CSearchAccumulator& Accumulator() const { return m_accumulator; }

private:
    CSearchAccumulator m_accumulator;
};
