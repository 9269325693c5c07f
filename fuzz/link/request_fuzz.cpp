// Fuzzes the request writer with arbitrary operator text: whatever the text, the request either
// is refused whole or is one JSON object whose members are exactly those written, in order, with
// the text coming back unchanged.
#include <json/json.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "link/datagram.h"
#include "link/request.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static SockBufferOwner owner;
    static SockBuffer* buffer = owner.GetSockBuffer(zolink::kSockBufferSize);
    // Split the input at the first zero: user name, then password.
    const std::string all(reinterpret_cast<const char*>(data), size);
    const std::size_t cut = all.find('\0');
    const std::string user = all.substr(0, cut);
    const std::string password = cut == std::string::npos ? "" : all.substr(cut + 1);
    const std::string passwordText = password.substr(0, password.find('\0'));

    RequestWriter w(buffer);
    w.Append("{\"userName\":\"%s\",", user.c_str());
    w.Append("\"userPassword\":\"%s\",", passwordText.c_str());
    w.Append("\"ip\":\"%s\"}", "10.77.0.1");
    if (w.Finish(DeviceCommand::Restart) != 0) {
        if (buffer->length != 0) std::abort();
        return 0;
    }
    const DatagramHeader h = ReadDatagramHeader(buffer->data);
    if (h.bodyLength + 7 != buffer->length || h.command != 2 || h.direction != 2) std::abort();

    Json::CharReaderBuilder builder;
    builder["allowComments"] = false;
    builder["failIfExtra"] = true;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    const char* begin = reinterpret_cast<const char*>(buffer->data) + 7;
    Json::Value root;
    std::string errors;
    if (!reader->parse(begin, begin + h.bodyLength, &root, &errors)) std::abort();
    if (!root.isObject() || root.size() != 3) std::abort();
    const auto names = root.getMemberNames();  // sorted: ip, userName, userPassword
    if (names[0] != "ip" || names[1] != "userName" || names[2] != "userPassword") std::abort();
    if (root["userName"].asString() != user || root["userPassword"].asString() != passwordText)
        std::abort();
    return 0;
}
