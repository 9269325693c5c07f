// zobatch without a network: reading the command line, the rows and their exit code, output
// that cannot be written, device text on the terminal, and the parameter documents (compared,
// printed with the secret masked, read back).
#include <fcntl.h>
#include <signal.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "batchinterrupt.h"
#include "batchinventory.h"
#include "batchpreview.h"
#include "batchlanguage.h"
#include "batchoptions.h"
#include "batchoutput.h"
#include "batchparams.h"
#include "catalogue.h"
#include "commandhelp.h"
#include "commands/commands.h"
#include "inventory/device.h"
#include "inventory/deviceresult.h"
#include "messagetext.h"
#include "operations/addressplan.h"
#include "operations/exportconfig.h"
#include "operations/importconfig.h"
#include "operations/logdownload.h"
#include "operations/operationresult.h"
#include "operations/passwordrequest.h"
#include "operations/upgradestream.h"
#include "parameters/panelparamsjson.h"
#include "statustext.h"

namespace {

int Parse(std::vector<const char*> args, SBatchOptions* o, std::string* error = nullptr) {
    args.insert(args.begin(), "zobatch");
    std::string ignored;
    return ParseBatchOptions(static_cast<int>(args.size()), args.data(), o,
                             error ? error : &ignored);
}

bool IsAscii(const std::string& text) {
    for (unsigned char c : text)
        if (c >= 0x80) return false;
    return true;
}

// Everything written to a temporary stream, read back.
std::string ReadBack(std::FILE* file) {
    std::fflush(file);
    std::rewind(file);
    std::string text;
    char chunk[4096];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;) text.append(chunk, n);
    return text;
}

std::multiset<std::string> Placeholders(const std::string& text) {
    static const std::regex placeholder("%[0-9]");
    std::multiset<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), placeholder);
         it != std::sregex_iterator(); ++it)
        found.insert(it->str());
    return found;
}

}  // namespace

TEST(BatchOptions, VersionIsTheProgramsBeforeTheCommandAndAFilterAfterIt) {
    SBatchOptions before;
    ASSERT_EQ(0, Parse({"--version"}, &before));
    EXPECT_TRUE(before.version);
    SBatchOptions after;
    ASSERT_EQ(0, Parse({"--wait", "0.5", "restart", "--version", "V2.1", "--mac",
                        "02:5A:00:00:01:01,02-5a-00-00-01-0b,025A0000010C,", "--json"},
                       &after));
    EXPECT_FALSE(after.version);
    EXPECT_EQ("V2.1", after.softVersion);
    // The usual spellings of a MAC, in the devices' own.
    EXPECT_EQ((std::vector<std::string>{"02:5A:00:00:01:01", "02:5A:00:00:01:0B",
                                        "02:5A:00:00:01:0C"}),
              after.macs);
    EXPECT_EQ(500, after.waitMs);
    EXPECT_EQ(BatchFormat::Json, after.format);
    EXPECT_TRUE(after.HasSelection());
}

TEST(BatchOptions, UsageErrors) {
    const std::vector<std::vector<const char*>> bad = {
        {},                                       // no command
        {"reboot"},                               // unknown command
        {"restart", "--bogus"},                   // unknown option
        {"restart", "--mac"},                     // value missing
        {"restart", "--all=1"},                   // a flag with a value
        {"--wait", "-1", "discover"},             // negative wait
        {"--wait", "3s", "discover"},             // not a number
        {"--address", "a", "--interface", "b", "discover"},
        // Words nobody would read: a stray positional (a MAC meant as a selection), a selection
        // given to discover, two output formats, what is no MAC.
        {"restart", "--all", "02:48:4F:4C:00:01"},
        {"time", "--pc", "--all", "now"},
        {"export", "--all", "a", "b"},
        {"discover", "--all"},
        {"discover", "--model", "FRT"},
        {"--json", "--csv", "discover"},
        {"restart", "--mac", "zz:zz"},
        {"restart", "--mac", "02:48:4F:4C:00"},
        {"restart", "--mac", "02:48-4F:4C:00:01"},
        {"restart", "--mac", "02:48:4F:4C:00:01:02"},
        // An exact text of nothing, a language, a wait or a list that cannot be used.
        {"restart", "--sn", "="},
        {"restart", "--model", ""},
        {"restart", "--version", ""},
        {"--lang", "fr", "discover"},
        {"--timeout", "0.05", "restart", "--all"},
        {"--timeout", "-1", "restart", "--all"},
        {"restart", "--from", ""},
        {"restart", "--from", "a", "--from", "b"},
        {"discover", "--from", "a"},
        {"restart", "--all", "--dry-run=1"},
        {"help", "reboot"},
        {"help", "restart", "log"},
    };
    for (const auto& args : bad) {
        SBatchOptions o;
        std::string error;
        EXPECT_EQ(kExitUsage, Parse(args, &o, &error)) << (args.empty() ? "" : args[0]);
        EXPECT_FALSE(error.empty());
    }
    {
        SBatchOptions o;
        std::string error;
        ASSERT_EQ(kExitUsage, Parse({"restart", "--all", "02:48:4F:4C:00:01"}, &o, &error));
        EXPECT_EQ("unexpected argument 02:48:4F:4C:00:01 after restart (select a panel with --mac)",
                  error);
    }
    SBatchOptions o;
    ASSERT_EQ(0, Parse({"params", "set", "f.json", "--password=p w"}, &o));
    EXPECT_EQ((std::vector<std::string>{"set", "f.json"}), o.arguments);
    EXPECT_TRUE(o.passwordOnCommandLine);
    EXPECT_EQ("p w", o.password);
}

