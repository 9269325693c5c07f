// BroadcastSocket between hosts in private network namespaces (run by netns-run, topology
// triple): what leaves, what arrives through the notifications, what must not, a busy consumer,
// a full receive queue; and on one host (topology single): the log lines, a second copy on the
// port, the receive buffer, and the threads (notifications under a race, sends racing a close).
#include "link/broadcast.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "link/datagram.h"
#include "link/request.h"
#include "logcapture.h"

namespace {

using namespace std::chrono_literals;

const char* Env(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0' ? v : nullptr;
}

std::uint32_t Addr(const char* dotted) {
    return inet_addr(dotted);
}

// A UDP socket of another host: made by a thread that joined that host's namespace (the socket
// stays there and may be used from any thread).
int PeerSocket(const char* ns, const char* bindAddress, std::uint16_t port) {
    int fd = -1;
    std::thread maker([&] {
        const std::string path = std::string("/run/netns/") + ns;
        const int nsFd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (nsFd < 0 || ::setns(nsFd, CLONE_NEWNET) != 0) {
            if (nsFd >= 0) ::close(nsFd);
            return;
        }
        ::close(nsFd);
        fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = Addr(bindAddress);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(fd);
            fd = -1;
        }
    });
    maker.join();
    return fd;
}

void SendText(int fd, const char* to, std::uint16_t port, const std::string& text) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = Addr(to);
    ASSERT_EQ(::sendto(fd, text.data(), text.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a),
              static_cast<ssize_t>(text.size()))
        << "to " << to << ": " << std::strerror(errno);
}

// Plays the UI thread as the window does: the callback only posts an event; on the event the
// consumer takes datagrams with TryRecvFrom until EAGAIN, then waits for the next event.
class Consumer {
public:
    explicit Consumer(BroadcastSocket& socket) : socket_(socket) {}
    ~Consumer() { socket_.CloseSocket(); }

    static void Notify(void* self) { static_cast<Consumer*>(self)->Post(); }

    // The next datagram: taken at once within an event, else after the next one; false when
    // none came within `wait`.
    bool Next(SockBuffer* buffer, std::string* text, sockaddr_in* from,
              std::chrono::milliseconds wait = 3000ms,
              std::unique_ptr<DatagramWork>* work = nullptr) {
        const auto deadline = std::chrono::steady_clock::now() + wait;
        for (;;) {
            if (inEvent_) {
                ClearSockBuffer(buffer);
                const int rc = socket_.TryRecvFrom(buffer, from, work);
                if (rc == 0) {
                    if (text != nullptr) {
                        text->assign(reinterpret_cast<char*>(buffer->data), buffer->length);
                    }
                    return true;
                }
                EXPECT_EQ(rc, EAGAIN);
                inEvent_ = false;  // acknowledged: the next datagram is notified
            }
            std::unique_lock<std::mutex> lock(mutex_);
            if (!changed_.wait_until(lock, deadline, [&] { return posted_; })) return false;
            posted_ = false;  // the event is taken off the queue
            inEvent_ = true;
        }
    }
    bool WaitCalls(int calls, std::chrono::milliseconds wait) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, wait, [&] { return calls_ >= calls; });
    }
    int Calls() {
        std::lock_guard<std::mutex> lock(mutex_);
        return calls_;
    }
    // Notifications that came while the previous one was still waiting to be handled.
    int Doubled() {
        std::lock_guard<std::mutex> lock(mutex_);
        return doubled_;
    }

private:
    void Post() {
        std::lock_guard<std::mutex> lock(mutex_);
        ++calls_;
        if (posted_) ++doubled_;
        posted_ = true;
        changed_.notify_all();
    }

    BroadcastSocket& socket_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool posted_ = false;
    bool inEvent_ = false;  // consumer side only
    int calls_ = 0;
    int doubled_ = 0;
};

// The tool's side: its socket and the UI thread it notifies.
struct Tool {
    BroadcastSocket socket;
    Consumer ui{socket};
};

// The namespace's count of datagrams the system dropped for a full receive buffer.
long RcvbufErrors() {
    std::ifstream snmp("/proc/net/snmp");
    std::string names, values;
    while (std::getline(snmp, names)) {
        if (names.rfind("Udp:", 0) != 0 || !std::getline(snmp, values)) continue;
        std::istringstream n(names), v(values);
        std::string name, value;
        while (n >> name && v >> value) {
            if (name == "RcvbufErrors") return std::stol(value);
        }
    }
    return -1;
}

// A callback that keeps the listening thread in it until released (or the socket closes): the
// listening thread then gets no CPU for its own work.
struct StalledListener {
    BroadcastSocket* socket;
    std::atomic<bool> release{false};
    std::atomic<int> calls{0};
    static void Callback(void* value) {
        auto* s = static_cast<StalledListener*>(value);
        ++s->calls;
        while (!s->release.load() && s->socket->IsRunning()) std::this_thread::sleep_for(1ms);
    }
};

// Log lines whose text begins with `prefix`.
std::vector<std::string> LinesStartingWith(const std::string& prefix) {
    std::vector<std::string> found;
    for (const CapturedLine& l : LoggedLines()) {
        if (l.text.rfind(prefix, 0) == 0) found.push_back(l.text);
    }
    return found;
}

// Datagram i of a sequence: its number in the first four bytes, then filler.
std::string Numbered(int i, std::size_t size) {
    std::string t(std::max<std::size_t>(size, sizeof i), static_cast<char>('a' + i % 26));
    std::memcpy(t.data(), &i, sizeof i);
    return t;
}
int NumberOf(const std::string& text) {
    int i = -1;
    if (text.size() >= sizeof i) std::memcpy(&i, text.data(), sizeof i);
    return i;
}

class BroadcastSocketTest : public ::testing::Test {
protected:
    void SetUp() override {
        toolAddr_ = Env("ZO_TOOL_ADDR");
        devAddr_ = Env("ZO_DEV_ADDR");
        devNs_ = Env("ZO_NETNS_DEV");
        if (toolAddr_ == nullptr || devAddr_ == nullptr || devNs_ == nullptr) {
            GTEST_SKIP() << "needs the hosts of scripts/netns-run --topology triple";
        }
        buffer_ = owner_.GetSockBuffer(zolink::kSockBufferSize);
        ClearLog();
    }
    void TearDown() override {
        for (int fd : peers_) ::close(fd);
    }
    // Opens the tool's socket on its address and port 9999 and starts its listening thread.
    void Listen(Tool& tool) {
        ASSERT_EQ(tool.socket.OpenSocket(Addr(toolAddr_), zolink::kLocalPort), 0);
        tool.socket.SetCallback(&Consumer::Notify, &tool.ui);
    }
    int Peer(const char* ns, const char* address, std::uint16_t port) {
        const int fd = PeerSocket(ns, address, port);
        EXPECT_GE(fd, 0) << "peer socket on " << address << ":" << port << " in " << ns;
        if (fd >= 0) peers_.push_back(fd);
        return fd;
    }

