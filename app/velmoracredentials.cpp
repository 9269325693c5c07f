// The operator's side of the main window: the local addresses and the chosen one, the user name
// and password edits read for every operation, the settings file and the password's "查看".
#include <unistd.h>
#include <zolog/zologmacro.h>

#include <QComboBox>
#include <QLineEdit>
#include <cstring>
#include <string>
#include <vector>

#include "app/settings.h"
#include "app/velmorawin.h"
#include "platform/sysinfo.h"
#include "platform/text.h"
#include "platform/uiseam.h"

using namespace zo;

namespace {

// Copies text with its terminating zero when it fits below size. 0, or -1 when it does not.
int CopyBounded(const std::string& text, char* buffer, std::size_t size) {
    if (text.size() >= size) return -1;
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    return 0;
}

}  // namespace

void CVelmora::GetLocalIp() {
    ZOLOG(32, "CVelmora::GetLocalIp", "GetLocalIp before");
    char host[65] = {};
    gethostname(host, sizeof host - 1);
    ZOLOG(32, "CVelmora::GetLocalIp", "windows name:%s", host);
    const std::vector<std::string> addresses = LocalIPv4Addresses();
    if (addresses.empty()) return;
    auto* combo = Item<QComboBox>(IDC_LOCAL_ADDRESS);
    for (const std::string& a : addresses) {
        ZOLOG(32, "CVelmora::GetLocalIp", "%s", a.c_str());
        if (localAddress.empty()) localAddress = a;
        if (combo) combo->addItem(QString::fromStdString(a));
    }
    if (combo && combo->count() > 0) combo->setCurrentIndex(0);
    ZOLOG(32, "CVelmora::GetLocalIp", "GetLocalIp after");
}

void CVelmora::OnCbnSelchangeCombo1() {
    auto* combo = Item<QComboBox>(IDC_LOCAL_ADDRESS);
    char* text = CTSTR2STR(combo ? combo->currentText() : QString());
    if (text) {
        localAddress = text;
        delete[] text;
    } else {
        ZOLOG(64, "CVelmora::OnCbnSelchangeCombo1", "CTSTR2STR fail");
    }
}

int CVelmora::GetLocalAddress(char* buffer, std::size_t size) {
    if (!buffer) return -1;
    auto* combo = Item<QComboBox>(IDC_LOCAL_ADDRESS);
    // No address could be found: nothing may be sent with an empty one.
    if (!combo || combo->currentIndex() < 0) return -1;
    return CopyBounded(ToAnsi(combo->currentText()), buffer, size);
}

int CVelmora::GetEditContent(int controlId, char* buffer, std::size_t size) {
    ZOLOG_SCOPE(scope, "CVelmora::GetEditContent");
    int result = 0;
    if (!buffer || size == 0) {
        result = -1;
        ZOLOG(64, "CVelmora::GetEditContent", "invalid param");
    } else {
        const QString text = GetDlgItemText(controlId);
        if (text.isEmpty()) {
            result = -2;
            ZOLOG(64, "CVelmora::GetEditContent", "%d is empty", controlId);
        } else {
            const std::string narrow = ToAnsi(text);
            if (CopyBounded(narrow, buffer, size) != 0) {
                result = -1;
                ZOLOG(64, "CVelmora::GetEditContent", "input buffer < %d",
                      static_cast<int>(narrow.size()));
            }
        }
    }
    scope.SetResult(result);
    return result;
}

int CVelmora::GetUserInfor(char* userName, std::size_t userNameSize, char* password,
                           std::size_t passwordSize, char* address, std::size_t addressSize) {
    ZOLOG(32, "CVelmora::GetUserInfor", "GetUserInfor before");
    int result = 0;
    if (!userName || !password || !address) {
        result = -1;
        ZOLOG(64, "CVelmora::GetUserInfor", "invalid input param");
    } else if ((result = GetLocalAddress(address, addressSize)) != 0) {
        MessageBox(this, QString::fromUtf8("读取IP地址错误"), QString::fromUtf8("提示"),
                   MB_ICONERROR);
        ZOLOG(64, "CVelmora::GetUserInfor", "GetLocalAddress fail, ERROR:%d", result);
    } else if ((result = GetEditContent(IDC_EDIT_USER, userName, userNameSize)) != 0) {
        // Say what is missing: an empty edit is not a wrong name.
        MessageBox(this, QString::fromUtf8(result == -2 ? "请输入设备用户名" : "用户名过长"),
                   QString::fromUtf8("提示"), MB_ICONERROR);
        ZOLOG(64, "CVelmora::GetUserInfor", "GetEditContent fail, ERROR:%d", result);
    } else if ((result = GetEditContent(IDC_EDIT_PASSWORD, password, passwordSize)) != 0) {
        MessageBox(this, QString::fromUtf8(result == -2 ? "请输入设备密码" : "密码过长"),
                   QString::fromUtf8("提示"), MB_ICONERROR);
        ZOLOG(64, "CVelmora::GetUserInfor", "GetEditContent fail, ERROR:%d", result);
    }
    ZOLOG(32, "CVelmora::GetUserInfor", "GetUserInfor after\xEF\xBC\x8C ERROR:%d", result);
    return result;
}

void CVelmora::ReadConfig() {
    std::string account;
    const int r = ReadSettingsFile(kSettingsPath, &account);
    if (r == kSettingsCannotOpen) {
        ZOLOG(64, "CVelmora::ReadConfig", "open config file fail");
        return;
    }
    if (r == kSettingsNotJson) {
        ZOLOG(64, "CVelmora::ReadConfig", "parse config file fail");
        return;
    }
    savedAccount = account;
    SetDlgItemText(IDC_EDIT_USER, FromAnsi(account));
}

void CVelmora::WriteConfig() {
    char* text = CTSTR2STR(GetDlgItemText(IDC_EDIT_USER));
    if (!text) return;
    const int r = WriteSettingsFile(kSettingsPath, text);
    delete[] text;
    if (r != 0) ZOLOG(64, "CVelmora::WriteConfig", "open config file fail");
}

void CVelmora::OnBnClickedButton_See() {
    if (m_showPassword) return;
    m_showPassword = true;
    SetPasswordChar(Item<QLineEdit>(IDC_EDIT_PASSWORD), QChar());
    SetTimer(kPasswordTimer, 1000);
}
