// File names that come from a device (the log's fileName, deviceModel and deviceId in an export
// file name) reduced to one plain name inside the folder the operator chose, and the creation of
// such files readable by their owner alone. Qt-free.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Longest file name component the file systems take (bytes).
inline constexpr std::size_t kMaxFileNameBytes = 255;
// Longest path of a file written from device data (folder, "/" and name), in bytes: what the
// 512-byte folder and name buffers hold without their terminating zero.
inline constexpr std::size_t kMaxDevicePathBytes = 511;

// Replaces what could leave the folder or make the name unusable: "/" and "\" (both are
// separators for the devices' own Windows tools), NUL and the other control characters
// (0x01-0x1F, 0x7F) each become "_"; a name made of dots alone ("." or "..") has every dot
// replaced by "_". Everything else, UTF-8 included, stays byte for byte, so an ordinary name is
// returned unchanged. The result is cut to maxBytes on a UTF-8 character boundary (a multi-byte
// character is never split). An empty result gives `fallback` (itself reduced the same way).
std::string SafeFileName(std::string_view name, std::size_t maxBytes = kMaxFileNameBytes,
                         std::string_view fallback = "_");

// Cuts text to at most maxBytes without splitting a UTF-8 sequence.
std::string CutUtf8(std::string_view text, std::size_t maxBytes);

// folder + "/" + name (name already reduced by SafeFileName). -1 when the name is empty or not a
// plain name, ENAMETOOLONG when the path would exceed kMaxDevicePathBytes; *path untouched then.
int JoinDevicePath(std::string_view folder, std::string_view name, std::string* path);

// Opens (creating it with mode 0600) a file written from device data and returns its descriptor
// in *fd. A file that exists already is set to 0600 too (the export holds a secret); a symbolic
// link in its place is refused (ELOOP), so is anything but a regular file (EINVAL). append: keep the content and write behind it; otherwise
// empty it. 0 on success, else the errno of the failing call.
int OpenDeviceFile(const std::string& path, bool append, int* fd);

// Writes all bytes (retrying short writes and EINTR). 0 or the errno.
int WriteAll(int fd, const void* data, std::size_t size);