    const char* toolAddr_ = nullptr;
    const char* devAddr_ = nullptr;
    const char* devNs_ = nullptr;
    SockBufferOwner owner_;
    SockBuffer* buffer_ = nullptr;
    std::vector<int> peers_;
};

}  // namespace

TEST_F(BroadcastSocketTest, MissingBufferIsRefusedWithoutTouchingTheSocket) {
    BroadcastSocket socket;
    ASSERT_EQ(socket.OpenSocket(Addr(toolAddr_), zolink::kLocalPort), 0);
    EXPECT_EQ(socket.SendTo(nullptr, zolink::kDevicePort), -1);
    EXPECT_TRUE(Logged(64, "BroadcastSocket::SendTo", "invalid buffer"));
    EXPECT_TRUE(Logged(32, "BroadcastSocket::SendTo", "SendTo after, ERROR:-1"));
    EXPECT_EQ(socket.RecvFrom(nullptr), -1);
    EXPECT_TRUE(Logged(64, "BroadcastSocket::RecvFrom", "invalid buffer"));
    EXPECT_TRUE(Logged(32, "BroadcastSocket::RecvFrom", "RecvFrom after, ERROR:-1"));
    EXPECT_EQ(socket.TryRecvFrom(nullptr), -1);
    EXPECT_TRUE(Logged(64, "BroadcastSocket::TryRecvFrom", "invalid buffer"));
    ClearSockBuffer(buffer_);
    EXPECT_EQ(socket.SendTo(buffer_, zolink::kDevicePort), -1)
        << "an empty buffer holds no datagram";
    for (const CapturedLine& l : LoggedLines()) EXPECT_EQ(l.file, "broadcast");
}

TEST_F(BroadcastSocketTest, ForeignAddressFailsAtBindAndLeavesTheObjectClosed) {
    BroadcastSocket socket;
    socket.CloseSocket();  // never opened: returns normally
    EXPECT_TRUE(Logged(32, "BroadcastSocket::CloseSocket", "CloseSocket after, ERROR:0"));

    EXPECT_EQ(socket.OpenSocket(Addr("10.99.0.1"), zolink::kLocalPort), EADDRNOTAVAIL);
    EXPECT_TRUE(Logged(64, "BroadcastSocket::OpenSocket", "bind socket  fail"));
    EXPECT_TRUE(Logged(32, "BroadcastSocket::OpenSocket",
                       "OpenSocket after, ERROR:" + std::to_string(EADDRNOTAVAIL)));
    EXPECT_EQ(socket.Port(), 0);
    RequestWriter w(buffer_);
    w.Append("{\"ip\":\"%s\"}", toolAddr_);
    ASSERT_EQ(w.Finish(DeviceCommand::Search), 0);
    EXPECT_EQ(socket.SendTo(buffer_, zolink::kDevicePort), EBADF);
    EXPECT_EQ(socket.RecvFrom(buffer_), EBADF);
    EXPECT_EQ(socket.TryRecvFrom(buffer_), EBADF);

    // The same object opens normally afterwards.
    EXPECT_EQ(socket.OpenSocket(Addr(toolAddr_), zolink::kLocalPort), 0);
    EXPECT_EQ(socket.Port(), zolink::kLocalPort);
}

