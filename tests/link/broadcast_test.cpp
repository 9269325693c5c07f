// BroadcastSocket between hosts in private network namespaces (run by netns-run, topology
// triple): what leaves, what arrives through the callback, what must not, and stopping while a
// hand-off is blocked.
#include "link/broadcast.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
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

// Plays the UI thread: the callback hands readiness over and blocks until the test thread has
// received and handled the datagram, giving up when the socket stops (the documented contract).
class UiHandOff {
public:
    explicit UiHandOff(BroadcastSocket& socket) : socket_(socket) {}
    // Stops the socket first: its listening thread may be waiting inside OnReadable.
    ~UiHandOff() { socket_.CloseSocket(); }

    static void Notify(void* self) { static_cast<UiHandOff*>(self)->OnReadable(); }

    // Waits for one hand-off and receives its datagram; false when none came in time.
    bool HandleOne(SockBuffer* buffer, std::string* text, sockaddr_in* from,
                   std::chrono::milliseconds wait = 3000ms) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!changed_.wait_for(lock, wait, [&] { return pending_; })) return false;
        ClearSockBuffer(buffer);
        const int rc = socket_.RecvFrom(buffer, from);
        EXPECT_EQ(rc, 0);
        if (text != nullptr) text->assign(reinterpret_cast<char*>(buffer->data), buffer->length);
        pending_ = false;
        changed_.notify_all();
        return rc == 0;
    }
    bool WaitEntered(int calls, std::chrono::milliseconds wait) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, wait, [&] { return calls_ >= calls; });
    }
    int Calls() {
        std::lock_guard<std::mutex> lock(mutex_);
        return calls_;
    }
    bool InCallback() {
        std::lock_guard<std::mutex> lock(mutex_);
        return inCallback_;
    }

private:
    void OnReadable() {
        std::unique_lock<std::mutex> lock(mutex_);
        ++calls_;
        inCallback_ = true;
        pending_ = true;
        changed_.notify_all();
        changed_.wait(lock, socket_.StopToken(), [&] { return !pending_; });
        pending_ = false;
        inCallback_ = false;
        changed_.notify_all();
    }

    BroadcastSocket& socket_;
    std::mutex mutex_;
    std::condition_variable_any changed_;
    bool pending_ = false;
    bool inCallback_ = false;
    int calls_ = 0;
};

// The tool's side: its socket and the UI thread it hands over to.
struct Tool {
    BroadcastSocket socket;
    UiHandOff ui{socket};
};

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
        tool.socket.SetCallback(&UiHandOff::Notify, &tool.ui);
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
    UiHandOff& ui = tool.ui;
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
        ASSERT_TRUE(ui.HandleOne(buffer_, &got, &from)) << "waiting for \"" << text << "\"";
        EXPECT_EQ(got, text);
        EXPECT_EQ(from.sin_addr.s_addr, Addr(sender)) << text;
        EXPECT_EQ(ntohs(from.sin_port), 9090) << text;
        EXPECT_EQ(buffer_->data[buffer_->length], 0) << "the text is followed by a zero";
    }
    EXPECT_FALSE(ui.HandleOne(buffer_, nullptr, nullptr, 300ms)) << "nothing else arrives";
    EXPECT_TRUE(Logged(32, "BroadcastSocket::RecvFrom", "recv length:6"));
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
    Tool ours;  // on the devices' link
    ASSERT_NO_FATAL_FAILURE(Listen(ours));
    UiHandOff& ui = ours.ui;
    BroadcastSocket theirs;  // on the other link: proves the other host's datagrams arrive
    ASSERT_EQ(theirs.OpenSocket(Addr(toolOtherAddr), zolink::kLocalPort), 0);

    const int other = Peer(otherNs, otherAddr, 9090);
    SendText(other, "255.255.255.255", zolink::kLocalPort, "other broadcast");
    SendText(other, "10.78.255.255", zolink::kLocalPort, "other subnet broadcast");
    SendText(other, toolAddr_, zolink::kLocalPort, "other to our address");
    std::string got;
    ASSERT_EQ(theirs.RecvFrom(buffer_), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer_->data), buffer_->length),
              "other broadcast");

    const int device = Peer(devNs_, devAddr_, 9090);
    SendText(device, "255.255.255.255", zolink::kLocalPort, "ours");
    ASSERT_TRUE(ui.HandleOne(buffer_, &got, nullptr));
    EXPECT_EQ(got, "ours") << "the first datagram handed over is the one of our interface";
    EXPECT_FALSE(ui.HandleOne(buffer_, &got, nullptr, 300ms)) << "got \"" << got << "\"";
}

