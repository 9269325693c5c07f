// zobatch's commands.
#include "batchcommands.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <signal.h>
#include <json/json.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <zolog/zolog.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "batcherror.h"
#include "batchinventory.h"
#include "batchlanguage.h"
#include "batchoutput.h"
#include "batchparams.h"
#include "batchselection.h"
#include "batchsession.h"
#include "messagetext.h"
#include "inventory/devicefilter.h"
#include "inventory/deviceresult.h"
#include "link/replyjson.h"
#include "operations/addressplan.h"
#include "operations/addressrequest.h"
#include "operations/exportconfig.h"
#include "operations/identityrequest.h"
#include "operations/importconfig.h"
#include "operations/logdownload.h"
#include "operations/operationresult.h"
#include "operations/passwordrequest.h"
#include "operations/safefilename.h"
#include "operations/timingrequest.h"
#include "operations/upgradestream.h"
#include "parameters/audioupload.h"
#include "parameters/cp936text.h"
#include "parameters/panelparamsjson.h"
#include "parameters/panelparamsreader.h"
#include "parameters/panelparamswriter.h"

namespace {

using std::chrono::milliseconds;

// ---- Progress on standard error ----

// One bar with bytes and ETA on a terminal; with -v elsewhere a plain line per tenth; else (and
// quiet) nothing, so that a script's standard error holds only what went wrong.
class CProgress {
public:
    CProgress(const SBatchOptions& o, std::string what, std::uint64_t total)
        : m_quiet(o.verbosity < 0 || (o.verbosity == 0 && isatty(STDERR_FILENO) != 1)),
          m_tty(isatty(STDERR_FILENO) == 1), m_what(std::move(what)),
          m_total(total), m_start(BatchClock::now()) {}
    ~CProgress() { Finish(); }
    void Show(std::uint64_t done) {
        if (m_quiet || m_total == 0) return;
        const double fraction = std::min(1.0, static_cast<double>(done) / m_total);
        if (m_tty) {
            const double elapsed =
                std::chrono::duration<double>(BatchClock::now() - m_start).count();
            const double eta = fraction > 0 ? elapsed * (1 - fraction) / fraction : 0;
            const int filled = static_cast<int>(fraction * 30);
            std::fprintf(stderr, "\r%s [%-30s] %3d%% %llu/%llu bytes ETA %.0fs", m_what.c_str(),
                         std::string(filled, '#').c_str(), static_cast<int>(fraction * 100),
                         static_cast<unsigned long long>(done),
                         static_cast<unsigned long long>(m_total), eta);
            m_open = true;
        } else {
            // A line each time another tenth is passed, with the share actually sent.
            const int tenth = static_cast<int>(fraction * 10);
            if (tenth > m_lastTenth) {
                m_lastTenth = tenth;
                std::fprintf(stderr, "%s: %d%% (%llu of %llu bytes)\n", m_what.c_str(),
                             static_cast<int>(fraction * 100),
                             static_cast<unsigned long long>(done),
                             static_cast<unsigned long long>(m_total));
            }
        }
    }
    void Finish() {
        if (m_open) std::fputc('\n', stderr);
        m_open = false;
    }

private:
    bool m_quiet, m_tty;
    std::string m_what;
    std::uint64_t m_total;
    BatchClock::time_point m_start;
    int m_lastTenth = -1;
    bool m_open = false;
};

void Note(const SBatchOptions& o, const char* format, const std::string& text) {
    if (o.verbosity >= 0) std::fprintf(stderr, format, text.c_str());
}

// ---- Credentials ----

bool ReadFirstLine(const std::string& path, std::string* line) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::getline(in, *line);
    if (!line->empty() && line->back() == '\r') line->pop_back();
    return true;
}

// Reads a line from the terminal with echo off. False when there is no terminal.
bool Prompt(const char* question, std::string* answer) {
    const int fd = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    termios saved{};
    const bool terminal = tcgetattr(fd, &saved) == 0;
    if (terminal) {
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(fd, TCSAFLUSH, &quiet);
    }
    (void)!::write(fd, question, std::strlen(question));
    answer->clear();
    char c = 0;
    while (::read(fd, &c, 1) == 1 && c != '\n') answer->push_back(c);
    if (terminal) tcsetattr(fd, TCSAFLUSH, &saved);
    (void)!::write(fd, "\n", 1);
    ::close(fd);
    return terminal;
}

int ReadPassword(const SBatchOptions& o, std::string* password, std::string* error) {
    if (!o.passwordFile.empty()) {
        if (!ReadFirstLine(o.passwordFile, password)) {
            *error = "cannot read the password file " + o.passwordFile;
            return kExitUsage;
        }
        return 0;
    }
    if (o.passwordOnCommandLine) {
        if (o.verbosity >= 0)
            std::fprintf(stderr, "zobatch: warning: --password can be read by other users in the "
                                 "process list; prefer --password-file or ZOBATCH_PASSWORD\n");
        *password = o.password;
        return 0;
    }
    if (const char* env = std::getenv("ZOBATCH_PASSWORD")) {
        *password = env;
        return 0;
    }
    if (Prompt("Device password: ", password)) return 0;
    *error = "no password: give --password-file, ZOBATCH_PASSWORD, or run on a terminal";
    return kExitUsage;
}

// ---- Selection ----

// The MACs the search found, as the selection compares them (MacKey): whatever spelling a device
// uses, the operator's matches it.
std::unordered_set<std::string> FoundMacs(const CDeviceStore& store) {
    std::unordered_set<std::string> found;
    for (std::size_t i = 0; i < store.Size(); ++i) found.insert(MacKey(store.At(i)->netWorkMacAddress));
    return found;
}

// The inventory's panels the search did not find and the selection names (all of them with
// --all, those listed with --mac; a filter cannot tell of a panel that never answered).
std::vector<std::string> MissingFromInventory(const SBatchOptions& o,
                                              const std::vector<std::string>& inventory,
                                              const CDeviceStore& store) {
    std::vector<std::string> missing;
    const std::unordered_set<std::string> found = FoundMacs(store);
    for (const std::string& mac : inventory) {
        if (found.count(mac) != 0) continue;
        if (o.all || std::find(o.macs.begin(), o.macs.end(), mac) != o.macs.end())
            missing.push_back(mac);
    }
    return missing;
}