TEST_F(BroadcastSocketTest, RequestLeavesFromOurAddressToPort9090) {
    const int device = Peer(devNs_, "0.0.0.0", zolink::kDevicePort);
    BroadcastSocket socket;
    ASSERT_EQ(socket.OpenSocket(Addr(toolAddr_), zolink::kLocalPort), 0);
    RequestWriter w(buffer_);
    w.Append("{\"ip\":\"%s\"}", toolAddr_);
    ASSERT_EQ(w.Finish(DeviceCommand::Search), 0);
    ASSERT_EQ(socket.SendTo(buffer_, zolink::kDevicePort), 0);

    unsigned char got[128];
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    const ssize_t n =
        ::recvfrom(device, got, sizeof got, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
    ASSERT_EQ(n, static_cast<ssize_t>(buffer_->length));
    EXPECT_EQ(std::memcmp(got, buffer_->data, buffer_->length), 0);
    EXPECT_EQ(from.sin_addr.s_addr, Addr(toolAddr_));
    EXPECT_EQ(ntohs(from.sin_port), zolink::kLocalPort);
}

TEST_F(BroadcastSocketTest, DirectAndBroadcastAnswersReachTheCallbackInOrder) {
    // A factory-new panel on a foreign subnet answers by broadcast from its own address.
    const std::string devIface = Env("ZO_DEV_IFACE") ? Env("ZO_DEV_IFACE") : "";
    const std::string add =
        "ip -n " + std::string(devNs_) + " addr add 192.168.1.50/24 dev " + devIface;
    ASSERT_EQ(std::system(add.c_str()), 0);

    Tool tool;
    ASSERT_NO_FATAL_FAILURE(Listen(tool));
    BroadcastSocket& socket = tool.socket;
    Consumer& ui = tool.ui;
    EXPECT_TRUE(socket.IsRunning());

    const int device = Peer(devNs_, devAddr_, 9090);
    const int foreign = Peer(devNs_, "192.168.1.50", 9090);
    SendText(device, toolAddr_, zolink::kLocalPort, "direct");
    SendText(device, "255.255.255.255", zolink::kLocalPort, "broadcast");
    SendText(device, "10.77.255.255", zolink::kLocalPort, "subnet broadcast");
    SendText(foreign, "255.255.255.255", zolink::kLocalPort, "foreign subnet");
    SendText(device, toolAddr_, zolink::kLocalPort + 1, "other port");

    const std::pair<const char*, const char*> expected[] = {{"direct", devAddr_},
                                                            {"broadcast", devAddr_},
                                                            {"subnet broadcast", devAddr_},
                                                            {"foreign subnet", "192.168.1.50"}};
    for (const auto& [text, sender] : expected) {
        std::string got;
        sockaddr_in from{};
        ASSERT_TRUE(ui.Next(buffer_, &got, &from)) << "waiting for \"" << text << "\"";
        EXPECT_EQ(got, text);
        EXPECT_EQ(from.sin_addr.s_addr, Addr(sender)) << text;
        EXPECT_EQ(ntohs(from.sin_port), 9090) << text;
        EXPECT_EQ(buffer_->data[buffer_->length], 0) << "the text is followed by a zero";
    }
    EXPECT_FALSE(ui.Next(buffer_, nullptr, nullptr, 300ms)) << "nothing else arrives";
    EXPECT_TRUE(Logged(32, "BroadcastSocket::TryRecvFrom", "recv length:6"));
    socket.CloseSocket();
    EXPECT_TRUE(Logged(32, "BroadcastSocket::OnListen", "OnListen after"));
}

TEST_F(BroadcastSocketTest, AnswersOnAnotherInterfaceDoNotReach) {
    const char* otherNs = Env("ZO_NETNS_OTHER");
    const char* otherAddr = Env("ZO_OTHER_ADDR");
    const char* toolOtherAddr = Env("ZO_TOOL_OTHER_ADDR");
    if (otherNs == nullptr || otherAddr == nullptr || toolOtherAddr == nullptr) {
        GTEST_SKIP() << "needs the third host of netns-run --topology triple";
    }
    const char* otherIface = Env("ZO_TOOL_OTHER_IFACE");
    ASSERT_NE(otherIface, nullptr);
    Tool ours;  // on the devices' link
    ASSERT_NO_FATAL_FAILURE(Listen(ours));
    Consumer& ui = ours.ui;
    // A plain socket on the same port tied to the other link (one copy of the tool per host, so
    // not a second BroadcastSocket): proves the other host's datagrams arrive here.
    const int theirs = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(theirs, 0);
    peers_.push_back(theirs);
    const int on = 1;
    ASSERT_EQ(::setsockopt(theirs, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on), 0);
    ASSERT_EQ(::setsockopt(theirs, SOL_SOCKET, SO_BINDTODEVICE, otherIface,
                           static_cast<socklen_t>(std::strlen(otherIface))),
              0);
    timeval timeout{3, 0};
    ::setsockopt(theirs, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_port = htons(zolink::kLocalPort);
    ASSERT_EQ(::bind(theirs, reinterpret_cast<sockaddr*>(&any), sizeof any), 0);

    const int other = Peer(otherNs, otherAddr, 9090);
    SendText(other, "255.255.255.255", zolink::kLocalPort, "other broadcast");
    SendText(other, "10.78.255.255", zolink::kLocalPort, "other subnet broadcast");
    SendText(other, toolAddr_, zolink::kLocalPort, "other to our address");
    char seen[64] = {};
    ASSERT_GT(::recv(theirs, seen, sizeof seen - 1, 0), 0);
    EXPECT_STREQ(seen, "other broadcast");

    const int device = Peer(devNs_, devAddr_, 9090);
    SendText(device, "255.255.255.255", zolink::kLocalPort, "ours");
    std::string got;
    ASSERT_TRUE(ui.Next(buffer_, &got, nullptr));
    EXPECT_EQ(got, "ours") << "the first datagram notified is the one of our interface";
    EXPECT_FALSE(ui.Next(buffer_, &got, nullptr, 300ms)) << "got \"" << got << "\"";
}

TEST_F(BroadcastSocketTest, BurstIsDeliveredWholeAndInOrder) {
    Tool tool;
    ASSERT_NO_FATAL_FAILURE(Listen(tool));
    Consumer& ui = tool.ui;
    const int device = Peer(devNs_, devAddr_, 9090);

    // Two thousand answers at once, each longer than a search answer, half of them broadcast.
    constexpr int kCount = 2000;
    std::thread sender([&] {
        for (int i = 0; i < kCount; ++i) {
            std::string text = "#" + std::to_string(i) + ":" + std::string(700, 'a' + i % 26);
            SendText(device, i % 2 == 0 ? toolAddr_ : "255.255.255.255", zolink::kLocalPort, text);
        }
    });
    int received = 0;
    for (; received < kCount; ++received) {
        std::string got;
        if (!ui.Next(buffer_, &got, nullptr)) break;
        const std::string want =
            "#" + std::to_string(received) + ":" + std::string(700, 'a' + received % 26);
        if (got != want) {
            ADD_FAILURE() << "datagram " << received << " is \"" << got.substr(0, 12) << "...\"";
            break;
        }
    }
    sender.join();
    EXPECT_EQ(received, kCount);
}

TEST_F(BroadcastSocketTest, LargeDatagramsCycleThroughTheQueueIntact) {
    Tool tool;
    ASSERT_NO_FATAL_FAILURE(Listen(tool));
    Consumer& ui = tool.ui;
    const int device = Peer(devNs_, devAddr_, 9090);

    // More bytes than the queue holds, so its storage wraps; at most 200 in flight.
    constexpr int kCount = 450;
    constexpr std::size_t kSize = 50000;
    std::atomic<int> handled{0};
    std::thread sender([&] {
        for (int i = 0; i < kCount; ++i) {
            while (i - handled.load() >= 200) std::this_thread::sleep_for(1ms);
            SendText(device, toolAddr_, zolink::kLocalPort, Numbered(i, kSize + i % 7));
        }
    });
    for (int i = 0; i < kCount; ++i) {
        std::string got;
        ASSERT_TRUE(ui.Next(buffer_, &got, nullptr)) << "datagram " << i;
        ASSERT_EQ(got, Numbered(i, kSize + i % 7)) << "datagram " << i;
        handled.store(i + 1);
    }
    sender.join();
}

// The consumer is busy for half a second (a repaint, a dialog) while two thousand panels answer,
// and the socket has the receive buffer an ordinary user gets: the listening thread keeps
// draining, so nothing is lost.
TEST_F(BroadcastSocketTest, BusyConsumerWithAnOrdinaryBufferLosesNothing) {
    Tool tool;
    tool.socket.SetReceiveBufferRequest(212992);  // Debian's rmem_max
    ASSERT_NO_FATAL_FAILURE(Listen(tool));
    EXPECT_LE(tool.socket.ReceiveBufferSize(), 2 * 212992);
    const int device = Peer(devNs_, devAddr_, 9090);
    const long kernelDropsBefore = RcvbufErrors();

    constexpr int kCount = 2000;
    constexpr std::size_t kSize = 640;  // a search answer
    SendText(device, toolAddr_, zolink::kLocalPort, Numbered(0, kSize));
    ASSERT_TRUE(tool.ui.WaitCalls(1, 3000ms));
    // Paced about as fast as a segment full of panels answers (far faster than real ones), not
    // at memory speed: what is tested is that the listening thread keeps draining while the
    // consumer is busy, not how the scheduler treats a thread that a loaded machine delays.
    std::thread sender([&] {
        for (int i = 1; i < kCount; ++i) {
            SendText(device, i % 2 == 0 ? toolAddr_ : "255.255.255.255", zolink::kLocalPort,
                     Numbered(i, kSize));
            std::this_thread::sleep_for(20us);
        }
    });
    std::this_thread::sleep_for(500ms);  // busy: nothing is taken meanwhile
    int received = 0;
    for (; received < kCount; ++received) {
        std::string got;
        if (!tool.ui.Next(buffer_, &got, nullptr, 2000ms)) break;
        if (NumberOf(got) != received) {
            ADD_FAILURE() << "datagram " << received << " is number " << NumberOf(got);
            break;
        }
    }
    sender.join();
    EXPECT_EQ(received, kCount);
    EXPECT_EQ(RcvbufErrors(), kernelDropsBefore) << "the system dropped answers";
    EXPECT_TRUE(LinesStartingWith("receive queue full").empty());
    EXPECT_EQ(tool.ui.Doubled(), 0);
}

// The listening thread gets no CPU for the whole burst (here: it sits in its callback) while the
// consumer keeps taking: the consumer's takes empty the system's queue themselves, so with the
// receive buffer an ordinary user gets nothing is lost and the order holds.
TEST_F(BroadcastSocketTest, ConsumerDrainsWhileTheListeningThreadIsStalled) {
    BroadcastSocket socket;
    StalledListener stall{&socket};
    socket.SetReceiveBufferRequest(212992);  // Debian's rmem_max
    ASSERT_EQ(socket.OpenSocket(Addr(toolAddr_), zolink::kLocalPort), 0);
    socket.SetCallback(&StalledListener::Callback, &stall);
    const int device = Peer(devNs_, devAddr_, 9090);
    const long kernelDropsBefore = RcvbufErrors();

    constexpr int kCount = 3000;
    constexpr std::size_t kSize = 640;  // a search answer
    SendText(device, toolAddr_, zolink::kLocalPort, Numbered(0, kSize));
    for (int i = 0; i < 3000 && stall.calls.load() == 0; ++i) std::this_thread::sleep_for(1ms);
    ASSERT_EQ(stall.calls.load(), 1) << "the listening thread never called back";
    std::thread sender([&] {
        for (int i = 1; i < kCount; ++i) {
            SendText(device, toolAddr_, zolink::kLocalPort, Numbered(i, kSize));
            std::this_thread::sleep_for(20us);
        }
    });
    int received = 0;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (received < kCount && std::chrono::steady_clock::now() < deadline) {
        ClearSockBuffer(buffer_);
        const int rc = socket.TryRecvFrom(buffer_);
        if (rc == EAGAIN) {
            std::this_thread::sleep_for(50us);
            continue;
        }
        ASSERT_EQ(rc, 0);
        const std::string got(reinterpret_cast<char*>(buffer_->data), buffer_->length);
        ASSERT_EQ(NumberOf(got), received) << "out of order";
        ++received;
    }
    sender.join();
    EXPECT_EQ(stall.calls.load(), 1) << "the listening thread stayed in its callback";
    stall.release.store(true);
    socket.CloseSocket();
    EXPECT_EQ(received, kCount);
    EXPECT_EQ(RcvbufErrors(), kernelDropsBefore) << "the system dropped answers";
}

// While the consumer takes nothing, more datagrams arrive than the queue's bytes hold (small
// ones, each taking the least a record takes, and large ones): the rest is dropped, the drop
// reported once per burst and counted, and what was kept comes out in order. The queue is made
// small here (2 MiB: 16 384 small records) so that it fills before the system's buffer does.
TEST_F(BroadcastSocketTest, FullQueueDropsTheRestAndSaysSoOncePerBurst) {
    struct Case {
        int count;
        std::size_t size;
    };
    for (const Case c : {Case{17000, 16}, Case{400, 50000}}) {
        SCOPED_TRACE("count " + std::to_string(c.count) + ", size " + std::to_string(c.size));
        Tool tool;
        tool.socket.SetQueueBytes(2u << 20);
        ASSERT_NO_FATAL_FAILURE(Listen(tool));
        const int device = Peer(devNs_, devAddr_, 9090);
        const long kernelDropsBefore = RcvbufErrors();
        ClearLog();
        for (int i = 0; i < c.count; ++i) {
            SendText(device, toolAddr_, zolink::kLocalPort, Numbered(i, c.size));
        }
        auto reports = [] { return LinesStartingWith("receive queue full"); };
        for (int i = 0; i < 300 && reports().empty(); ++i) std::this_thread::sleep_for(10ms);
        ASSERT_EQ(reports().size(), 1u) << "one line when the burst has ended";
        unsigned dropped = 0;
        ASSERT_EQ(std::sscanf(reports()[0].c_str(), "receive queue full, %u datagrams dropped",
                              &dropped),
                  1)
            << reports()[0];
        EXPECT_TRUE(Logged(64, "BroadcastSocket::OnListen", reports()[0]));

        // A second burst while the queue is still full: a line of its own.
        for (int i = 0; i < 10; ++i) {
            SendText(device, toolAddr_, zolink::kLocalPort, Numbered(c.count + i, c.size));
        }
        for (int i = 0; i < 300 && reports().size() < 2; ++i) std::this_thread::sleep_for(10ms);
        ASSERT_EQ(reports().size(), 2u);
        EXPECT_EQ(reports()[1], "receive queue full, 10 datagrams dropped");

        int kept = 0;
        int last = -1;
        std::string got;
        while (tool.ui.Next(buffer_, &got, nullptr, 300ms)) {
            ASSERT_GT(NumberOf(got), last) << "out of order after " << last;
            last = NumberOf(got);
            ++kept;
        }
        const long kernelDrops = RcvbufErrors() - kernelDropsBefore;
        EXPECT_GT(kept, 0);
        EXPECT_GT(dropped, 0u);
        EXPECT_EQ(kept + static_cast<long>(dropped) + kernelDrops, c.count)
            << kept << " kept, " << dropped << " dropped, " << kernelDrops << " by the system";
        EXPECT_EQ(tool.socket.Drops().queue, dropped + 10u) << "every drop of the queue counted";
        if (kernelDrops == 0) {
            EXPECT_EQ(last, kept - 1) << "the first ones are kept";
        }
    }
}

// The system's drops for a full receive buffer (the listening thread stalled in its callback,
// nobody taking) are counted by the socket as the system reports them, and survive a reopening.
TEST_F(BroadcastSocketTest, TheSystemsDropsAreCounted) {
    BroadcastSocket socket;
    StalledListener stall{&socket};
    socket.SetReceiveBufferRequest(4096);
    ASSERT_EQ(socket.OpenSocket(Addr(toolAddr_), zolink::kLocalPort), 0);
    socket.SetCallback(&StalledListener::Callback, &stall);
    const int device = Peer(devNs_, devAddr_, 9090);
    const long before = RcvbufErrors();
    EXPECT_EQ(socket.Drops().Total(), 0u);
    SendText(device, toolAddr_, zolink::kLocalPort, Numbered(0, 640));
    for (int i = 0; i < 3000 && stall.calls.load() == 0; ++i) std::this_thread::sleep_for(1ms);
    ASSERT_EQ(stall.calls.load(), 1);
    for (int i = 1; i <= 200; ++i) SendText(device, toolAddr_, zolink::kLocalPort, Numbered(i, 640));
    std::this_thread::sleep_for(50ms);
    const long lost = RcvbufErrors() - before;
    ASSERT_GT(lost, 0) << "the small buffer held the whole burst";
    stall.release.store(true);
    // The count comes with the next datagram the system queues once there is room again.
    for (int i = 0; i < 300 && socket.Drops().system < static_cast<std::uint64_t>(lost); ++i) {
        while (true) {
            ClearSockBuffer(buffer_);
            if (socket.TryRecvFrom(buffer_) == EAGAIN) break;
        }
        SendText(device, toolAddr_, zolink::kLocalPort, Numbered(201 + i, 640));
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(socket.Drops().system, static_cast<std::uint64_t>(RcvbufErrors() - before));
    EXPECT_GE(socket.Drops().system, static_cast<std::uint64_t>(lost));
    EXPECT_EQ(socket.Drops().queue, 0u);
    // A new socket counts from nothing, the drops of the last one stay counted.
    const std::uint64_t counted = socket.Drops().system;
    ASSERT_EQ(socket.OpenSocket(Addr(toolAddr_), zolink::kLocalPort), 0);
    EXPECT_EQ(socket.Drops().system, counted);
    socket.CloseSocket();
}

// The socket's own lines of one operation after another, in order, with the listening thread's
// apart (they interleave with the others). The handle in "socket OK, " is shown as "#".
std::vector<std::string> SocketLines(bool listeningThread) {
    std::vector<std::string> lines;
    for (const CapturedLine& l : LoggedLines()) {
        if ((l.function == "BroadcastSocket::OnListen") != listeningThread) continue;
        // Where the system's limit is below what we ask for (no privileges) that is said too.
        if (l.text.rfind("receive buffer ", 0) == 0) continue;
        std::string text = l.text;
        const std::string handle = "socket OK, ";
        if (text.rfind(handle, 0) == 0 && text.size() > handle.size() &&
            text.find_first_not_of("0123456789", handle.size()) == std::string::npos) {
            text = handle + "#";
        }
        lines.push_back(std::to_string(l.level) + " " + l.file + " " + l.function + " " + text);
    }
    return lines;
}

TEST(BroadcastSocketLoopback, EveryOperationWritesItsEntryAndExitLines) {
    SockBufferOwner owner;
    SockBuffer* buffer = owner.GetSockBuffer(zolink::kSockBufferSize);
    const int device = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(device, 0);
    std::atomic<int> calls{0};
    {
        BroadcastSocket socket;
        ClearLog();
        ASSERT_EQ(socket.OpenSocket(Addr("127.0.0.1"), zolink::kLocalPort), 0);
        socket.SetCallback([](void* n) { ++*static_cast<std::atomic<int>*>(n); }, &calls);
        RequestWriter w(buffer);
        w.Append("{\"ip\":\"%s\"}", "127.0.0.1");
        ASSERT_EQ(w.Finish(DeviceCommand::Search), 0);
        ASSERT_EQ(socket.SendTo(buffer, zolink::kDevicePort), 0);
        SendText(device, "127.0.0.1", zolink::kLocalPort, "answer");
        for (int i = 0; i < 300 && calls.load() == 0; ++i) std::this_thread::sleep_for(10ms);
        ASSERT_GT(calls.load(), 0) << "the waiting datagram was reported";
        ClearSockBuffer(buffer);
        ASSERT_EQ(socket.RecvFrom(buffer), 0);
        EXPECT_EQ(socket.TryRecvFrom(buffer), EAGAIN);
        socket.CloseSocket();
    }
    const std::vector<std::string> expected = {
        "32 broadcast BroadcastSocket::OpenSocket OpenSocket before",
        "32 broadcast BroadcastSocket::OpenSocket socket OK, #",
        "32 broadcast BroadcastSocket::OpenSocket OpenSocket after, ERROR:0",
        "32 broadcast BroadcastSocket::SetCallback SetCallback before",
        "32 broadcast BroadcastSocket::SetCallback SetCallback after",
        "32 broadcast BroadcastSocket::SendTo SendTo before",
        "32 broadcast BroadcastSocket::SendTo SendTo after, ERROR:0",
        "32 broadcast BroadcastSocket::RecvFrom RecvFrom before",
        "32 broadcast BroadcastSocket::RecvFrom recv length:6",
        "32 broadcast BroadcastSocket::RecvFrom RecvFrom after, ERROR:0",
        "32 broadcast BroadcastSocket::TryRecvFrom TryRecvFrom before",
        "32 broadcast BroadcastSocket::TryRecvFrom recv length:-1",
        "32 broadcast BroadcastSocket::TryRecvFrom TryRecvFrom after, ERROR:" +
            std::to_string(EAGAIN),
        "32 broadcast BroadcastSocket::CloseSocket CloseSocket before",
        "32 broadcast BroadcastSocket::CloseSocket CloseSocket after, ERROR:0",
        // The destructor closes once more.
        "32 broadcast BroadcastSocket::CloseSocket CloseSocket before",
        "32 broadcast BroadcastSocket::CloseSocket CloseSocket after, ERROR:0",
    };
    EXPECT_EQ(SocketLines(false), expected);
    const std::vector<std::string> listening = {
        "32 broadcast BroadcastSocket::OnListen OnListen before",
        "32 broadcast BroadcastSocket::OnListen OnListen after",
    };
    EXPECT_EQ(SocketLines(true), listening);

    // An address that is not this host's: the socket was made, its bind fails.
    {
        BroadcastSocket socket;
        ClearLog();
        EXPECT_EQ(socket.OpenSocket(Addr("10.99.0.1"), zolink::kLocalPort), EADDRNOTAVAIL);
    }
    const std::vector<std::string> failed = {
        "32 broadcast BroadcastSocket::OpenSocket OpenSocket before",
        "32 broadcast BroadcastSocket::OpenSocket socket OK, #",
        "64 broadcast BroadcastSocket::OpenSocket bind socket  fail",
        "32 broadcast BroadcastSocket::OpenSocket OpenSocket after, ERROR:" +
            std::to_string(EADDRNOTAVAIL),
        "32 broadcast BroadcastSocket::CloseSocket CloseSocket before",
        "32 broadcast BroadcastSocket::CloseSocket CloseSocket after, ERROR:0",
    };
    EXPECT_EQ(SocketLines(false), failed);
    ::close(device);
}

// Within one host (the demo's single namespace): the loopback address sends and receives too.
TEST(BroadcastSocketLoopback, OneHostTalksToItself) {
    SockBufferOwner owner;
    SockBuffer* buffer = owner.GetSockBuffer(zolink::kSockBufferSize);
    BroadcastSocket socket;
    ASSERT_EQ(socket.OpenSocket(Addr("127.0.0.1"), zolink::kLocalPort), 0);
    const int device = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(zolink::kDevicePort);
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    ASSERT_EQ(::bind(device, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);

    RequestWriter w(buffer);
    w.Append("{\"ip\":\"%s\"}", "127.0.0.1");
    ASSERT_EQ(w.Finish(DeviceCommand::Search), 0);
    ASSERT_EQ(socket.SendTo(buffer, zolink::kDevicePort), 0);
    unsigned char got[64];
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    ASSERT_EQ(
        ::recvfrom(device, got, sizeof got, 0, reinterpret_cast<sockaddr*>(&from), &fromLength),
        static_cast<ssize_t>(buffer->length));
    EXPECT_EQ(from.sin_addr.s_addr, Addr("127.0.0.1"));

    SendText(device, "127.0.0.1", zolink::kLocalPort, "answer");
    ClearSockBuffer(buffer);
    ASSERT_EQ(socket.RecvFrom(buffer), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer->data), buffer->length), "answer");
    ClearSockBuffer(buffer);
    EXPECT_EQ(socket.RecvFrom(buffer), EAGAIN) << "nothing more: the wait ends";
    // Without a listening thread TryRecvFrom takes what waits in the system's queue itself.
    SendText(device, "127.0.0.1", zolink::kLocalPort, "second");
    ASSERT_EQ(socket.TryRecvFrom(buffer), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer->data), buffer->length), "second");
    EXPECT_EQ(socket.TryRecvFrom(buffer), EAGAIN);
    ::close(device);
}

