// zobatch's help as printed: the texts of commandhelp.cpp wrapped for the terminal, and the
// manual page in roff.
#include <string_view>

#include "commandhelp.h"

namespace {

// plan names its panels in its file (its own page tells its --dry-run); discover lists them all.
bool TakesSelection(std::string_view command) { return command != "discover" && command != "plan"; }
// Decides which command pages carry the dry run note. It gives the same answer as TakesSelection:
// false for discover and plan, true for any other name.
bool Changes(std::string_view command) { return TakesSelection(command); }

// ---- wrapping ----

void AppendWrapped(std::string& out, std::string_view paragraph, std::size_t indent,
                   std::size_t width, std::size_t firstColumn) {
    // Columns are counted in bytes, which equals the displayed width for ASCII text.
    std::size_t column = firstColumn;
    // Text already standing past the indent counts as a word, so the first new word gets a space
    // before it. CommandHelpText relies on this; AppendOptions passes equal columns because it has
    // padded already.
    bool lineHasWord = firstColumn > indent;
    std::size_t i = 0;
    while (i < paragraph.size()) {
        while (i < paragraph.size() && paragraph[i] == ' ') ++i;
        std::size_t end = paragraph.find(' ', i);
        if (end == std::string_view::npos) end = paragraph.size();
        // Only trailing spaces were left. Going on would append an empty word with a space before
        // it.
        if (end == i) break;
        const std::string_view word = paragraph.substr(i, end - i);
        // The 1 is the space before the word. With width 79, a line at column 70 still takes a
        // word of 8 characters (70 + 1 + 8 = 79); one of 9 goes to the next line. A word wider
        // than the line is never split.
        if (lineHasWord && column + 1 + word.size() > width) {
            out += '\n';
            out.append(indent, ' ');
            column = indent;
            lineHasWord = false;
        }
        if (lineHasWord) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
        lineHasWord = true;
        i = end;
    }
    // The line is ended even when the paragraph was empty, so callers add only the blank lines
    // between sections.
    out += '\n';
}

void AppendOptions(std::string& out, std::span<const SHelpOption> options) {
    constexpr std::size_t kTextColumn = 25;
    for (const SHelpOption& o : options) {
        std::string names = std::string("  ") + o.names;
        out += names;
        // Keeps at least two spaces between names and text, and keeps the subtraction below from
        // going under zero. "  --address A" is 13 characters long and gets 12 spaces; from 24
        // characters on, the names stand on a line of their own.
        if (names.size() + 1 >= kTextColumn) {
            out += '\n';
            out.append(kTextColumn, ' ');
        } else {
            out.append(kTextColumn - names.size(), ' ');
        }
        AppendWrapped(out, o.text, kTextColumn, 79, kTextColumn);
    }
}

// ---- roff ----

// Text for a roff line or a macro's arguments: backslashes, minus signs and quotes escaped, no line starting with a control
// character.
std::string Roff(std::string_view text) {
    std::string out;
    for (char c : text) {
        // A bare backslash would start an escape, a bare hyphen may be printed as a typographic
        // one that a shell does not accept, and a bare quote would delimit arguments in a macro
        // line such as .B.
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else if (c == '"')
            out += "\\(dq";
        else
            out += c;
    }
    return out;
}

std::string RoffLine(std::string_view text) {
    std::string line = Roff(text);
    // roff takes a line starting with a period or an apostrophe as a request and would not print
    // it. The zero-width \& in front keeps it text. Only the start of the given text is tested,
    // which is why RoffExample passes its lines one by one.
    if (!line.empty() && (line[0] == '.' || line[0] == '\'')) line.insert(0, "\\&");
    return line + "\n";
}

void RoffParagraphs(std::string& out, std::string_view text) {
    bool first = true;
    while (!text.empty()) {
        std::size_t end = text.find("\n\n");
        const std::string_view paragraph = text.substr(0, end);
        if (!paragraph.empty()) {
            // The macro goes between paragraphs only; what comes before the first one is left to
            // the caller.
            if (!first) out += ".PP\n";
            out += RoffLine(paragraph);
            first = false;
        }
        // npos + 2 would wrap round to 1 and the last paragraph would be read again from its
        // second character.
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 2);
    }
}

void RoffOptions(std::string& out, std::span<const SHelpOption> options) {
    for (const SHelpOption& o : options) {
        // .TP makes the next line the tag and what follows its indented text, so the names must
        // stay on one line.
        out += ".TP\n.B " + Roff(o.names) + "\n";
        out += RoffLine(o.text);
    }
}

void RoffExample(std::string& out, std::string_view lines) {
    // No-fill mode keeps the line breaks of the commands. The closing requests below undo both
    // settings, else the rest of the page would stay indented and unfilled.
    out += ".PP\n.RS 4\n.nf\n";
    while (!lines.empty()) {
        const std::size_t end = lines.find('\n');
        out += RoffLine(lines.substr(0, end));
        // npos + 1 wraps round to 0, so without this break the last line would be repeated for
        // ever.
        if (end == std::string_view::npos) break;
        lines.remove_prefix(end + 1);
    }
    out += ".fi\n.RE\n";
}

}  // namespace

