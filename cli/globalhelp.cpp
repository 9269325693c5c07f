// zobatch's help texts shared by every page: the options every command takes, the selection,
// the results and the dry run.
#include "commandhelp.h"

namespace {

// Holds the help wording that is the same for the whole program, as constant tables and strings
// handed out by small accessors. BatchOverviewText and BatchManualPage lay out the same option
// tables in two ways: wrapped at spaces for the terminal, escaped for roff in the manual. The
// entries therefore stay plain text, without line breaks, padding or roff markup. What the
// accessors return refers to static storage, so it stays valid for the whole run and callers free
// nothing. Defaults and ranges are only wording here: changing one in the program means editing
// its sentence too.
constexpr char kDryRunNote[] =
    "With --dry-run the search and the selection run, the rows it would act on are printed with "
    "what each would be sent (passwords as ******), and nothing is sent to a panel.";

// ---- the options every command takes ----

constexpr SHelpOption kGlobalOptions[] = {
    {"--address A", "Local IPv4 address to use (default: the first non-loopback IPv4 address)."},
    {"--interface IF", "Use the first IPv4 address of the interface IF."},
    {"--user U", "Device account (default admin)."},
    {"--password-file F", "Read the device password from the first line of F."},
    {"--password P",
     "The password itself; other users can read it in the process list. Without either, "
     "$ZOBATCH_PASSWORD is used, else the password is asked on the terminal."},
    {"--wait S", "Seconds the search for panels lasts (default 3, 0 to 3600)."},
    {"--timeout S",
     "Seconds to wait for each panel's answer once its request went out (0.1 to 3600); the "
     "default is the command's own (see its page). -v says both waits."},
    {"--retry N",
     "Ask the panels that did not answer again, up to N times (default 2, 0 to 9), where a "
     "repeat cannot mislead: restart, restore, time, import and export repeat the request; "
     "password and a static address check a repeat first (the new password, a search at the new "
     "address)."},
    {"--json, --csv",
     "Results as JSON or CSV instead of a table. With --json a usage or network error (exit 2 "
     "or 3) also prints {\"error\": \"...\", \"exit\": N} on standard output."},
    {"--lang en|zh",
     "Language of the table and the messages; default: the first of LANGUAGE, LC_ALL, "
     "LC_MESSAGES and LANG that is set (English when it names English, else Chinese). JSON keys "
     "and values and CSV columns are the same in every language."},
    {"-q, -v",
     "Quieter, or verbose: progress, the waits and the timing on standard error. Progress is "
     "shown on a terminal, or with -v."},
    {"--log-folder DIR",
     "Write the day's log file (YYYYMMDD.log) into DIR, which must exist; with "
     "--create-log-folder it is made (mode 0700) when missing."},
    {"--inventory FILE",
     "The panels expected on the site (what discover --json or --csv wrote, or one MAC a "
     "line): those that do not answer the search are reported Not found and fail the run; with "
     "--all the selection is the inventory."},
    {"--dry-run",
     "Commands that change panels: search and select, print the rows and what would be sent, "
     "send nothing, exit 0."},
    {"--help, --version", "The overview (or, after a command, its page); the program's version."},
};

// Both outputs print the entries in this order. CommandHelpText names the selection options in a
// sentence of its own, so an option added here has to be added there as well.
constexpr SHelpOption kSelectionOptions[] = {
    {"--all", "Every panel found."},
    {"--mac M,...",
     "These MAC addresses, with colons, dashes or none, in any case; a MAC named alone is sent "
     "to even when its panel did not answer the search."},
    {"--ip A,...", "These IPv4 addresses."},
    {"--sn T, --model T, --version T",
     "Panels whose serial number, model or software version contains T (case-sensitive). "
     "=T selects those whose text is T exactly (--sn =HOLD0000001), so a script never acts on "
     "more panels than it named."},
    {"--from FILE",
     "The panels listed in FILE, - for standard input: one MAC, IPv4 address or serial number "
     "a line (blank lines and lines starting with # skipped), or what discover --json or --csv "
     "wrote. Serial numbers are matched exactly. A listed panel that was not found is reported "
     "Not found and fails the run."},
};

// Kept as one paragraph: a blank line in it would start a new paragraph in both outputs, while a
// single newline would make WrapText lay it out as a hanging list.
constexpr char kResultsText[] =
    "One row per panel: MAC, IP, SN, result code, status and detail. \"No answer\": it did not "
    "answer within --timeout; \"Sent, no answer\": it answered none of the tries of a request "
    "that may have acted (a restart, say); \"Success verified\": its answer was lost but a "
    "check showed the change made; \"Not found\": a panel named by --inventory or --from did "
    "not answer the search. Table rows show control characters of device texts escaped.";

// "The options above" holds because both outputs print this text after the selection options. The
// exception for discover and plan is the one TakesSelection makes in helppages.cpp; the two must
// change together.
constexpr char kSelectionText[] =
    "Every command but discover and plan acts on a selection; the options above are combined: a panel "
    "is selected when it passes each of them. A selection that matches nothing is an error.";

}  // namespace

// The span takes its length from the array, so a new entry reaches both outputs without a count to
// update.
std::span<const SHelpOption> GlobalOptionHelps() { return kGlobalOptions; }
std::span<const SHelpOption> SelectionOptionHelps() { return kSelectionOptions; }
// Printed only on the pages of commands for which Changes in helppages.cpp is true.
const char* HelpDryRunNote() { return kDryRunNote; }
const char* HelpResultsText() { return kResultsText; }
const char* HelpSelectionText() { return kSelectionText; }