// The inventory as zobatch writes it (JSON, CSV) or as an operator types it: the MACs, once each,
// in the devices' spelling; anything else is refused with a reason.
TEST(BatchInventory, ReadsWhatDiscoverWritesAndPlainLists) {
    const std::vector<std::string> two = {"02:5A:00:00:01:01", "02:5A:00:00:01:02"};
    const struct {
        const char* text;
        std::vector<std::string> macs;  // empty: refused
    } cases[] = {
        {"{\"devices\":[\n{\"sn\":\"S\",\"mac\":\"02:5A:00:00:01:01\"},\n"
         "{\"mac\":\"02:5A:00:00:01:02\"}],\n\"count\":2}\n",
         two},
        {"[{\"netWorkMacAddress\":\"02:5A:00:00:01:01\"},\"02:5A:00:00:01:02\"]", two},
        {"SN,MODEL,VERSION,MAC,IP\nS1,M,V,02:5A:00:00:01:01,10.0.0.1\n"
         "S2,M,V,\"02:5A:00:00:01:02\",10.0.0.2\n",
         two},
        {"# site 4\n02:5a:00:00:01:01\n\n  02-5A-00-00-01-02  \r\n02:5A:00:00:01:01\n", two},
        {"", {}},
        {"# nothing\n", {}},
        {"02:5A:00:00:01\n", {}},
        {"SN,MAC\nS1,not-a-mac\n", {}},
        {"{\"devices\":{}}", {}},
        {"{\"devices\":[{\"sn\":\"no mac\"}]}", {}},
        {"{\"devices\":[", {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> macs;
        std::string why;
        const int read = ReadInventory(c.text, &macs, &why);
        if (c.macs.empty()) {
            EXPECT_EQ(-1, read) << c.text;
            EXPECT_FALSE(why.empty()) << c.text;
        } else {
            EXPECT_EQ(0, read) << c.text << why;
            EXPECT_EQ(c.macs, macs) << c.text;
        }
    }
}

TEST(BatchOutput, AnyFailureOrSilenceGivesExitOneAndJsonCarriesEveryRow) {
    std::vector<SBatchRow> rows(3);
    rows[0].mac = "A";
    SetRowResult(&rows[0], 0);
    rows[1].mac = "B\"";
    std::FILE* sink = std::tmpfile();
    ASSERT_NE(nullptr, sink);
    EXPECT_EQ(kExitDeviceError, PrintRows(rows, BatchFormat::Json, sink));
    EXPECT_EQ(kNoAnswerText, rows[1].status);
    std::vector<SBatchRow> ok(1);
    SetRowResult(&ok[0], 0);
    EXPECT_EQ(kExitOk, PrintRows(ok, BatchFormat::Csv, sink));
    std::vector<SBatchRow> refused(1);
    SetRowResult(&refused[0], 2);
    EXPECT_EQ("密码错误", refused[0].status);
    EXPECT_EQ(kExitDeviceError, PrintRows(refused, BatchFormat::Table, sink));
    std::fclose(sink);
    EXPECT_EQ("\"a\\\"b\\\\\\u0001\"", JsonQuoted("a\"b\\\x01"));
    EXPECT_EQ("\"x,y\"", CsvField("x,y"));
    EXPECT_EQ(6u, DisplayWidth("无响应"));
}

// zobatch speaks English: the status texts of the cores and of its own failures, a device's
// unknown code by its number, and anything else as it came.
TEST(BatchOutput, StatusTextsInEnglish) {
    const std::pair<const char*, const char*> cases[] = {
        {"成功", "Success"},           {"密码错误", "Wrong password"},
        {"无响应", "No answer"},       {"发送失败", "Send failed"},
        {"版本未变", "Version unchanged"}, {"错误码12", "error code 12"},
        {"设备自定义", "设备自定义"},  {"", ""},
    };
    for (const auto& [chinese, english] : cases) EXPECT_EQ(english, EnglishStatusText(chinese));
}

// zobatch's texts come from the window's catalogue: every status a row can carry has a finished
// English form there, so a text added or changed in Chinese without its translation fails here
// (the cores' result, upgrade and export texts and zobatch's own).
TEST(BatchOutput, EveryStatusTextIsTranslatedInTheCatalogue) {
    std::vector<std::string> texts = {kSendFailedText,      kNoAnswerText,
                                      kNotFoundText,        kLogTimeoutStatus,
                                      kLogTimeoutPartialStatus, kLogWriteFailStatus,
                                      kLogRefusedStatus,    "升级后未找到",
                                      "版本未变",           "错误码",
                                      kStoppedText,         kNotStartedText};
    for (int code = 0; *DeviceResultText(code) != '\0'; ++code) texts.push_back(DeviceResultText(code));
    for (UpgradeTargetState state :
         {UpgradeTargetState::NoAnswer, UpgradeTargetState::Succeeded, UpgradeTargetState::Failed,
          UpgradeTargetState::SendFailed, UpgradeTargetState::Stopped, UpgradeTargetState::Error})
        texts.push_back(UpgradeTargetStatus(state, 1));
    for (int result = -8; result <= 8; ++result) {
        const char* text = ExportStatusText(result, 2);
        if (text != nullptr && *text != '\0') texts.push_back(text);
    }
    for (const std::string& chinese : texts) {
        const SCatalogueEntry* entry = FindCatalogueEntry(chinese);
        ASSERT_NE(nullptr, entry) << "not in the catalogue: " << chinese;
        ASSERT_NE(nullptr, entry->english) << "unfinished in the catalogue: " << chinese;
        EXPECT_TRUE(IsAscii(EnglishStatusText(chinese))) << chinese;
    }
    // The table is searched by halves: it must be sorted as the look-up compares.
    std::size_t count = 0;
    const SCatalogueEntry* entries = CatalogueEntries(&count);
    ASSERT_GT(count, 0u);
    for (std::size_t i = 1; i < count; ++i)
        ASSERT_LT(std::string_view(entries[i - 1].chinese), std::string_view(entries[i].chinese));
    for (std::size_t i = 0; i < count; ++i)
        EXPECT_EQ(&entries[i], FindCatalogueEntry(entries[i].chinese)) << entries[i].chinese;
}

TEST(BatchParams, DiffNamesEachChangedFieldAndItemsPresentOnOneSide) {
    PanelParams a, b;
    EXPECT_TRUE(DiffParams(a, b).empty());
    b.videoAudio.audioVolumeValue.present = true;
    a.algoParams.liveStateSwitch.present = true;
    b.algoParams.liveStateSwitch.present = true;
    b.algoParams.liveStateSwitch.value = 1;
    const std::vector<SParamsDifference> diff = DiffParams(a, b);
    ASSERT_EQ(2u, diff.size());
    EXPECT_EQ("liveStateSwitch", diff[0].item);
    EXPECT_EQ("value", diff[0].field);
    EXPECT_EQ("0", diff[0].left);
    EXPECT_EQ("1", diff[0].right);
    EXPECT_EQ("audioVolumeValue", diff[1].item);
    EXPECT_EQ("absent", diff[1].left);
}

// Every operator text the cores hand zobatch has an English form, and a template keeps each of
// its placeholders there; the conflict lines come out filled in and in English.
TEST(BatchMessages, CoreTextsInEnglish) {
    std::vector<std::string> texts = {PasswordChangeCheckText(kPasswordChangeMismatch),
                                      PasswordChangeCheckText(kPasswordChangeUnchanged),
                                      kImportTooLargeMessage};
    for (UpgradeFailure f :
         {UpgradeFailure::NoTargets, UpgradeFailure::EmptyFile, UpgradeFailure::TooManyTargets,
          UpgradeFailure::OpenFile, UpgradeFailure::Memory, UpgradeFailure::SendStart,
          UpgradeFailure::SendChunk, UpgradeFailure::Read, UpgradeFailure::Encode})
        texts.push_back(UpgradeFailureMessage(f));
    EXPECT_EQ("", EnglishMessage(UpgradeFailureMessage(UpgradeFailure::None)));

    // Address batches that meet every kind of conflict and of refusal, and one refused whole.
    SVelmoraDevice a, b, other;
    a.netWorkMacAddress = "A";
    b.netWorkMacAddress = "B";
    other.netWorkMacAddress = "O";
    other.netWorkIpAddress = "192.168.1.101";
    AddressSetting s;
    s.start = {192, 168, 1, 100};
    s.mask = {255, 255, 255, 128};
    s.gateway = {192, 168, 1, 126};
    const auto changed = [&](Ipv4Octets start, Ipv4Octets mask, Ipv4Octets gateway,
                             Ipv4Octets dns1 = {}, Ipv4Octets dns2 = {}) {
        AddressSetting c = s;
        c.start = start;
        c.mask = mask;
        c.gateway = gateway;
        c.dns1 = dns1;
        c.dns2 = dns2;
        return c;
    };
    const std::vector<std::pair<AddressSetting, std::vector<AddressBatchRow>>> batches = {
        {s, {{1, &a}, {1, &b}}},     // held by another device, repeated
        {s, {{26, &a}, {27, &b}}},   // the gateway, the subnet's broadcast address
        {s, {{28, &a}, {200, &b}}},  // outside the subnet, past .255
        {changed(s.start, {255, 0, 255, 0}, s.gateway), {{0, &a}}},
        // loopback, /31, multicast gateway, DNS in 0/8 and in 240/4
        {changed({127, 0, 0, 1}, {255, 255, 255, 254}, {224, 0, 0, 1}, {0, 1, 2, 3},
                 {240, 0, 0, 1}),
         {{0, &a}}},
        // 255.255.255.255, a gateway outside the subnet
        {changed({255, 255, 255, 255}, {255, 255, 255, 0}, {10, 0, 0, 1}), {{0, &a}}},
        // gateway on the network address, DNS on the broadcast address
        {changed({10, 0, 0, 5}, {255, 255, 255, 0}, {10, 0, 0, 0}, {10, 0, 0, 255}), {{0, &a}}},
    };
    std::vector<std::string> lines;
    const AddressTextForm recording = [&](const char* chinese) {
        texts.push_back(chinese);
        return EnglishMessage(chinese);
    };
    for (const auto& [setting, rows] : batches) {
        for (const std::string& line : FindAddressConflicts(setting, rows, {&other}, recording))
            lines.push_back(line);
        for (const std::string& line : FindForbiddenAddresses(setting, rows, recording))
            lines.push_back(line);
    }
    AddressOverflowText(s, {200, &b}, recording);
    EXPECT_EQ(18u, lines.size());

    for (const std::string& chinese : texts) {
        const std::string english = EnglishMessage(chinese);
        EXPECT_NE(nullptr, CatalogueEnglish(chinese)) << "no finished translation: " << chinese;
        EXPECT_TRUE(IsAscii(english)) << chinese;
        EXPECT_EQ(Placeholders(chinese), Placeholders(english)) << chinese;
    }
    for (const std::string& line : lines) {
        EXPECT_TRUE(IsAscii(line)) << line;
        EXPECT_EQ(std::string::npos, line.find('%')) << line;
    }
    EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(),
                                     "Device B: address 192.168.1.101 repeats device A"));
    EXPECT_NE(lines.end(),
              std::find(lines.begin(), lines.end(),
                        "Gateway 224.0.0.1 is a multicast address and cannot be used"));
    EXPECT_TRUE(IsAscii(BatchHelpText()));
}