// Splits the text at blank lines and wraps each paragraph by itself, with one blank line between
// them. A non-empty paragraph ends in a newline, and an empty text gives an empty string.
std::string WrapText(const std::string& text, std::size_t indent, std::size_t width) {
    std::string out;
    std::string_view rest = text;
    bool first = true;
    while (!rest.empty()) {
        const std::size_t end = rest.find("\n\n");
        const std::string_view paragraph = rest.substr(0, end);
        if (!paragraph.empty()) {
            if (!first) out += '\n';
            // A list: a line of its own for each item, continued two columns further.
            const std::size_t hang = paragraph.find('\n') == std::string_view::npos ? 0 : 2;
            std::string_view lines = paragraph;
            while (!lines.empty()) {
                const std::size_t lineEnd = lines.find('\n');
                out.append(indent, ' ');
                // The indent is already written, so the item starts there and only its
                // continuation lines move in by hang. The exit codes, with indent 2, start at
                // column 2 and continue at column 4.
                AppendWrapped(out, lines.substr(0, lineEnd), indent + hang, width, indent);
                if (lineEnd == std::string_view::npos) break;
                lines.remove_prefix(lineEnd + 1);
            }
            first = false;
        }
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 2);
    }
    return out;
}

std::string BatchOverviewText() {
    std::string out =
        "Usage: zobatch [global options] COMMAND [selection] [arguments]\n"
        "       zobatch help [COMMAND]\n";
    out += WrapText(
        "Finds the face-recognition access-control panels of the LAN segment by UDP broadcast "
        "and configures every selected panel in one run: one result row per panel.",
        0);
    out += "\nGlobal options:\n";
    AppendOptions(out, GlobalOptionHelps());
    out += "\nSelection:\n";
    AppendOptions(out, SelectionOptionHelps());
    out += "\n" + WrapText(HelpSelectionText(), 2);
    out += "\nResults:\n" + WrapText(HelpResultsText(), 2);
    out += "\nCommands:\n";
    for (const SCommandHelp& c : CommandHelps()) {
        std::string name = std::string("  ") + c.name;
        // The name is padded to column 12: "discover" with its two leading spaces is 10 long and
        // gets 2 more. A command name must not exceed ten characters, since the unsigned
        // subtraction would wrap to a huge count and append would throw.
        name.append(12 - name.size(), ' ');
        out += name + c.summary + "\n";
    }
    out += "\n";
    out += WrapText(
        "'zobatch help COMMAND' or 'zobatch COMMAND --help' shows a command's options, what it "
        "sends, an example and its exit codes. The password comes from --password-file, "
        "$ZOBATCH_PASSWORD or a prompt.",
        0);
    out += "\nExit status:\n";
    out += WrapText(
        "0 every selected panel succeeded\n"
        "1 a panel failed or did not answer, or the results could not be written (a message on "
        "standard error says why)\n"
        "2 usage error or empty selection\n"
        "3 the address or UDP port 9999 cannot be used\n"
        "130 interrupted",
        2);
    return out;
}

std::string CommandHelpText(const SCommandHelp& c) {
    std::string out = "Usage: zobatch [global options]";
    // out holds a single unfinished line here, so its size, 31, is also the column where the
    // synopsis continues. Further lines are indented by 8.
    AppendWrapped(out, c.synopsis, 8, 79, out.size());
    out += "\n";
    out += WrapText(c.description, 0);
    if (Changes(c.name)) {
        out += "\n";
        out += WrapText(HelpDryRunNote(), 0);
    }
    out += "\nOptions:\n";
    AppendOptions(out, c.options);
    if (TakesSelection(c.name)) {
        out += "\n";
        out += WrapText("SELECTION: --all, --mac, --ip, --sn, --model, --version, --from (see "
                        "'zobatch --help'); they are combined.",
                        0);
    }
    out += "\nSends:\n" + WrapText(c.sends, 2);
    out += "\nExample:\n";
    std::string_view lines = c.example;
    // Example lines are not passed to WrapText, which would break long commands and collapse runs
    // of spaces.
    while (!lines.empty()) {
        const std::size_t end = lines.find('\n');
        out += "  " + std::string(lines.substr(0, end)) + "\n";
        if (end == std::string_view::npos) break;
        lines.remove_prefix(end + 1);
    }
    out += "\nExit status:\n" + WrapText(c.exits, 2);
    return out;
}

