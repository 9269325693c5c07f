// Import request and file reading.
#include "operations/importconfig.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "link/request.h"

int LoadImportFile(const std::string& path, std::string* text) {
    if (text == nullptr) return -1;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    // One byte more than a request text can take tells "too large" without reading further.
    const std::size_t limit = zolink::kMaxRequestText + 1;
    std::string out(limit + 1, '\0');
    std::size_t got = 0;
    int error = 0;
    while (got < out.size()) {
        const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errno;
            break;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (error != 0) return error;
    if (got > limit) return kImportTooLarge;
    if (got < 2) return -2;
    out.resize(got);
    *text = std::move(out);
    return 0;
}

int BuildImportRequest(SockBuffer* buffer, const OperationIdentity& identity,
                       const ImportTarget& target, std::string_view fileText) {
    if (buffer == nullptr) return -1;
    if (fileText.size() < 2) return -2;
    RequestWriter writer(buffer);
    writer.Append("{\"userName\":\"%s\",", identity.userName.c_str());
    writer.Append("\"userPassword\":\"%s\",", identity.userPassword.c_str());
    writer.Append("\"netWorkMacAddress\":\"%s\",", target.mac.c_str());
    writer.Append("\"ip\":\"%s\",", identity.localAddress.c_str());
    writer.Append("\"productModel\":\"%s\",", target.productModel.c_str());
    // The writer is bounded by the room left: a file that does not fit is refused whole.
    writer.AppendRaw(fileText.data() + 1, fileText.size() - 1);
    return writer.Finish(DeviceCommand::ImportConfig) == 0 ? 0 : kImportTooLarge;
}

int CheckImportFits(const OperationIdentity& identity, const std::vector<ImportTarget>& targets,
                    std::string_view fileText) {
    if (fileText.size() < 2) return -2;
    SockBufferOwner scratch;
    SockBuffer* buffer = scratch.GetSockBuffer(zolink::kSockBufferSize);
    if (buffer == nullptr) return ENOMEM;
    for (const ImportTarget& target : targets) {
        const int result = BuildImportRequest(buffer, identity, target, fileText);
        if (result != 0) return result;
    }
    return 0;
}