TEST_F(BroadcastSocketTest, CloseReturnsAtOnceWhileAHandOffIsBlocked) {
    Tool tool;  // the test thread never handles: the callback stays blocked
    ASSERT_NO_FATAL_FAILURE(Listen(tool));
    BroadcastSocket& socket = tool.socket;
    UiHandOff& ui = tool.ui;
    const int device = Peer(devNs_, devAddr_, 9090);
    SendText(device, toolAddr_, zolink::kLocalPort, "first");
    ASSERT_TRUE(ui.WaitEntered(1, 3000ms));
    ASSERT_TRUE(ui.InCallback());

    const auto start = std::chrono::steady_clock::now();
    socket.CloseSocket();
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, 1s) << "CloseSocket waited for the blocked hand-off";
    EXPECT_FALSE(socket.IsRunning());
    EXPECT_FALSE(ui.InCallback()) << "the callback in progress has ended";

    // Nothing more is reported, whatever arrives.
    const int calls = ui.Calls();
    for (int i = 0; i < 5; ++i) {
        SendText(device, toolAddr_, zolink::kLocalPort, "late");
        SendText(device, "255.255.255.255", zolink::kLocalPort, "late");
        std::this_thread::sleep_for(60ms);
    }
    EXPECT_EQ(ui.Calls(), calls);

    // Stopping an idle listening thread is prompt too (it waits on its wake-up, not on a timer).
    ASSERT_EQ(socket.OpenSocket(Addr(toolAddr_), zolink::kLocalPort), 0);
    socket.SetCallback(&UiHandOff::Notify, &ui);
    std::this_thread::sleep_for(50ms);
    const auto idleStart = std::chrono::steady_clock::now();
    socket.CloseSocket();
    EXPECT_LT(std::chrono::steady_clock::now() - idleStart, 1s);
}

TEST_F(BroadcastSocketTest, BurstIsDeliveredWholeAndInOrder) {
    Tool tool;
    ASSERT_NO_FATAL_FAILURE(Listen(tool));
    UiHandOff& ui = tool.ui;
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
        if (!ui.HandleOne(buffer_, &got, nullptr)) break;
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
    UiHandOff& ui = tool.ui;
    const int device = Peer(devNs_, devAddr_, 9090);

    // More bytes than the queue holds, so its storage wraps; at most 200 in flight.
    constexpr int kCount = 450;
    constexpr std::size_t kSize = 50000;
    std::atomic<int> handled{0};
    std::thread sender([&] {
        for (int i = 0; i < kCount; ++i) {
            while (i - handled.load() >= 200) std::this_thread::sleep_for(1ms);
            std::string text(kSize + i % 7, static_cast<char>('A' + i % 26));
            std::memcpy(text.data(), &i, sizeof i);
            SendText(device, toolAddr_, zolink::kLocalPort, text);
        }
    });
    for (int i = 0; i < kCount; ++i) {
        std::string got;
        ASSERT_TRUE(ui.HandleOne(buffer_, &got, nullptr)) << "datagram " << i;
        int seq = -1;
        ASSERT_EQ(got.size(), kSize + i % 7);
        std::memcpy(&seq, got.data(), sizeof seq);
        ASSERT_EQ(seq, i);
        ASSERT_EQ(got.find_first_not_of(static_cast<char>('A' + i % 26), sizeof seq),
                  std::string::npos)
            << "datagram " << i;
        handled.store(i + 1);
    }
    sender.join();
}

TEST_F(BroadcastSocketTest, FullQueueHoldsBackTheRestInOrder) {
    // While the UI thread is busy with the first datagram the rest pile up in the system's
    // buffer; once it is free they are moved into the queue until one of its limits is reached
    // (the count of entries, the bytes of its storage), and the remainder waits where it is.
    struct Case {
        int count;
        std::size_t size;
    };
    for (const Case c : {Case{17000, 16}, Case{400, 50000}}) {
        SCOPED_TRACE("count " + std::to_string(c.count) + ", size " + std::to_string(c.size));
        Tool tool;
        ASSERT_NO_FATAL_FAILURE(Listen(tool));
        const int device = Peer(devNs_, devAddr_, 9090);
        auto text = [&](int i) {
            std::string t(c.size, static_cast<char>('a' + i % 26));
            std::memcpy(t.data(), &i, sizeof i);
            return t;
        };
        SendText(device, toolAddr_, zolink::kLocalPort, text(0));
        ASSERT_TRUE(tool.ui.WaitEntered(1, 3000ms));
        for (int i = 1; i < c.count; ++i) SendText(device, toolAddr_, zolink::kLocalPort, text(i));
        std::this_thread::sleep_for(100ms);
        for (int i = 0; i < c.count; ++i) {
            std::string got;
            ASSERT_TRUE(tool.ui.HandleOne(buffer_, &got, nullptr)) << "datagram " << i;
            ASSERT_EQ(got, text(i)) << "datagram " << i;
        }
        EXPECT_FALSE(tool.ui.HandleOne(buffer_, nullptr, nullptr, 200ms)) << "nothing more";
    }
}

// The socket's own lines of one operation after another, in order, with the listening thread's
// apart (they interleave with the others). The handle in "socket OK, " is shown as "#".
std::vector<std::string> SocketLines(bool listeningThread) {
    std::vector<std::string> lines;
    for (const CapturedLine& l : LoggedLines()) {
        if ((l.function == "BroadcastSocket::OnListen") != listeningThread) continue;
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
