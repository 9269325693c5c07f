// Benchmark: one search answered by 2 000 simulated panels at once, from request to the last
// answer received by a bare UDP socket in the tool's namespace. Reference in the same run: the
// same number of datagrams of the same size sent with one sendto() each over loopback and
// received by the same kind of socket. Needs the pair topology of scripts/netns-run.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "simprocess.h"

namespace {

constexpr int kDevices = 2000;
constexpr int kRounds = 5;

double NowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

int Bound(uint16_t port, const char* addr) {
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    int one = 1, big = 16 << 20;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &big, sizeof big);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    inet_pton(AF_INET, addr, &sa.sin_addr);
    if (bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Datagrams received until `want` arrived or 3 s passed without any.
int Drain(int fd, int want, double& lastMs) {
    std::vector<char> buf(70000);
    int got = 0;
    while (got < want) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 3000) <= 0) break;
        while (recv(fd, buf.data(), buf.size(), MSG_DONTWAIT) > 0) {
            ++got;
            lastMs = NowMs();
        }
    }
    return got;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main() {
    const char* devNs = getenv("ZO_NETNS_DEV");
    const char* iface = getenv("ZO_DEV_IFACE");
    const char* pc = getenv("ZO_TOOL_ADDR");
    if (!devNs || !iface || !pc) {
        fprintf(stderr, "sim_burst_bench: run it under scripts/netns-run --topology pair\n");
        return 77;
    }
    int client = Bound(9999, "0.0.0.0");
    if (client < 0) return 1;
    const std::string request = std::string("\x00\x01\x02", 3) + std::string(4, '\0');
    std::string body = std::string("{\"ip\":\"") + pc + "\"}";
    std::string search = request + body;
    search[3] = static_cast<char>(body.size());
    sockaddr_in bcast{};
    bcast.sin_family = AF_INET;
    bcast.sin_port = htons(9090);
    bcast.sin_addr.s_addr = htonl(INADDR_BROADCAST);

    for (int fragments : {1, 3}) {
        panelsim::SimProcess sim;
        if (sim.Start({"--count", std::to_string(kDevices), "--ip-base", "10.77.1.1/16",
                       "--add-addresses", iface, "--fragment", std::to_string(fragments)},
                      devNs, 60000) != 0)
            return 1;
        std::vector<double> burst;
        int lost = 0;
        for (int r = 0; r < kRounds; ++r) {
            double start = NowMs(), last = start;
            sendto(client, search.data(), search.size(), 0, reinterpret_cast<sockaddr*>(&bcast),
                   sizeof bcast);
            int want = kDevices * fragments;
            int got = Drain(client, want, last);
            lost += want - got;
            burst.push_back(last - start);
        }
        sim.Stop();

        // Reference: the same number of datagrams of the same size, one sendto() each.
        int sender = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in lo{};
        lo.sin_family = AF_INET;
        lo.sin_port = htons(9999);
        lo.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        std::string answer(480 / fragments, 'x');
        std::vector<double> reference;
        for (int r = 0; r < kRounds; ++r) {
            double start = NowMs(), last = start;
            for (int i = 0; i < kDevices * fragments; ++i)
                sendto(sender, answer.data(), answer.size(), 0, reinterpret_cast<sockaddr*>(&lo),
                       sizeof lo);
            Drain(client, kDevices * fragments, last);
            reference.push_back(last - start);
        }
        close(sender);
        double b = Median(burst), ref = Median(reference);
        printf(
            "search burst, %d devices, %d fragment(s) each: median %.1f ms over %d rounds, %d "
            "datagrams lost; reference sendto loop over loopback %.1f ms; ratio %.2f\n",
            kDevices, fragments, b, kRounds, lost, ref, b / ref);
    }
    close(client);
    return 0;
}