TEST(BatchOptions, ShowSecretsIsAFlag) {
    SBatchOptions o;
    ASSERT_EQ(0, Parse({"params", "get", "--mac", "02:5A:00:00:01:01", "--show-secrets"}, &o));
    EXPECT_TRUE(o.showSecrets);
    SBatchOptions plain;
    ASSERT_EQ(0, Parse({"params", "get", "--mac", "02:5A:00:00:01:01"}, &plain));
    EXPECT_FALSE(plain.showSecrets);
    SBatchOptions bad;
    EXPECT_EQ(kExitUsage, Parse({"params", "get", "--show-secrets=yes"}, &bad));
}

// Device text reaches the terminal only as text: control characters and bytes that are not
// UTF-8 come out escaped, everything printable (Chinese included) as it is.
TEST(BatchOutput, TerminalTextEscapesWhatWouldSteerTheTerminal) {
    const std::pair<std::string, std::string> cases[] = {
        {"SN-001", "SN-001"},
        {"设备一号", "设备一号"},
        {"\x1b[2J\x1b]0;owned\x07", "\\x1b[2J\\x1b]0;owned\\x07"},
        {"a\nb\rc\td", "a\\nb\\rc\\td"},
        {std::string("x\0y", 3), "x\\0y"},
        {"back\\slash", "back\\\\slash"},
        {"del\x7f", "del\\x7f"},
        {std::string("\xc2\x9b") + "31m", "\\u009b31m"},              // C1 CSI, as UTF-8
        {std::string("\xe2\x80\xae") + "txt.exe", "\\u202etxt.exe"},  // right-to-left override
        {"line\xe2\x80\xa8sep", "line\\u2028sep"},
        {"\xff\xfe", "\\xff\\xfe"},                // not UTF-8
        {"cut\xe4\xb8", "cut\\xe4\\xb8"},          // a sequence cut short
        {"\xc0\xaf", "\\xc0\\xaf"},                // an overlong '/'
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},       // a surrogate
        {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},  // outside the BMP, well formed
        {"é", "é"},
    };
    for (const auto& [raw, shown] : cases) EXPECT_EQ(shown, TerminalText(raw)) << shown;
}

