// Reading zobatch's command line.
#include "batchoptions.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#ifndef ZOBATCH_VERSION
#define ZOBATCH_VERSION "0"
#endif

namespace {

const char* const kCommands[] = {"discover", "restart", "restore", "address", "password", "time",
                                 "upgrade",  "export",  "import",  "log",     "params",   "audio"};

// Positional arguments a command takes at most (params: get, set FILE, diff A B).
std::size_t MaxArguments(const std::string& command) {
    if (command == "params") return 3;
    for (const char* c : {"import", "export", "log", "upgrade", "audio"})
        if (command == c) return 1;
    return 0;
}

bool IsCommand(std::string_view word) {
    for (const char* c : kCommands)
        if (word == c) return true;
    return false;
}

std::vector<std::string> SplitList(const std::string& text) {
    std::vector<std::string> items;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t comma = text.find(',', start);
        const std::string item = text.substr(start, comma == std::string::npos ? std::string::npos
                                                                                 : comma - start);
        if (!item.empty()) items.push_back(item);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return items;
}

}  // namespace

const char* BatchHelpText() {
    return "Usage: zobatch [global options] COMMAND [selection] [arguments]\n"
           "Finds the face-recognition access-control panels of the LAN segment by UDP\n"
           "broadcast and configures every selected panel in one run.\n"
           "\n"
           "Global options:\n"
           "  --address A            local IPv4 address to use\n"
           "  --interface IF         use the first IPv4 address of interface IF\n"
           "                         (default: the first non-loopback IPv4 address)\n"
           "  --user U               device account (default admin)\n"
           "  --password-file F      read the device password from the first line of F\n"
           "  --password P           the password itself (other users can read it in the\n"
           "                         process list); else $ZOBATCH_PASSWORD, else a prompt\n"
           "  --wait S               seconds to wait for answers (default 3)\n"
           "  --retry N              ask the panels that did not answer again, up to N\n"
           "                         times (default 2) where a repeat is safe: restart,\n"
           "                         restore, time, import; password and address check a\n"
           "                         repeat first (see Results)\n"
           "  --json, --csv          results as JSON or CSV instead of a table\n"
           "  -q, -v                 quieter, or progress and timing lines on stderr\n"
           "  --log-folder DIR       write the day's log file into DIR\n"
           "  --inventory FILE       the panels expected (a file of discover --json or\n"
           "                         --csv, or one MAC a line): those that do not answer\n"
           "                         the search are reported Not found and fail the run;\n"
           "                         with --all the selection is the inventory\n"
           "  --help, --version      this text, the program's version\n"
           "\n"
           "Selection (every command but discover; a selection matching nothing is an error):\n"
           "  --all                  every panel found\n"
           "  --mac M,...            these MAC addresses, with colons, dashes or none, in any\n"
           "                         case (also when a panel did not answer the search)\n"
           "  --ip A,...             these IPv4 addresses\n"
           "  --sn T, --model T, --version T\n"
           "                         panels whose serial number, model or software version\n"
           "                         contains T (case-sensitive)\n"
           "\n"
           "Commands:\n"
           "  discover [--stats] [--expect N]\n"
           "                         list SN, model, version, MAC and IP of every panel;\n"
           "                         --stats adds what the search received; --expect N ends\n"
           "                         the search once N panels answered (exit 1 with fewer)\n"
           "  restart, restore       restart, or restore the default parameters\n"
           "  address --dhcp | --static START --mask M --gateway G [--dns1 D] [--dns2 D]\n"
           "                         [--force]  change the network address; static addresses\n"
           "                         count up from START in list order; --force goes on\n"
           "                         despite conflicts with other panels or a gateway on\n"
           "                         another subnet, never with an address or netmask no\n"
           "                         host can use\n"
           "  password [--new-password-file F]\n"
           "                         change the device password (else prompted twice)\n"
           "  time --ntp | --pc | --at \"YYYY-MM-DD HH:MM:SS\" [--platform-time]\n"
           "                         set the device clocks\n"
           "  upgrade FILE [--verify] upgrade the application package (in several streams\n"
           "                         when one datagram cannot name every panel; Ctrl-C\n"
           "                         stops it, its panels then read Stopped); --verify\n"
           "                         searches again and fails a panel whose version did\n"
           "                         not change\n"
           "  export DIR             export each configuration into DIR as MODEL_ID.json\n"
           "                         (MODEL_ID_MAC.json where two panels would share a name)\n"
           "  import FILE            import a configuration file\n"
           "  log DIR                download each device log into DIR/<MAC>/ (a download\n"
           "                         that did not end is kept as NAME.partial)\n"
           "  params get [--out F] [--show-secrets]\n"
           "                         the parameter document as JSON (several panels: F is a\n"
           "                         folder of <MAC>.json files); what is printed shows\n"
           "                         platform2secret as ******, --show-secrets prints it;\n"
           "                         the files of --out hold it (readable by you alone)\n"
           "  params set FILE        send a parameter document; one that gives only some\n"
           "                         items is laid over each panel's current document, so\n"
           "                         nothing else changes\n"
           "  params diff A B        items that differ between two documents (files from\n"
           "                         params get or export), or with --mac M1,M2 two panels\n"
           "  audio FILE --type success|fail\n"
           "                         upload a custom prompt (.mp3 or .wav)\n"
           "\n"
           "Results: one row per panel: MAC, IP, SN, result code and status (\"No answer\"\n"
           "when it did not answer within --wait; \"Sent, no answer\" when it did not answer\n"
           "any try of a request that may have acted, a restart say; \"Success verified\"\n"
           "when its answer was lost but a check showed the change made: a search found\n"
           "it at its new address, the new password was accepted, upgrade --verify found\n"
           "the new version).\n"
           "Table rows show control characters of device texts escaped (\\n, \\x1b, ...).\n"
           "Exit status: 0 every panel succeeded, 1 a panel failed or did not answer, or\n"
           "the results could not be written (a message on stderr says why), 2 usage\n"
           "error or empty selection, 3 the address or port 9999 cannot be used.\n";
}

