// File names that come from a device (the log's fileName, deviceModel and deviceId in an export
// file name) reduced to one plain name inside the folder the operator chose, and the creation of
// such files readable by their owner alone. Qt-free.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// Writes all bytes (retrying short writes and EINTR). 0 or the errno.
int WriteAll(int fd, const void* data, std::size_t size);

// ---- One name per device within a batch ----

// What one device of a batch would be called: `plain` (e.g. MODEL_ID) where no other device of
// the batch comes to the same name, `distinct` (the plain name with the device's MAC) where one
// does. Both are stems: the extension is added by UniqueDeviceNames.
struct DeviceNameChoice {
    std::string plain;
    std::string distinct;
};

// One file name per choice, in the choices' order, no two of them equal even where ASCII case
// is not told apart (a FAT or exFAT stick, where installers often take the files). A choice
// gets plain + extension when its plain stem is nobody else's; otherwise distinct + extension,
// and where that is still taken (two MACs that read the same once cleaned) distinct + "_2",
// "_3"... + extension, the stem cut on a UTF-8 boundary so that every name stays within
// maxBytes.
std::vector<std::string> UniqueDeviceNames(const std::vector<DeviceNameChoice>& choices,
                                           std::string_view extension,
                                           std::size_t maxBytes = kMaxFileNameBytes);

// ---- Writing a file whole or not at all ----

// Suffix of the file a download or export is written into before it takes its final name.
inline constexpr std::string_view kPartialSuffix = ".partial";

// name + ".partial", name cut (on a UTF-8 boundary) so that the result stays one component.
std::string PartialFileName(std::string_view name);

// Opens a folder that files of device data go into and returns its descriptor in *fd; every
// file is then made relative to it, so the folder cannot be swapped for another under the
// writes. refuseLink: the folder itself must not be a symbolic link (ELOOP), as a per-device
// folder inside the operator's must not be; the operator's own choice may be one. ENOTDIR for
// anything but a folder. 0 or the errno.
int OpenDeviceFolder(const std::string& path, bool refuseLink, int* fd);

// Writes one file of device data so that its final name only ever holds a whole file: the
// bytes go into NAME.partial in the same folder (made afresh with mode 0600; whatever had that
// name is replaced, a link is never followed), and Commit() flushes it to the disk and renames
// it over NAME. A file that could not be completed is removed, so a full disk leaves neither a
// 0-byte nor a cut file under NAME, and an earlier whole file of that name stays as it was.
// Not thread-safe: one thread writes through one writer.
class CDeviceFileWriter {
public:
    CDeviceFileWriter() = default;
    ~CDeviceFileWriter();  // discards what is still open
    CDeviceFileWriter(const CDeviceFileWriter&) = delete;
    CDeviceFileWriter& operator=(const CDeviceFileWriter&) = delete;

    // folder + "/" + name, name a plain name (SafeFileName; the caller bounds the path where it
    // must, JoinDevicePath). 0, or the errno (ELOOP for a folder that is a link where refused);
    // -1 for a name that is not plain. Nothing is left behind on failure.
    int Open(const std::string& folder, const std::string& name, bool refuseFolderLink = false);
    // Every byte or the errno (the writer stays open: Discard or Keep it).
    int Write(const void* data, std::size_t size);
    // 0 once NAME holds the whole file; otherwise the errno of the failing write-back, close or
    // rename, and the partial file is gone.
    int Commit();
    // Closes and removes the partial file.
    void Discard();
    // Closes and leaves the bytes written so far as NAME.partial: 0, or the errno of the close
    // (the file is then removed).
    int Keep();

    bool IsOpen() const { return m_fd >= 0; }
    std::uint64_t Written() const { return m_written; }
    // folder/NAME and folder/NAME.partial (empty before Open).
    const std::string& Path() const { return m_path; }
    const std::string& PartialPath() const { return m_partialPath; }

private:
    void CloseAll();

    int m_folderFd = -1;
    int m_fd = -1;
    std::string m_name, m_partialName, m_path, m_partialPath;
    std::uint64_t m_written = 0;
};

// One file written whole through CDeviceFileWriter: folder/name holds content, or nothing of
// it. 0 or the errno.
int WriteDeviceFile(const std::string& folder, const std::string& name, std::string_view content,
                    bool refuseFolderLink = false);
