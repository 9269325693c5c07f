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
    // Site plans: the reader's faults, the comparison with the site.
    {"序列号", "Serial number"},
    {"MAC地址", "MAC address"},
    {"IP地址", "IP address"},
    {"子网掩码", "Subnet mask"},
    {"标签", "Label"},
    {"地址%1是%2，不能用作设备地址", "Address %1 is %2 and cannot be a device's address"},
    {"地址%1与网关相同", "Address %1 equals the gateway"},
    {"MAC为%1的设备序列号是%2，不是计划的%3", "The panel with MAC %1 has serial number %2, not the planned %3"},
    {"序列号为%1的设备MAC是%2，不是计划的%3", "The panel with serial number %1 has MAC %2, not the planned %3"},
    {"文件不是UTF-8文本（请在表格程序中另存为“CSV UTF-8”）", "The file is not UTF-8 text (save it as \"CSV UTF-8\" in the spreadsheet)"},
    {"计划文件为空：没有标题行", "The plan is empty: no header row"},
    {"未知的列“%1”", "Unknown column \"%1\""},
    {"列“%1”重复", "Column \"%1\" given twice"},
    {"缺少序列号（sn）或MAC地址（mac）列", "No serial number (sn) or MAC address (mac) column"},
    {"引号没有结束", "A quote is not closed"},
    {"有%1个字段，标题只有%2列", "%1 fields, but the header has only %2 columns"},
    {"MAC地址“%1”无效", "MAC address \"%1\" is not valid"},
    {"没有序列号也没有MAC地址", "Neither a serial number nor a MAC address"},
    {"DHCP的值“%1”无效（应为yes或no）", "DHCP value \"%1\" is not valid (yes or no)"},
    {"%1“%2”不是IPv4地址", "%1 \"%2\" is not an IPv4 address"},
    {"DHCP的行不能同时给出地址", "A DHCP row cannot give addresses as well"},
    {"有IP地址但没有子网掩码", "An IP address without a subnet mask"},
    {"有子网掩码、网关或DNS但没有IP地址", "A subnet mask, gateway or DNS without an IP address"},
    {"DHCP为no但没有IP地址", "DHCP is no but there is no IP address"},
    {"序列号%1与第%2行重复", "Serial number %1 repeats line %2"},
    {"MAC地址%1与第%2行重复", "MAC address %1 repeats line %2"},
    {"地址%1与第%2行重复", "Address %1 repeats line %2"},
    {"地址%1/%2不在计划的子网%3内（第%4行）", "Address %1/%2 is outside the plan's subnet %3 (line %4)"},
    {"计划中没有设备", "The plan names no panel"},
    {"第%1行：地址%2现在属于设备%3（%4），它不会改变地址", "Line %1: address %2 is held by panel %3 (%4), which keeps it"},
    {"符合计划", "As planned"},
    {"与计划不同", "Differs"},
    {"DHCP（搜索无法确认）", "DHCP (a search cannot confirm it)"},
    {"序列号与MAC不符", "Serial number and MAC disagree"},
    {"设备的网关%1不在计划的子网%2内，计划中没有网关列",
     "The panel's gateway %1 is outside the planned subnet %2, and the plan has no gateway column"},
    {"未发现", "Not found"},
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
