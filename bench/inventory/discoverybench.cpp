// Benchmark (not a test): CDeviceDiscovery::OnSearchDatagram per search answer, with the log
// written to a file as the program writes it, while the store fills to COUNT devices. Answers
// come in one datagram, and in three fragments interleaved over all senders (every first
// fragment, then every second, then every last one). Each also runs through the socket buffer
// and the dispatcher as the window receives it, against clearing the whole buffer per datagram.
// The reference is the plain JsonCpp read of
// the same answers with a reader built per answer and inserting member look-ups, measured in the
// same run. Usage: inventory_discovery_bench [COUNT] [ROUNDS]
#include <json/json.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <zolog/zolog.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "inventory/devicestore.h"
#include "inventory/discovery.h"
#include "link/datagram.h"
#include "link/replydispatch.h"

namespace {

using Clock = std::chrono::steady_clock;

// A panel's answer, members in the order the panels write them.
std::string AnswerText(int i, const char* local) {
    char text[640];
    std::snprintf(text, sizeof text,
                  "{\"pcServerIp\":\"%s\",\"deviceId\":\"PF2410%06d\",\"netWorkType\":1,"
                  "\"authorization\":\"1\",\"hardVersion\":\"HW-3.1\",\"deviceModel\":\"ZF-8000\","
                  "\"softVersion\":\"V2.4.17_20240611\",\"arithmeticVersion\":\"ALG-5.2.0\","
                  "\"modelVersion\":\"FM-2.9\",\"netWorkMacAddress\":\"5C:3A:7D:%02X:%02X:%02X\","
                  "\"netWorkIpAddress\":\"10.77.%d.%d\",\"netWorkmask\":\"255.255.0.0\","
                  "\"netWorkGateway\":\"10.77.0.254\",\"netWorkDns1\":\"10.77.0.254\","
                  "\"netWorkDns2\":\"8.8.8.8\",\"simNo\":\"\",\"productModel\":\"PM-F8\"}",
                  local, i, (i >> 16) & 0xFF, (i >> 8) & 0xFF, i & 0xFF, 1 + (i >> 8) % 254,
                  1 + i % 254);
    return text;
}

struct Datagram {
    uint32_t address;
    std::string body;
    bool isFinal;
};

// Every answer whole, or in three fragments sent round robin over all senders.
std::vector<Datagram> Datagrams(int count, int fragments, const char* local) {
    std::vector<std::vector<std::string>> parts(count);
    for (int i = 0; i < count; ++i) {
        const std::string text = AnswerText(i, local);
        const std::size_t step = (text.size() + fragments - 1) / fragments;
        for (std::size_t at = 0; at < text.size(); at += step)
            parts[i].push_back(text.substr(at, step));
    }
    std::vector<Datagram> out;
    for (int f = 0; f < fragments; ++f) {
        for (int i = 0; i < count; ++i) {
            out.push_back(
                {0x0A4D0000u + static_cast<uint32_t>(i), parts[i][f], f + 1 == fragments});
        }
    }
    return out;
}

// Seconds for one refresh: the store emptied, then every datagram through the handler's core
// and every record handed to the store as the main window does.
double Refresh(const std::vector<Datagram>& datagrams, const char* local, std::size_t* stored) {
    static CDeviceStore store;
    static CDeviceDiscovery discovery;
    store.Clear();
    discovery.Clear();
    const auto start = Clock::now();
    for (const Datagram& d : datagrams) {
        discovery.OnSearchDatagram(d.address, 9090, d.body, d.isFinal, local, store);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    *stored = store.Size();
    return seconds;
}

// The same refresh as the window receives it: per datagram the socket buffer cleared, the
// datagram copied in, the dispatcher calling the search handler with the body up to its first
// zero. fullClear zeroes all 65536 bytes each time instead of what the last datagram used.
double RefreshThroughBuffer(const std::vector<Datagram>& datagrams, const char* local,
                            bool fullClear) {
    static SockBufferOwner owner;
    static SockBuffer* buffer = owner.GetSockBuffer(zolink::kSockBufferSize);
    static CDeviceStore store;
    static CDeviceDiscovery discovery;
    store.Clear();
    discovery.Clear();
    CReplyDispatcher dispatcher;
    dispatcher.Bind(0, [&](const ReplyDatagram& r) {
        discovery.OnSearchDatagram(r.from.sin_addr.s_addr, r.from.sin_port, r.body,
                                   r.isFinal != 0, local, store);
    });
    const auto start = Clock::now();
    for (const Datagram& d : datagrams) {
        if (fullClear) {
            buffer->length = 0;
            std::memset(buffer->data, 0, buffer->capacity);
        } else {
            ClearSockBuffer(buffer);
        }
        DatagramHeader header;
        header.isFinal = d.isFinal ? 1 : 0;
        header.bodyLength = static_cast<uint32_t>(d.body.size());
        WriteDatagramHeader(header, buffer->data);
        std::memcpy(buffer->data + zolink::kHeaderSize, d.body.data(), d.body.size());
        buffer->length = static_cast<uint32_t>(zolink::kHeaderSize + d.body.size());
        sockaddr_in from{};
        from.sin_addr.s_addr = d.address;
        from.sin_port = 9090;
        dispatcher.Dispatch(buffer->data, buffer->length, buffer->capacity, from);
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The refresh with the answers read ahead as the socket's preparing threads do: first every
// datagram through CSearchPreparer (its seconds in *preparing), then the handler's core given
// what was prepared (the seconds returned). *readAhead counts the answers that used it.
double RefreshReadAhead(const std::vector<Datagram>& datagrams, const char* local,
                        double* preparing, std::size_t* readAhead) {
    static CDeviceStore store;
    static CDeviceDiscovery discovery;
    static CSearchPreparer preparer;
    store.Clear();
    discovery.Clear();
    preparer.Clear();
    std::vector<std::vector<unsigned char>> wires;
    wires.reserve(datagrams.size());
    for (const Datagram& d : datagrams) {
        std::vector<unsigned char> wire(zolink::kHeaderSize + d.body.size());
        DatagramHeader header;
        header.isFinal = d.isFinal ? 1 : 0;
        header.bodyLength = static_cast<uint32_t>(d.body.size());
        WriteDatagramHeader(header, wire.data());
        std::memcpy(wire.data() + zolink::kHeaderSize, d.body.data(), d.body.size());
        wires.push_back(std::move(wire));
    }
    std::vector<std::unique_ptr<DatagramWork>> works(datagrams.size());
    auto start = Clock::now();
    for (std::size_t i = 0; i < datagrams.size(); ++i) {
        sockaddr_in from{};
        from.sin_addr.s_addr = datagrams[i].address;
        from.sin_port = 9090;
        works[i] = preparer.Order(wires[i].data(), wires[i].size(), from);
        if (works[i]) preparer.Prepare(works[i].get());
    }
    *preparing = std::chrono::duration<double>(Clock::now() - start).count();
    start = Clock::now();
    for (std::size_t i = 0; i < datagrams.size(); ++i) {
        const Datagram& d = datagrams[i];
        discovery.OnSearchDatagram(d.address, 9090, d.body, d.isFinal, local, store,
                                   static_cast<SPreparedSearchAnswer*>(works[i].get()));
        works[i].reset();  // the handler's caller frees the work, as the window does
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    *readAhead = discovery.Stats().readAhead;
    return seconds;
}

// The reference: each answer read by a reader built for it, members looked up with operator[].
double Reference(const std::vector<Datagram>& datagrams) {
    static const char* const kMembers[] = {
        "deviceId",       "pcServerIp",        "netWorkType",       "hardVersion",
        "deviceModel",    "softVersion",       "arithmeticVersion", "modelVersion",
        "authorization",  "netWorkMacAddress", "netWorkIpAddress",  "netWorkmask",
        "netWorkGateway", "netWorkDns1",       "netWorkDns2",       "simNo",
        "productModel"};
    std::size_t sink = 0;
    const auto start = Clock::now();
    for (const Datagram& d : datagrams) {
        Json::CharReaderBuilder builder;
        std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        Json::Value root;
        std::string errors;
        if (!reader->parse(d.body.data(), d.body.data() + d.body.size(), &root, &errors)) continue;
        for (const char* member : kMembers)
            sink += root[member].isString() ? root[member].asString().size() : 0;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (sink == 42) std::puts("");
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const char* local = "10.77.0.1";

    char folder[] = "/tmp/inventory_bench_XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string logPath = std::string(folder) + "/bench.log";
    LogInit();
    SetLogFilePathA(logPath.c_str());
    SetLogAttribute(16, 0xA00000, 0, 0, 0, 0, 0);  // as the program sets it up

    std::printf("OnSearchDatagram, %d devices per refresh, best of %d rounds, log to %s\n", count,
                rounds, logPath.c_str());
    const std::vector<Datagram> whole = Datagrams(count, 1, local);
    for (int fragments : {1, 3}) {
        const std::vector<Datagram> datagrams = Datagrams(count, fragments, local);
        double best = 1e9, bestReference = 1e9;
        std::size_t stored = 0;
        for (int r = 0; r < rounds; ++r) {
            best = std::min(best, Refresh(datagrams, local, &stored));
            bestReference = std::min(bestReference, Reference(whole));
        }
        double bestBuffer = 1e9, bestFull = 1e9;
        for (int r = 0; r < rounds; ++r) {
            bestBuffer = std::min(bestBuffer, RefreshThroughBuffer(datagrams, local, false));
            bestFull = std::min(bestFull, RefreshThroughBuffer(datagrams, local, true));
        }
        double bestHandler = 1e9, bestPreparing = 1e9;
        std::size_t readAhead = 0;
        for (int r = 0; r < rounds; ++r) {
            double preparing = 0;
            bestHandler =
                std::min(bestHandler, RefreshReadAhead(datagrams, local, &preparing, &readAhead));
            bestPreparing = std::min(bestPreparing, preparing);
        }
        const double perAnswer = best * 1e6 / count;
        const double reference = bestReference * 1e6 / count;
        std::printf(
            "  %d fragment%s: %7.2f us per answer (%5.2f us per datagram), %zu stored; "
            "reference (reader per answer, inserting look-ups, no log) %5.2f us; "
            "ratio %.2f\n",
            fragments, fragments == 1 ? " " : "s", perAnswer, perAnswer / fragments, stored,
            reference, perAnswer / reference);
        std::printf(
            "  %d fragment%s through the socket buffer and dispatcher: %7.2f us per answer; "
            "clearing all 65536 bytes per datagram %7.2f us; ratio %.2f\n",
            fragments, fragments == 1 ? " " : "s", bestBuffer * 1e6 / count, bestFull * 1e6 / count,
            bestBuffer / bestFull);
        std::printf(
            "  %d fragment%s read ahead: the handler %7.2f us per answer (%zu of %d read ahead), "
            "preparing %7.2f us per answer; ratio to reading on the UI thread %.2f\n",
            fragments, fragments == 1 ? " " : "s", bestHandler * 1e6 / count, readAhead, count,
            bestPreparing * 1e6 / count, bestHandler / best);
    }
    LogExit();
    std::filesystem::remove_all(folder);  // the bench's own log files
    return 0;
}
