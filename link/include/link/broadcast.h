// BroadcastSocket: the tool's one UDP endpoint. Sends requests from the chosen local address to
// 255.255.255.255, receives the answers, and runs the listening thread that reports them.
#pragma once

#include <netinet/in.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

#include "link/datagram.h"

// Called on the listening thread, once per waiting datagram, with the user value given to
// SetCallback.
using ReadableCallback = void (*)(void* userValue);

// Results are 0 for success, -1 for a missing buffer argument, otherwise the errno of the
// failing call (binding an address that is not one of this host's gives EADDRNOTAVAIL).
// Every operation logs its entry and exit lines under "BroadcastSocket::<Operation>".
//
// Receiving. The chosen address is bound first, so an address that is not this host's fails
// with the system's error; the socket then kept is bound to the same port on the wildcard
// address and to the chosen address's interface, and keeps only what arrived on that interface
// addressed to the chosen address or broadcast (to 255.255.255.255 or the subnet's broadcast
// address). So both direct and broadcast answers of that interface are received, in the order
// they arrived, and nothing from other interfaces; requests leave from the chosen address.
// Whenever the socket is readable the listening thread moves every waiting datagram into a
// bounded queue of reusable buffers (a burst of thousands of answers cannot overflow the
// system's receive buffer while the UI thread handles one), then calls the callback once per
// queued datagram. RecvFrom takes the oldest queued datagram. Nothing is allocated per datagram:
// the pool is made by the first successful OpenSocket and kept.
//
// The hand-off contract. The callback may block until the UI thread has read and handled the
// datagram, but it must give up as soon as the socket stops: CloseSocket first requests a stop
// (IsRunning() turns false and StopToken() is signalled), then joins the listening thread. A
// callback that waits with std::condition_variable_any::wait(lock, socket.StopToken(), pred) or
// polls IsRunning() in steps of a few milliseconds lets CloseSocket return at once. Once
// CloseSocket has returned no callback runs, and none starts, until the next SetCallback.
//
// Threads: the UI thread calls every operation; the listening thread runs only the callback.
// CloseSocket must not be called from inside the callback.
class BroadcastSocket {
public:
    BroadcastSocket();
    ~BroadcastSocket();  // CloseSocket
    BroadcastSocket(const BroadcastSocket&) = delete;
    BroadcastSocket& operator=(const BroadcastSocket&) = delete;

    // address: local IPv4 address in network byte order (what inet_addr gives); port: local port
    // (9999; 0 lets the system choose, see Port()). A failure leaves the object Closed.
    int OpenSocket(std::uint32_t address, std::uint16_t port);
    // Stops and joins the listening thread and closes the sockets. Any state, also repeatedly.
    void CloseSocket();
    // Sends buffer->length bytes of buffer->data as one datagram to 255.255.255.255:port.
    // -1 without a buffer, or when it holds no datagram (length 0 or above capacity).
    int SendTo(const SockBuffer* buffer, std::uint16_t port);
    // Moves the oldest received datagram into buffer->data and sets buffer->length; `from`, when
    // given, gets the sender's address. With nothing queued it waits up to 1 s for a datagram
    // and then gives EAGAIN. A datagram longer than the capacity is dropped with EMSGSIZE.
    // -1 without a buffer; EBADF when the socket is Closed.
    int RecvFrom(SockBuffer* buffer, sockaddr_in* from = nullptr);
    // Stores both and starts the listening thread (a previous one is stopped first).
    void SetCallback(ReadableCallback callback, void* userValue);

    // True from SetCallback until CloseSocket starts; safe from any thread.
    bool IsRunning() const { return running_.load(); }
    // Signalled when CloseSocket starts; valid for the callback to wait on.
    std::stop_token StopToken() const { return stop_.get_token(); }
    // The bound port, 0 while Closed.
    std::uint16_t Port() const { return port_; }

private:
    struct Entry {
        std::uint32_t offset;
        std::uint32_t length;
        sockaddr_in from;
    };
    struct Staged;

    void OnListen();
    int MakeSocket(int* fd, bool kept);
    void StopListening();
    void CloseSockets();
    bool AllocatePool();
    // Moves every waiting datagram into the queue (until EAGAIN or the queue is full). Needs
    // mutex_.
    void DrainLocked();
    int ReadBatch(Staged* staged);
    bool PushLocked(const unsigned char* data, std::uint32_t length, const sockaddr_in& from);
    void WaitReadable(int timeoutMs) const;

    int socket_ = -1;  // wildcard address and our port, tied to the chosen interface
    int wakeFd_ = -1;  // eventfd that ends a wait of the listening thread at once
    std::uint16_t port_ = 0;
    std::uint32_t address_ = 0;          // network byte order
    std::uint32_t subnetBroadcast_ = 0;  // network byte order; 0 when the interface has none
    int ifIndex_ = 0;  // 0: bound to the wildcard address itself, everything is ours

    ReadableCallback callback_ = nullptr;
    void* userValue_ = nullptr;
    std::atomic<bool> running_{false};
    std::stop_source stop_;
    std::thread listenThread_;

    // The queue: records packed into a ring of bytes, indexed by a ring of entries.
    std::mutex mutex_;
    std::unique_ptr<unsigned char[]> ring_;
    std::unique_ptr<Entry[]> entries_;
    std::uint32_t ringSize_ = 0;  // bytes of ring_, 0 until the pool is made
    std::size_t entryCount_ = 0;  // slots of entries_
    std::size_t head_ = 0;        // oldest entry
    std::size_t count_ = 0;       // entries queued
    std::uint32_t ringHead_ = 0;  // first byte in use
    std::uint32_t ringTail_ = 0;  // first free byte
    Staged* staged_ = nullptr;    // recvmmsg staging, made with the pool
};
