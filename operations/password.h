// Password change of the checked devices (button 1027) and of one device (the device settings
// dialog). The login sent is the main window's user name with the old password typed in the
// dialog.
#pragma once

#include <string>

class IOperationHost;
struct SVelmoraDevice;

// One password change request for device; the user name and the local address are read now.
// 0 when sent; -1 for a null argument, a missing socket buffer or a request that does not fit;
// otherwise the error of the local address read, of the user name read (shown as
// "读取用户名失败") or of the send.
int ResetPassword(IOperationHost& host, const char* userPassword, const char* newPassword,
                  const SVelmoraDevice* device);

// The batch handler: the last request's result (0 when nothing was sent), 1 when cancelled, or
// the error of the reads that come first.
int ChangeCheckedPasswords(IOperationHost& host);

// The dialog for one device, then ResetPassword. 1 when cancelled.
int ChangeDevicePassword(IOperationHost& host, const SVelmoraDevice& device);

// The devices' replies (command 5) into their rows, with the handler's log lines.
void ParseResetPasswordReply(IOperationHost& host, const char* body, int isFinal);
