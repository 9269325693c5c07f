// Standard output that keeps why a write failed, and the standard descriptors held open.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "batchoutput.h"

namespace {

bool IsOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1 || errno != EBADF; }

// Puts /dev/null on the number `fd`. False when it cannot be had.
bool HoldOnNull(int fd) {
    const int null = ::open("/dev/null", O_RDWR);
    if (null < 0) return false;
    if (null == fd) return true;
    const bool held = ::dup2(null, fd) == fd;
    ::close(null);
    return held;
}

}  // namespace

void HoldStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd)
        if (!IsOpen(fd)) HoldOnNull(fd);
}

CCheckedOutput::CCheckedOutput(int fd) : m_fd(fd) {
    if (!IsOpen(fd)) {
        m_notOpen = true;
        HoldOnNull(fd);
    }
    cookie_io_functions_t io{};
    io.write = &CCheckedOutput::Write;
    io.close = &CCheckedOutput::CloseDescriptor;
    m_stream = fopencookie(this, "w", io);
    // The buffering stdio gives standard output: by line on a terminal, by block otherwise.
    if (m_stream != nullptr)
        std::setvbuf(m_stream, nullptr, isatty(fd) == 1 ? _IOLBF : _IOFBF, BUFSIZ);
}

CCheckedOutput::~CCheckedOutput() { Close(); }

ssize_t CCheckedOutput::Write(void* cookie, const char* data, std::size_t size) {
    auto* self = static_cast<CCheckedOutput*>(cookie);
    if (self->m_notOpen) {
        if (self->m_error == 0) self->m_error = EBADF;
        return 0;
    }
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(self->m_fd, data + done, size - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A descriptor left non-blocking by whoever started us: wait until it takes more.
            pollfd ready{self->m_fd, POLLOUT, 0};
            if (::poll(&ready, 1, -1) >= 0 || errno == EINTR) continue;
        }
        if (self->m_error == 0) self->m_error = n < 0 ? errno : EIO;
        break;
    }
    // Fewer bytes than asked sets the stream's error flag.
    return static_cast<ssize_t>(done);
}

int CCheckedOutput::CloseDescriptor(void* cookie) {
    auto* self = static_cast<CCheckedOutput*>(cookie);
    if (self->m_notOpen) {
        ::close(self->m_fd);  // our /dev/null
        return 0;
    }
    // A file system that writes late (NFS, a quota) reports it here. EINTR leaves the
    // descriptor closed on Linux: nothing to repeat.
    if (::close(self->m_fd) != 0 && errno != EINTR) {
        if (self->m_error == 0) self->m_error = errno;
        return -1;
    }
    return 0;
}

int CCheckedOutput::Close() {
    if (m_closed) return m_error;
    m_closed = true;
    if (m_stream == nullptr) {
        if (::close(m_fd) != 0 && errno != EINTR && !m_notOpen) m_error = errno;
        return m_error;
    }
    const bool flushed = std::fflush(m_stream) == 0;
    const bool clean = std::ferror(m_stream) == 0;
    const bool closed = std::fclose(m_stream) == 0;
    m_stream = nullptr;
    if ((!flushed || !clean || !closed) && m_error == 0) m_error = EIO;
    return m_error;
}

int ExitCodeAfterWriting(int code, int writeError, std::FILE* err) {
    if (writeError == 0) return code;
    std::fprintf(err, "zobatch: cannot write the results: %s\n", std::strerror(writeError));
    std::fflush(err);
    return code == kExitOk ? kExitDeviceError : code;
}