// Bound to the wildcard address with a port of the system's choosing: everything sent to that
// port is ours.
TEST(BroadcastSocketLoopback, WildcardAddressAndChosenPort) {
    SockBufferOwner owner;
    SockBuffer* buffer = owner.GetSockBuffer(zolink::kSockBufferSize);
    BroadcastSocket socket;
    ASSERT_EQ(socket.OpenSocket(htonl(INADDR_ANY), 0), 0);
    ASSERT_NE(socket.Port(), 0);
    const int device = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(device, 0);
    SendText(device, "127.0.0.1", socket.Port(), "to the chosen port");
    ClearSockBuffer(buffer);
    ASSERT_EQ(socket.RecvFrom(buffer), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer->data), buffer->length),
              "to the chosen port");
    ::close(device);
}

// A plain socket of this host on port 9999, as another program might hold it.
int PlainSocket(const char* address, bool reuse) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    if (reuse) ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(zolink::kLocalPort);
    a.sin_addr.s_addr = Addr(address);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A second copy beside the first would take every direct answer: it is refused, whoever holds
// the port, and opens once the port is free again.
TEST(BroadcastSocketLoopback, SecondSocketOnThePortIsRefused) {
    const std::string line = "port 9999 already in use by another socket";
    {
        BroadcastSocket first;
        BroadcastSocket second;
        ASSERT_EQ(first.OpenSocket(Addr("127.0.0.1"), zolink::kLocalPort), 0);
        ClearLog();
        EXPECT_EQ(second.OpenSocket(Addr("127.0.0.1"), zolink::kLocalPort), EADDRINUSE);
        EXPECT_TRUE(Logged(64, "BroadcastSocket::OpenSocket", line));
        EXPECT_EQ(second.OpenSocket(htonl(INADDR_ANY), zolink::kLocalPort), EADDRINUSE);
        EXPECT_EQ(second.Port(), 0);
        EXPECT_EQ(second.TryRecvFrom(nullptr), -1);
        first.CloseSocket();
        EXPECT_EQ(second.OpenSocket(Addr("127.0.0.1"), zolink::kLocalPort), 0);
    }
    struct Holder {
        const char* address;
        bool reuse;
    };
    for (const Holder h : {Holder{"0.0.0.0", true}, Holder{"127.0.0.1", true},
                           Holder{"127.0.0.1", false}}) {
        SCOPED_TRACE(std::string(h.address) + (h.reuse ? " with" : " without") + " SO_REUSEADDR");
        const int fd = PlainSocket(h.address, h.reuse);
        ASSERT_GE(fd, 0);
        BroadcastSocket socket;
        ClearLog();
        EXPECT_EQ(socket.OpenSocket(Addr("127.0.0.1"), zolink::kLocalPort), EADDRINUSE);
        EXPECT_TRUE(Logged(64, "BroadcastSocket::OpenSocket", line));
        ::close(fd);
    }
}