std::vector<SVelmoraDevice> Select(const SBatchOptions& o, const std::vector<std::string>& inventory,
                                   const SPanelList& from, const CDeviceStore& store) {
    // Substrings as the window's filter, or with "=" the whole text.
    struct {
        std::string deviceId, deviceModel, softVersion;
        bool IsEmpty() const { return deviceId.empty() && deviceModel.empty() && softVersion.empty(); }
        bool Matches(const SVelmoraDevice& d) const {
            return TextFilterMatches(deviceId, d.deviceId) &&
                   TextFilterMatches(deviceModel, d.deviceModel) &&
                   TextFilterMatches(softVersion, d.softVersion);
        }
    } filter{o.sn, o.model, o.softVersion};
    std::vector<SVelmoraDevice> chosen;
    auto listed = [](const std::vector<std::string>& list, const std::string& value) {
        return std::find(list.begin(), list.end(), value) != list.end();
    };
    for (std::size_t i = 0; i < store.Size(); ++i) {
        const SVelmoraDevice& d = *store.At(i);
        if (!filter.Matches(d)) continue;
        const std::string key = MacKey(d.netWorkMacAddress);
        // With an inventory, --all means its panels, and nothing outside it is acted on.
        if (!inventory.empty() && !listed(inventory, key)) continue;
        if (!o.macs.empty() && !listed(o.macs, key)) continue;
        if (!o.ips.empty() && !listed(o.ips, d.netWorkIpAddress)) continue;
        if (!o.fromFile.empty() && !PanelListNames(from, d)) continue;
        chosen.push_back(d);
    }
    // A MAC named on its own is acted on even when it did not answer the search: it then shows
    // as unanswered instead of vanishing from the results.
    if (o.ips.empty() && filter.IsEmpty() && o.fromFile.empty()) {
        const std::unordered_set<std::string> found = FoundMacs(store);
        for (const std::string& mac : o.macs) {
            if (found.count(mac) != 0) continue;
            if (listed(inventory, mac)) continue;  // reported as not found instead
            SVelmoraDevice d;
            d.netWorkMacAddress = mac;
            chosen.push_back(d);
        }
    }
    return chosen;
}

// ---- The shared frame of a run ----

struct SRun {
    const SBatchOptions& o;
    CBatchSession session;
    CDeviceDiscovery discovery;
    CDeviceStore store;
    OperationIdentity identity;  // narrow (code page 936) texts
    std::vector<SVelmoraDevice> targets;
    std::vector<std::string> inventory;  // --inventory: the panels expected
    std::vector<std::string> missing;    // of the inventory: rows of their own, never sent to
    SPanelList from;                     // --from
    std::vector<SBatchRow> unfound;      // of --from: rows of their own, never sent to
    std::vector<SBatchRow> rows;
    std::unordered_map<std::string, std::size_t> rowOfMac;

    explicit SRun(const SBatchOptions& options) : o(options) {}

    BatchClock::time_point WaitEnd() const {
        return BatchClock::now() + milliseconds(o.waitMs);
    }
    ParameterRequestIdentity ParamsIdentity(const std::string& mac) const {
        return {identity.userName, identity.userPassword, identity.localAddress, mac};
    }
    void MakeRows() {
        rows.clear();
        rowOfMac.clear();
        for (const SVelmoraDevice& d : targets) {
            rowOfMac.emplace(d.netWorkMacAddress, rows.size());
            rows.push_back(RowOfDevice(d));
        }
        // Behind the targets: the commands' loops go over the targets alone.
        for (const std::string& mac : missing) {
            SBatchRow row;
            row.mac = mac;
            SetRowFailure(&row, kNotFoundText);
            row.detail = "in the inventory, did not answer the search";
            rows.push_back(std::move(row));
        }
        rows.insert(rows.end(), unfound.begin(), unfound.end());
    }
    bool AllAnswered() const {
        for (const SBatchRow& r : rows)
            if (!r.answered) return false;
        return true;
    }
    int Print() {
        const int code = PrintRows(rows, o.format, stdout);
        if (o.verbosity > 0 && session.RepliesReceived() > 0) {
            const double tail = std::chrono::duration<double, std::milli>(
                                    BatchClock::now() - session.LastReplyTime())
                                    .count();
            std::fprintf(stderr, "zobatch: %zu replies; results printed %.1f ms after the last\n",
                         session.RepliesReceived(), tail);
        }
        return code;
    }
};

// The cores' Chinese text templates, as zobatch prints them.
std::string EnglishForm(const char* chineseTemplate) { return ShownMessage(chineseTemplate); }

int Usage(const std::string& why) { return ReportFailure(kExitUsage, why); }

