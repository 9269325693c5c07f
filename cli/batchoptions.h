// zobatch's command line: the global options, the device selection, the command and its own
// options, read into one record. Qt-free.
#pragma once

#include <string>
#include <vector>

enum class BatchFormat { Table, Json, Csv };

// Exit codes of the program.
inline constexpr int kExitOk = 0;          // every selected device reported success
inline constexpr int kExitDeviceError = 1;  // a device reported an error or did not answer
inline constexpr int kExitUsage = 2;        // a usage error, or a selection matching nothing
inline constexpr int kExitNetwork = 3;      // the address or the port could not be used

struct SBatchOptions {
    // Global.
    std::string address;        // --address A
    std::string interfaceName;  // --interface IF
    std::string user = "admin";
    std::string passwordFile;
    std::string password;  // --password P (warned about)
    bool passwordOnCommandLine = false;
    int waitMs = 3000;          // --wait S: how long the search lasts
    int timeoutMs = -1;         // --timeout S: each answer's wait; -1: the operation's own
    int retries = 2;  // --retry N: repeats for the devices that did not answer
    BatchFormat format = BatchFormat::Table;
    int verbosity = 0;  // -1 quiet, 1 verbose
    std::string logFolder;  // --log-folder DIR: the day's log file is written there
    bool createLogFolder = false;  // --create-log-folder: make DIR when it is missing
    std::string lang;              // --lang en|zh; empty: the environment decides
    bool dryRun = false;           // --dry-run: search and select, show what would go out, send nothing
    bool help = false;     // --help, or the command "help" (the page of `arguments[0]`)
    bool version = false;

    // Selection.
    bool all = false;
    std::vector<std::string> macs;
    std::vector<std::string> ips;
    std::string sn;
    std::string model;
    std::string softVersion;
    std::string fromFile;  // --from FILE, "-" for standard input

    // The command and what follows it (a file, a folder, "get"/"set"/"diff" and their files).
    std::string command;
    std::vector<std::string> arguments;

    // Options of the commands.
    bool stats = false;
    std::size_t expect = 0;  // --expect N: the search ends once N panels answered
    std::string inventoryFile;  // --inventory FILE: the panels expected on the site
    bool dhcp = false;
    std::string staticStart, mask, gateway, dns1, dns2;
    bool force = false;  // address: go on despite the conflicts found
    std::string newPasswordFile;
    bool ntp = false, pcTime = false, platformTime = false;
    std::string at;
    bool verify = false;
    std::string out;
    bool showSecrets = false;  // params: print platform2secret instead of masking it
    std::string audioType;
    std::string asBuiltFile;  // plan: the as-built record written after the run

    bool HasSelection() const {
        return all || !macs.empty() || !ips.empty() || !sn.empty() || !model.empty() ||
               !softVersion.empty() || !fromFile.empty();
    }
};

// A MAC address in the devices' spelling (upper case, colons) from the usual ones: colons,
// dashes or none, any case. Empty when the text is no MAC address.
std::string NormalizeMac(const std::string& text);
// What a MAC is compared as: NormalizeMac of it, or the text itself when it is no MAC.
std::string MacKey(const std::string& mac);

// A --sn, --model or --version text against a panel's: "=T" is T exactly, anything else a
// case-sensitive substring; an empty pattern matches every panel.
bool TextFilterMatches(const std::string& pattern, const std::string& value);

// Reads argv. 0 when the line is usable (help and version included); kExitUsage with *error
// saying why otherwise. `--version` before the command (or without one) asks for the program's
// version; after a command it is the software version filter and takes a value.
int ParseBatchOptions(int argc, const char* const* argv, SBatchOptions* options,
                      std::string* error);

// The --help text: the overview of the options and commands.
std::string BatchHelpText();
// What `zobatch help [CMD]`, `zobatch CMD --help` or `zobatch --help` print for the options read.
std::string HelpTextFor(const SBatchOptions& options);
// "zobatch <version>".
std::string BatchVersionText();
