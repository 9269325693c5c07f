// panelsim: N simulated panel devices behind one UDP socket on port 9090.
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "device.h"
#include "netio.h"
#include "params.h"
#include "record.h"
#include "simulator.h"
#include "wire.h"

using namespace panelsim;

namespace {

// Turns the command line into options, builds the device set and serves all the devices from one
// poll loop over a single socket. Each received datagram goes to Simulator::Handle, and the
// answers it produces wait in a queue sorted by due time until Endpoint::Send takes them. The
// signal handlers only set flags that the loop reads, so state files are written in ordinary code
// between batches of requests. Setup order matters: signals are caught, the socket is bound and
// missing addresses are requested before the ready line is printed. Addresses the program added
// are taken off the interface after the loop ends.
const char kUsage[] =
    "Usage: panelsim [OPTIONS]\n"
    "Simulated face-recognition panels answering the configuration protocol on UDP.\n"
    "Once listening it prints one line \"panelsim ready <port> <count>\" on stdout (flushed);\n"
    "SIGTERM or SIGINT (or --duration) ends it after writing --state; SIGUSR1 writes --state\n"
    "at once and prints \"panelsim state written\".\n"
    "\n"
    "Devices:\n"
    "  --count N            generate N devices (default 1): distinct MACs, SNs and IPs, a mix\n"
    "                       of models and versions\n"
    "  --devices FILE       read the devices from FILE: {\"devices\":[{...}]} or [{...}]; each\n"
    "                       entry may give any search member (deviceId, netWorkMacAddress,\n"
    "                       netWorkIpAddress, netWorkmask, ...), userName, userPassword, dhcp,\n"
    "                       logFileName, logText, logSize, logFileLength (the length the\n"
    "                       pieces report), upgradeFailAt (this device's failing chunk),\n"
    "                       ignoreSearches (searches it leaves unanswered first),\n"
    "                       dropAnswers (answers it loses after acting on the requests:\n"
    "                       the first N answers to requests naming it are never sent),\n"
    "                       upgradeVersion (the softVersion its searches show once a\n"
    "                       whole upgrade package arrived; without it the version stays),\n"
    "                       parameters (entity/item overrides, null removes) and errors\n"
    "                       ({\"restart\":5}); the rest is generated\n"
    "  --seed S             seed of the generated values and of the jitter (default 1)\n"
    "  --ip-base A.B.C.D[/P] first device address and prefix (default 192.168.1.100/24);\n"
    "                       the harness subnet is e.g. 10.77.1.1/16\n"
    "  --foreign N          every Nth generated device keeps a factory address in\n"
    "                       192.168.1.0/24 (another subnet than --ip-base)\n"
    "  --user NAME          account of every generated device (default admin)\n"
    "  --password TEXT      password of every generated device (default 123456)\n"
    "  --params FILE        default parameter document (default: the built-in one)\n"
    "  --log-size BYTES     size of each generated device log (default 100000)\n"
    "\n"
    "Network:\n"
    "  --bind ADDR          local address to bind (default 0.0.0.0; a socket bound to a\n"
    "                       unicast address receives no broadcast requests on Linux)\n"
    "  --port P             request port (default 9090)\n"
    "  --reply-port P       port the answers go to (default 9999)\n"
    "  --reply MODE         unicast: to the requester's address; broadcast: to\n"
    "                       255.255.255.255; auto (default): unicast when the device is on\n"
    "                       the requester's subnet, else broadcast\n"
    "  --add-addresses IFACE  add the devices' addresses that the host lacks to IFACE with\n"
    "                       ip -batch (and follow address changes); removed again on exit\n"
    "  Each device answers from its own address when the host has it, else from the host's.\n"
    "\n"
    "Answers:\n"
    "  --fragment K         split search and export answers into K datagrams (default 1)\n"
    "  --interleave         send the fragments of different devices' answers interleaved\n"
    "  --jitter-ms MS       random delay 0..MS of each device's search answer (default 0)\n"
    "  --error CMD=CODE     answer every CMD with errorCode CODE after the account check;\n"
    "                       CMD is a code 1-11 or restore, restart, address, upgrade, password,\n"
    "                       import, time, export, params, get, set, log, audio (repeatable);\n"
    "                       a refused export or log is answered with a result reply\n"
    "  --upgrade-fail-at N  answer upgrade chunk number N with errorCode 5\n"
    "  --log-piece BYTES    log bytes per download datagram (default 30000, at most 48000)\n"
    "  --piece-gap-ms MS    pause between log pieces (default 5)\n"
    "  --reboot-ms MS       no answers for MS after a restart or restore (default 0)\n"
    "\n"
    "Output:\n"
    "  --record FILE        one JSON line per received datagram: time, sender, address it\n"
    "                       was sent to, raw hex, header fields, body, valid or not, reason,\n"
    "                       number of answer datagrams\n"
    "  --state FILE         on exit: every device's state (account, addresses, counters,\n"
    "                       clock, upgrade and audio sizes and SHA-256, parameter document)\n"
    "  --duration S         end after S seconds\n"
    "  --verbose            one line per request on stderr\n"
    "  --help               this text\n";

// Written by the handlers and read by the main loop. A volatile sig_atomic_t is what a signal
// handler may portably set; locking, allocating or printing there could hit the main code in the
// middle of the same operation.
volatile sig_atomic_t gStop = 0;
volatile sig_atomic_t gSnapshot = 0;

void OnStop(int) {
    gStop = 1;
}
void OnSnapshot(int) {
    gSnapshot = 1;
}

// Milliseconds from a clock that does not jump when the wall time is set, so due times and the
// --duration limit stay correct. Only differences between two readings mean anything. Fractions
// are cut off: 1 s and 999999999 ns give 1999.
long long MonotonicMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Reads in binary mode, so the bytes arrive unchanged. If the file cannot be opened, out keeps its
// old content; an empty file succeeds and gives an empty string.
bool ReadFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

// Accepts a decimal number within lo..hi, both included, and writes out only on success, so a
// caller's default survives a failure. The whole string must be consumed: "12x" stops at the x and
// is refused. errno has to be cleared first, because strtoll reports overflow through it and does
// not reset it.
bool ParseInt(const std::string& s, long long lo, long long hi, long long& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    long long v = strtoll(s.c_str(), &end, 10);
    if (errno || !end || *end || v < lo || v > hi) return false;
    out = v;
    return true;
}

// Writes a temporary file next to the target and renames it into place, so someone reading the
// path sees the previous state or the new one, not half of it. Returns 0, or -1 when a step fails.
int WriteState(const std::string& path, const Simulator& sim) {
    std::string tmp = path + ".tmp";
    FILE* f = fopen(tmp.c_str(), "wb");
    if (!f) return -1;
    // The mode is narrowed while the file is still empty, before any password is in it.
    fchmod(fileno(f), 0600);  // holds the devices' passwords
    std::string text = sim.StateText();
    bool ok = fwrite(text.data(), 1, text.size(), f) == text.size();
    // fclose stands first so that it runs even after a short write. Its result counts too, since
    // buffered data may reach the disk only then and fail there.
    ok = fclose(f) == 0 && ok;
    if (!ok || rename(tmp.c_str(), path.c_str()) != 0) return -1;
    return 0;
}

// Everything the command line can set. gen and sim are handed on to the device generator and to
// the simulator; the other members are used by main itself. An empty path or interface name means
// that feature is off, bind 0 means every local address, and duration 0 means no time limit.
struct Options {
    GenerateOptions gen;
    SimConfig sim;
    std::string devicesFile;
    std::string paramsFile;
    uint32_t bind = 0;
    uint16_t port = 9090;
    std::string addIface;
    std::string recordFile;
    std::string stateFile;
    double duration = 0;
    bool verbose = false;
};

// Works through the arguments from left to right, so a repeated option overrides its earlier
// value. Returns 0 to go on, 1 after --help and -1 after an error that has already been printed;
// main turns these into its exit codes.
int ParseOptions(int argc, char** argv, Options& o) {
    // Options that take a value. A new one needs an entry here as well as a branch below: without
    // the entry it is reported as unknown before its branch is reached, and without the branch it
    // falls through to the last else.
    static const std::set<std::string> kValued = {
        "--count",     "--devices",       "--seed",
        "--ip-base",   "--foreign",       "--user",
        "--password",  "--params",        "--log-size",
        "--bind",      "--port",          "--reply-port",
        "--reply",     "--add-addresses", "--fragment",
        "--jitter-ms", "--error",         "--upgrade-fail-at",
        "--log-piece", "--piece-gap-ms",  "--reboot-ms",
        "--record",    "--state",         "--duration"};
    std::vector<std::string> args(argv + 1, argv + argc);
    for (size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::string value;
        bool inlineValue = false;
        // Splits only at the first '=', so the value may contain more of them: --error=restart=5
        // gives the name --error and the value restart=5. Arguments that do not start with "--"
        // are left whole.
        size_t eq = name.find('=');
        if (name.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
            inlineValue = true;
        }
        // Fetches the value from behind the '=' or else from the next argument. In the second case
        // it advances the outer loop's i, so the value is not taken for an option on the next
        // round.
        auto need = [&](std::string& out) {
            if (inlineValue) {
                out = value;
                return true;
            }
            if (i + 1 >= args.size()) {
                fprintf(stderr, "panelsim: %s needs a value\n", name.c_str());
                return false;
            }
            out = args[++i];
            return true;
        };
        auto bad = [&](const std::string& v) {
            fprintf(stderr, "panelsim: bad value for %s: %s\n", name.c_str(), v.c_str());
            return -1;
        };
        std::string v;
        long long n = 0;
        if (name == "--help" || name == "-h") {
            fputs(kUsage, stdout);
            return 1;
        } else if (name == "--interleave") {
            o.sim.interleave = true;
        } else if (name == "--verbose") {
            o.verbose = true;
        } else if (!kValued.count(name)) {
            fprintf(stderr, "panelsim: unknown option %s (see --help)\n", name.c_str());
            return -1;
        } else if (!need(v)) {
            // By this point the option is known to take a value. The need(v) call in this
            // condition has already filled v for the branches that follow, which is why the flags
            // without a value must be tested above it.
            return -1;
        } else if (name == "--count") {
            if (!ParseInt(v, 1, 100000, n)) return bad(v);
            o.gen.count = static_cast<int>(n);
        } else if (name == "--devices") {
            o.devicesFile = v;
        } else if (name == "--seed") {
            if (!ParseInt(v, 0, 0xFFFFFFFFll, n)) return bad(v);
            // One seed feeds both the generated devices and the simulator, so a single number
            // repeats a whole run's random choices.
            o.gen.seed = static_cast<unsigned>(n);
            o.sim.seed = static_cast<unsigned>(n);
        } else if (name == "--ip-base") {
            std::string ip = v;
            long long prefix = 24;
            size_t slash = v.find('/');
            if (slash != std::string::npos) {
                ip = v.substr(0, slash);
                if (!ParseInt(v.substr(slash + 1), 1, 30, prefix)) return bad(v);
            }
            uint32_t a = 0;
            if (!ParseIpv4(ip, a)) return bad(v);
            o.gen.ipBase = ip;
            o.gen.prefix = static_cast<int>(prefix);
        } else if (name == "--foreign") {
            if (!ParseInt(v, 0, 100000, n)) return bad(v);
            o.gen.foreignEvery = static_cast<int>(n);
        } else if (name == "--user") {
            o.gen.user = v;
        } else if (name == "--password") {
            o.gen.password = v;
        } else if (name == "--params") {
            o.paramsFile = v;
        } else if (name == "--log-size") {
            // The upper limit is 64 << 20, that is 67108864 bytes per device log.
            if (!ParseInt(v, 0, 64ll << 20, n)) return bad(v);
            o.gen.logSize = n;
        } else if (name == "--bind") {
            if (!ParseIpv4(v, o.bind)) return bad(v);
        } else if (name == "--port") {
            if (!ParseInt(v, 1, 65535, n)) return bad(v);
            o.port = static_cast<uint16_t>(n);
        } else if (name == "--reply-port") {
            if (!ParseInt(v, 1, 65535, n)) return bad(v);
            o.sim.replyPort = static_cast<uint16_t>(n);
        } else if (name == "--reply") {
            if (v == "unicast")
                o.sim.reply = ReplyMode::Unicast;
            else if (v == "broadcast")
                o.sim.reply = ReplyMode::Broadcast;
            else if (v == "auto")
                o.sim.reply = ReplyMode::Auto;
            else
                return bad(v);
        } else if (name == "--add-addresses") {
            if (!ValidInterfaceName(v)) return bad(v);
            o.addIface = v;
        } else if (name == "--fragment") {
            if (!ParseInt(v, 1, 1000, n)) return bad(v);
            o.sim.fragments = static_cast<int>(n);
        } else if (name == "--jitter-ms") {
            if (!ParseInt(v, 0, 600000, n)) return bad(v);
            o.sim.jitterMs = static_cast<int>(n);
        } else if (name == "--error") {
            size_t at = v.find('=');
            long long code = 0;
            // Without a '=' cmd becomes -1, and the test below then stops before it uses at. That
            // test also refuses command 0. For "restart=5" at is 7, so the name is the first seven
            // characters and the code is read from "5".
            int cmd = at == std::string::npos ? -1 : CommandFromName(v.substr(0, at));
            if (cmd < 1 || !ParseInt(v.substr(at + 1), 0, 255, code)) return bad(v);
            o.sim.forcedErrors[cmd] = static_cast<int>(code);
        } else if (name == "--upgrade-fail-at") {
            if (!ParseInt(v, 0, 1 << 30, n)) return bad(v);
            o.sim.upgradeFailAt = static_cast<int>(n);
        } else if (name == "--log-piece") {
            if (!ParseInt(v, 1, 48000, n)) return bad(v);
            o.sim.logPiece = static_cast<int>(n);
        } else if (name == "--piece-gap-ms") {
            if (!ParseInt(v, 0, 60000, n)) return bad(v);
            o.sim.pieceGapMs = static_cast<int>(n);
        } else if (name == "--reboot-ms") {
            if (!ParseInt(v, 0, 600000, n)) return bad(v);
            o.sim.rebootMs = static_cast<int>(n);
        } else if (name == "--record") {
            o.recordFile = v;
        } else if (name == "--state") {
            o.stateFile = v;
        } else if (name == "--duration") {
            char* end = nullptr;
            o.duration = strtod(v.c_str(), &end);
            // An empty value needs no check of its own: strtod returns 0 for it, which the last
            // condition refuses. Fractions such as 2.5 are accepted.
            if (!end || *end || o.duration <= 0) return bad(v);
        } else {
            fprintf(stderr, "panelsim: unknown option %s (see --help)\n", name.c_str());
            return -1;
        }
    }
    return 0;
}

// Lists the device addresses, with prefix lengths, that the host does not have yet. Leaving out
// those it already has matters at exit: main removes what is on this list, and must not take away
// an address that was there before the start.
std::vector<std::pair<std::string, int>> MissingAddresses(const std::vector<Device>& devices,
                                                          const Endpoint& ep) {
    std::vector<std::pair<std::string, int>> list;
    for (const Device& d : devices) {
        uint32_t a = 0, m = 0;
        if (!ParseIpv4(d.ip, a) || ep.IsLocal(a)) continue;
        ParseIpv4(d.mask, m);
        list.emplace_back(d.ip, std::max(0, MaskPrefix(m)));
    }
    return list;
}

}  // namespace

