// BroadcastSocket: the tool's one UDP endpoint. Sends requests from the chosen local address to
// 255.255.255.255, receives the answers, and runs the listening thread that reports them.
#pragma once

#include <netinet/in.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <stop_token>
#include <thread>
#include <vector>

#include "link/datagram.h"

// Called on the listening thread with the user value given to SetCallback when datagrams are
// queued and no earlier notification is outstanding. It must not block (post an event and return).
using ReadableCallback = void (*)(void* userValue);

// What a preparer made of one datagram; it travels with the datagram to the consumer.
class DatagramWork {
public:
    virtual ~DatagramWork() = default;
};

// Work on received datagrams done by the socket's preparing threads before the consumer takes
// them, so that what does not need the consumer's thread (reading an answer's text) is done
// beside it. Neither call may block or call the socket; an exception counts as no work.
class DatagramPreparer {
public:
    virtual ~DatagramPreparer() = default;
    // Every datagram, in arrival order and one call at a time: the part of the work that
    // depends on the order, kept short. data[0, length) are the datagram's bytes as received,
    // valid during the call; from is its sender. Returns the work Prepare completes and the
    // consumer gets with the datagram, or null for none.
    virtual std::unique_ptr<DatagramWork> Order(const unsigned char* data, std::size_t length,
                                                const sockaddr_in& from) = 0;
    // Completes a work of Order; several threads may run it at once, each on a work of its own.
    virtual void Prepare(DatagramWork* work) = 0;
};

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
//
// One copy per host. The port is shared (SO_REUSEADDR), so a second socket on it would take
// every direct answer: OpenSocket refuses with EADDRINUSE when any other socket of this host
// already holds the port (another BroadcastSocket, another program). Port 0 is not checked.
//
// The receive queue. The listening thread drains the system's queue (recvmmsg) into a bounded
// ring of reusable storage continuously, whatever the consumer is doing, so a burst of thousands
// of answers is not lost while the UI thread is busy. The consumer's TryRecvFrom (and the
// preparing threads) also empty the system's queue into the ring every few datagrams they take,
// unless the listening thread is at it (and, where CPUs are plenty, only when it has not
// drained for a millisecond), so a burst is not lost while the listening thread waits for a CPU
// that the busy consumer holds. After a drain that found datagrams the listening thread pauses
// briefly (a fraction of a millisecond) before it waits again, so a burst costs a wake-up per
// handful of datagrams rather than per datagram. When the ring is full further datagrams are
// dropped, and one line per burst says how many ("receive queue full, N datagrams dropped").
// Nothing is allocated per datagram: the ring is made by the first successful OpenSocket and
// kept. The system's receive buffer is made as large as allowed (SetReceiveBufferRequest).
//
// Notification contract (listening thread -> consumer):
//   - The callback runs on the listening thread when the ring holds datagrams and no earlier
//     notification is outstanding: at most one is outstanding at a time. It must not block.
//   - The consumer (UI thread) takes datagrams with TryRecvFrom until it gives EAGAIN; that
//     EAGAIN acknowledges the notification. The choice is made under the ring's lock, so a
//     datagram queued after the consumer's last take is either returned by that TryRecvFrom or
//     notified anew: no wake-up is lost. A notification may find the ring already emptied (the
//     consumer took early); TryRecvFrom then gives EAGAIN at once.
//   - RecvFrom also acknowledges: after it returns the next queued datagram is notified again.
//     It waits up to 1 s, so it is meant for callers without a listening thread.
//   - With a preparer (SetPreparer) one or two preparing threads, at a lower priority, run it on
//     every datagram; the consumer is then given a datagram once it is prepared, with its work,
//     and the preparing threads run the callback too (same contract), once a handful is ready
//     or all that is queued. When they are far behind (a loaded machine) the consumer is given
//     the oldest datagrams as they are, without work, rather than wait.
//   - Datagrams come out in arrival order. Once CloseSocket has returned no callback runs, and
//     none starts, until the next SetCallback. CloseSocket never waits on a callback that broke
//     the rule and blocks, provided it gives up on StopToken() or when IsRunning() turns false.
//
// Threads: SendTo is safe from any thread (an upgrade worker sends while the UI thread
// receives). A send racing CloseSocket or a reopening OpenSocket either goes out on the open
// socket or fails with EBADF; it never touches a closed (possibly reused) descriptor. Every
// other operation belongs to the UI thread; the listening and preparing threads run only the
// callback (and the preparer).
// CloseSocket must not be called from inside the callback.
// Answers lost before the consumer could take them, counted since the socket was made (they
// survive a reopening): by the system for want of room in its receive buffer (as it reports
// with each datagram), and by the queue when its bytes were full.
struct SocketDrops {
    std::uint64_t system = 0;
    std::uint64_t queue = 0;
    std::uint64_t Total() const { return system + queue; }
};

