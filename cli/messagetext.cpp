// The operator texts zobatch can print, in English, in the terms of the window's English form.
#include "messagetext.h"

namespace {

struct MessagePair {
    const char* chinese;
    const char* english;
};

constexpr MessagePair kMessages[] = {
    // Address change: templates of the conflict lines and of a refused batch.
    {"设备%1：地址超出范围（%2加%3超过255），未发送任何修改",
     "Device %1: address out of range (%2 plus %3 passes 255); nothing was sent"},
    {"子网掩码%1无效", "Subnet mask %1 is not valid"},
    {"设备%1：地址超出范围（%2加%3超过255）",
     "Device %1: address out of range (%2 plus %3 passes 255)"},
    {"设备%1：地址%2已被设备%3使用", "Device %1: address %2 is used by device %3"},
    {"设备%1：地址%2与设备%3重复", "Device %1: address %2 repeats device %3"},
    {"设备%1：地址%2与网关相同", "Device %1: address %2 equals the gateway"},
    {"设备%1：地址%2不在子网%3内", "Device %1: address %2 is outside the subnet %3"},
    {"设备%1：地址%2是子网的网络地址或广播地址",
     "Device %1: address %2 is the subnet's network or broadcast address"},
    {"子网掩码%1过长，子网中没有可用的主机地址",
     "Subnet mask %1 is too long: its subnet has no host addresses"},
    {"设备%1：地址%2是%3，不能用作设备地址",
     "Device %1: address %2 is %3 and cannot be a device's address"},
    {"%1%2是%3，不能使用", "%1 %2 is %3 and cannot be used"},
    {"网关%1不在子网%2内", "The gateway %1 is outside the subnet %2"},
    {"网关", "Gateway"},
    {"主DNS", "Preferred DNS"},
    {"从DNS", "Alternate DNS"},
    {"受限广播地址", "the limited broadcast address"},
    {"本网络地址（0/8）", "an address of network 0 (0/8)"},
    {"回环地址", "a loopback address"},
    {"组播地址", "a multicast address"},
    {"保留地址（240/4）", "a reserved address (240/4)"},
    {"子网的网络地址", "the subnet's network address"},
    {"子网的广播地址", "the subnet's broadcast address"},
    // Password change checks.
    {"新密码不一致", "The new passwords differ"},
    {"新旧密码不能一致", "The new password must differ from the old one"},
    // Configuration import.
    {"配置文件过大", "The configuration file is too large"},
    // Upgrade.
    {"没有升级设备", "No device to upgrade"},
    {"升级文件为空", "The upgrade package is empty"},
    {"升级设备过多", "Too many devices to upgrade"},
    {"打开升级文件失败", "Cannot open the upgrade package"},
    {"申请内存失败", "Out of memory"},
    {"发送升级请求失败", "Sending the upgrade request failed"},
    {"发送升级数据失败", "Sending the upgrade data failed"},
    {"读取升级文件失败", "Cannot read the upgrade package"},
    {"升级数据编码失败", "Encoding the upgrade data failed"},
};

}  // namespace

std::string EnglishMessage(const std::string& chinese) {
    for (const MessagePair& m : kMessages) {
        if (chinese == m.chinese) return m.english;
    }
    return chinese;
}

std::string EnglishMessage(const char* chinese) {
    return chinese ? EnglishMessage(std::string(chinese)) : std::string();
}