// A row whose SN carries an escape sequence, a line break and a NUL is one line of the table,
// its status after it, and the columns line up on what is shown.
TEST(BatchOutput, TableRowOfHostileDeviceTextKeepsItsStatusAndColumns) {
    std::vector<SBatchRow> rows(2);
    rows[0].mac = "02:5A:00:00:01:01";
    rows[0].sn = std::string("SN\x1b[2J\nX\0Y", 10);
    SetRowResult(&rows[0], 0);
    rows[1].mac = "02:5A:00:00:01:02";
    rows[1].sn = "门禁一号";
    SetRowResult(&rows[1], 2);
    std::FILE* sink = std::tmpfile();
    ASSERT_NE(nullptr, sink);
    PrintRows(rows, BatchFormat::Table, sink);
    const std::string text = ReadBack(sink);
    std::fclose(sink);
    for (unsigned char c : text) EXPECT_TRUE(c == '\n' || c >= 0x20) << int(c);
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(4u, lines.size()) << text;  // header, two rows, the summary
    EXPECT_NE(std::string::npos, lines[1].find("SN\\x1b[2J\\nX\\0Y")) << lines[1];
    // The status column starts at the same terminal column on every line.
    const std::size_t status[] = {lines[0].find("STATUS"), lines[1].find("Success"),
                                  lines[2].find("Wrong password")};
    EXPECT_EQ(DisplayWidth(lines[0].substr(0, status[0])),
              DisplayWidth(lines[1].substr(0, status[1])));
    EXPECT_EQ(DisplayWidth(lines[0].substr(0, status[0])),
              DisplayWidth(lines[2].substr(0, status[2])));
    // The machine formats keep the text itself.
    sink = std::tmpfile();
    PrintRows(rows, BatchFormat::Csv, sink);
    EXPECT_NE(std::string::npos, ReadBack(sink).find(std::string("SN\x1b[2J\nX\0Y", 10)));
    std::fclose(sink);
}