// The receive buffer asked for as an ordinary user would is what such a user gets; one the
// system will not give is reported with the size it gave.
TEST(BroadcastSocketLoopback, ReceiveBufferRequest) {
    int limit = 0;
    std::ifstream("/proc/sys/net/core/rmem_max") >> limit;
    ASSERT_GT(limit, 0);
    BroadcastSocket socket;
    EXPECT_EQ(socket.ReceiveBufferSize(), 0);
    socket.SetReceiveBufferRequest(212992);
    ClearLog();
    ASSERT_EQ(socket.OpenSocket(Addr("127.0.0.1"), zolink::kLocalPort), 0);
    EXPECT_EQ(socket.ReceiveBufferSize(), 2 * std::min(212992, limit));
    EXPECT_TRUE(LinesStartingWith("receive buffer ").empty()) << "got what it asked for";

    const int beyond = std::min(limit, (1 << 30) / 4) * 4;
    socket.SetReceiveBufferRequest(beyond);
    ASSERT_EQ(socket.OpenSocket(Addr("127.0.0.1"), zolink::kLocalPort), 0);
    EXPECT_EQ(socket.ReceiveBufferSize(), 2 * std::min(limit, beyond));
    EXPECT_TRUE(Logged(64, "BroadcastSocket::OpenSocket",
                       "receive buffer " + std::to_string(socket.ReceiveBufferSize()) +
                           " bytes, less than the " + std::to_string(beyond) + " asked"));
    socket.CloseSocket();
    EXPECT_EQ(socket.ReceiveBufferSize(), 0);

    socket.SetReceiveBufferRequest(0);  // as large as allowed
    ASSERT_EQ(socket.OpenSocket(Addr("127.0.0.1"), zolink::kLocalPort), 0);
    EXPECT_GE(socket.ReceiveBufferSize(), 2 * std::min(212992, limit));
}

