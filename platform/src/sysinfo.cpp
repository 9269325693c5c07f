// Local IPv4 addresses, the single-instance lock, the executable's folder and resource paths.
#include "platform/sysinfo.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zo {

std::vector<std::string> LocalIPv4Addresses() {
    std::vector<std::string> normal;
    std::vector<std::string> loopback;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return normal;
    for (ifaddrs* it = list; it; it = it->ifa_next) {
        if (!it->ifa_addr || it->ifa_addr->sa_family != AF_INET) continue;
        if (!(it->ifa_flags & IFF_UP)) continue;
        char text[INET_ADDRSTRLEN] = {};
        const auto* sin = reinterpret_cast<const sockaddr_in*>(it->ifa_addr);
        if (!inet_ntop(AF_INET, &sin->sin_addr, text, sizeof text)) continue;
        auto& into = (it->ifa_flags & IFF_LOOPBACK) ? loopback : normal;
        if (std::find(into.begin(), into.end(), text) == into.end()) into.emplace_back(text);
    }
    freeifaddrs(list);
    // No panel answers on loopback: offered beside a real address it only finds nothing.
    return normal.empty() ? loopback : normal;
}

bool LocalAddressNetwork(const std::string& address, std::string* netmask, std::string* gateway) {
    in_addr wanted{};
    if (inet_pton(AF_INET, address.c_str(), &wanted) != 1) return false;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    std::string interface;
    std::string mask;
    for (ifaddrs* it = list; it; it = it->ifa_next) {
        if (!it->ifa_addr || it->ifa_addr->sa_family != AF_INET || !it->ifa_netmask) continue;
        const auto* sin = reinterpret_cast<const sockaddr_in*>(it->ifa_addr);
        if (sin->sin_addr.s_addr != wanted.s_addr) continue;
        char text[INET_ADDRSTRLEN] = {};
        const auto* m = reinterpret_cast<const sockaddr_in*>(it->ifa_netmask);
        if (!inet_ntop(AF_INET, &m->sin_addr, text, sizeof text)) continue;
        interface = it->ifa_name ? it->ifa_name : "";
        mask = text;
        break;
    }
    freeifaddrs(list);
    if (interface.empty()) return false;
    if (netmask) *netmask = mask;
    if (gateway) {
        QFile routes(QStringLiteral("/proc/net/route"));
        *gateway = routes.open(QIODevice::ReadOnly)
                       ? DefaultGatewayIn(routes.readAll().toStdString(), interface)
                       : std::string();
    }
    return true;
}

std::string DefaultGatewayIn(const std::string& routeTable, const std::string& interface) {
    // Columns: Iface Destination Gateway Flags ...; addresses as the 32-bit number in memory
    // order, printed in hexadecimal.
    std::size_t at = 0;
    while (at < routeTable.size()) {
        std::size_t end = routeTable.find('\n', at);
        if (end == std::string::npos) end = routeTable.size();
        const std::string line = routeTable.substr(at, end - at);
        at = end + 1;
        char name[64] = {};
        char destination[16] = {}, via[16] = {}, flags[16] = {};
        if (std::sscanf(line.c_str(), "%63s %15s %15s %15s", name, destination, via, flags) != 4) {
            continue;
        }
        constexpr unsigned kUp = 0x1, kGateway = 0x2;
        char* rest = nullptr;
        const unsigned long f = std::strtoul(flags, &rest, 16);
        if (interface != name || std::strcmp(destination, "00000000") != 0 || !rest || *rest ||
            (f & (kUp | kGateway)) != (kUp | kGateway)) {
            continue;
        }
        const unsigned long value = std::strtoul(via, &rest, 16);
        if (!rest || *rest || value == 0 || value > 0xFFFFFFFFul) continue;
        in_addr a{};
        a.s_addr = static_cast<in_addr_t>(value);
        char text[INET_ADDRSTRLEN] = {};
        if (inet_ntop(AF_INET, &a, text, sizeof text)) return text;
    }
    return std::string();
}

namespace {

// A folder of this user's own, made (0700) when missing: a folder somebody else made, a link
// planted in its place or one open to others is refused. Empty when none can be had.
QString PrivateFolder(const QString& folder) {
    const QByteArray native = QFile::encodeName(folder);
    ::mkdir(native.constData(), 0700);
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() ||
        ((st.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0)) {
        return QString();
    }
    return folder;
}

// Where the lock lives: the runtime folder; without one, a folder of ours in the user's cache
// folder (nobody else can make it first), then one in the shared temporary folder.
QString LockFolder() {
    const QString runtime = QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"));
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir()) return runtime;
    QString cache = QString::fromLocal8Bit(qgetenv("XDG_CACHE_HOME"));
    if (cache.isEmpty() && !qgetenv("HOME").isEmpty()) {
        cache = QString::fromLocal8Bit(qgetenv("HOME")) + QStringLiteral("/.cache");
    }
    if (!cache.isEmpty()) {
        ::mkdir(QFile::encodeName(cache).constData(), 0700);
        const QString ours = PrivateFolder(cache + QStringLiteral("/ZOBatchConfiguration"));
        if (!ours.isEmpty()) return ours;
    }
    return PrivateFolder(QDir::tempPath() + QStringLiteral("/zo-") + QString::number(getuid()));
}

}  // namespace

SingleInstance::SingleInstance(const QString& name) {
    const QString folder = LockFolder();
    if (folder.isEmpty()) return;  // no lock to be had: do not keep the program from starting
    m_path = folder + QLatin1Char('/') + name + QStringLiteral(".lock");
    m_fd = ::open(QFile::encodeName(m_path).constData(),
                  O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_fd < 0) return;
    if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        m_taken = (errno == EWOULDBLOCK);
        ::close(m_fd);
        m_fd = -1;
    }
}

SingleInstance::~SingleInstance() {
    if (m_fd >= 0) ::close(m_fd);
}

QString ExecutableFolder() {
    if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
    char buf[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return QString();
    buf[n] = '\0';
    return QFileInfo(QFile::decodeName(buf)).absolutePath();
}

QString ResourcePath(const QString& relative) {
    QString rel = relative;
    rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (rel.startsWith(QStringLiteral("./"))) rel.remove(0, 2);
    // rel is "res/<name>" as the windows name it; candidates below.
    const QString exe = ExecutableFolder();
    QStringList candidates{QDir::current().filePath(rel)};
    if (!exe.isEmpty()) {
        candidates << exe + QLatin1Char('/') + rel
                   << exe + QStringLiteral("/../share/zobatchconfiguration/") + rel;
    }
    for (const QString& c : candidates) {
        if (QFileInfo::exists(c)) return QDir::cleanPath(c);
    }
    return candidates.front();
}

}  // namespace zo