// What cannot reach its file is told with the system's reason, however much or little was
// written and wherever it failed; what did reach it is byte for byte what was written.
TEST(BatchOutput, CheckedOutputKeepsTheReasonOfTheFirstFailure) {
    const std::string big(100000, 'r');
    for (const std::string& text : {std::string("one row\n"), big}) {
        const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
        ASSERT_GE(full, 0);
        CCheckedOutput out(full);
        ASSERT_NE(nullptr, out.Stream());
        std::fputs(text.c_str(), out.Stream());
        std::fputs("more\n", out.Stream());
        EXPECT_EQ(ENOSPC, out.Close()) << text.size();
        EXPECT_EQ(ENOSPC, out.Close());
    }
    {
        // A descriptor that is not open (the shell's >&-): its number stays taken, so a file
        // opened next cannot receive the results.
        int fds[2];
        ASSERT_EQ(0, ::pipe(fds));
        ::close(fds[0]);
        ::close(fds[1]);
        CCheckedOutput out(fds[1]);
        const int next = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        EXPECT_NE(fds[1], next);
        ::close(next);
        std::fputs("lost\n", out.Stream());
        EXPECT_EQ(EBADF, out.Close());
    }
    char name[] = "/tmp/zobatch-out-XXXXXX";
    const int fd = ::mkstemp(name);
    ASSERT_GE(fd, 0);
    {
        CCheckedOutput out(fd);
        std::fputs(big.c_str(), out.Stream());
        std::fwrite("\0end", 1, 4, out.Stream());
        EXPECT_EQ(0, out.Close());
    }
    std::ifstream in(name, std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    EXPECT_EQ(big + std::string("\0end", 4), written);
    ::unlink(name);
}

// A failed write fails a run that had succeeded; a run that had failed keeps its own code.
TEST(BatchOutput, ExitCodeAfterAFailedWrite) {
    const struct {
        int code, error, expected;
        bool told;
    } cases[] = {
        {kExitOk, 0, kExitOk, false},
        {kExitDeviceError, 0, kExitDeviceError, false},
        {kExitOk, ENOSPC, kExitDeviceError, true},
        {kExitDeviceError, EIO, kExitDeviceError, true},
        {kExitUsage, ENOSPC, kExitUsage, true},
        {kExitNetwork, EBADF, kExitNetwork, true},
    };
    for (const auto& c : cases) {
        std::FILE* err = std::tmpfile();
        ASSERT_NE(nullptr, err);
        EXPECT_EQ(c.expected, ExitCodeAfterWriting(c.code, c.error, err)) << c.code << c.error;
        const std::string said = ReadBack(err);
        std::fclose(err);
        if (c.told)
            EXPECT_EQ(
                "zobatch: cannot write the results: " + std::string(std::strerror(c.error)) + "\n",
                said);
        else
            EXPECT_EQ("", said);
    }
}

// The secret is masked in what is printed and only there: asked for, it is printed; a document
// read back from masked output leaves it out rather than sending the mask; the comparison of two
// documents sees that two secrets differ without showing them.
TEST(BatchParams, SecretMaskedWhenPrintedKeptWhenAskedOrSaved) {
    PanelParams params;
    params.workModel.platform2secret = {"s3cr3t\"key", "", true};
    params.workModel.platform2tcp = {"tcp://10.0.0.9:9000", "", true};
    bool masked = false;
    const std::string shown = PrintedParamsJson(params, false, &masked);
    EXPECT_TRUE(masked);
    EXPECT_EQ(std::string::npos, shown.find("s3cr3t")) << shown;
    EXPECT_NE(std::string::npos, shown.find(kSecretMask));
    EXPECT_NE(std::string::npos, shown.find("tcp://10.0.0.9:9000"));
    EXPECT_EQ(PanelParamsToJson(params), PrintedParamsJson(params, true, &masked));
    EXPECT_FALSE(masked);
    PanelParams none;
    none.workModel.platform2secret.present = true;
    PrintedParamsJson(none, false, &masked);
    EXPECT_FALSE(masked) << "an empty secret hides nothing";

    char name[] = "/tmp/zobatch-params-XXXXXX";
    const int fd = ::mkstemp(name);
    ASSERT_GE(fd, 0);
    ::close(fd);
    auto load = [&](const std::string& text, PanelParams* read) {
        std::ofstream(name, std::ios::binary | std::ios::trunc) << text;
        std::string why;
        return LoadParamsDocument(name, read, &why);
    };
    PanelParams read;
    ASSERT_EQ(0, load(shown, &read));
    EXPECT_FALSE(read.workModel.platform2secret.present);
    EXPECT_EQ("", read.workModel.platform2secret.value);
    EXPECT_EQ(params.workModel.platform2tcp, read.workModel.platform2tcp);
    ASSERT_EQ(0, load(PanelParamsToJson(params), &read));
    EXPECT_EQ(params.workModel.platform2secret, read.workModel.platform2secret);
    ::unlink(name);
    // A folder (what "params get --all --out" writes) is refused with its reason, not a crash.
    std::string why;
    EXPECT_EQ(-1, LoadParamsDocument("/tmp", &read, &why));
    EXPECT_EQ("cannot read /tmp", why);

    PanelParams other = params;
    other.workModel.platform2secret.value = "another";
    const std::vector<SParamsDifference> hidden = DiffParams(params, other);
    ASSERT_EQ(1u, hidden.size());
    EXPECT_EQ("platform2secret", hidden[0].item);
    EXPECT_EQ(hidden[0].left, hidden[0].right);
    EXPECT_EQ(std::string::npos, hidden[0].left.find("s3cr3t"));
    const std::vector<SParamsDifference> clear = DiffParams(params, other, SecretForm::Clear);
    ASSERT_EQ(1u, clear.size());
    EXPECT_EQ("\"another\"", clear[0].right);
}

// --from takes what discover writes, jq's lines, and lists typed by hand in which MACs, addresses
// and serial numbers mix; the entries come out once each, MACs in the devices' spelling.
TEST(BatchInventory, PanelListsOfEveryKind) {
    const struct {
        const char* text;
        SPanelList list;
        bool refused;
    } cases[] = {
        {"# site\n02-5a-00-00-01-01\n10.0.0.7\nHOLD0000001\n\nHOLD0000001\n",
         {{"02:5A:00:00:01:01"}, {"10.0.0.7"}, {"HOLD0000001"}}, false},
        {"{\"devices\":[{\"sn\":\"S\",\"mac\":\"02:5A:00:00:01:01\"}],\"count\":1}\n",
         {{"02:5A:00:00:01:01"}, {}, {}}, false},
        {"{\"sn\":\"S\",\"mac\":\"02:5A:00:00:01:01\"}\n{\"mac\":\"02:5a:00:00:01:02\"}\n",
         {{"02:5A:00:00:01:01", "02:5A:00:00:01:02"}, {}, {}}, false},
        {"[\"025A00000101\",\"10.0.0.7\",\"HOLD1\"]",
         {{"02:5A:00:00:01:01"}, {"10.0.0.7"}, {"HOLD1"}}, false},
        // discover --csv: its MAC column, whatever the serial numbers read as.
        {"SN,MODEL,VERSION,MAC,IP\r\n10.9.9.9,M,V,02:5A:00:00:01:01,10.0.0.1\r\n",
         {{"02:5A:00:00:01:01"}, {}, {}}, false},
        {"", {}, true},
        {"# none\n", {}, true},
        {"SN,MAC\nS1,\n", {}, true},
        {"{\"mac\":\"02:5A:00:00:01:01\"}\n{broken\n", {}, true},
        {"[\"\"]", {}, true},
    };
    for (const auto& c : cases) {
        SPanelList list;
        std::string why;
        const int read = ReadPanelList(c.text, &list, &why);
        if (c.refused) {
            EXPECT_EQ(-1, read) << c.text;
            EXPECT_FALSE(why.empty()) << c.text;
            continue;
        }
        ASSERT_EQ(0, read) << c.text << why;
        EXPECT_EQ(c.list.macs, list.macs) << c.text;
        EXPECT_EQ(c.list.ips, list.ips) << c.text;
        EXPECT_EQ(c.list.sns, list.sns) << c.text;
    }
    // An inventory is MACs: a serial number there is still refused.
    std::vector<std::string> macs;
    std::string why;
    EXPECT_EQ(-1, ReadInventory("HOLD0000001\n", &macs, &why));
}

TEST(BatchOptions, ExactTextIsTheWholeTextOtherwiseASubstring) {
    const struct {
        const char* pattern;
        const char* value;
        bool matches;
    } cases[] = {
        {"HOLD0000001", "HOLD0000001", true},  {"HOLD0000001", "HOLD00000010", true},
        {"=HOLD0000001", "HOLD0000001", true}, {"=HOLD0000001", "HOLD00000010", false},
        {"=HOLD0000001", "XHOLD0000001", false}, {"=HOLD", "HOLD0000001", false},
        {"hold", "HOLD0000001", false},        {"", "anything", true},
        {"==A", "=A", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.matches, TextFilterMatches(c.pattern, c.value)) << c.pattern << " " << c.value;
}

// The window's rule: the first of four variables that is set and not empty decides.
TEST(BatchLanguage, TheLocaleRuleOfTheWindowAndLang) {
    const char* const names[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    const struct {
        const char* values[4];
        BatchLanguage language;
    } cases[] = {
        {{nullptr, nullptr, nullptr, nullptr}, BatchLanguage::Chinese},
        {{nullptr, nullptr, nullptr, "en_GB.UTF-8"}, BatchLanguage::English},
        {{nullptr, nullptr, nullptr, "C.UTF-8"}, BatchLanguage::Chinese},
        {{"", "", "", "en_US"}, BatchLanguage::English},  // empty is not set
        {{"zh_CN:en", nullptr, nullptr, "en_US.UTF-8"}, BatchLanguage::Chinese},
        {{"en:zh_CN", "zh_CN.UTF-8", nullptr, nullptr}, BatchLanguage::English},
        {{nullptr, "zh_CN.UTF-8", "en_US.UTF-8", nullptr}, BatchLanguage::Chinese},
        {{nullptr, nullptr, "en", "zh_CN.UTF-8"}, BatchLanguage::English},
        {{nullptr, nullptr, nullptr, "eo.UTF-8"}, BatchLanguage::Chinese},  // not "en"
    };
    std::string saved[4];
    bool wasSet[4];
    for (int i = 0; i < 4; ++i) {
        const char* v = std::getenv(names[i]);
        wasSet[i] = v != nullptr;
        if (v) saved[i] = v;
    }
    for (const auto& c : cases) {
        for (int i = 0; i < 4; ++i) {
            if (c.values[i])
                ::setenv(names[i], c.values[i], 1);
            else
                ::unsetenv(names[i]);
        }
        EXPECT_EQ(c.language, BatchLanguageFromEnvironment())
            << (c.values[0] ? c.values[0] : "-") << " " << (c.values[3] ? c.values[3] : "-");
        EXPECT_EQ(BatchLanguage::English, ChooseBatchLanguage("en"));
        EXPECT_EQ(BatchLanguage::Chinese, ChooseBatchLanguage("zh"));
    }
    for (int i = 0; i < 4; ++i) {
        if (wasSet[i])
            ::setenv(names[i], saved[i].c_str(), 1);
        else
            ::unsetenv(names[i]);
    }
    // The row texts in the language chosen; the rows' JSON and CSV stay as they are.
    SetBatchLanguage(BatchLanguage::Chinese);
    EXPECT_EQ("密码错误", ShownStatusText("密码错误"));
    EXPECT_EQ("子网掩码%1无效", ShownMessage("子网掩码%1无效"));
    std::vector<SBatchRow> rows(1);
    SetRowResult(&rows[0], 2);
    std::FILE* table = std::tmpfile();
    std::FILE* csv = std::tmpfile();
    ASSERT_TRUE(table && csv);
    PrintRows(rows, BatchFormat::Table, table);
    PrintRows(rows, BatchFormat::Csv, csv);
    EXPECT_NE(std::string::npos, ReadBack(table).find("密码错误"));
    EXPECT_NE(std::string::npos, ReadBack(csv).find(",Wrong password,"));
    std::fclose(table);
    std::fclose(csv);
    SetBatchLanguage(BatchLanguage::English);
    EXPECT_EQ("Wrong password", ShownStatusText("密码错误"));
    EXPECT_EQ("Subnet mask %1 is not valid", ShownMessage("子网掩码%1无效"));
}

// Help for every command, from `help CMD` and `CMD --help` alike: the same page, each part
// there, in 80 columns of ASCII; and each example is a line zobatch accepts.
TEST(BatchHelp, EveryCommandHasAPageAndItsExamplesAreAccepted) {
    ASSERT_FALSE(CommandHelps().empty());
    for (const SCommandHelp& c : CommandHelps()) {
        SCOPED_TRACE(c.name);
        SBatchOptions viaHelp, viaOption;
        ASSERT_EQ(0, Parse({"help", c.name}, &viaHelp));
        ASSERT_EQ(0, Parse({c.name, "--help"}, &viaOption));
        const std::string page = HelpTextFor(viaHelp);
        EXPECT_EQ(page, HelpTextFor(viaOption));
        EXPECT_EQ(0u, page.find(std::string("Usage: zobatch [global options] ") + c.name)) << page;
        for (const char* part : {"\nOptions:\n", "\nSends:\n", "\nExample:\n", "\nExit status:\n"})
            EXPECT_NE(std::string::npos, page.find(part)) << part;
        EXPECT_TRUE(IsAscii(page));
        std::istringstream lines(page);
        for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 79u) << line;

        std::istringstream examples(c.example);
        for (std::string line; std::getline(examples, line);) {
            line = line.substr(0, line.find_first_of(">|"));
            std::vector<std::string> words;
            std::istringstream in(line);
            for (std::string w; in >> w;) words.push_back(w);
            ASSERT_FALSE(words.empty());
            EXPECT_EQ("zobatch", words[0]);
            std::vector<const char*> args;
            for (std::size_t i = 1; i < words.size(); ++i) args.push_back(words[i].c_str());
            SBatchOptions o;
            std::string error;
            EXPECT_EQ(0, Parse(args, &o, &error)) << line << ": " << error;
            EXPECT_EQ(c.name, o.command) << line;
        }
    }
    // The command table and the help pages name the same commands.
    std::size_t count = 0;
    const SBatchCommand* table = BatchCommands(&count);
    EXPECT_EQ(CommandHelps().size(), count);
    for (std::size_t i = 0; i < count; ++i)
        EXPECT_NE(nullptr, FindCommandHelp(table[i].name)) << table[i].name;
    SBatchOptions overview;
    ASSERT_EQ(0, Parse({"help"}, &overview));
    const std::string text = HelpTextFor(overview);
    EXPECT_EQ(text, BatchHelpText());
    for (const SCommandHelp& c : CommandHelps())
        EXPECT_NE(std::string::npos, text.find(std::string("\n  ") + c.name + " ")) << c.name;
    // The manual page holds every command and the sections a manual page owes its reader.
    const std::string page = BatchManualPage("1.0", "2024-01-01");
    for (const char* section : {".SH NAME\n", ".SH SYNOPSIS\n", ".SH DESCRIPTION\n",
                                ".SH EXIT STATUS\n", ".SH ENVIRONMENT\n", ".SH FILES\n",
                                ".SH EXAMPLES\n", ".SH SEE ALSO\n", "ZOBATCH_PASSWORD"})
        EXPECT_NE(std::string::npos, page.find(section)) << section;
    for (const SCommandHelp& c : CommandHelps())
        EXPECT_NE(std::string::npos, page.find(std::string(".SS ") + c.name + "\n")) << c.name;
}

// params get --csv: a row per field of the items the document gives, the secret masked.
TEST(BatchParams, FieldsAsRowsWithTheSecretMasked) {
    PanelParams params;
    params.videoAudio.audioVolumeValue.present = true;
    params.videoAudio.audioVolumeValue.value = 7;
    params.workModel.platform2secret.present = true;
    params.workModel.platform2secret.value = "s3cret";
    bool masked = false;
    const std::vector<SParamsField> fields = ParamsFields(params, false, &masked);
    EXPECT_TRUE(masked);
    bool volume = false;
    for (const SParamsField& f : fields) {
        EXPECT_NE("s3cret", f.value) << f.item;
        if (f.item == "audioVolumeValue" && f.field == "value") volume = f.value == "7";
        EXPECT_TRUE(f.item == "audioVolumeValue" || f.item == "platform2secret") << f.item;
    }
    EXPECT_TRUE(volume);
    bool clear = false;
    for (const SParamsField& f : ParamsFields(params, true))
        clear = clear || (f.item == "platform2secret" && f.value == "s3cret");
    EXPECT_TRUE(clear);
}

// The first SIGINT or SIGTERM is taken (the run then tells what it knows); the next one finds
// the default action again and ends the program at once. A signal ignored before stays so.
TEST(BatchInterrupt, FirstSignalIsTakenTheSecondEndsTheProgram) {
    for (int first : {SIGINT, SIGTERM}) {
        struct sigaction plain {};
        plain.sa_handler = SIG_DFL;
        sigemptyset(&plain.sa_mask);
        ::sigaction(SIGINT, &plain, nullptr);
        ::sigaction(SIGTERM, &plain, nullptr);
        InstallInterruptHandlers();
        EXPECT_FALSE(BatchInterrupted());
        ::raise(first);
        EXPECT_TRUE(BatchInterrupted()) << first;
        for (int signal : {SIGINT, SIGTERM}) {
            struct sigaction now {};
            ::sigaction(signal, nullptr, &now);
            EXPECT_EQ(SIG_DFL, now.sa_handler) << signal;
        }
    }
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGINT, &ignore, nullptr);
    InstallInterruptHandlers();
    struct sigaction now {};
    ::sigaction(SIGINT, nullptr, &now);
    EXPECT_EQ(SIG_IGN, now.sa_handler);
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    ::sigaction(SIGINT, &plain, nullptr);
    ::sigaction(SIGTERM, &plain, nullptr);
}

// The preview masks the value of every password and secret member, whatever the text around.
TEST(BatchPreview, SecretsMaskedTheRestKept) {
    const std::pair<const char*, const char*> cases[] = {
        {R"({"userName":"admin","userPassword":"pa\"ss","netWorkMacAddress":"02:5A"})",
         R"({"userName":"admin","userPassword":"******","netWorkMacAddress":"02:5A"})"},
        {R"({"oldPassword":"a","newPassword":"b\\","x":"password"})",
         R"({"oldPassword":"******","newPassword":"******","x":"password"})"},
        {R"({"platform2secret":{"value":"s","defaultValue":"d"},"Secret":"t","v":"k"})",
         R"({"platform2secret":{"value":"******","defaultValue":"******"},"Secret":"******","v":"k"})"},
        {R"({"userPassword":"cut)", R"({"userPassword":"******")"},
    };
    for (const auto& [body, shown] : cases) EXPECT_EQ(shown, MaskedRequestBody(body)) << body;
}
