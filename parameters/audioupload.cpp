// The custom prompt upload's datagrams.
#include "parameters/audioupload.h"

#include "link/request.h"

std::string AudioFileNameOfPath(std::string_view path) {
    const std::size_t cut = path.find_last_of("\\/");
    return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

int BuildAudioStartRequest(SockBuffer* buffer, const ParameterRequestIdentity& identity,
                           AudioFileType type, std::string_view fileName) {
    if (buffer == nullptr) return -1;
    const std::string name(fileName);
    RequestWriter writer(buffer);
    writer.Append("{\"userName\":\"%s\"", identity.userName.c_str());
    writer.Append(",\"userPassword\":\"%s\"", identity.userPassword.c_str());
    writer.Append(",\"netWorkMacAddress\":\"%s\"", identity.mac.c_str());
    writer.Append(",\"audioFileType\":%d", static_cast<int>(type));
    writer.Append(",\"audioFileName\":\"%s\"", name.c_str());
    writer.Append(",\"ip\":\"%s\"}", identity.localAddress.c_str());
    return writer.Finish(DeviceCommand::UploadAudio);
}

int BuildAudioChunkRequest(SockBuffer* buffer, const std::string& mac, int number, bool isEnd,
                           const unsigned char* data, int count) {
    if (buffer == nullptr || count < 0 || (data == nullptr && count > 0)) return -1;
    RequestWriter writer(buffer);
    writer.Append("{\"netWorkMacAddress\":\"%s\"", mac.c_str());
    writer.Append(",\"number\":%d", number);
    writer.Append(",\"isEnd\":%d", isEnd ? 1 : 0);
    writer.AppendRaw(",\"audioData\":\"");
    if (count > 0) writer.AppendBase64(data, count);
    writer.AppendRaw("\"}");
    return writer.Finish(DeviceCommand::UploadAudio);
}
