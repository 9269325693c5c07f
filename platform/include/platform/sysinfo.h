// Facts of the PC the program asks for: its IPv4 addresses, the lock that keeps a second copy
// of the program from starting, and the program's own folder.
#pragma once

#include <QString>
#include <string>
#include <vector>

namespace zo {

// The PC's IPv4 addresses as dotted text, in the order the system lists its interfaces, each
// once. Loopback addresses only when there is no other (no panel answers there). Empty when
// the system gives none.
std::vector<std::string> LocalIPv4Addresses();

// The network of the interface that holds the local address: its netmask and its default
// gateway, as dotted text. False when no interface holds the address; the gateway is empty when
// the interface has no default route.
bool LocalAddressNetwork(const std::string& address, std::string* netmask, std::string* gateway);
// The default gateway of interface in a routing table as the system lists it (the text of
// /proc/net/route); empty when it has none.
std::string DefaultGatewayIn(const std::string& routeTable, const std::string& interface);

// A named lock the OS releases when the process ends (flock on "<name>.lock" in
// $XDG_RUNTIME_DIR; when that is unset, in a private folder of the user's cache folder, then of
// the temporary folder).
class SingleInstance {
public:
    explicit SingleInstance(const QString& name);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when another process holds the lock of this name.
    bool AlreadyRunning() const { return m_taken; }
    // Path of the lock file.
    const QString& Path() const { return m_path; }

private:
    int m_fd = -1;
    bool m_taken = false;
    QString m_path;
};

// Folder of the running executable (without a trailing slash); empty when unknown.
QString ExecutableFolder();

// Path of a resource: "res/<name>" below the working folder when it exists there, else beside
// the executable (<exe>/res, then the installed <exe>/../share/zobatchconfiguration/res).
// Accepts "\" as separator and a leading ".\". The first candidate when none exists.
QString ResourcePath(const QString& relative);

}  // namespace zo
