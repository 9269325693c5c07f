// One line of the --record file: a received datagram as the devices saw it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "simulator.h"

namespace panelsim {

// JSON object text (no newline): seq, timeMs, from, fromPort, to, length, hex, header (command,
// isFinal, direction, bodyLength; null under 7 bytes), body (bytes above 0x7F of a body that
// is not UTF-8 appear as \u00XX), bodyUtf8, valid, error, replies.
std::string RecordLine(long long seq, long long timeMs, const uint8_t* data, size_t len,
                       const Peer& from, uint32_t to, const Verdict& verdict);

}  // namespace panelsim
