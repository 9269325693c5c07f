// The custom prompt upload (command 11): the start request that names the file and its kind,
// then the file in numbered Base64 chunks of 32768 bytes. Qt-free; the window's upload and the
// command-line program build every datagram here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "link/datagram.h"
#include "parameters/parameterrequest.h"

inline constexpr std::uint32_t kAudioChunkSize = 32768;
inline constexpr int kAudioChunkPauseMs = 50;  // after every chunk

// The prompt an uploaded file replaces.
enum class AudioFileType : std::uint8_t { Success = 0, Fail = 1 };

// The name the device files the prompt under: the path after its last "\" or "/", or the whole
// path when it has neither.
std::string AudioFileNameOfPath(std::string_view path);

// {"userName":..,"userPassword":..,"netWorkMacAddress":..,"audioFileType":N,
// "audioFileName":..,"ip":..} behind the header of command 11, in `buffer` (cleared first);
// texts JSON-escaped. 0 when ready to send; -1 for a null buffer or a request that does not fit
// (the buffer then holds no datagram).
int BuildAudioStartRequest(SockBuffer* buffer, const ParameterRequestIdentity& identity,
                           AudioFileType type, std::string_view fileName);

// {"netWorkMacAddress":..,"number":n,"isEnd":0|1,"audioData":"<Base64>"}, the Base64 written in
// place. Same results; -1 also for a negative count or missing data.
int BuildAudioChunkRequest(SockBuffer* buffer, const std::string& mac, int number, bool isEnd,
                           const unsigned char* data, int count);

// Whether the chunk that ends at byte `end` of a file of `size` bytes is the last one. The last
// chunk is the one that reaches the size, also when it is a full one: a file of k * 32768 bytes
// ends in k chunks, the k-th flagged, and the device is never left waiting for an end that an
// empty chunk would have to bring.
inline bool IsLastAudioChunk(std::uint64_t end, std::uint64_t size) { return end >= size; }
