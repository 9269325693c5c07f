// Configuration import: the request made of the identity members and an exported file's members,
// and the file read with a bound. Qt-free.
#pragma once

#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include "link/datagram.h"
#include "operations/identityrequest.h"

// Result of a file (or a request) too large for one datagram; the UI shows
// kImportTooLargeMessage for it. It is the system's "file too large" code.
inline constexpr int kImportTooLarge = EFBIG;
inline constexpr const char* kImportTooLargeMessage = "配置文件过大";

struct ImportTarget {
    std::string mac;
    std::string productModel;
};

// Reads the chosen file whole into *text, but never more than one request can carry: ENOENT and
// the like from open/read, kImportTooLarge when it is larger than a request text, -2 when it has
// nothing behind its first character (what the devices would get is empty: "fread fail").
int LoadImportFile(const std::string& path, std::string* text);

// {"userName":..,"userPassword":..,"netWorkMacAddress":..,"ip":..,"productModel":.., and then
// fileText from its second byte as it is, behind the header of command 6. 0 when ready;
// kImportTooLarge when it does not fit the buffer (the buffer is then empty and nothing of the
// file was copied beyond it); -2 when fileText has no second byte; -1 for a null buffer.
int BuildImportRequest(SockBuffer* buffer, const OperationIdentity& identity,
                       const ImportTarget& target, std::string_view fileText);

// 0 when the request of every target fits one datagram, else kImportTooLarge (or -2 as above):
// checked before the first request goes out, so a file is refused for all or sent to all.
int CheckImportFits(const OperationIdentity& identity, const std::vector<ImportTarget>& targets,
                    std::string_view fileText);