// The threads: these also run under ThreadSanitizer.
class BroadcastSocketThreads : public ::testing::Test {
protected:
    void SetUp() override {
        buffer_ = owner_.GetSockBuffer(zolink::kSockBufferSize);
        device_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(device_, 0);
        ClearLog();
    }
    void TearDown() override {
        if (device_ >= 0) ::close(device_);
        ClearLog();
    }
    void Answer(const std::string& text) {
        SendText(device_, "127.0.0.1", zolink::kLocalPort, text);
    }
    void RaceOnce(bool preparing);

    // Work that names the datagram it was made of.
    struct Numbering : DatagramWork {
        int number = -1;
        bool prepared = false;
    };
    // Makes it; records the order of the datagrams and the threads that prepare them, and
    // prepares each for `prepareTime`.
    struct NumberingPreparer : DatagramPreparer {
        std::chrono::milliseconds prepareTime{0};
        std::mutex mutex;
        std::vector<int> ordered;
        std::vector<std::thread::id> threads;
        std::atomic<int> inside{0};
        std::atomic<int> calls{0};
        std::unique_ptr<DatagramWork> Order(const unsigned char* data, std::size_t length,
                                            const sockaddr_in&) override {
            auto work = std::make_unique<Numbering>();
            work->number = NumberOf(std::string(reinterpret_cast<const char*>(data), length));
            std::lock_guard<std::mutex> lock(mutex);
            ordered.push_back(work->number);
            return work;
        }
        void Prepare(DatagramWork* work) override {
            ++inside;
            ++calls;
            if (prepareTime.count() > 0) std::this_thread::sleep_for(prepareTime);
            static_cast<Numbering*>(work)->prepared = true;
            {
                std::lock_guard<std::mutex> lock(mutex);
                threads.push_back(std::this_thread::get_id());
            }
            --inside;
        }
    };