std::string BatchManualPage(const std::string& version, const std::string& date) {
    std::string out;
    // Version and date go into the quoted arguments unescaped, so neither may contain a quote or a
    // backslash.
    out += ".TH ZOBATCH 1 \"" + date + "\" \"zobatch " + version + "\" \"User Commands\"\n";
    // Text written straight into the page, here and below, carries its roff escapes already.
    // Passing it through Roff would escape the backslashes again and print them.
    out += ".SH NAME\nzobatch \\- configure many access\\-control panels at once\n";
    out += ".SH SYNOPSIS\n.B zobatch\n.RI [ \"global options\" ]\n.I COMMAND\n"
           ".RI [ selection ]\n.RI [ arguments ]\n.br\n.B zobatch help\n.RI [ COMMAND ]\n";
    out += ".SH DESCRIPTION\n";
    RoffParagraphs(out,
                   "zobatch finds the face-recognition access-control panels of the LAN segment "
                   "by UDP broadcast and does what the ZOBatchConfiguration window does, for "
                   "scripts and whole fleets: one result row per selected panel, as a table, "
                   "JSON or CSV on standard output; messages and progress go to standard error.");
    out += ".SH OPTIONS\n";
    RoffOptions(out, GlobalOptionHelps());
    out += ".SS Selection\n";
    RoffOptions(out, SelectionOptionHelps());
    // .PP ends the hanging indent of the last option, so this text starts at the margin again.
    out += ".PP\n" + RoffLine(HelpSelectionText());
    out += ".SH COMMANDS\n";
    for (const SCommandHelp& c : CommandHelps()) {
        out += ".SS " + Roff(c.name) + "\n";
        out += ".B zobatch\n" + RoffLine(c.synopsis);
        out += ".PP\n";
        RoffParagraphs(out, c.description);
        if (Changes(c.name)) out += ".PP\n" + RoffLine(HelpDryRunNote());
        // A single "(none)" entry is left out of the manual, though CommandHelpText prints it. The
        // size is tested first, so options[0] is read only when it exists.
        if (c.options.size() != 1 || std::string_view(c.options[0].names) != "(none)")
            RoffOptions(out, c.options);
        // Roff is enough here, without RoffLine's guard, because "Sends: " stands at the start of
        // the line.
        out += ".PP\nSends: " + Roff(c.sends) + "\n";
        RoffExample(out, c.example);
    }
    out += ".SH RESULTS\n";
    RoffParagraphs(out, HelpResultsText());
    // The codes are explained once for all commands; the commands' own exits texts are not used in
    // this page. BatchOverviewText has the same list in shorter words, so a changed code belongs
    // in both.
    out += ".SH EXIT STATUS\n";
    out += ".TP\n.B 0\nEvery selected panel succeeded (discover: the list is complete; params "
           "diff: the documents are the same).\n";
    out += ".TP\n.B 1\nA panel failed or did not answer, a panel named was not found, or the "
           "results could not be written (standard error says why); params diff: the documents "
           "differ.\n";
    out += ".TP\n.B 2\nUsage error, or a selection that matches no panel.\n";
    out += ".TP\n.B 3\nThe address or UDP port 9999 cannot be used (for example while the "
           "window is open).\n";
    out += ".TP\n.B 130\nInterrupted by SIGINT or SIGTERM: sending stopped, the rows known so "
           "far were printed.\n";
    out += ".SH ENVIRONMENT\n";
    out += ".TP\n.B ZOBATCH_PASSWORD\nThe device password, when neither \\-\\-password\\-file "
           "nor \\-\\-password is given.\n";
    out += ".TP\n.BR LANGUAGE \", \" LC_ALL \", \" LC_MESSAGES \", \" LANG\n"
           "The first one set chooses the language of the table and the messages: English "
           "when it names English (en, en_GB.UTF\\-8), Chinese otherwise; \\-\\-lang overrides "
           "it.\n";
    out += ".SH FILES\n";
    out += ".TP\n.I DIR/YYYYMMDD.log\nThe day's log file, with \\-\\-log\\-folder DIR.\n";
    out += ".TP\n.I DIR/MODEL_ID.json\nThe configurations written by export.\n";
    out += ".TP\n.I DIR/MAC/\nThe logs written by log.\n";
    out += ".TP\n.I /usr/share/bash\\-completion/completions/zobatch\nThe bash completion.\n";
    out += ".SH EXAMPLES\n";
    out += "List the panels, then restart those whose model is exactly FRT\\-710:\n";
    RoffExample(out, "zobatch discover\nzobatch restart --model =FRT-710");
    out += ".PP\nSee what an upgrade would send, without sending it:\n";
    RoffExample(out, "zobatch --dry-run upgrade app-2.1.apk --all");
    out += ".PP\nRestart the panels of one software version, chosen from discover's JSON:\n";
    // Given as plain shell text: RoffExample turns the quotes round V1.2 into \(dq and the hyphens
    // into \-.
    RoffExample(out,
                "zobatch --json discover |\n"
                "  jq -r '.devices[] | select(.version == \"V1.2\") | .mac' |\n"
                "  zobatch restart --from -");
    out += ".SH SEE ALSO\n.BR ZOBatchConfiguration (1),\n.BR panelsim (1)\n";
    return out;
}
