// Tests of the network time client against a small TCP server of the test's own on loopback.
// Runs only inside a private network namespace (see CMakeLists).
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "zobase/zoos.h"

namespace {

// Accepts one connection, records what the client sent, answers with a fixed reply (possibly
// nothing) and keeps the connection open until the client closes it.
class TimeServer {
public:
    explicit TimeServer(std::string reply) : m_reply(std::move(reply)) {
        m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (m_listener < 0 ||
            bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            listen(m_listener, 4) != 0 ||
            getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            return;
        }
        m_port = std::to_string(ntohs(address.sin_port));
        m_thread = std::thread([this] { serve(); });
    }
    ~TimeServer() {
        if (m_thread.joinable()) {
            m_thread.join();
        }
        if (m_listener >= 0) {
            close(m_listener);
        }
    }
    const std::string& port() const { return m_port; }
    // What the client sent; valid after the client call returned.
    std::vector<unsigned char> request() {
        if (m_thread.joinable()) {
            m_thread.join();
        }
        return m_request;
    }

private:
    static bool readable(int fd, int ms) {
        pollfd entry{fd, POLLIN, 0};
        return poll(&entry, 1, ms) > 0;
    }
    void serve() {
        if (!readable(m_listener, 5000)) {
            return;
        }
        const int client = accept(m_listener, nullptr, nullptr);
        if (client < 0) {
            return;
        }
        unsigned char buffer[256];
        while (m_request.size() < ZO_OS_TIME_REQUEST_SIZE && readable(client, 3000)) {
            const ssize_t n = recv(client, buffer, sizeof(buffer), 0);
            if (n <= 0) {
                break;
            }
            m_request.insert(m_request.end(), buffer, buffer + n);
        }
        if (!m_reply.empty()) {
            send(client, m_reply.data(), m_reply.size(), MSG_NOSIGNAL);
        }
        while (readable(client, 3000) && recv(client, buffer, sizeof(buffer), 0) > 0) {
        }
        close(client);
    }

    std::string m_reply;
    int m_listener = -1;
    std::string m_port;
    std::thread m_thread;
    std::vector<unsigned char> m_request;
};

int64_t localSeconds(int year, int month, int day, int hour, int minute, int second) {
    tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    fields.tm_isdst = -1;
    return static_cast<int64_t>(mktime(&fields));
}

TEST(NetworkTime, ReadsTheTimeAfterTheFirstSpace) {
    TimeServer server("60138 23-07-12 08:30:15 50 0 0 512.3 UTC(NIST) *\n");
    ASSERT_FALSE(server.port().empty());
    int64_t utc = -1;
    const time_t before = time(nullptr);
    ASSERT_EQ(zoOS_GetUTCFromNetwork("127.0.0.1", &utc, server.port().c_str()), 1);
    EXPECT_EQ(utc, localSeconds(2023, 7, 12, 8, 30, 15));

    // The request: 48 bytes of a version 3 client, stamped with the local time.
    const std::vector<unsigned char> request = server.request();
    ASSERT_EQ(request.size(), 48u);
    const unsigned char head[12] = {0x1B, 0, 4, 0xFA, 0, 1, 0, 0, 0, 1, 0, 0};
    EXPECT_EQ(std::memcmp(request.data(), head, sizeof(head)), 0);
    for (size_t i = 12; i < 40; ++i) {
        EXPECT_EQ(request[i], 0) << "byte " << i;
    }
    const uint32_t seconds = (uint32_t{request[40]} << 24) | (uint32_t{request[41]} << 16) |
                             (uint32_t{request[42]} << 8) | request[43];
    const uint32_t expected = static_cast<uint32_t>(before + 2208988800LL);
    EXPECT_LE(seconds - expected, 2u) << "seconds since 1900, taken when the call ran";
    const uint32_t fraction = (uint32_t{request[44]} << 24) | (uint32_t{request[45]} << 16) |
                              (uint32_t{request[46]} << 8) | request[47];
    bool wholeMilliseconds = false;  // the fraction of some millisecond of the second
    for (uint32_t ms = 0; ms < 1000 && !wholeMilliseconds; ++ms) {
        const uint32_t u = ms * 1000u;
        wholeMilliseconds = fraction == u * 4294u + ((u * 1981u) >> 11);
    }
    EXPECT_TRUE(wholeMilliseconds) << fraction;
}

TEST(NetworkTime, RejectsShortMissingOrSpacelessReplies) {
    struct Case {
        const char* what;
        std::string reply;
    };
    const Case cases[] = {
        {"ten bytes", "0123456789"},
        {"nineteen bytes", "1 23-07-12 08:30:15"},
        {"no space", "23-07-12T08:30:15_NO_SPACE_AT_ALL"},
        {"nothing within the receive limit", ""},
    };
    for (const Case& c : cases) {
        TimeServer server(c.reply);
        ASSERT_FALSE(server.port().empty());
        int64_t utc = 12345;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(zoOS_GetUTCFromNetwork("127.0.0.1", &utc, server.port().c_str()), 0) << c.what;
        EXPECT_EQ(utc, 12345) << c.what;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4)) << c.what;
    }
}