class BroadcastSocket {
public:
    BroadcastSocket();
    ~BroadcastSocket();  // CloseSocket
    BroadcastSocket(const BroadcastSocket&) = delete;
    BroadcastSocket& operator=(const BroadcastSocket&) = delete;

    // address: local IPv4 address in network byte order (what inet_addr gives); port: local port
    // (9999; 0 lets the system choose, see Port()). EADDRINUSE when another socket of this host
    // holds the port. A failure leaves the object Closed.
    int OpenSocket(std::uint32_t address, std::uint16_t port);
    // Stops and joins the listening thread and closes the sockets. Any state, also repeatedly.
    void CloseSocket();
    // Sends buffer->length bytes of buffer->data as one datagram to 255.255.255.255:port.
    // -1 without a buffer, or when it holds no datagram (length 0 or above capacity); EBADF
    // when the socket is Closed. Safe from any thread.
    int SendTo(const SockBuffer* buffer, std::uint16_t port);
    // Moves the oldest queued datagram into buffer->data and sets buffer->length; `from`, when
    // given, gets the sender's address. With nothing queued it waits up to 1 s for a datagram
    // and then gives EAGAIN. A datagram longer than the capacity is dropped with EMSGSIZE.
    // -1 without a buffer; EBADF when the socket is Closed. Acknowledges the notification.
    int RecvFrom(SockBuffer* buffer, sockaddr_in* from = nullptr);
    // As RecvFrom, but never waits: EAGAIN at once when nothing is queued, which acknowledges
    // the outstanding notification (see the contract above).
    // work, when given, gets what the preparer made of the datagram (null without one).
    int TryRecvFrom(SockBuffer* buffer, sockaddr_in* from = nullptr,
                    std::unique_ptr<DatagramWork>* work = nullptr);
    // Stores both and starts the listening thread (a previous one is stopped first), and the
    // preparing threads when a preparer is set.
    void SetCallback(ReadableCallback callback, void* userValue);
    // The preparer the next SetCallback starts with (null: none; not owned, it must outlive the
    // threads). Only while no listening thread runs: false, and nothing changed, when one does.
    // Preparing threads run only where the process may use four CPUs or more (two from eight):
    // with fewer they would take CPU time the listening thread needs, and the consumer gets every
    // datagram without work.
    bool SetPreparer(DatagramPreparer* preparer);
    // True while preparing threads run.
    bool IsPreparing() const;

    // Size of the system's receive buffer to ask for, used by the next OpenSocket. 0 (the
    // default): as large as allowed, beyond the system's limit where privileges permit. Any
    // other value is asked for as an ordinary user would (the system doubles it, up to its
    // limit), so a test or benchmark sees what such a user gets whoever runs it.
    void SetReceiveBufferRequest(int bytes) { receiveBufferRequest_ = bytes < 0 ? 0 : bytes; }
    // Bytes of the receive queue, taken by the first OpenSocket (the queue is made once and
    // kept): the default holds 65 536 panels answering in three fragments. For tests that fill
    // it; 0 or a later call changes nothing.
    void SetQueueBytes(std::size_t bytes) { queueBytesRequest_ = bytes; }
    // The receive buffer the system gave (as it reports it), 0 while Closed.
    int ReceiveBufferSize() const { return receiveBufferSize_.load(); }

    // True from SetCallback until CloseSocket starts; safe from any thread.
    bool IsRunning() const { return running_.load(); }
    // Signalled when CloseSocket starts.
    std::stop_token StopToken() const { return stop_.get_token(); }
    // The bound port, 0 while Closed; safe from any thread.
    std::uint16_t Port() const { return port_.load(); }
    // What was lost so far; a caller compares two readings around a search. Safe from any
    // thread. The system's count becomes known with the next datagram that arrives after it.
    SocketDrops Drops() const;

private:
    struct Entry {
        std::uint32_t offset;
        std::uint32_t length;
        sockaddr_in from;
        std::int64_t queuedNs;  // steady clock, when it was put in the ring
    };
    struct Staged;