std::string BatchVersionText() { return std::string("zobatch ") + ZOBATCH_VERSION; }

int ParseBatchOptions(int argc, const char* const* argv, SBatchOptions* o, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return 2;
    };
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string inlineValue;
        bool hasInline = false;
        if (arg.rfind("--", 0) == 0) {
            const std::size_t eq = arg.find('=');
            if (eq != std::string::npos) {
                inlineValue = arg.substr(eq + 1);
                arg = arg.substr(0, eq);
                hasInline = true;
            }
        }
        auto value = [&](std::string* into) -> bool {
            if (hasInline) {
                *into = inlineValue;
                return true;
            }
            if (i + 1 >= argc) return false;
            *into = argv[++i];
            return true;
        };
        auto flag = [&](bool* into) -> bool {
            if (hasInline) return false;
            *into = true;
            return true;
        };
        std::string v;
        bool ok = true;
        if (arg == "--help" || arg == "-h") {
            o->help = true;
        } else if (arg == "--version" && o->command.empty()) {
            o->version = true;
        } else if (arg == "--version") {
            ok = value(&o->softVersion);
        } else if (arg == "--address") {
            ok = value(&o->address);
        } else if (arg == "--interface") {
            ok = value(&o->interfaceName);
        } else if (arg == "--user") {
            ok = value(&o->user);
        } else if (arg == "--password-file") {
            ok = value(&o->passwordFile);
        } else if (arg == "--password") {
            ok = value(&o->password);
            o->passwordOnCommandLine = true;
        } else if (arg == "--wait") {
            ok = value(&v);
            if (ok) {
                char* end = nullptr;
                const double seconds = std::strtod(v.c_str(), &end);
                if (end == v.c_str() || *end != '\0' || !(seconds >= 0) || seconds > 3600)
                    return fail("--wait takes seconds from 0 to 3600: " + v);
                o->waitMs = static_cast<int>(seconds * 1000 + 0.5);
            }
        } else if (arg == "--retry") {
            ok = value(&v);
            if (ok && (v.size() != 1 || !std::isdigit(static_cast<unsigned char>(v[0]))))
                return fail("--retry takes a number of repeats from 0 to 9: " + v);
            if (ok) o->retries = v[0] - '0';
        } else if (arg == "--json" || arg == "--csv") {
            const BatchFormat format = arg == "--json" ? BatchFormat::Json : BatchFormat::Csv;
            if (o->format != BatchFormat::Table && o->format != format)
                return fail("--json and --csv exclude each other");
            o->format = format;
        } else if (arg == "-q" || arg == "--quiet") {
            o->verbosity = -1;
        } else if (arg == "-v" || arg == "--verbose") {
            o->verbosity = 1;
        } else if (arg == "--log-folder") {
            ok = value(&o->logFolder);
        } else if (arg == "--all") {
            ok = flag(&o->all);
        } else if (arg == "--inventory") {
            ok = value(&o->inventoryFile);
        } else if (arg == "--mac") {
            ok = value(&v);
            for (const std::string& m : SplitList(v)) {
                const std::string mac = NormalizeMac(m);
                if (mac.empty()) return fail("--mac takes MAC addresses (02:48:4F:4C:00:01): " + m);
                o->macs.push_back(mac);
            }
        } else if (arg == "--ip") {
            ok = value(&v);
            for (std::string& a : SplitList(v)) o->ips.push_back(std::move(a));
        } else if (arg == "--sn") {
            ok = value(&o->sn);
        } else if (arg == "--model") {
            ok = value(&o->model);
        } else if (arg == "--stats") {
            ok = flag(&o->stats);
        } else if (arg == "--expect") {
            ok = value(&v);
            if (ok) {
                char* end = nullptr;
                errno = 0;
                const unsigned long long n = std::strtoull(v.c_str(), &end, 10);
                if (v.empty() || v[0] == '-' || *end != '\0' || errno != 0 || n == 0 ||
                    n > 1000000)
                    return fail("--expect takes a number of panels from 1 to 1000000: " + v);
                o->expect = static_cast<std::size_t>(n);
            }
        } else if (arg == "--dhcp") {
            ok = flag(&o->dhcp);
        } else if (arg == "--static") {
            ok = value(&o->staticStart);
        } else if (arg == "--mask") {
            ok = value(&o->mask);
        } else if (arg == "--gateway") {
            ok = value(&o->gateway);
        } else if (arg == "--dns1") {
            ok = value(&o->dns1);
        } else if (arg == "--dns2") {
            ok = value(&o->dns2);
        } else if (arg == "--force") {
            ok = flag(&o->force);
        } else if (arg == "--new-password-file") {
            ok = value(&o->newPasswordFile);
        } else if (arg == "--ntp") {
            ok = flag(&o->ntp);
        } else if (arg == "--pc") {
            ok = flag(&o->pcTime);
        } else if (arg == "--at") {
            ok = value(&o->at);
        } else if (arg == "--platform-time") {
            ok = flag(&o->platformTime);
        } else if (arg == "--verify") {
            ok = flag(&o->verify);
        } else if (arg == "--out") {
            ok = value(&o->out);
        } else if (arg == "--show-secrets") {
            ok = flag(&o->showSecrets);
        } else if (arg == "--type") {
            ok = value(&o->audioType);
        } else if (arg.size() > 1 && arg[0] == '-') {
            return fail("unknown option " + arg);
        } else if (o->command.empty()) {
            if (!IsCommand(arg)) return fail("unknown command " + arg);
            o->command = arg;
        } else {
            o->arguments.push_back(arg);
        }
        if (!ok) return fail("option " + arg + (hasInline ? " takes no value" : " needs a value"));
    }
    if (o->help || o->version) return 0;
    if (o->command.empty()) return fail("no command given (see --help)");
    // A word nobody reads is a usage error: `restart --all 02:48:...` must not restart every
    // panel while its operator believes they named one.
    if (o->arguments.size() > MaxArguments(o->command)) {
        const std::string& stray = o->arguments[MaxArguments(o->command)];
        return fail("unexpected argument " + stray + " after " + o->command +
                    (NormalizeMac(stray).empty() ? std::string() : " (select a panel with --mac)"));
    }
    if (o->command == "discover" && o->HasSelection())
        return fail("discover lists every panel found: a selection does not apply to it");
    if (!o->address.empty() && !o->interfaceName.empty())
        return fail("--address and --interface exclude each other");
    return 0;
}
