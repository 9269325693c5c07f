// Reading zobatch's command line.
#include "batchoptions.h"

#include "commandhelp.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

#ifndef ZOBATCH_VERSION
#define ZOBATCH_VERSION "0"
#endif

namespace {


// Positional arguments a command takes at most (params: get, set FILE, diff A B).
std::size_t MaxArguments(const std::string& command) {
    if (command == "params") return 3;
    if (command == "help") return 1;
    if (command == "plan") return 2;
    for (const char* c : {"import", "export", "log", "upgrade", "audio"})
        if (command == c) return 1;
    return 0;
}

bool IsCommand(const std::string& word) {
    return word == "help" || FindCommandHelp(word) != nullptr;
}

// Seconds as milliseconds: 0 with *ms set, -1 when the text is no number in [low, high].
int ParseSeconds(const std::string& text, double low, double high, int* ms) {
    char* end = nullptr;
    const double seconds = std::strtod(text.c_str(), &end);
    if (text.empty() || end == text.c_str() || *end != '\0' || !(seconds >= low) ||
        seconds > high)
        return -1;
    *ms = static_cast<int>(seconds * 1000 + 0.5);
    return 0;
}

// A --sn, --model or --version text: "=" alone selects nothing an operator could mean.
bool UsableTextFilter(const std::string& text) { return !text.empty() && text != "="; }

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

std::string BatchHelpText() { return BatchOverviewText(); }

std::string HelpTextFor(const SBatchOptions& o) {
    const std::string& name =
        o.command == "help" ? (o.arguments.empty() ? std::string() : o.arguments[0]) : o.command;
    const SCommandHelp* page = name.empty() ? nullptr : FindCommandHelp(name);
    return page ? CommandHelpText(*page) : BatchOverviewText();
}

bool TextFilterMatches(const std::string& pattern, const std::string& value) {
    if (pattern.empty()) return true;
    if (pattern[0] == '=') return value.compare(0, std::string::npos, pattern, 1) == 0;
    return value.find(pattern) != std::string::npos;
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
            if (ok && o->softVersion.empty())
                return fail("--version takes a text, or =TEXT for exactly TEXT");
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
            if (ok && ParseSeconds(v, 0, 3600, &o->waitMs) != 0)
                return fail("--wait takes seconds from 0 to 3600: " + v);
        } else if (arg == "--timeout") {
            ok = value(&v);
            if (ok && ParseSeconds(v, 0.1, 3600, &o->timeoutMs) != 0)
                return fail("--timeout takes seconds from 0.1 to 3600: " + v);
        } else if (arg == "--lang") {
            ok = value(&o->lang);
            if (ok && o->lang != "en" && o->lang != "zh")
                return fail("--lang takes en or zh: " + o->lang);
        } else if (arg == "--dry-run") {
            ok = flag(&o->dryRun);
        } else if (arg == "--create-log-folder") {
            ok = flag(&o->createLogFolder);
        } else if (arg == "--from") {
            if (!o->fromFile.empty()) return fail("--from is given once (one FILE, or - for standard input)");
            ok = value(&o->fromFile);
            if (ok && o->fromFile.empty()) return fail("--from takes a FILE, or - for standard input");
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
            if (ok && o->sn.empty()) return fail("--sn takes a text, or =TEXT for exactly TEXT");
        } else if (arg == "--model") {
            ok = value(&o->model);
            if (ok && o->model.empty()) return fail("--model takes a text, or =TEXT for exactly TEXT");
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
        } else if (arg == "--as-built") {
            ok = value(&o->asBuiltFile);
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
    if (o->command == "help") {
        o->help = true;
        if (!o->arguments.empty() && FindCommandHelp(o->arguments[0]) == nullptr)
            return fail("unknown command " + o->arguments[0] + " (see zobatch help)");
    }
    if (o->command == "help" && o->arguments.size() > 1) return fail("help takes one COMMAND");
    if (o->help || o->version) return 0;
    if (o->command.empty()) return fail("no command given (see --help)");
    // A word nobody reads is a usage error: `restart --all 02:48:...` must not restart every
    // panel while its operator believes they named one.
    if (o->arguments.size() > MaxArguments(o->command)) {
        const std::string& stray = o->arguments[MaxArguments(o->command)];
        return fail("unexpected argument " + stray + " after " + o->command +
                    (NormalizeMac(stray).empty() ? std::string() : " (select a panel with --mac)"));
    }
    for (const auto& [name, text] : {std::pair<const char*, const std::string*>{"--sn", &o->sn},
                                      {"--model", &o->model},
                                      {"--version", &o->softVersion}})
        if (!text->empty() && !UsableTextFilter(*text))
            return fail(std::string(name) + " takes a text, or =TEXT for exactly TEXT");
    if (o->command == "discover" && o->dryRun)
        return fail("discover changes no panel: --dry-run is for the commands that do");
    if (o->command == "plan" && (o->HasSelection() || !o->inventoryFile.empty()))
        return fail("plan acts on the panels its file names: no selection or --inventory");
    if (o->command == "discover" && o->HasSelection())
        return fail("discover lists every panel found: a selection does not apply to it");
    if (!o->address.empty() && !o->interfaceName.empty())
        return fail("--address and --interface exclude each other");
    return 0;
}