// Exit codes: 0 for a normal end or --help, 2 for bad options or files that cannot be used, 1 when
// the socket cannot be opened or the final state cannot be written.
int main(int argc, char** argv) {
    Options o;
    int rc = ParseOptions(argc, argv, o);
    if (rc != 0) return rc > 0 ? 0 : 2;

    std::string why;
    // The built-in document is the starting value; ReadFile replaces it only when --params names a
    // file.
    std::string paramsText(DefaultDocumentText());
    if (!o.paramsFile.empty() && !ReadFile(o.paramsFile, paramsText)) {
        fprintf(stderr, "panelsim: cannot read %s\n", o.paramsFile.c_str());
        return 2;
    }
    Json::Value params;
    // The document must be parsed before the devices are made, since both ways of making them take
    // it as input.
    if (LoadDocument(paramsText, params, why) != 0) {
        fprintf(stderr, "panelsim: parameter document: %s\n", why.c_str());
        return 2;
    }
    std::vector<Device> devices;
    if (!o.devicesFile.empty()) {
        std::string text;
        if (!ReadFile(o.devicesFile, text)) {
            fprintf(stderr, "panelsim: cannot read %s\n", o.devicesFile.c_str());
            return 2;
        }
        if (LoadDevices(text, o.gen, params, devices, why) != 0) {
            fprintf(stderr, "panelsim: %s: %s\n", o.devicesFile.c_str(), why.c_str());
            return 2;
        }
    } else {
        devices = GenerateDevices(o.gen, params);
    }

    FILE* record = nullptr;
    if (!o.recordFile.empty()) {
        record = fopen(o.recordFile.c_str(), "wb");
        if (!record) {
            fprintf(stderr, "panelsim: cannot write %s: %s\n", o.recordFile.c_str(),
                    strerror(errno));
            return 2;
        }
        fchmod(fileno(record), 0600);  // requests carry passwords
    }

    // The structure is zeroed, so SA_RESTART is not set and a signal interrupts blocking calls
    // with EINTR. The handlers are in place before the ready line, so a caller that waits for that
    // line can send SIGUSR1 at once without its default action ending the process.
    struct sigaction sa {};
    sa.sa_handler = OnStop;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    sa.sa_handler = OnSnapshot;
    sigaction(SIGUSR1, &sa, nullptr);
    // ChangeAddresses writes to a child through a pipe. If the child ends early, the write must
    // return an error there instead of killing the simulator.
    signal(SIGPIPE, SIG_IGN);

    Endpoint ep;
    if (ep.Open(o.bind, o.port, why) != 0) {
        fprintf(stderr, "panelsim: %s\n", why.c_str());
        return 1;
    }
    std::vector<std::pair<std::string, int>> added;
    if (!o.addIface.empty()) {
        // Must run before the devices are moved into the simulator. The list is kept even when
        // ChangeAddresses reports a failure, because some of the addresses may have been added and
        // still need removing at exit.
        added = MissingAddresses(devices, ep);
        if (ChangeAddresses(o.addIface, added, true) != 0)
            fprintf(stderr, "panelsim: adding the device addresses to %s failed\n",
                    o.addIface.c_str());
        // Endpoint::Send uses a device's own address as the source only if it is in the local set,
        // so the set is read again after the additions.
        ep.RefreshLocalAddresses();
    }
    // Taken before the move below, after which the vector's size can no longer be relied on.
    const int count = static_cast<int>(devices.size());
    Simulator sim(o.sim, std::move(devices));

    printf("panelsim ready %u %d\n", static_cast<unsigned>(o.port), count);
    fflush(stdout);

    const long long start = MonotonicMs();
    // 0 stands for no limit. A duration of 2.5 puts the end 2500 ms after start.
    const long long end = o.duration > 0 ? start + static_cast<long long>(o.duration * 1000) : 0;
    // Answers wait here until they are due; equal due times keep their order.
    std::multimap<long long, Outgoing> queue;
    std::vector<Outgoing> fresh;
    std::vector<Outgoing> due;
    long long seq = 0;
    // Answers due go out between two requests, not only after a batch of them: a device answers
    // while more requests keep arriving (a stream of upgrade chunks), however slow each one is.
    auto sendDue = [&] {
        const long long now = MonotonicMs();
        due.clear();
        while (!queue.empty() && queue.begin()->first <= now) {
            // The answer is moved out before the erase, which destroys the queue's node.
            due.push_back(std::move(queue.begin()->second));
            queue.erase(queue.begin());
        }
        if (!due.empty()) ep.Send(due);
    };

    while (!gStop) {
        long long now = MonotonicMs();
        if (end && now >= end) break;
        // The longest sleep, in ms. It also bounds how late a signal is noticed that arrives after
        // the loop condition was tested but before poll starts.
        long long wait = 200;
        // Sleep no longer than until the first answer is due: 30 ms ahead gives 30, and one
        // already overdue gives 0 instead of a negative number, which poll would take as "wait
        // forever".
        if (!queue.empty()) wait = std::max(0ll, std::min(wait, queue.begin()->first - now));
        if (end) wait = std::min(wait, std::max(0ll, end - now));
        pollfd p{ep.Fd(), POLLIN, 0};
        int r = poll(&p, 1, static_cast<int>(wait));
        // EINTR is a signal and not a failure; the rest of the pass still runs, so a requested
        // snapshot is written right away. Other errors leave the loop but still go through the
        // cleanup below it.
        if (r < 0 && errno != EINTR) break;
        if (r > 0 && (p.revents & POLLIN)) {
            // At most 512 datagrams are taken per pass, so a steady stream of requests cannot keep
            // the loop from reaching its stop flag, address changes and snapshots. The data
            // pointer is valid only inside the callback, because the next datagram overwrites the
            // buffer.
            ep.Receive(
                [&](const uint8_t* data, size_t len, const Peer& from, uint32_t to) {
                    long long t = MonotonicMs();
                    Verdict v;
                    fresh.clear();
                    sim.Handle(data, len, from, t - start, fresh, v);
                    // The simulator counts time from start while the queue uses the raw clock.
                    // With start at 10000, an answer due at 50 is filed under 10050.
                    for (Outgoing& out : fresh) queue.emplace(out.dueMs + start, std::move(out));
                    ++seq;
                    if (record) {
                        // Comes after Handle, which fills in the verdict that the line reports.
                        std::string line = RecordLine(seq, t - start, data, len, from, to, v);
                        line.push_back('\n');
                        fwrite(line.data(), 1, line.size(), record);
                        // Flushed line by line, so the record can be followed during a run.
                        fflush(record);
                    }
                    if (o.verbose)
                        fprintf(stderr, "panelsim: #%lld from %s cmd %d %s%s%s, %d answers\n", seq,
                                FormatIpv4(from.address).c_str(),
                                v.hasHeader ? v.header.command : -1, v.valid ? "valid" : "invalid",
                                v.error.empty() ? "" : ": ", v.error.c_str(), v.replies);
                    sendDue();
                },
                512);
        }
        // Also needed when nothing was received and poll only timed out for a due answer. It runs
        // before the address changes below, so answers already due leave while the old addresses
        // are still on the interface.
        sendDue();

        // Keeps the interface in step with devices whose address was changed by a request. The
        // events are taken on every pass, and without --add-addresses they are simply dropped.
        for (const AddressEvent& ev : sim.TakeAddressEvents()) {
            if (o.addIface.empty()) continue;
            auto it = std::find(added.begin(), added.end(), std::make_pair(ev.oldIp, ev.oldPrefix));
            bool stillUsed = false;
            for (const Device& d : sim.Devices()) stillUsed = stillUsed || d.ip == ev.oldIp;
            // The old address goes only if this program added it and no device still has it; two
            // devices may share one address, and the other would lose its source address.
            if (it != added.end() && !stillUsed) {
                ChangeAddresses(o.addIface, {*it}, false);
                added.erase(it);
            }
            uint32_t a = 0;
            // Read again after the possible removal, so that IsLocal judges the new address by
            // what the host has now.
            ep.RefreshLocalAddresses();
            if (ParseIpv4(ev.newIp, a) && !ep.IsLocal(a)) {
                // Recorded only when the addition worked, so the exit cleanup does not list an
                // address that was not added here.
                if (ChangeAddresses(o.addIface, {{ev.newIp, ev.newPrefix}}, true) == 0)
                    added.emplace_back(ev.newIp, ev.newPrefix);
            }
            ep.RefreshLocalAddresses();
        }
        if (gSnapshot) {
            // Cleared before the write, so a SIGUSR1 that arrives during it leads to another
            // snapshot on the next pass.
            gSnapshot = 0;
            if (!o.stateFile.empty() && WriteState(o.stateFile, sim) != 0)
                fprintf(stderr, "panelsim: cannot write %s\n", o.stateFile.c_str());
            printf("panelsim state written\n");
            fflush(stdout);
        }
    }

    int result = 0;
    if (!o.stateFile.empty() && WriteState(o.stateFile, sim) != 0) {
        fprintf(stderr, "panelsim: cannot write %s\n", o.stateFile.c_str());
        result = 1;
    }
    if (record) fclose(record);
    // Removes what is still on the list: the addresses requested at the start plus later
    // additions, less those already removed.
    if (!o.addIface.empty() && !added.empty()) ChangeAddresses(o.addIface, added, false);
    return result;
}