// The reply is text of exactly its received length: a full 100-byte reply without a terminator
// and fields that stop at its end.
TEST(NetworkTime, ReadsNothingPastTheReply) {
    std::string reply = std::string(80, 'x') + " 24-02-29 23:59:5";
    reply += std::string(100 - reply.size(), '9');  // ends as "...23:59:59999"
    ASSERT_EQ(reply.size(), 100u);
    {
        TimeServer server(reply);
        int64_t utc = 0;
        ASSERT_EQ(zoOS_GetUTCFromNetwork("127.0.0.1", &utc, server.port().c_str()), 1);
        EXPECT_EQ(utc, localSeconds(2024, 2, 29, 23, 59, 59)) << "two digits of the seconds";
    }
    {
        TimeServer server("abcdefghijklmnopq 23-07");  // fields missing at the end stay 0
        int64_t utc = 0;
        ASSERT_EQ(zoOS_GetUTCFromNetwork("127.0.0.1", &utc, server.port().c_str()), 1);
        EXPECT_EQ(utc, localSeconds(2023, 7, 0, 0, 0, 0));
    }
}

// A process with more files open than select can watch: the client's descriptor lies beyond
// 1024 and must still be waited on properly.
TEST(NetworkTime, WorksWithManyFilesOpen) {
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    const rlimit saved = limit;
    if (limit.rlim_cur < 1200) {
        limit.rlim_cur = limit.rlim_max < 1200 ? limit.rlim_max : 1200;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    std::vector<int> filler;
    while (filler.empty() || filler.back() < 1100) {
        const int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            break;
        }
        filler.push_back(fd);
    }
    const bool enough = !filler.empty() && filler.back() >= 1100;
    {
        TimeServer server("60138 23-07-12 08:30:15 50 0 0 512.3 UTC *\n");
        int64_t utc = 0;
        if (enough && !server.port().empty()) {
            EXPECT_EQ(zoOS_GetUTCFromNetwork("127.0.0.1", &utc, server.port().c_str()), 1);
            EXPECT_EQ(utc, localSeconds(2023, 7, 12, 8, 30, 15));
        }
    }
    for (int fd : filler) {
        close(fd);
    }
    setrlimit(RLIMIT_NOFILE, &saved);
    if (!enough) {
        GTEST_SKIP() << "cannot open enough files here";
    }
}

TEST(NetworkTime, FailsWithoutAServer) {
    int64_t utc = 7;
    // A port with nothing listening: refused at once.
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    ASSERT_EQ(bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::string port = std::to_string(ntohs(address.sin_port));
    close(probe);
    EXPECT_EQ(zoOS_GetUTCFromNetwork("127.0.0.1", &utc, port.c_str()), 0);
    EXPECT_EQ(zoOS_GetUTCFromNetwork(nullptr, &utc, port.c_str()), 0);
    EXPECT_EQ(zoOS_GetUTCFromNetwork("127.0.0.1", nullptr, port.c_str()), 0);
    EXPECT_EQ(utc, 7);
}

TEST(NetworkTime, SendPacketOnAClosedSocketFails) {
    EXPECT_EQ(zoOS_SendPacket(-1), -1);
}

}  // namespace