// The whole of a file, or of standard input for "-". False when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string* text) {
    if (path == "-") {
        text->assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
        return !std::cin.bad();
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    text->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

int OpenAndDiscover(SRun& run, bool needsPassword) {
    const SBatchOptions& o = run.o;
    if (!o.inventoryFile.empty()) {
        std::ifstream in(o.inventoryFile, std::ios::binary);
        if (!in) return Usage("cannot read the inventory " + o.inventoryFile);
        const std::string text((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        std::string why;
        if (ReadInventory(text, &run.inventory, &why) != 0)
            return Usage("the inventory " + o.inventoryFile + ": " + why);
    }
    // Read before the port is taken: in `zobatch discover | zobatch CMD --from -` the first
    // holds port 9999 until its output ends.
    if (!o.fromFile.empty()) {
        const std::string name = o.fromFile == "-" ? "standard input" : o.fromFile;
        std::string text, why;
        if (!ReadWholeFile(o.fromFile, &text)) return Usage("--from: cannot read " + name);
        if (ReadPanelList(text, &run.from, &why) != 0) return Usage("--from " + name + ": " + why);
    }
    std::string local, error;
    int code = ResolveLocalAddress(o.address, o.interfaceName, &local, &error);
    if (code != 0) return ReportFailure(code, error);
    if (needsPassword) {
        std::string password;
        code = ReadPassword(o, &password, &error);
        if (code != 0) return Usage(error);
        run.identity.userName = Utf8ToCp936(o.user);
        run.identity.userPassword = Utf8ToCp936(password);
    }
    run.identity.localAddress = local;
    const int opened = run.session.Open(local);
    const std::string port = std::to_string(zolink::kLocalPort);
    if (opened == EADDRINUSE)
        return ReportFailure(kExitNetwork,
                             "UDP port " + port + " on " + local +
                                 " is already in use by another program (is the "
                                 "ZOBatchConfiguration window open?); close it and try again");
    if (opened != 0)
        return ReportFailure(kExitNetwork, "cannot use address " + local + " port " + port + ": " +
                                               (opened > 0 ? std::strerror(opened) : "no memory"));
    if (o.verbosity > 0)
        std::fprintf(stderr, "zobatch: searching from %s for %d ms\n", local.c_str(), o.waitMs);
    if (run.session.Discover(o.waitMs, &run.discovery, &run.store, o.expect) != 0)
        return ReportFailure(kExitNetwork, "the search could not be sent from " + local);
    // Panels whose answers were lost are not listed, so not selected: the operator must know.
    const std::uint64_t lost = run.session.SearchDrops().Total();
    if (lost > 0)
        std::fprintf(stderr,
                     "zobatch: %llu answers could not be received (receive buffer full); some "
                     "panels may be missing: search again\n",
                     static_cast<unsigned long long>(lost));
    if (run.discovery.Stats().fullStore > 0)
        std::fprintf(stderr, "zobatch: the list is full (%zu panels); further panels are missing\n",
                     run.store.Size());
    return 0;
}

// Discovery and selection before a command acts; 0 with run.targets and run.rows made.
int Prepare(SRun& run) {
    if (!run.o.HasSelection())
        return Usage(
            "no devices selected: give --all, --mac, --ip, --sn, --model, --version or --from");
    int code = OpenAndDiscover(run, true);
    if (code != 0) return code;
    run.targets = Select(run.o, run.inventory, run.from, run.store);
    run.missing = MissingFromInventory(run.o, run.inventory, run.store);
    if (!run.o.fromFile.empty()) run.unfound = UnfoundListRows(run.from, run.store, run.missing);
    if (run.targets.empty() && (!run.missing.empty() || !run.unfound.empty())) {
        run.MakeRows();
        return run.Print();  // nothing to act on: every panel named is missing
    }
    if (run.targets.empty())
        return Usage("the selection matches none of the " + std::to_string(run.store.Size()) +
                     " devices found");
    run.MakeRows();
    return 0;
}

// Sends one request per target, built by `build`, then collects the result replies of
// `command` until every target answered or the wait passed.
template <typename Build>
int RunResultCommand(SRun& run, DeviceCommand command, Build build) {
    SockBuffer* buffer = run.session.SendBuffer();
    for (std::size_t i = 0; i < run.targets.size(); ++i) {
        if (build(buffer, run.targets[i], i) != 0) {
            SetRowFailure(&run.rows[i], kSendFailedText);
            continue;
        }
        if (run.session.Send() != 0) SetRowFailure(&run.rows[i], kSendFailedText);
    }
    CReplyDispatcher dispatcher;
    dispatcher.Bind(command, [&](const ReplyDatagram& reply) {
        OperationReply result;
        if (ReadOperationReply(std::string_view(reply.body, reply.bodyLength),
                               run.identity.localAddress, &result) != kDeviceResultOk)
            return;
        auto it = run.rowOfMac.find(result.netWorkMacAddress);
        if (it == run.rowOfMac.end() || run.rows[it->second].answered) return;
        SetRowResult(&run.rows[it->second], result.errorCode);
    });
    run.session.Receive(dispatcher, run.WaitEnd(), [&] { return run.AllAnswered(); });
    return run.Print();
}

// ---- discover ----

int Discover(SRun& run) {
    const int code = OpenAndDiscover(run, false);
    if (code != 0) return code;
    std::vector<const SVelmoraDevice*> devices;
    for (std::size_t i = 0; i < run.store.Size(); ++i) devices.push_back(run.store.At(i));
    SDiscoverySummary summary;
    summary.stats = run.discovery.Stats();
    summary.evictedSenders = run.discovery.Accumulator().EvictedSenders();
    summary.datagramsReceived = run.session.RepliesReceived();
    summary.drops = run.session.SearchDrops();
    PrintDevices(devices, run.o.format, run.o.stats ? &summary : nullptr, stdout);
    if (run.o.verbosity > 0 && run.session.RepliesReceived() > 0) {
        std::fprintf(stderr, "zobatch: %zu datagrams; list printed %.1f ms after the last\n",
                     run.session.RepliesReceived(),
                     std::chrono::duration<double, std::milli>(BatchClock::now() -
                                                               run.session.LastReplyTime())
                         .count());
    }
    // The inventory's panels that did not answer are named, and fail the run.
    std::size_t missing = 0;
    const std::unordered_set<std::string> found = FoundMacs(run.store);
    for (const std::string& mac : run.inventory) {
        if (found.count(mac) != 0) continue;
        if (missing++ == 0) std::fprintf(stderr, "zobatch: not found (in the inventory, no answer):\n");
        std::fprintf(stderr, "  %s\n", TerminalText(mac).c_str());
    }
    if (missing > 0)
        std::fprintf(stderr, "zobatch: %zu of the %zu panels of the inventory not found\n", missing,
                     run.inventory.size());
    // A list that may miss panels is no complete answer.
    if (missing > 0 || run.session.SearchDrops().Total() > 0 || run.discovery.Stats().fullStore > 0)
        return kExitDeviceError;
    if (run.o.expect > 0 && run.store.Size() < run.o.expect) {
        std::fprintf(stderr, "zobatch: %zu of the %zu panels expected answered within the wait\n",
                     run.store.Size(), run.o.expect);
        return kExitDeviceError;
    }
    return kExitOk;
}

// ---- address ----

bool ParseDotted(const std::string& text, Ipv4Octets* octets) {
    in_addr parsed{};
    if (inet_pton(AF_INET, text.c_str(), &parsed) != 1) return false;
    *octets = SplitDottedAddress(text);
    return true;
}

int Address(SRun& run) {
    const SBatchOptions& o = run.o;
    AddressSetting setting;
    if (o.dhcp == !o.staticStart.empty())
        return Usage("address takes --dhcp or --static START --mask M --gateway G");
    if (o.dhcp) {
        setting.dhcp = 1;
    } else {
        if (!ParseDotted(o.staticStart, &setting.start) || !ParseDotted(o.mask, &setting.mask) ||
            !ParseDotted(o.gateway, &setting.gateway) ||
            (!o.dns1.empty() && !ParseDotted(o.dns1, &setting.dns1)) ||
            (!o.dns2.empty() && !ParseDotted(o.dns2, &setting.dns2)))
            return Usage("--static, --mask and --gateway (and --dns1, --dns2) take IPv4 addresses");
    }
    int code = Prepare(run);
    if (code != 0) return code;
    std::vector<AddressBatchRow> batch;
    for (std::size_t i = 0; i < run.targets.size(); ++i)
        batch.push_back({static_cast<unsigned>(i), &run.targets[i]});
    AddressPlan plan;
    if (PlanAddressBatch(setting, batch, &plan) != 0) {
        if (plan.firstOverflow < batch.size())
            return Usage(AddressOverflowText(setting, batch[plan.firstOverflow], EnglishForm));
        return Usage("the address batch cannot be planned");
    }
    // Addresses no device can have are refused even with --force: sent, they would leave the
    // devices unreachable.
    const std::vector<std::string> forbidden = FindForbiddenAddresses(setting, batch, EnglishForm);
    if (!forbidden.empty()) {
        std::fprintf(stderr, "These address settings cannot be used:\n%s\n",
                     JoinConflictLines(forbidden, forbidden.size()).c_str());
        return Usage("no address was changed (--force does not override this)");
    }
    std::vector<const SVelmoraDevice*> discovered;
    for (std::size_t i = 0; i < run.store.Size(); ++i) discovered.push_back(run.store.At(i));
    const std::vector<std::string> conflicts =
        FindAddressConflicts(setting, batch, discovered, EnglishForm);
    if (!conflicts.empty()) {
        std::fprintf(stderr, "%s\n%s\n", kAddressConflictsHeading,
                     JoinConflictLines(conflicts).c_str());
        if (!o.force) return Usage("address conflicts; give --force to change the addresses anyway");
    }
    return RunResultCommand(run, DeviceCommand::ResetAddress,
                            [&](SockBuffer* b, const SVelmoraDevice& d, std::size_t i) {
                                return BuildAddressRequest(b, run.identity, d, setting,
                                                           static_cast<unsigned>(i));
                            });
}

// ---- password ----

int Password(SRun& run) {
    const SBatchOptions& o = run.o;
    std::string fresh, confirmation;
    if (!o.newPasswordFile.empty()) {
        if (!ReadFirstLine(o.newPasswordFile, &fresh))
            return Usage("cannot read the new password file " + o.newPasswordFile);
        confirmation = fresh;
    } else if (!Prompt("New device password: ", &fresh) ||
               !Prompt("New device password again: ", &confirmation)) {
        return Usage("no new password: give --new-password-file F or run on a terminal");
    }
    int code = Prepare(run);
    if (code != 0) return code;
    PasswordChange change;
    change.userName = run.identity.userName;
    change.oldPassword = run.identity.userPassword;
    change.newPassword = Utf8ToCp936(fresh);
    const int check =
        CheckPasswordChange(change.oldPassword, change.newPassword, Utf8ToCp936(confirmation));
    if (check != kPasswordChangeOk) return Usage(ShownMessage(PasswordChangeCheckText(check)));
    return RunResultCommand(run, DeviceCommand::ResetPassword,
                            [&](SockBuffer* b, const SVelmoraDevice& d, std::size_t) {
                                return BuildPasswordRequest(b, change,
                                                            run.identity.localAddress, d);
                            });
}

// ---- time ----

int Time(SRun& run) {
    const SBatchOptions& o = run.o;
    if (int(o.ntp) + int(o.pcTime) + int(!o.at.empty()) != 1)
        return Usage("time takes one of --ntp, --pc, --at \"YYYY-MM-DD HH:MM:SS\"");
    TimingSetting setting;
    setting.synPlatformTime = o.platformTime ? 1 : 0;
    if (!o.at.empty()) {
        TimingDateTime t;
        char tail = 0;
        if (std::sscanf(o.at.c_str(), "%d-%d-%d %d:%d:%d%c", &t.year, &t.month, &t.day, &t.hour,
                        &t.minute, &t.second, &tail) != 6 ||
            !IsValidTimingMoment(t, t))
            return Usage("--at takes a real moment as \"YYYY-MM-DD HH:MM:SS\": " + o.at);
        setting.ntp = 0;
        setting.date = t;
        setting.time = t;
    }
    int code = Prepare(run);
    if (code != 0) return code;
    // The PC's clock is read when the requests go out, as the window reads it on the click.
    if (o.pcTime) setting = PcTimeSetting(std::time(nullptr), o.platformTime);
    return RunResultCommand(run, DeviceCommand::Timing,
                            [&](SockBuffer* b, const SVelmoraDevice& d, std::size_t) {
                                return BuildTimingRequest(b, run.identity, d, setting);
                            });
}

// ---- import ----

int Import(SRun& run) {
    if (run.o.arguments.size() != 1) return Usage("import takes one FILE");
    std::string text;
    const int loaded = LoadImportFile(run.o.arguments[0], &text);
    if (loaded == kImportTooLarge) return Usage(ShownMessage(kImportTooLargeMessage));
    if (loaded != 0)
        return Usage("cannot read " + run.o.arguments[0] +
                     (loaded > 0 ? std::string(": ") + std::strerror(loaded) : ": empty"));
    int code = Prepare(run);
    if (code != 0) return code;
    std::vector<ImportTarget> targets;
    for (const SVelmoraDevice& d : run.targets)
        targets.push_back({d.netWorkMacAddress, d.productModel});
    if (CheckImportFits(run.identity, targets, text) != 0)
        return Usage(ShownMessage(kImportTooLargeMessage));
    return RunResultCommand(run, DeviceCommand::ImportConfig,
                            [&](SockBuffer* b, const SVelmoraDevice&, std::size_t i) {
                                return BuildImportRequest(b, run.identity, targets[i], text) == 0
                                           ? 0
                                           : -1;
                            });
}

// ---- export ----

// Makes the folder (0700) where it is missing. refuseLink: a per-device folder inside the
// operator's, which must be a folder of its own and not a link to somewhere else (ELOOP).
int MakeFolder(const std::string& path, bool refuseLink = false) {
    if (::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) {
        struct stat info {};
        if ((refuseLink ? ::lstat(path.c_str(), &info) : ::stat(path.c_str(), &info)) != 0)
            return errno;
        if (S_ISLNK(info.st_mode)) return ELOOP;
        if (S_ISDIR(info.st_mode)) return 0;
        return ENOTDIR;
    }
    return errno;
}

// The detail of a file or folder that could not be used.
std::string FileFailure(const std::string& path, int error) {
    if (error == ELOOP)
        return path + ": is a symbolic link, refused (a device's folder must be a real folder)";
    return path + ": " + (error > 0 ? std::strerror(error) : "not a plain name");
}

// The answer's MAC, where it has one.
bool AnswerMac(std::string_view answer, std::string* mac) {
    Json::Value root;
    return ParseJsonObject(answer, &root) &&
           JsonMember(root, "netWorkMacAddress").isString() &&
           JsonMemberText(JsonMember(root, "netWorkMacAddress"), mac);
}

int Export(SRun& run) {
    if (run.o.arguments.size() != 1) return Usage("export takes one DIR");
    const std::string folder = run.o.arguments[0];
    if (int made = MakeFolder(folder); made != 0)
        return Usage("cannot use the folder " + folder + ": " + std::strerror(made));
    int code = Prepare(run);
    if (code != 0) return code;
    // Every target's file named from the whole selection; an answer names a target or nothing.
    std::vector<CExportPlan::Target> targets;
    for (const SVelmoraDevice& d : run.targets)
        targets.push_back({d.netWorkMacAddress, d.deviceModel, d.deviceId});
    const CExportPlan plan(folder, targets);
    SockBuffer* buffer = run.session.SendBuffer();
    for (std::size_t i = 0; i < run.targets.size(); ++i) {
        const SVelmoraDevice& d = run.targets[i];
        if (BuildExportRequest(buffer, run.identity, d.netWorkMacAddress, d.productModel) != 0 ||
            run.session.Send() != 0)
            SetRowFailure(&run.rows[i], kSendFailedText);
    }
    CExportReplyCollector collector;
    std::string answer;
    CReplyDispatcher dispatcher;
    dispatcher.Bind(DeviceCommand::ExportConfig, [&](const ReplyDatagram& reply) {
        if (collector.Append(reply.from.sin_addr.s_addr, reply.from.sin_port,
                             std::string_view(reply.body, reply.bodyLength), reply.isFinal != 0,
                             &answer) != CExportReplyCollector::kComplete)
            return;
        std::string mac;
        if (!AnswerMac(answer, &mac)) return;
        auto it = run.rowOfMac.find(mac);
        if (it == run.rowOfMac.end() || run.rows[it->second].answered) return;
        ExportOutcome outcome;
        const int handled = HandleExportAnswer(answer, run.identity.localAddress, plan, &outcome);
        SBatchRow& row = run.rows[it->second];
        switch (handled) {
            case kExportWritten:
                SetRowResult(&row, 0);
                row.detail = outcome.path;
                break;
            case kExportDeviceError:
                SetRowResult(&row, outcome.errorCode);
                row.detail = "no file written";
                break;
            case kExportNoMembers:
                SetRowFailure(&row, ExportStatusText(handled, 0));
                row.detail = "the answer holds no configuration; no file written";
                break;
            case kExportPathTooLong:
            case kExportWriteFail:
                SetRowFailure(&row, ExportStatusText(handled, 0));
                row.detail = FileFailure(outcome.path.empty() ? folder : outcome.path,
                                         outcome.error) +
                             "; no file left";
                break;
            default:
                break;  // another PC's answer, or not one of ours
        }
    });
    run.session.Receive(dispatcher, run.WaitEnd(), [&] { return run.AllAnswered(); });
    return run.Print();
}

// ---- log ----

int Log(SRun& run) {
    if (run.o.arguments.size() != 1) return Usage("log takes one DIR");
    const std::string folder = run.o.arguments[0];
    if (int made = MakeFolder(folder); made != 0)
        return Usage("cannot use the folder " + folder + ": " + std::strerror(made));
    int code = Prepare(run);
    if (code != 0) return code;
    // One folder per device, named after its MAC; two MACs that read the same once cleaned
    // still get a folder each.
    std::vector<DeviceNameChoice> folders;
    for (const SVelmoraDevice& d : run.targets) {
        const std::string name = SafeFileName(d.netWorkMacAddress);
        folders.push_back({name, name});
    }
    const std::vector<std::string> folderNames = UniqueDeviceNames(folders, "");
    SockBuffer* buffer = run.session.SendBuffer();
    // Log pieces do not name their device: one download at a time.
    for (std::size_t i = 0; i < run.targets.size(); ++i) {
        const SVelmoraDevice& d = run.targets[i];
        SBatchRow& row = run.rows[i];
        const std::string own = folder + "/" + folderNames[i];
        struct stat before {};
        const bool existed = ::lstat(own.c_str(), &before) == 0;
        if (int made = MakeFolder(own, true); made != 0) {
            SetRowFailure(&row, kLogWriteFailStatus);
            row.detail = FileFailure(own, made);
            continue;
        }
        CLogQueue queue;
        std::atomic<bool> transfer{true};
        LogDownloadOptions options;
        options.folder = own;
        options.refuseFolderLink = true;
        options.localAddress = run.identity.localAddress;
        options.mac = d.netWorkMacAddress;
        options.timeoutMs = run.o.waitMs;
        CLogDownload download(queue, transfer, options);
        if (BuildLogRequest(buffer, run.identity, d.netWorkMacAddress) != 0 ||
            run.session.Send() != 0) {
            SetRowFailure(&row, kSendFailedText);
            continue;
        }
        std::atomic<bool> finished{false};
        int result = 0;
        std::thread worker([&] {
            result = download.Run();
            finished = true;
            queue.Wake();
        });
        CReplyDispatcher dispatcher;
        dispatcher.Bind(DeviceCommand::DownloadLog, [&](const ReplyDatagram& reply) {
            queue.Push(std::string(reply.body, reply.bodyLength));
        });
        // The bytes received of the length the pieces give, once the first has told it.
        std::unique_ptr<CProgress> bar;
        while (!finished) {
            run.session.Receive(dispatcher, BatchClock::now() + milliseconds(100),
                                [&] { return finished.load(); });
            const std::int64_t length = download.FileLength();
            if (!bar && length > 0)
                bar = std::make_unique<CProgress>(run.o, "log " + d.netWorkMacAddress,
                                                  static_cast<std::uint64_t>(length));
            if (bar) bar->Show(download.Received());
        }
        worker.join();
        if (bar) bar->Finish();
        row.detail = download.FilePath();
        const std::string received = std::to_string(download.Received()) + " of " +
                                     std::to_string(download.FileLength()) + " bytes";
        switch (download.End()) {
            case LogDownloadEnd::Completed:
                SetRowResult(&row, 0);
                break;
            case LogDownloadEnd::TimedOut:
                if (download.Pieces() == 0) break;  // nothing arrived: no answer
                SetRowFailure(&row, kLogTimeoutStatus);
                row.detail = download.KeptPartial()
                                 ? download.PartialPath() + " (" + received +
                                       "; what arrived is kept there)"
                                 : "no file kept (" + received + ")";
                break;
            case LogDownloadEnd::DeviceError:
                SetRowResult(&row, download.ErrorCode());
                row.detail = "no file written";
                break;
            case LogDownloadEnd::FileError:
                SetRowFailure(&row, kLogWriteFailStatus);
                row.detail = FileFailure(download.FilePath().empty() ? own : download.FilePath(),
                                         result > 0 ? result : EIO) +
                             "; no file left";
                break;
            default:
                SetRowFailure(&row, kLogRefusedStatus);
        }
        // A folder made for a download that left nothing in it goes again (rmdir takes only an
        // empty one): what is left in DIR is what arrived.
        if (!existed && download.End() != LogDownloadEnd::Completed) ::rmdir(own.c_str());
    }
    return run.Print();
}

// ---- upgrade ----

// Ctrl-C during an upgrade: the streams stop before their next chunk and the rows say so.
std::atomic<bool> gUpgradeInterrupted{false};

void OnUpgradeInterrupt(int) { gUpgradeInterrupted.store(true); }

// SIGINT sets gUpgradeInterrupted while it lives; a second Ctrl-C ends the program as usual.
class CUpgradeInterrupt {
public:
    CUpgradeInterrupt() {
        gUpgradeInterrupted.store(false);
        struct sigaction action {};
        action.sa_handler = OnUpgradeInterrupt;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND;
        m_installed = ::sigaction(SIGINT, &action, &m_previous) == 0;
        // Started with Ctrl-C ignored (in the background of a shell): it stays ignored.
        if (m_installed && m_previous.sa_handler == SIG_IGN) {
            ::sigaction(SIGINT, &m_previous, nullptr);
            m_installed = false;
        }
    }
    ~CUpgradeInterrupt() {
        if (m_installed) ::sigaction(SIGINT, &m_previous, nullptr);
    }
    CUpgradeInterrupt(const CUpgradeInterrupt&) = delete;
    CUpgradeInterrupt& operator=(const CUpgradeInterrupt&) = delete;
    bool Interrupted() const { return gUpgradeInterrupted.load(); }

private:
    struct sigaction m_previous {};
    bool m_installed = false;
};

int Upgrade(SRun& run) {
    const SBatchOptions& o = run.o;
    if (o.arguments.size() != 1) return Usage("upgrade takes one FILE");
    const std::string path = o.arguments[0];
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return Usage("cannot read the package " + path);
    if (info.st_size == 0)
        return Usage(ShownMessage(UpgradeFailureMessage(UpgradeFailure::EmptyFile)));
    int code = Prepare(run);
    if (code != 0) return code;
    std::unordered_map<std::string, std::string> before;
    std::vector<std::string> macs;
    for (const SVelmoraDevice& d : run.targets) {
        macs.push_back(d.netWorkMacAddress);
        before[d.netWorkMacAddress] = d.softVersion;
    }
    // Each stream's largest datagram fits one IPv4 datagram.
    const auto streams =
        SplitUpgradeTargets(macs, static_cast<std::uint64_t>(info.st_size), run.identity);
    if (o.verbosity > 0)
        std::fprintf(stderr, "zobatch: %zu targets in %zu streams\n", macs.size(), streams.size());
    CSocketSender sender(run.session.Socket());
    CUpgradeInterrupt interrupt;
    for (std::size_t s = 0; s < streams.size(); ++s) {
        std::vector<UpgradeTarget> targets;
        for (const std::string& mac : streams[s]) targets.push_back({-1, mac, 0});
        CUpgradeTracker tracker(targets, run.identity.localAddress);
        std::atomic<bool> transfer{true};
        CUpgradeStream stream(sender, transfer);
        UpgradeEnd end = UpgradeEnd::NotRun;
        if (!interrupt.Interrupted()) {
            std::atomic<bool> finished{false};
            int result = 0;
            std::thread worker([&] {
                result = stream.Run(path, run.identity, streams[s]);
                finished = true;
            });
            CReplyDispatcher dispatcher;
            dispatcher.Bind(DeviceCommand::UpgradeApk, [&](const ReplyDatagram& reply) {
                if (stream.LastChunkReleased()) tracker.MarkLastChunkReleased(0);
                UpgradeReplyAction action;
                if (tracker.OnReply(std::string_view(reply.body, reply.bodyLength), &action) ==
                        kDeviceResultOk &&
                    action.stopStream)
                    stream.RequestStop();
            });
            {
                CProgress bar(o,
                              streams.size() > 1 ? "upgrade " + std::to_string(s + 1) + "/" +
                                                       std::to_string(streams.size())
                                                 : std::string("upgrade"),
                              static_cast<std::uint64_t>(info.st_size));
                while (!finished) {
                    run.session.Receive(dispatcher, BatchClock::now() + milliseconds(100),
                                        [&] { return finished.load(); });
                    if (interrupt.Interrupted()) transfer = false;
                    bar.Show(stream.BytesSent());
                }
                worker.join();
            }
            end = stream.End();
            if (end == UpgradeEnd::WorkerError || end == UpgradeEnd::SendFailed) {
                std::string why = ShownMessage(UpgradeFailureMessage(stream.Failure()));
                if (result > 0) why += std::string(": ") + std::strerror(result);
                Note(o, "zobatch: %s\n", why);
            }
            // The devices answer once they hold the whole package; Ctrl-C ends the wait.
            if (end == UpgradeEnd::Completed) {
                tracker.MarkLastChunkReleased(0);
                const std::vector<UpgradeEnd> ends{end};
                const BatchClock::time_point until = run.WaitEnd();
                while (tracker.AwaitsVerdicts(ends) && !interrupt.Interrupted() &&
                       BatchClock::now() < until) {
                    run.session.Receive(dispatcher,
                                        std::min(until, BatchClock::now() + milliseconds(100)),
                                        [&] { return !tracker.AwaitsVerdicts(ends); });
                }
            }
        }
        const UpgradeSummary summary = tracker.Summarize(end);
        for (const UpgradeTargetOutcome& t : summary.targets) {
            SBatchRow& row = run.rows[run.rowOfMac[t.mac]];
            if (t.state == UpgradeTargetState::Succeeded)
                SetRowResult(&row, 0);
            else if (t.state == UpgradeTargetState::Failed)
                SetRowResult(&row, t.errorCode);
            else if (t.state == UpgradeTargetState::SendFailed)
                SetRowFailure(&row, kSendFailedText);
            else if (t.state != UpgradeTargetState::NoAnswer)
                SetRowFailure(&row, t.status);  // stopped, or our own error
        }
        if (end == UpgradeEnd::WorkerError) {
            // The package itself failed: the streams after this one are not tried.
            for (std::size_t rest = s + 1; rest < streams.size(); ++rest)
                for (const std::string& mac : streams[rest])
                    SetRowFailure(&run.rows[run.rowOfMac[mac]],
                                  UpgradeTargetStatus(UpgradeTargetState::Stopped, 0));
            break;
        }
    }
    if (interrupt.Interrupted()) Note(o, "zobatch: %s\n", std::string("interrupted"));
    if (o.verify && !interrupt.Interrupted()) {
        // Search again until the wait passes and compare each device's version.
        run.session.Discover(o.waitMs, &run.discovery, &run.store);
        for (SBatchRow& row : run.rows) {
            if (!row.Succeeded()) continue;
            const SVelmoraDevice* now = run.store.FindByMac(row.mac);
            const std::string after = now ? now->softVersion : std::string("?");
            row.detail = before[row.mac] + " -> " + after;
            if (now == nullptr)
                SetRowFailure(&row, "升级后未找到");
            else if (after == before[row.mac])
                SetRowFailure(&row, "版本未变");
        }
    }
    return run.Print();
}

// ---- audio ----

int Audio(SRun& run) {
    const SBatchOptions& o = run.o;
    if (o.arguments.size() != 1) return Usage("audio takes one FILE and --type success|fail");
    if (o.audioType != "success" && o.audioType != "fail")
        return Usage("audio takes --type success or --type fail");
    const AudioFileType type = o.audioType == "success" ? AudioFileType::Success : AudioFileType::Fail;
    const std::string path = o.arguments[0];
    std::string lower = path;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower.size() < 4 || (lower.compare(lower.size() - 4, 4, ".mp3") != 0 &&
                             lower.compare(lower.size() - 4, 4, ".wav") != 0))
        return Usage("a prompt is a .mp3 or .wav file");
    std::ifstream in(path, std::ios::binary);
    if (!in) return Usage("cannot read " + path);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int code = Prepare(run);
    if (code != 0) return code;
    const std::string name = Utf8ToCp936(AudioFileNameOfPath(path));
    SockBuffer* buffer = run.session.SendBuffer();
    // Chunks name one device each: one upload at a time.
    for (std::size_t i = 0; i < run.targets.size(); ++i) {
        SBatchRow& row = run.rows[i];
        const std::string& mac = run.targets[i].netWorkMacAddress;
        CReplyDispatcher dispatcher;
        dispatcher.Bind(DeviceCommand::UploadAudio, [&](const ReplyDatagram& reply) {
            OperationReply result;
            if (ReadOperationReply(std::string_view(reply.body, reply.bodyLength),
                                   run.identity.localAddress, &result) != kDeviceResultOk ||
                result.netWorkMacAddress != mac)
                return;
            SetRowResult(&row, result.errorCode);
        });
        if (BuildAudioStartRequest(buffer, run.ParamsIdentity(mac), type, name) != 0 ||
            run.session.Send() != 0) {
            SetRowFailure(&row, kSendFailedText);
            continue;
        }
        run.session.Receive(dispatcher, run.WaitEnd(), [&] { return row.answered; });
        if (!row.Succeeded()) continue;  // refused, or no answer
        row.answered = false;            // the end of the upload gives the outcome
        CProgress bar(o, "audio " + mac, bytes.size());
        std::uint64_t offset = 0;
        for (int number = 0; offset < bytes.size() && !row.answered; ++number) {
            const std::uint64_t count =
                std::min<std::uint64_t>(kAudioChunkSize, bytes.size() - offset);
            const bool last = IsLastAudioChunk(offset + count, bytes.size());
            if (BuildAudioChunkRequest(buffer, mac, number, last,
                                       reinterpret_cast<const unsigned char*>(bytes.data()) + offset,
                                       static_cast<int>(count)) != 0 ||
                run.session.Send() != 0) {
                SetRowFailure(&row, kSendFailedText);
                break;
            }
            offset += count;
            bar.Show(offset);
            // The pause between chunks, taking any answer (an error stops the upload).
            run.session.Receive(dispatcher, BatchClock::now() + milliseconds(kAudioChunkPauseMs),
                                [&] { return row.answered; });
        }
        bar.Finish();
        if (!row.answered)
            run.session.Receive(dispatcher, run.WaitEnd(), [&] { return row.answered; });
    }
    return run.Print();
}

// ---- params ----

// Asks one device for its document. 0 with *params filled; otherwise the row says why.
int GetParams(SRun& run, std::size_t i, PanelParams* params) {
    SBatchRow& row = run.rows[i];
    const std::string& mac = run.targets[i].netWorkMacAddress;
    if (BuildGetParamsRequest(run.session.SendBuffer(), run.ParamsIdentity(mac)) != 0 ||
        run.session.Send() != 0) {
        SetRowFailure(&row, kSendFailedText);
        return -1;
    }
    CReplyDispatcher dispatcher;
    dispatcher.Bind(DeviceCommand::Parameters, [&](const ReplyDatagram& reply) {
        const std::string_view body(reply.body, reply.bodyLength);
        Json::Value root;
        if (!ParseJsonObject(body, &root)) return;
        if (!IsLocalAddress(JsonMember(root, "pcServerIp"), run.identity.localAddress)) return;
        if (!JsonMember(root, "errorCode").isNull()) {
            // A refusal names no device; ours is the only request in flight.
            OperationReply result;
            if (ReadOperationReply(body, run.identity.localAddress, &result) == kDeviceResultOk)
                SetRowResult(&row, result.errorCode);
            return;
        }
        std::string who;
        if (!JsonMemberText(JsonMember(root, "netWorkMacAddress"), &who) || who != mac) return;
        if (ReadPanelParamsReply(body, params) == 0) SetRowResult(&row, 0);
    });
    run.session.Receive(dispatcher, run.WaitEnd(), [&] { return row.answered; });
    return row.Succeeded() ? 0 : -1;
}

int WritePrivateFile(const std::string& path, const std::string& text) {
    // The document holds the platform secret: readable by its owner alone; written whole or
    // not at all (NAME.partial, renamed once written back).
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "."
                               : slash == 0                ? "/"
                                                           : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty()) return EISDIR;
    return WriteDeviceFile(folder, name, text);
}

int ParamsGet(SRun& run) {
    int code = Prepare(run);
    if (code != 0) return code;
    const bool several = run.targets.size() > 1;
    if (several && !run.o.out.empty()) {
        if (int made = MakeFolder(run.o.out); made != 0)
            return Usage("cannot use the folder " + run.o.out + ": " + std::strerror(made));
    }
    // MAC.json each; two MACs that read the same once cleaned still get a file each.
    std::vector<DeviceNameChoice> choices;
    for (const SVelmoraDevice& d : run.targets) {
        const std::string stem = SafeFileName(d.netWorkMacAddress);
        choices.push_back({stem, stem});
    }
    const std::vector<std::string> fileNames = UniqueDeviceNames(choices, ".json");
    std::string all = "{";
    bool first = true;
    for (std::size_t i = 0; i < run.targets.size(); ++i) {
        PanelParams params;
        if (GetParams(run, i, &params) != 0) continue;
        const std::string text = PanelParamsToJson(params);
        const std::string& mac = run.targets[i].netWorkMacAddress;
        if (!run.o.out.empty()) {
            const std::string path = several ? run.o.out + "/" + fileNames[i] : run.o.out;
            if (int written = WritePrivateFile(path, text); written != 0) {
                SetRowFailure(&run.rows[i], "写入失败");
                run.rows[i].detail = path + ": " + std::strerror(written);
                continue;
            }
            run.rows[i].detail = path;
        } else if (run.o.format == BatchFormat::Csv) {
            // One row per field, the MAC first, so that several panels make one table.
            bool masked = false;
            const std::vector<SParamsField> fields = ParamsFields(params, run.o.showSecrets, &masked);
            if (masked && run.o.verbosity >= 0) NoteMaskedSecrets(stderr);
            if (first) std::fputs("MAC,ENTITY,ITEM,FIELD,VALUE\r\n", stdout);
            first = false;
            for (const SParamsField& f : fields)
                std::printf("%s,%s,%s,%s,%s\r\n", CsvField(mac).c_str(), CsvField(f.entity).c_str(),
                            CsvField(f.item).c_str(), CsvField(f.field).c_str(),
                            CsvField(f.value).c_str());
        } else {
            // On the terminal the secret is masked unless asked for; the files above keep it.
            bool masked = false;
            const std::string shown = PrintedParamsJson(params, run.o.showSecrets, &masked);
            if (masked && run.o.verbosity >= 0) NoteMaskedSecrets(stderr);
            if (!several) {
                std::fputs(shown.c_str(), stdout);
                if (shown.empty() || shown.back() != '\n') std::fputc('\n', stdout);
            } else {
                all += std::string(first ? "\n" : ",\n") + JsonQuoted(mac) + ": " + shown;
                first = false;
            }
        }
    }
    if (run.o.out.empty()) {
        if (several && run.o.format != BatchFormat::Csv) std::printf("%s\n}\n", all.c_str());
        // The document is the output; the rows go to standard error.
        std::vector<SBatchRow> rows = run.rows;
        if (run.o.verbosity < 0) {
            for (const SBatchRow& r : rows)
                if (!r.Succeeded()) return kExitDeviceError;
            return kExitOk;
        }
        return PrintRows(rows, BatchFormat::Table, stderr);
    }
    return run.Print();
}

int ParamsSet(SRun& run) {
    if (run.o.arguments.size() != 2) return Usage("params set takes one FILE");
    const std::string& path = run.o.arguments[1];
    PanelParamsPatch patch;
    {
        std::ifstream in(path, std::ios::binary);
        if (!in) return Usage("cannot read " + path);
        const std::string text((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        std::string why;
        if (ReadPanelParamsPatch(text, &patch, &why) != 0) return Usage(path + ": " + why);
    }
    if (patch.empty) return Usage(path + " gives no parameter to set");
    // A whole document is sent as it is. One that gives only some items is laid over each
    // device's current document: only the file's items go out, their fields the file leaves out
    // and the always-written restart time as the device has them, so nothing else changes.
    PanelParams whole;
    if (patch.whole) {
        std::string why;
        if (ApplyPanelParamsPatch(PanelParams(), patch, &whole, &why) != 0)
            return Usage(path + ": " + why);
    }
    int code = Prepare(run);
    if (code != 0) return code;
    // The set answer names no device: one request in flight at a time.
    for (std::size_t i = 0; i < run.targets.size(); ++i) {
        SBatchRow& row = run.rows[i];
        PanelParams params = whole;
        if (!patch.whole) {
            PanelParams current;
            if (GetParams(run, i, &current) != 0) {
                row.detail = "current parameters not read: nothing sent";
                continue;
            }
            std::string why;
            if (ApplyPanelParamsPatch(current, patch, &params, &why) != 0) {
                SetRowFailure(&row, "错误");
                row.detail = "the file's items do not fit this device's parameters (" + why +
                             "): nothing sent";
                continue;
            }
            row = RowOfDevice(run.targets[i]);  // the read's answer is not the set's
        }
        LeaveOutMaskedSecret(path, &params);
        if (BuildSetParamsRequest(run.session.SendBuffer(),
                                  run.ParamsIdentity(run.targets[i].netWorkMacAddress),
                                  params) != 0 ||
            run.session.Send() != 0) {
            SetRowFailure(&row, kSendFailedText);
            continue;
        }
        CReplyDispatcher dispatcher;
        dispatcher.Bind(DeviceCommand::Parameters, [&](const ReplyDatagram& reply) {
            OperationReply result;
            if (ReadOperationReply(std::string_view(reply.body, reply.bodyLength),
                                   run.identity.localAddress, &result) == kDeviceResultOk &&
                std::string_view(reply.body, reply.bodyLength).find("\"errorCode\"") !=
                    std::string_view::npos)
                SetRowResult(&row, result.errorCode);
        });
        run.session.Receive(dispatcher, run.WaitEnd(), [&] { return row.answered; });
    }
    return run.Print();
}

int PrintDifferences(const PanelParams& a, const PanelParams& b, const std::string& left,
                     const std::string& right, const SBatchOptions& o) {
    const BatchFormat format = o.format;
    const std::vector<SParamsDifference> diff =
        DiffParams(a, b, o.showSecrets ? SecretForm::Clear : SecretForm::Masked);
    if (format == BatchFormat::Json) {
        std::string text = "{\"left\":" + JsonQuoted(left) + ",\"right\":" + JsonQuoted(right) +
                           ",\"differences\":[";
        for (std::size_t i = 0; i < diff.size(); ++i) {
            const SParamsDifference& d = diff[i];
            text += std::string(i ? "," : "") + "\n{\"entity\":" + JsonQuoted(d.entity) +
                    ",\"item\":" + JsonQuoted(d.item) + ",\"field\":" + JsonQuoted(d.field) +
                    ",\"left\":" + JsonQuoted(d.left) + ",\"right\":" + JsonQuoted(d.right) + "}";
        }
        std::printf("%s]}\n", text.c_str());
    } else {
        for (const SParamsDifference& d : diff) {
            const std::string key = d.entity + "." + d.item + (d.field.empty() ? "" : "." + d.field);
            if (format == BatchFormat::Csv)
                std::printf("%s,%s,%s\r\n", CsvField(key).c_str(), CsvField(d.left).c_str(),
                            CsvField(d.right).c_str());
            else
                std::printf("%s: %s -> %s\n", key.c_str(), d.left.c_str(), d.right.c_str());
        }
        if (format == BatchFormat::Table)
            std::printf("%zu differences between %s and %s\n", diff.size(), left.c_str(),
                        right.c_str());
    }
    // As diff(1): 0 the same, 1 they differ.
    return diff.empty() ? kExitOk : kExitDeviceError;
}

int ParamsDiff(SRun& run) {
    const SBatchOptions& o = run.o;
    if (o.arguments.size() == 3) {
        PanelParams a, b;
        std::string why;
        if (LoadParamsDocument(o.arguments[1], &a, &why) != 0) return Usage(why);
        if (LoadParamsDocument(o.arguments[2], &b, &why) != 0) return Usage(why);
        return PrintDifferences(a, b, o.arguments[1], o.arguments[2], o);
    }
    if (o.arguments.size() != 1 || o.macs.size() != 2 || !o.ips.empty())
        return Usage("params diff takes two FILEs, or --mac M1,M2");
    int code = Prepare(run);
    if (code != 0) return code;
    if (run.targets.size() != 2) return Usage("params diff compares exactly two devices");
    PanelParams docs[2];
    for (std::size_t i = 0; i < 2; ++i) {
        if (GetParams(run, i, &docs[i]) != 0) {
            std::vector<SBatchRow> rows = run.rows;
            PrintRows(rows, BatchFormat::Table, stderr);
            return kExitDeviceError;
        }
    }
    return PrintDifferences(docs[0], docs[1], o.macs[0], o.macs[1], o);
}

int Params(SRun& run) {
    const std::string sub = run.o.arguments.empty() ? "" : run.o.arguments[0];
    if (sub == "get") {
        if (run.o.arguments.size() != 1) return Usage("params get takes no file (use --out)");
        return ParamsGet(run);
    }
    if (sub == "set") return ParamsSet(run);
    if (sub == "diff") return ParamsDiff(run);
    return Usage("params takes get, set or diff");
}

// The day's log in --log-folder, which must be a folder that exists: a mistyped name must not
// quietly become a new folder (made as root, say). --create-log-folder makes it. 0 or kExitUsage.
int StartLog(const SBatchOptions& o) {
    if (o.logFolder.empty()) return 0;
    struct stat info {};
    if (::stat(o.logFolder.c_str(), &info) != 0) {
        if (errno != ENOENT || !o.createLogFolder)
            return Usage("--log-folder " + o.logFolder + ": " + std::strerror(errno) +
                         (errno == ENOENT ? " (give --create-log-folder to make it)" : ""));
        if (::mkdir(o.logFolder.c_str(), 0700) != 0)
            return Usage("--log-folder " + o.logFolder + ": cannot make it: " +
                         std::strerror(errno));
    } else if (!S_ISDIR(info.st_mode)) {
        return Usage("--log-folder " + o.logFolder + ": not a folder");
    }
    LogInit();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char path[512];
    std::snprintf(path, sizeof path, "%s/%04d%02d%02d.log", o.logFolder.c_str(),
                  local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    if (SetLogFilePathA(path) != 0)
        std::fprintf(stderr, "zobatch: warning: cannot write the log file %s\n", path);
    SetLogAttribute(16, 0xA00000, 0, 0, 0, 0, 0);
    return 0;
}

}  // namespace

int RunBatchCommand(const SBatchOptions& o) {
    if (int code = StartLog(o); code != 0) return code;
    SRun run(o);
    const std::string& c = o.command;
    if (c == "discover") return Discover(run);
    if (c == "restart" || c == "restore") {
        const DeviceCommand command =
            c == "restart" ? DeviceCommand::Restart : DeviceCommand::RestoreDefaults;
        int code = Prepare(run);
        if (code != 0) return code;
        return RunResultCommand(run, command,
                                [&](SockBuffer* b, const SVelmoraDevice& d, std::size_t) {
                                    return BuildIdentityRequest(b, command, run.identity,
                                                                d.netWorkMacAddress);
                                });
    }
    if (c == "address") return Address(run);
    if (c == "password") return Password(run);
    if (c == "time") return Time(run);
    if (c == "import") return Import(run);
    if (c == "export") return Export(run);
    if (c == "log") return Log(run);
    if (c == "upgrade") return Upgrade(run);
    if (c == "audio") return Audio(run);
    if (c == "params") return Params(run);
    return Usage("unknown command " + c);
}
