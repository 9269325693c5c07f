// zobatch's help texts: the options, the selection, and a page per command.
#include "commandhelp.h"

namespace {

constexpr char kExitsOfAChange[] =
    "0 every selected panel reported success\n"
    "1 a panel failed, did not answer within --timeout, or a panel named was not found; or the "
    "results could not be written\n"
    "2 usage error, or a selection that matches no panel\n"
    "3 the address or UDP port 9999 cannot be used\n"
    "130 interrupted (SIGINT or SIGTERM): the rows known so far are printed";

// ---- the commands ----

constexpr SHelpOption kDiscoverOptions[] = {
    {"--stats", "Add what the search received: datagrams, duplicates, answers for another PC, "
                "answers dropped by the system or the receive queue."},
    {"--expect N", "End the search once N panels answered (exit 1 with fewer within --wait)."},
};
constexpr SHelpOption kNoOptions[] = {
    {"(none)", "The selection and the global options only."},
};
constexpr SHelpOption kAddressOptions[] = {
    {"--dhcp", "Let the panels take their address from DHCP."},
    {"--static START", "Fixed addresses counting up from START, in the order of the results."},
    {"--mask M, --gateway G", "Netmask and gateway of the fixed addresses (required with --static)."},
    {"--dns1 D, --dns2 D", "Preferred and alternate DNS server (optional)."},
    {"--force",
     "Go on despite conflicts with other panels or a gateway on another subnet; never with an "
     "address or netmask no host can use."},
};
constexpr SHelpOption kPasswordOptions[] = {
    {"--new-password-file F",
     "Read the new password from the first line of F; else it is asked twice on the terminal."},
};
constexpr SHelpOption kTimeOptions[] = {
    {"--ntp", "Let the panels take the time from their NTP server."},
    {"--pc", "This PC's clock, read as the requests go out."},
    {"--at \"YYYY-MM-DD HH:MM:SS\"", "This moment."},
    {"--platform-time", "Also let the panels follow the platform's time."},
};
constexpr SHelpOption kUpgradeOptions[] = {
    {"FILE", "The application package."},
    {"--verify",
     "Search again after the upgrade and fail a panel whose software version did not change."},
};
constexpr SHelpOption kExportOptions[] = {
    {"DIR", "The folder of the files; made (mode 0700) when missing."},
};
constexpr SHelpOption kImportOptions[] = {
    {"FILE", "A configuration file, as export writes it."},
};
constexpr SHelpOption kLogOptions[] = {
    {"DIR", "The folder of the logs; made (mode 0700) when missing."},
};
constexpr SHelpOption kParamsOptions[] = {
    {"get [--out F] [--show-secrets]",
     "The parameter document as JSON; several panels: one object keyed by MAC, or with --out a "
     "folder of MAC.json files (readable by you alone). platform2secret is printed as ****** "
     "unless --show-secrets; the files keep it. With --csv one row per field: "
     "MAC,ENTITY,ITEM,FIELD,VALUE."},
    {"set FILE",
     "Send a parameter document. One that gives only some items is laid over each panel's "
     "current document, so nothing else changes."},
    {"diff A B",
     "The fields that differ between two documents (files of params get or export), or with "
     "--mac M1,M2 between two panels."},
};
constexpr SHelpOption kAudioOptions[] = {
    {"FILE", "The prompt, a .mp3 or .wav file."},
    {"--type success|fail", "Which prompt it replaces."},
};

constexpr SHelpOption kPlanOptions[] = {
    {"check FILE",
     "Compare the site with the plan: per row whether its panel was found, its address and what "
     "would change, and the panels found outside the plan."},
    {"apply FILE",
     "Give each planned panel its own address (repeated, and checked by a search, when no answer "
     "comes), then compare the site with the plan again."},
    {"--dry-run", "apply: search and show what each panel would be sent; send nothing."},
    {"--force", "apply: go on when a planned address is held by a panel that keeps it."},
    {"--as-built OUT",
     "Write the site as it is into OUT: label, SN, MAC, model, version, address and outcome."},
};

constexpr SCommandHelp kCommands[] = {
    {"discover", "discover [--stats] [--expect N]",
     "list the panels of the LAN segment",
     "Searches for panels by UDP broadcast for --wait seconds (in rounds, so a lost request or "
     "answer costs no panel) and lists the serial number, model, software version, MAC and IP "
     "of each. discover takes no selection.",
     kDiscoverOptions,
     "Search requests (command 0) to 255.255.255.255 port 9090, from the chosen address, port "
     "9999; nothing that changes a panel.",
     "zobatch discover\nzobatch --json discover > site.json",
     "0 the list is complete\n"
     "1 a panel of --inventory did not answer, answers were lost, the list is full, or fewer "
     "than --expect panels answered\n"
     "2 usage error\n"
     "3 the address or UDP port 9999 cannot be used"},
    {"restart", "restart SELECTION",
     "restart the selected panels",
     "Restarts every selected panel and reports each one's answer. Default --timeout: 5 s.",
     kNoOptions,
     "One restart request (command 2) per panel, naming its MAC, with the user name and "
     "password.",
     "zobatch restart --mac 02:48:4F:4C:00:01\nzobatch --dry-run restart --model FRT-710",
     kExitsOfAChange},
    {"restore", "restore SELECTION",
     "restore the default parameters",
     "Restores the default parameters of every selected panel. Default --timeout: 5 s.",
     kNoOptions,
     "One restore request (command 1) per panel, naming its MAC, with the user name and "
     "password.",
     "zobatch restore --sn =HOLD0000001",
     kExitsOfAChange},
    {"address",
     "address SELECTION --dhcp | --static START --mask M --gateway G [--dns1 D] [--dns2 D] "
     "[--force]",
     "change the network address",
     "Gives the selected panels DHCP or fixed addresses. Before anything is sent the plan is "
     "checked: an address out of range, used by another panel found, repeated, equal to the "
     "gateway or outside the subnet stops the run (exit 2) unless --force; an address or "
     "netmask no host can use is never sent. Default --timeout: 5 s.",
     kAddressOptions,
     "One address request (command 3) per panel, naming its MAC, with the user name, password "
     "and the panel's new address, netmask, gateway and DNS servers.",
     "zobatch address --all --static 10.0.1.9 --mask 255.255.0.0 --gateway 10.0.0.1\n"
     "zobatch address --model =FRT-710 --dhcp",
     kExitsOfAChange},
    {"password", "password SELECTION [--new-password-file F]",
     "change the device password",
     "Changes the password of the account --user on every selected panel. The new password must "
     "differ from the old one. Default --timeout: 5 s.",
     kPasswordOptions,
     "One password request (command 5) per panel, naming its MAC, with the user name, the old "
     "and the new password.",
     "zobatch --password-file old.txt password --all --new-password-file new.txt",
     kExitsOfAChange},
    {"time", "time SELECTION --ntp | --pc | --at \"YYYY-MM-DD HH:MM:SS\" [--platform-time]",
     "set the panels' clocks",
     "Sets the clock of every selected panel. Default --timeout: 5 s.",
     kTimeOptions,
     "One time request (command 7) per panel, naming its MAC, with the user name, password, "
     "the NTP choice, the date and the time.",
     "zobatch time --all --pc",
     kExitsOfAChange},
    {"upgrade", "upgrade SELECTION FILE [--verify]",
     "upgrade the application package",
     "Streams the package to every selected panel at once, in 32 KiB chunks (in several streams "
     "one after another when one datagram cannot name every panel). A panel succeeds when it "
     "answers that it holds the whole package. Ctrl-C (or SIGTERM) stops the streams before "
     "their next chunk; every panel's row then says whether it was done, stopped at chunk k, or "
     "not started. Default --timeout: 60 s after the last chunk.",
     kUpgradeOptions,
     "An upgrade start request (command 4) naming the panels' MACs, then the package's chunks "
     "(command 4) to the same list, with the user name and password.",
     "zobatch upgrade --version V2.0 app-2.1.apk --verify",
     kExitsOfAChange},
    {"export", "export SELECTION DIR",
     "export each configuration into DIR",
     "Asks every selected panel for its configuration and writes it into DIR as MODEL_ID.json "
     "(MODEL_ID_MAC.json where two panels would share a name); a file is written whole or not at "
     "all. Default --timeout: 5 s.",
     kExportOptions,
     "One export request (command 8) per panel, naming its MAC and product model, with the user "
     "name and password.",
     "zobatch export --all backup/",
     kExitsOfAChange},
    {"import", "import SELECTION FILE",
     "import a configuration file",
     "Sends the configuration file to every selected panel. A file too large for one datagram "
     "is refused before anything is sent. Default --timeout: 5 s.",
     kImportOptions,
     "One import request (command 6) per panel, naming its MAC and product model, with the user "
     "name, password and the file's text.",
     "zobatch import --model FRT-710 backup/FRT-710_SN0001.json",
     kExitsOfAChange},
    {"log", "log SELECTION DIR",
     "download each device log",
     "Downloads the log of every selected panel, one after another, into DIR/<MAC>/. A "
     "download that did not end is kept as NAME.partial. Default --timeout: 10 s without a "
     "piece of the log.",
     kLogOptions,
     "One log request (command 10) per panel, naming its MAC, with the user name and password.",
     "zobatch log --ip 10.0.0.21 logs/",
     kExitsOfAChange},
    {"params", "params SELECTION get [--out F] [--show-secrets] | set FILE | diff A B",
     "read, set or compare the parameter documents",
     "Reads the parameter document of each selected panel, sends one, or compares two. A panel "
     "is asked at a time (its answers name no panel). Default --timeout: 5 s.",
     kParamsOptions,
     "get: one parameter request (command 9, read) per panel. set: for a partial document a "
     "read first, then one parameter request (command 9, write) with the whole document. Both "
     "name the MAC and carry the user name and password. diff of two files sends nothing.",
     "zobatch params get --mac 02:48:4F:4C:00:01 --out p.json\n"
     "zobatch params set p.json --model FRT-710\n"
     "zobatch params diff --mac 02:48:4F:4C:00:01,02:48:4F:4C:00:02",
     "0 every panel succeeded; params diff: the documents are the same\n"
     "1 a panel failed or did not answer; params diff: the documents differ\n"
     "2 usage error, an unreadable document, or a selection that matches no panel\n"
     "3 the address or UDP port 9999 cannot be used\n"
     "130 interrupted"},
    {"audio", "audio SELECTION FILE --type success|fail",
     "upload a custom prompt",
     "Uploads the prompt to every selected panel, one after another, in 32 KiB chunks. Default "
     "--timeout: 10 s.",
     kAudioOptions,
     "One audio start request (command 11) per panel, naming its MAC, with the user name, "
     "password, the prompt's type and file name, then its chunks (command 11).",
     "zobatch audio welcome.mp3 --type success --all",
     kExitsOfAChange},
    {"plan", "plan check FILE [--as-built OUT] | plan apply FILE [--dry-run] [--force] "
             "[--as-built OUT]",
     "check the site against a plan of addresses, or apply it",
     "A plan is a CSV file: a header row, then one panel a row named by sn or mac, with ip, mask, "
     "gateway, dns1, dns2, dhcp and label. plan takes no selection and no --inventory: its file "
     "names the panels. Default --timeout: 5 s.",
     kPlanOptions,
     "check: search requests only. apply: one address request (command 3) per planned panel "
     "whose address differs, naming its MAC, with the user name, password and its planned "
     "address, netmask, gateway and DNS servers; then a search.",
     "zobatch plan check site.csv\nzobatch plan apply site.csv --dry-run\n"
     "zobatch plan apply site.csv --as-built built.csv",
     "0 the site matches the plan (apply: once the changes were made)\n"
     "1 a planned panel is missing or differs, a change failed or got no answer, or the "
     "results or the as-built record could not be written\n"
     "2 usage error, or a plan that cannot be read\n"
     "3 the address or UDP port 9999 cannot be used\n"
     "130 interrupted"},
};

}  // namespace

std::span<const SCommandHelp> CommandHelps() { return kCommands; }

const SCommandHelp* FindCommandHelp(const std::string& name) {
    for (const SCommandHelp& c : kCommands)
        if (name == c.name) return &c;
    return nullptr;
}
