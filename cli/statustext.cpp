// The status texts zobatch can print, in English.
#include "statustext.h"

#include <cstring>

namespace {

struct StatusPair {
    const char* chinese;
    const char* english;
};

// The device result texts, the cores' transfer texts and zobatch's own failures.
constexpr StatusPair kStatusTexts[] = {
    {"成功", "Success"},
    {"用户名错误", "Wrong user name"},
    {"密码错误", "Wrong password"},
    {"不符合规范", "Not valid"},
    {"设备类型错误", "Wrong device type"},
    {"升级失败", "Upgrade failed"},
    {"格式错误", "Format error"},
    {"参数错误", "Parameter error"},
    {"发送失败", "Send failed"},
    {"已停止", "Stopped"},
    {"下载超时", "Download timed out"},
    {"未应答", "No answer"},
    {"无响应", "No answer"},
    {"未发现", "Not found"},
    {"已发送，设备未应答", "Sent, no answer"},
    {"验证成功", "Success verified"},
    {"错误", "Error"},
    {"升级完成", "Upgrade complete"},
    {"写入失败", "Write failed"},
    {"导出失败", "Export failed"},
    {"下载中止", "Download aborted"},
    {"日志不完整", "Log incomplete"},
    {"升级后未找到", "Not found after the upgrade"},
    {"版本未变", "Version unchanged"},
};

constexpr char kCodePrefix[] = "错误码";

}  // namespace

std::string EnglishStatusText(const std::string& status) {
    for (const StatusPair& p : kStatusTexts) {
        if (status == p.chinese) return p.english;
    }
    const std::size_t n = std::strlen(kCodePrefix);
    if (status.compare(0, n, kCodePrefix) == 0) return "error code " + status.substr(n);
    return status;
}
