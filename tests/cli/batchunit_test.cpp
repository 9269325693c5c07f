// zobatch without a network: reading the command line, the rows and their exit code, and the
// comparison of two parameter documents.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "batchoptions.h"
#include "batchoutput.h"
#include "batchparams.h"
#include "inventory/device.h"
#include "messagetext.h"
#include "operations/addressplan.h"
#include "operations/importconfig.h"
#include "operations/passwordrequest.h"
#include "operations/upgradestream.h"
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
    ASSERT_EQ(0, Parse({"--wait", "0.5", "restart", "--version", "V2.1", "--mac", "A,B,", "--json"},
                       &after));
    EXPECT_FALSE(after.version);
    EXPECT_EQ("V2.1", after.softVersion);
    EXPECT_EQ((std::vector<std::string>{"A", "B"}), after.macs);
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
    };
    for (const auto& args : bad) {
        SBatchOptions o;
        std::string error;
        EXPECT_EQ(kExitUsage, Parse(args, &o, &error)) << (args.empty() ? "" : args[0]);
        EXPECT_FALSE(error.empty());
    }
    SBatchOptions o;
    ASSERT_EQ(0, Parse({"params", "set", "f.json", "--password=p w"}, &o));
    EXPECT_EQ((std::vector<std::string>{"set", "f.json"}), o.arguments);
    EXPECT_TRUE(o.passwordOnCommandLine);
    EXPECT_EQ("p w", o.password);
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

    // Address batches that meet every kind of conflict, and one refused whole.
    SVelmoraDevice a, b, other;
    a.netWorkMacAddress = "A";
    b.netWorkMacAddress = "B";
    other.netWorkMacAddress = "O";
    other.netWorkIpAddress = "192.168.1.101";
    AddressSetting s;
    s.start = {192, 168, 1, 100};
    s.mask = {255, 255, 255, 128};
    s.gateway = {192, 168, 1, 126};
    const std::vector<std::pair<AddressSetting, std::vector<AddressBatchRow>>> batches = {
        {s, {{1, &a}, {1, &b}}},    // held by another device, repeated
        {s, {{26, &a}, {27, &b}}},  // the gateway, the subnet's broadcast address
        {s, {{28, &a}, {200, &b}}}, // outside the subnet, past .255
        {[&] {
             AddressSetting bad = s;
             bad.mask = {255, 0, 255, 0};
             return bad;
         }(),
         {{0, &a}}},
    };
    std::vector<std::string> lines;
    const AddressTextForm recording = [&](const char* chinese) {
        texts.push_back(chinese);
        return EnglishMessage(chinese);
    };
    for (const auto& [setting, rows] : batches) {
        for (const std::string& line : FindAddressConflicts(setting, rows, {&other}, recording))
            lines.push_back(line);
    }
    AddressOverflowText(s, {200, &b}, recording);
    EXPECT_EQ(8u, lines.size());

    for (const std::string& chinese : texts) {
        const std::string english = EnglishMessage(chinese);
        EXPECT_TRUE(IsAscii(english)) << chinese;
        EXPECT_EQ(Placeholders(chinese), Placeholders(english)) << chinese;
    }
    for (const std::string& line : lines) {
        EXPECT_TRUE(IsAscii(line)) << line;
        EXPECT_EQ(std::string::npos, line.find('%')) << line;
    }
    EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(),
                                     "Device B: address 192.168.1.101 repeats device A"));
    EXPECT_TRUE(IsAscii(BatchHelpText()));
}