    SockBufferOwner owner_;
    SockBuffer* buffer_ = nullptr;
    int device_ = -1;
};

TEST_F(BroadcastSocketThreads, OneNotificationOutstandingUntilEagain) {
    Tool tool;
    ASSERT_EQ(tool.socket.OpenSocket(Addr("127.0.0.1"), zolink::kLocalPort), 0);
    tool.socket.SetCallback(&Consumer::Notify, &tool.ui);
    for (int i = 0; i < 20; ++i) Answer(Numbered(i, 8));
    ASSERT_TRUE(tool.ui.WaitCalls(1, 3000ms));
    for (int i = 20; i < 25; ++i) Answer(Numbered(i, 8));
    std::this_thread::sleep_for(150ms);
    EXPECT_EQ(tool.ui.Calls(), 1) << "more datagrams, but the first notification is unanswered";

    // Taking without reaching EAGAIN acknowledges nothing.
    for (int i = 0; i < 25; ++i) {
        ClearSockBuffer(buffer_);
        ASSERT_EQ(tool.socket.TryRecvFrom(buffer_), 0) << i;
        EXPECT_EQ(NumberOf(std::string(reinterpret_cast<char*>(buffer_->data), buffer_->length)),
                  i);
    }
    Answer(Numbered(25, 8));
    std::this_thread::sleep_for(150ms);
    EXPECT_EQ(tool.ui.Calls(), 1);
    ClearSockBuffer(buffer_);
    ASSERT_EQ(tool.socket.TryRecvFrom(buffer_), 0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(tool.socket.TryRecvFrom(buffer_), EAGAIN);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 100ms) << "EAGAIN comes at once";
    std::this_thread::sleep_for(150ms);
    EXPECT_EQ(tool.ui.Calls(), 1) << "an empty queue is not notified";

    // EAGAIN re-armed it: the next datagram is notified.
    Answer(Numbered(26, 8));
    EXPECT_TRUE(tool.ui.WaitCalls(2, 3000ms));
}

// The consumer answers each event by taking until EAGAIN while answers keep arriving with
// irregular gaps, so datagrams land just before and just after its EAGAIN: none may wait
// unnotified, and never are two notifications outstanding.
TEST_F(BroadcastSocketThreads, NoWakeUpIsLostUnderARace) {
    for (const bool preparing : {false, true}) {
        SCOPED_TRACE(preparing ? "with a preparer" : "without a preparer");
        RaceOnce(preparing);
        if (HasFatalFailure()) return;
    }
}

void BroadcastSocketThreads::RaceOnce(bool preparing) {
    NumberingPreparer preparer;  // outlives the socket's threads
    Tool tool;
    ASSERT_EQ(tool.socket.OpenSocket(Addr("127.0.0.1"), zolink::kLocalPort), 0);
    if (preparing) tool.socket.SetPreparer(&preparer);
    tool.socket.SetCallback(&Consumer::Notify, &tool.ui);
    if (preparing && !tool.socket.IsPreparing()) return;  // too few CPUs for a preparing thread
    constexpr int kCount = 20000;
    std::thread sender([&] {
        std::mt19937 random(7);
        for (int i = 0; i < kCount; ++i) {
            Answer(Numbered(i, 32));
            if (random() % 4 == 0) {
                std::this_thread::sleep_for(std::chrono::microseconds(random() % 200));
            }
            if (i % 2000 == 0) ClearLog();  // the captured lines would grow without bound
        }
    });
    int received = 0;
    std::string got;
    std::unique_ptr<DatagramWork> work;
    for (; received < kCount; ++received) {
        if (!tool.ui.Next(buffer_, &got, nullptr, 2000ms, &work)) break;
        if (NumberOf(got) != received) {
            ADD_FAILURE() << "datagram " << received << " is number " << NumberOf(got);
            break;
        }
        if (work && static_cast<Numbering*>(work.get())->number != received) {
            ADD_FAILURE() << "datagram " << received << " came with the work of "
                          << static_cast<Numbering*>(work.get())->number;
            break;
        }
    }
    sender.join();
    EXPECT_EQ(received, kCount) << "a queued datagram was never notified";
    EXPECT_EQ(tool.ui.Doubled(), 0);
}

// With a preparer every datagram is ordered once, in arrival order, prepared on the socket's own
// threads, and reaches the consumer with its own work, prepared.
TEST_F(BroadcastSocketThreads, PreparedDatagramsComeInOrderWithTheirOwnWork) {
    NumberingPreparer preparer;  // outlives the socket's threads
    Tool tool;
    ASSERT_EQ(tool.socket.OpenSocket(Addr("127.0.0.1"), zolink::kLocalPort), 0);
    EXPECT_TRUE(tool.socket.SetPreparer(&preparer));
    tool.socket.SetCallback(&Consumer::Notify, &tool.ui);
    if (!tool.socket.IsPreparing()) GTEST_SKIP() << "too few CPUs for a preparing thread";
    EXPECT_FALSE(tool.socket.SetPreparer(nullptr)) << "not while the threads run";
    constexpr int kCount = 300;
    for (int i = 0; i < kCount; ++i) Answer(Numbered(i, 64));
    // The consumer takes nothing until every datagram was prepared (the preparers run at a lower
    // priority and may get a CPU late; a consumer that takes earlier rightly overtakes them, see
    // below): then each one comes with its own work.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while ((preparer.calls.load() < kCount || preparer.inside.load() > 0) &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_EQ(preparer.calls.load(), kCount) << "the preparing threads got no CPU in 20 s";
    std::this_thread::sleep_for(20ms);  // the last one's result is stored after Prepare returns
    std::string got;
    std::unique_ptr<DatagramWork> work;
    for (int i = 0; i < kCount; ++i) {
        ASSERT_TRUE(tool.ui.Next(buffer_, &got, nullptr, 3000ms, &work)) << i;
        ASSERT_EQ(NumberOf(got), i);
        ASSERT_TRUE(work) << "datagram " << i << " was prepared but came without its work";
        EXPECT_EQ(static_cast<Numbering*>(work.get())->number, i);
        EXPECT_TRUE(static_cast<Numbering*>(work.get())->prepared) << i;
    }
    tool.socket.CloseSocket();
    std::lock_guard<std::mutex> lock(preparer.mutex);
    // Once each, in order; one the consumer took as it was (the preparers behind) may be missing.
    for (std::size_t i = 1; i < preparer.ordered.size(); ++i) {
        ASSERT_GT(preparer.ordered[i], preparer.ordered[i - 1]) << "ordered out of order or twice";
    }
    for (const std::thread::id& thread : preparer.threads) {
        EXPECT_NE(thread, std::this_thread::get_id());
    }
}