    void OnListen();
    void OnPrepare();
    // Whether the consumer may take the oldest datagram now (0 or more): while preparing, once
    // it is prepared, or when the preparers are far behind.
    std::size_t ReadyLocked() const;
    // Prepared datagrams in a row from the oldest, at most limit.
    std::size_t ReadyRunLocked(std::size_t limit) const;
    int MakeSocket(int* fd, bool kept);
    void StopListening();
    void CloseSockets();
    bool AllocatePool();
    // Moves what waits in the system's queue into the ring (until EAGAIN, or a bounded number of
    // batches), dropping what does not fit; returns the count read. `function` names the
    // operation a drop report is logged under.
    int Drain(const char* function);
    // As Drain, but gives up at once when the other drainer is at it (the consumer helps).
    int TryDrain(const char* function);
    // Counts one datagram taken or prepared in *sinceLast and, every few, drains with TryDrain
    // when the listening thread is late.
    void HelpDrain(unsigned* sinceLast, const char* function);
    int DrainPasses(const char* function, bool helping);
    int ReadBatch(Staged* staged);
    bool PushLocked(const unsigned char* data, std::uint32_t length, const sockaddr_in& from,
                    std::int64_t queuedNs);
    // Takes the oldest entry into buffer; the ring lock is held. EAGAIN when empty.
    int TakeLocked(SockBuffer* buffer, sockaddr_in* from, int* count,
                   std::unique_ptr<DatagramWork>* work);
    void Wake();
    void WaitReadable(int timeoutMs) const;
    void ReportDrops(std::uint32_t dropped, const char* function);

    // Descriptor and addressing: written by OpenSocket/CloseSocket under the exclusive lock,
    // read by SendTo (any thread) under the shared one. The listening thread reads them without
    // it: they do not change while it runs.
    std::shared_mutex fdMutex_;
    int socket_ = -1;  // wildcard address and our port, tied to the chosen interface
    std::uint32_t address_ = 0;          // network byte order
    std::uint32_t subnetBroadcast_ = 0;  // network byte order; 0 when the interface has none
    int ifIndex_ = 0;  // 0: bound to the wildcard address itself, everything is ours
    std::atomic<std::uint16_t> port_{0};
    int wakeFd_ = -1;  // eventfd that ends a wait of the listening thread at once
    int receiveBufferRequest_ = 0;
    std::size_t queueBytesRequest_ = 0;
    std::atomic<int> receiveBufferSize_{0};

    ReadableCallback callback_ = nullptr;
    void* userValue_ = nullptr;
    std::atomic<bool> running_{false};
    std::stop_source stop_;
    std::thread listenThread_;
    DatagramPreparer* preparer_ = nullptr;  // read by the preparing threads while they run
    std::vector<std::thread> prepareThreads_;
    std::mutex orderMutex_;  // one preparing thread at a time claims and orders

    // One drainer at a time owns the staging area and the drop count of the current burst.
    std::mutex drainMutex_;
    Staged* staged_ = nullptr;         // recvmmsg staging, made with the pool
    std::uint32_t droppedInBurst_ = 0;
    // The system's own drop count of the current socket, and the queue's drops of every socket.
    // Across a reopening the system count starts again: systemBase_ keeps what the last one had.
    std::atomic<std::uint32_t> systemDrops_{0};
    std::atomic<std::uint64_t> systemBase_{0};
    std::atomic<std::uint64_t> queueDrops_{0};
    unsigned takesSinceDrain_ = 0;  // consumer only
    std::atomic<std::int64_t> lastListenerDrainNs_{0};  // steady clock, end of its last drain

    // The ring: records packed into a ring of bytes, indexed by a ring of entries.
    mutable std::mutex mutex_;
    std::condition_variable queued_;  // a datagram was added or prepared (RecvFrom waits on it)
    std::condition_variable toPrepare_;  // a datagram to prepare, a notification due, or a stop
    std::unique_ptr<unsigned char[]> ring_;
    std::unique_ptr<Entry[]> entries_;
    std::unique_ptr<std::unique_ptr<DatagramWork>[]> works_;  // beside entries_, same slots
    std::unique_ptr<bool[]> ready_;                           // prepared, same slots
    std::uint32_t ringSize_ = 0;  // bytes of ring_, 0 until the pool is made
    std::size_t entryCount_ = 0;  // slots of entries_
    std::size_t head_ = 0;        // oldest entry
    std::size_t count_ = 0;       // entries queued
    std::uint32_t ringHead_ = 0;  // first byte in use
    std::uint32_t ringTail_ = 0;  // first free byte
    bool notified_ = false;       // a notification is outstanding
    bool preparing_ = false;      // preparing threads run
    std::uint64_t taken_ = 0;     // entries taken (or discarded), ever: head_'s sequence number
    std::uint64_t claimed_ = 0;   // sequence number of the next entry to prepare
    bool cpuRich_ = false;        // enough CPUs for preparing threads (set by SetCallback)
};
