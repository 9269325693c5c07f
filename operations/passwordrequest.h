// The device password change (command 5): the operator's user name with the old password typed
// in the dialog as the login, and the new password. Qt-free.
#pragma once

#include <string>

#include "link/datagram.h"

struct SVelmoraDevice;

// Narrow (code page 936) texts, as the dialog or a command line got them.
struct PasswordChange {
    std::string userName;     // the main window's user name, not the account of a device dialog
    std::string oldPassword;  // sent as userPassword; may be empty
    std::string newPassword;
};

// Checks of the dialog's three fields before a change is accepted.
enum PasswordChangeCheck : int {
    kPasswordChangeOk = 0,
    kPasswordChangeMismatch = 1,   // "新密码不一致": new password and its confirmation differ
    kPasswordChangeUnchanged = 2,  // "新旧密码不能一致": also when both are empty
};
int CheckPasswordChange(const std::string& oldPassword, const std::string& newPassword,
                        const std::string& confirmation);
// The operator text of a refused check (UTF-8); empty for kPasswordChangeOk.
const char* PasswordChangeCheckText(int check);

// Builds {"userName":..,"userPassword":<old>,"netWorkMacAddress":..,"newPassword":..,"ip":..} in
// `buffer` (cleared first). 0 when ready to send; -1 for a null buffer or a request that does not
// fit (the buffer then holds no datagram).
int BuildPasswordRequest(SockBuffer* buffer, const PasswordChange& change,
                         const std::string& localAddress, const SVelmoraDevice& device);