// Preparers far behind hold nothing up: past a backlog the consumer takes datagrams as they are,
// still in order, and what a preparer then makes of one already taken goes nowhere;
// CloseSocket waits for the preparing calls in progress and none starts after it.
TEST_F(BroadcastSocketThreads, SlowPreparersAreOvertakenAndStoppedByClose) {
    NumberingPreparer preparer;  // outlives the socket's threads
    Tool tool;
    preparer.prepareTime = 20ms;
    ASSERT_EQ(tool.socket.OpenSocket(Addr("127.0.0.1"), zolink::kLocalPort), 0);
    tool.socket.SetPreparer(&preparer);
    tool.socket.SetCallback(&Consumer::Notify, &tool.ui);
    if (!tool.socket.IsPreparing()) GTEST_SKIP() << "too few CPUs for a preparing thread";
    constexpr int kCount = 400;  // 4 s of preparing on two threads
    for (int i = 0; i < kCount; ++i) Answer(Numbered(i, 64));
    std::string got;
    std::unique_ptr<DatagramWork> work;
    int unprepared = 0;
    constexpr int kTaken = kCount - 40;
    for (int i = 0; i < kTaken; ++i) {
        ASSERT_TRUE(tool.ui.Next(buffer_, &got, nullptr, 3000ms, &work)) << i;
        ASSERT_EQ(NumberOf(got), i);
        if (work) {
            EXPECT_EQ(static_cast<Numbering*>(work.get())->number, i);
        } else {
            ++unprepared;
        }
    }
    EXPECT_GT(unprepared, 0);
    EXPECT_LT(preparer.calls.load(), kTaken) << "the consumer waited for the preparers";
    while (preparer.inside.load() == 0) std::this_thread::sleep_for(1ms);
    tool.socket.CloseSocket();
    EXPECT_EQ(preparer.inside.load(), 0) << "CloseSocket returned with a preparer still at work";
    const int after = preparer.calls.load();
    std::this_thread::sleep_for(60ms);
    EXPECT_EQ(preparer.calls.load(), after);
}

// An upgrade worker sends while the UI thread refreshes (closes and reopens) the socket: each
// send goes out or fails with EBADF, and none reaches the descriptor number that the closed
// socket left behind (taken by a pipe here, which would answer ENOTSOCK).
TEST_F(BroadcastSocketThreads, SendsRacingCloseFailWithEbadfOnly) {
    BroadcastSocket socket;
    RequestWriter w(buffer_);
    w.Append("{\"ip\":\"%s\"}", "127.0.0.1");
    ASSERT_EQ(w.Finish(DeviceCommand::Search), 0);
    std::atomic<bool> stop{false};
    std::atomic<int> sent{0}, refused{0}, wrong{0}, lastWrong{0};
    std::thread worker([&] {
        while (!stop.load()) {
            const int rc = socket.SendTo(buffer_, zolink::kDevicePort);
            if (rc == 0) {
                ++sent;
            } else if (rc == EBADF) {
                ++refused;
            } else {
                ++wrong;
                lastWrong = rc;
            }
        }
    });
    for (int round = 0; round < 200; ++round) {
        ASSERT_EQ(socket.OpenSocket(Addr("127.0.0.1"), zolink::kLocalPort), 0);
        socket.SetCallback([](void*) {}, nullptr);
        std::this_thread::sleep_for(200us);
        socket.CloseSocket();
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        std::this_thread::sleep_for(200us);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        ClearLog();
    }
    stop.store(true);
    worker.join();
    EXPECT_EQ(wrong.load(), 0) << "last error " << lastWrong.load();
    EXPECT_GT(sent.load(), 0);
    EXPECT_GT(refused.load(), 0);
}

// A callback that breaks the rule and blocks (giving up on the stop signal) does not hold up
// CloseSocket, and after CloseSocket nothing is notified, whatever arrives.
TEST_F(BroadcastSocketThreads, CloseIsPromptAndEndsTheNotifications) {
    struct Blocking {
        BroadcastSocket* socket = nullptr;
        std::mutex mutex;
        std::condition_variable_any changed;
        int calls = 0;
        bool inside = false;
        static void Notify(void* self) {
            auto* b = static_cast<Blocking*>(self);
            std::unique_lock<std::mutex> lock(b->mutex);
            ++b->calls;
            b->inside = true;
            b->changed.notify_all();
            b->changed.wait(lock, b->socket->StopToken(), [] { return false; });
            b->inside = false;
        }
    } blocking;
    BroadcastSocket socket;
    blocking.socket = &socket;
    ASSERT_EQ(socket.OpenSocket(Addr("127.0.0.1"), zolink::kLocalPort), 0);
    socket.SetCallback(&Blocking::Notify, &blocking);
    Answer("first");
    {
        std::unique_lock<std::mutex> lock(blocking.mutex);
        ASSERT_TRUE(blocking.changed.wait_for(lock, 3s, [&] { return blocking.inside; }));
    }
    auto start = std::chrono::steady_clock::now();
    socket.CloseSocket();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    EXPECT_FALSE(socket.IsRunning());
    {
        std::lock_guard<std::mutex> lock(blocking.mutex);
        EXPECT_FALSE(blocking.inside) << "the callback in progress has ended";
    }

    // Stopping an idle listening thread is prompt too (it waits on its wake-up, not a timer),
    // and a notification never comes after CloseSocket has returned.
    Tool tool;
    ASSERT_EQ(tool.socket.OpenSocket(Addr("127.0.0.1"), zolink::kLocalPort), 0);
    tool.socket.SetCallback(&Consumer::Notify, &tool.ui);
    Answer("one");
    ASSERT_TRUE(tool.ui.WaitCalls(1, 3000ms));
    start = std::chrono::steady_clock::now();
    tool.socket.CloseSocket();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    Answer("late");
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(tool.ui.Calls(), 1);
}
