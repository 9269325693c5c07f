// The help of zobatch: one page per command (synopsis, options, what goes to the panels, an
// example, the exit codes), the program's overview, and the manual page made from the same
// texts, so that `zobatch help CMD`, `CMD --help` and man(1) never tell different stories. The
// texts are in commandhelp.cpp, their layouts in helppages.cpp. Qt-free; English, plain ASCII.
#pragma once

#include <span>
#include <string>

struct SHelpOption {
    const char* names;  // "--static START", "-q, -v"
    const char* text;   // one paragraph, unwrapped
};

struct SCommandHelp {
    const char* name;
    const char* synopsis;     // what follows "zobatch [global options] "
    const char* summary;      // one line for the command list
    const char* description;  // paragraphs separated by "\n\n", unwrapped
    std::span<const SHelpOption> options;
    const char* sends;    // what goes out to the panels, unwrapped
    const char* example;  // shell lines, shown as they are
    const char* exits;    // paragraphs, unwrapped
};

// Every command, in the order of the overview.
std::span<const SCommandHelp> CommandHelps();
// The page of a command; nullptr for a word that is no command.
const SCommandHelp* FindCommandHelp(const std::string& name);

// The options every command takes, and the selection every command but discover takes.
std::span<const SHelpOption> GlobalOptionHelps();
std::span<const SHelpOption> SelectionOptionHelps();
// What --dry-run does, what a row says, how the selection's options combine.
const char* HelpDryRunNote();
const char* HelpResultsText();
const char* HelpSelectionText();

// `zobatch --help`: usage, global options, selection, the command list, exit codes.
std::string BatchOverviewText();
// `zobatch help CMD`, `zobatch CMD --help`: the command's page, wrapped for 80 columns.
std::string CommandHelpText(const SCommandHelp& help);

// The manual page zobatch(1) in roff (man(7) macros), dated `date` (YYYY-MM-DD).
std::string BatchManualPage(const std::string& version, const std::string& date);

// `text` wrapped at `width` columns with `indent` spaces before each line; "\n\n" starts a new
// paragraph. Words longer than a line stay whole.
std::string WrapText(const std::string& text, std::size_t indent, std::size_t width = 79);
