// Shared pieces of the transfer tests: a private temporary folder, whole-file reads, and a
// sender that keeps every datagram.
#pragma once

#include <gtest/gtest.h>
#include <json/json.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "link/datagram.h"
#include "operations/upgradestream.h"

namespace transfertest {

class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "zotransfer.XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline unsigned Mode(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return 0;
    return info.st_mode & 07777;
}

// Bytes that differ from chunk to chunk, so a chunk sent twice or out of order shows.
inline std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 7) & 0xFF);
    return bytes;
}

struct Datagram {
    DatagramHeader header;
    std::string body;
    Json::Value json;  // null when the body is not JSON
};

class CapturingSender : public IDatagramSender {
public:
    int SendTo(const SockBuffer* buffer, std::uint16_t port) override {
        EXPECT_EQ(port, zolink::kDevicePort);
        Datagram d;
        d.header = ReadDatagramHeader(buffer->data);
        d.body.assign(reinterpret_cast<const char*>(buffer->data) + zolink::kHeaderSize,
                      buffer->length - zolink::kHeaderSize);
        Json::CharReaderBuilder builder;
        std::string errors;
        std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        if (!reader->parse(d.body.data(), d.body.data() + d.body.size(), &d.json, &errors))
            d.json = Json::Value();
        sent.push_back(std::move(d));
        if (onSend) onSend(sent.back());
        return result;
    }
    std::vector<Datagram> sent;
    std::function<void(const Datagram&)> onSend;
    int result = 0;
};

}  // namespace transfertest
