// Configuration export (answers joined per sender, the file byte for byte, refusals, one file
// per device of a batch, hostile device names, a full disk) and import (request bytes, files too
// large for a datagram).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "operations/exportconfig.h"
#include "operations/importconfig.h"
#include "transfertestutil.h"

namespace {

using transfertest::TempDir;

std::string Body(const SockBuffer* buffer) {
    return std::string(reinterpret_cast<const char*>(buffer->data) + 7, buffer->length - 7);
}

// The files of the answers must be those of a batch of these targets.
CExportPlan Plan(const std::string& folder, const std::vector<CExportPlan::Target>& targets) {
    return CExportPlan(folder, targets);
}

// The plain file names in a folder.
std::vector<std::string> Files(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// An answer as a device writes it; the spaces and member order must survive untouched.
std::string Answer(const std::string& mac, const std::string& secret) {
    return R"({"pcServerIp":"10.77.0.1","netWorkMacAddress":")" + mac +
           R"(", "WorkModelEntity":{"platform2secret":{"value":")" + secret +
           R"(","defaultValue":""}},"x":  1.50})";
}

TEST(ExportConfig, RequestByteForByte) {
    SockBufferOwner owner;
    SockBuffer* buffer = owner.GetSockBuffer(zolink::kSockBufferSize);
    ASSERT_EQ(BuildExportRequest(buffer, {"admin", "pa\"ss", "10.77.0.1"}, "AA:01", "F1"), 0);
    EXPECT_EQ(Body(buffer),
              R"({"userName":"admin","userPassword":"pa\"ss","netWorkMacAddress":"AA:01","ip":"10.77.0.1","productModel":"F1"})");
    EXPECT_EQ(ReadDatagramHeader(buffer->data).command, 8);
}

TEST(ExportConfig, ThreeFragmentsGiveOneFileOnTheFinalOne) {
    TempDir dir;
    const CExportPlan plan = Plan(dir.Path(), {{"AA:01", "M", "D"}});
    const std::string answer = Answer("AA:01", "s3cret");
    CExportReplyCollector collector;
    std::string whole;
    const std::size_t third = answer.size() / 3;
    EXPECT_EQ(collector.Append(1, 9090, answer.substr(0, third), false, &whole), CExportReplyCollector::kPending);
    EXPECT_EQ(collector.Append(1, 9090, answer.substr(third, third), false, &whole), CExportReplyCollector::kPending);
    EXPECT_FALSE(std::filesystem::exists(dir.File("M_D.json")));
    ASSERT_EQ(collector.Append(1, 9090, answer.substr(2 * third), true, &whole), CExportReplyCollector::kComplete);
    EXPECT_EQ(collector.PendingSenders(), 0u);
    EXPECT_EQ(collector.PendingTotalBytes(), 0u);

    ExportOutcome outcome;
    ASSERT_EQ(HandleExportAnswer(whole, "10.77.0.1", plan, &outcome), kExportWritten);
    EXPECT_EQ(outcome.path, dir.File("M_D.json"));
    EXPECT_EQ(outcome.mac, "AA:01");
    // "{" then everything behind the first comma, the secret kept for the import.
    EXPECT_EQ(transfertest::ReadFile(outcome.path),
              R"({"netWorkMacAddress":"AA:01", "WorkModelEntity":{"platform2secret":{"value":"s3cret","defaultValue":""}},"x":  1.50})");
    EXPECT_EQ(transfertest::Mode(outcome.path), 0600u);

    // A second export of the same device replaces the file (and keeps it owner-only); nothing
    // of the writing is left beside it.
    ::chmod(outcome.path.c_str(), 0644);
    ASSERT_EQ(HandleExportAnswer(Answer("AA:01", "new"), "10.77.0.1", plan, &outcome), kExportWritten);
    EXPECT_NE(transfertest::ReadFile(outcome.path).find("\"new\""), std::string::npos);
    EXPECT_EQ(transfertest::Mode(outcome.path), 0600u);
    EXPECT_EQ(Files(dir.Path()), std::vector<std::string>{"M_D.json"});
}

TEST(ExportConfig, InterleavedSendersEachGiveTheirOwnFile) {
    TempDir dir;
    const CExportPlan plan = Plan(dir.Path(), {{"AA:01", "M", "one"}, {"AA:02", "M", "two"}});
    const std::string a = Answer("AA:01", "first"), b = Answer("AA:02", "second");
    CExportReplyCollector collector;
    std::string whole;
    int written = 0;
    for (int k = 0; k < 3; ++k) {
        const bool last = k == 2;
        for (auto [sender, text] : {std::pair{1u, &a}, std::pair{2u, &b}}) {
            const std::size_t part = text->size() / 3;
            const std::string piece = last ? text->substr(2 * part) : text->substr(k * part, part);
            const int r = collector.Append(sender, 9090, piece, last, &whole);
            if (r == CExportReplyCollector::kComplete) {
                EXPECT_EQ(whole, *text);
                EXPECT_EQ(HandleExportAnswer(whole, "10.77.0.1", plan, nullptr), kExportWritten);
                ++written;
            }
        }
    }
    EXPECT_EQ(written, 2);
    EXPECT_EQ(transfertest::ReadFile(dir.File("M_one.json")), "{" + a.substr(a.find(',') + 1));
    EXPECT_EQ(transfertest::ReadFile(dir.File("M_two.json")), "{" + b.substr(b.find(',') + 1));
}

TEST(ExportConfig, CollectorBoundsDropOversizedAnswersWhole) {
    // Room for two pending senders of one byte each.
    CExportReplyCollector collector(/*maxAnswerBytes=*/16,
                                    /*maxTotalBytes=*/2 * (CExportReplyCollector::kSenderCost + 1));
    std::string whole;
    EXPECT_EQ(collector.Append(1, 1, "0123456789", false, &whole), CExportReplyCollector::kPending);
    EXPECT_EQ(collector.Append(1, 1, "0123456789", false, &whole), CExportReplyCollector::kOverflow);
    // The tail of the dropped answer is not taken for an answer of its own.
    EXPECT_EQ(collector.Append(1, 1, "}", true, &whole), CExportReplyCollector::kOverflow);
    EXPECT_EQ(collector.Append(1, 1, "{}", true, &whole), CExportReplyCollector::kComplete);
    EXPECT_EQ(whole, "{}");
    // A third pending sender pushes out the idlest.
    collector.Append(1, 1, "a", false, &whole);
    collector.Append(2, 1, "b", false, &whole);
    collector.Append(3, 1, "c", false, &whole);
    EXPECT_EQ(collector.PendingSenders(), 2u);
    EXPECT_EQ(collector.Append(1, 1, "}", true, &whole), CExportReplyCollector::kComplete);
    EXPECT_EQ(whole, "}");  // sender 1 was forgotten: only its new fragment
}

TEST(ExportConfig, AnswersThatGiveNoFile) {
    TempDir dir;
    const CExportPlan plan = Plan(dir.Path(), {{"AA:01", "M", "D"}});
    // An earlier export of the device: a refusal now must leave it as it was.
    const std::string earlier = R"({"earlier":{}})";
    transfertest::WriteFile(dir.File("M_D.json"), earlier);
    struct Case {
        std::string answer;
        int result;
        const char* status;  // the row's text; null: the row is not touched
        int errorCode;
    };
    const std::string me = R"("pcServerIp":"10.77.0.1","netWorkMacAddress":"AA:01")";
    const Case cases[] = {
        {"not json", kExportNotObject, nullptr, 0},
        {"[1,2]", kExportNotObject, nullptr, 0},
        {R"({"pcServerIp":"10.77.0.9","netWorkMacAddress":"AA:01","a":{}})", kExportOtherPc, nullptr, 0},
        // Discovered perhaps, but not asked in this batch.
        {R"({"pcServerIp":"10.77.0.1","netWorkMacAddress":"AA:99","a":{}})", kExportUnknownDevice, nullptr, 0},
        {R"({"pcServerIp":"10.77.0.1","netWorkMacAddress":["AA:01"]})", kExportUnknownDevice, nullptr, 0},
        // The device's refusals, as the panels send them: a result reply, shown with its code's text.
        {"{" + me + R"(,"errorCode":2})", kExportDeviceError, "密码错误", 2},
        {R"({"pcServerIp":"10.77.0.1","errorCode":1,"netWorkMacAddress":"AA:01"})", kExportDeviceError, "用户名错误", 1},
        {"{" + me + R"(,"errorCode":9,"WorkModelEntity":{}})", kExportDeviceError, "", 9},
        // No configuration: a bare result, members that are no entity, an unreadable code.
        {"{" + me + R"(,"errorCode":0})", kExportNoMembers, "导出失败", 0},
        {"{" + me + "}", kExportNoMembers, "导出失败", 0},
        {"{" + me + R"(,"a":1,"b":[{}]})", kExportNoMembers, "导出失败", 0},
        {"{" + me + R"(,"errorCode":"2","WorkModelEntity":{}})", kExportNoMembers, "导出失败", 0},
    };
    for (const Case& c : cases) {
        ExportOutcome outcome;
        const int result = HandleExportAnswer(c.answer, "10.77.0.1", plan, &outcome);
        EXPECT_EQ(result, c.result) << c.answer;
        EXPECT_EQ(outcome.errorCode, c.errorCode) << c.answer;
        const char* status = ExportStatusText(result, outcome.errorCode);
        if (c.status == nullptr) {
            EXPECT_EQ(status, nullptr) << c.answer;
        } else {
            ASSERT_NE(status, nullptr) << c.answer;
            EXPECT_STREQ(status, c.status) << c.answer;
            EXPECT_EQ(outcome.mac, "AA:01");
        }
    }
    EXPECT_EQ(Files(dir.Path()), std::vector<std::string>{"M_D.json"});
    EXPECT_EQ(transfertest::ReadFile(dir.File("M_D.json")), earlier);
    std::string content;
    EXPECT_EQ(ExportFileContent("{\"only\":1}", &content), -1);
    EXPECT_STREQ(ExportStatusText(kExportWritten, 0), "成功");

    // A folder so long that folder and name pass 511 bytes is refused, not cut.
    const std::string longFolder = dir.Path() + "/" + std::string(500, 'f');
    ExportOutcome outcome;
    EXPECT_EQ(HandleExportAnswer(Answer("AA:01", "s"), "10.77.0.1", Plan(longFolder, {{"AA:01", "M", "D"}}), &outcome),
              kExportPathTooLong);
    EXPECT_EQ(outcome.error, ENAMETOOLONG);
    EXPECT_STREQ(ExportStatusText(kExportPathTooLong, 0), "写入失败");
}

TEST(ExportConfig, EveryDeviceOfABatchGetsAFileOfItsOwn) {
    const std::string longA = std::string(259, 'n') + "a", longB = std::string(259, 'n') + "b";
    const std::string cut(115, 'n');  // each text's share beside a MAC of 17
    struct Case {
        const char* what;
        std::vector<CExportPlan::Target> targets;
        std::vector<std::string> names;  // in the targets' order
    };
    const Case cases[] = {
        {"distinct names stay as they are",
         {{"AA:01", "M", "one"}, {"AA:02", "M", "two"}},
         {"M_one.json", "M_two.json"}},
        {"equal once cleaned",
         {{"AA:01", "s", "x/y"}, {"AA:02", "s", "x_y"}, {"AA:03", "s", "z"}},
         {"s_x_y_AA:01.json", "s_x_y_AA:02.json", "s_z.json"}},
        {"equal once cut",
         {{"AA:01:00:00:00:01", "M", longA}, {"AA:01:00:00:00:02", "M", longB}},
         {"M_" + cut + "_AA:01:00:00:00:01.json", "M_" + cut + "_AA:01:00:00:00:02.json"}},
        {"equal but for ASCII case", {{"AA:01", "M", "sn1"}, {"AA:02", "M", "SN1"}},
         {"M_sn1_AA:01.json", "M_SN1_AA:02.json"}},
        // The MACs too read the same once cleaned: numbered.
        {"everything equal",
         {{"AA/01", "M", "D"}, {"AA_01", "M", "D"}, {"aa_01", "M", "D"}},
         {"M_D_AA_01.json", "M_D_AA_01_2.json", "M_D_aa_01_3.json"}},
        // A MAC name that another device has as its own plain name.
        {"taken by a plain name",
         {{"X", "M", "D"}, {"Y", "M", "D"}, {"Z", "M", "D_X"}},
         {"M_D_X_2.json", "M_D_Y.json", "M_D_X.json"}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const CExportPlan plan = Plan(dir.Path(), c.targets);
        std::vector<std::string> expected = c.names, written;
        for (std::size_t i = 0; i < c.targets.size(); ++i) {
            const std::string* name = plan.FileNameOf(c.targets[i].mac);
            ASSERT_NE(name, nullptr) << c.what;
            EXPECT_EQ(*name, c.names[i]) << c.what;
            EXPECT_LE(name->size(), 255u) << c.what;
            ExportOutcome outcome;
            EXPECT_EQ(HandleExportAnswer(Answer(c.targets[i].mac, "s" + std::to_string(i)), "10.77.0.1", plan, &outcome),
                      kExportWritten)
                << c.what;
        }
        // As many files as devices, each holding its own device's answer.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(Files(dir.Path()), expected) << c.what;
        for (std::size_t i = 0; i < c.targets.size(); ++i)
            EXPECT_NE(transfertest::ReadFile(dir.File(c.names[i])).find("\"s" + std::to_string(i) + "\""),
                      std::string::npos)
                << c.what;
    }
}

TEST(ExportConfig, HostileDeviceNamesStayInsideTheFolder) {
    TempDir dir;
    const std::string folder = dir.File("exports");
    std::filesystem::create_directory(folder);
    struct Case {
        std::string model, id, name;
    };
    const std::string longId(300, 'x');
    const Case cases[] = {
        {"DS-K1T671M", "E12345678", "DS-K1T671M_E12345678.json"},  // ordinary: unchanged
        {"面板", "编号一", "面板_编号一.json"},
        {"../../etc", "passwd", ".._.._etc_passwd.json"},
        {"..", "..", "_____.json"},
        {"a\\b", "c/d", "a_b_c_d.json"},
        {std::string("x\0y", 3), "\x01\x1f\x7f", "x_y____.json"},
        {"", "", "___.json"},
        {"M", longId, "M_" + std::string(124, 'x') + ".json"},
    };
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        std::string path;
        ASSERT_EQ(ExportFilePath(folder, c.model, c.id, &path), 0);
        EXPECT_EQ(path, folder + "/" + c.name);
        const std::string mac = "AA:" + std::to_string(k);
        ExportOutcome outcome;
        ASSERT_EQ(HandleExportAnswer(Answer(mac, "s"), "10.77.0.1", Plan(folder, {{mac, c.model, c.id}}), &outcome),
                  kExportWritten)
            << c.name;
        EXPECT_EQ(outcome.path, path);
        EXPECT_EQ(std::filesystem::path(path).parent_path(), folder);
        EXPECT_TRUE(std::filesystem::is_regular_file(path));
        EXPECT_LE(std::filesystem::path(path).filename().string().size(), 255u);
    }
    // Nothing was written beside the folder.
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        EXPECT_EQ(entry.path(), folder);
}

TEST(ExportConfig, AFullDiskLeavesNoFileAndTheEarlierOneWhole) {
    TempDir dir;
    const std::string folder = dir.File("stick");
    std::filesystem::create_directory(folder);
    const std::string said = transfertest::OnSmallDisk(folder, "16k", [&]() -> std::string {
        const CExportPlan plan = Plan(folder, {{"AA:01", "M", "D"}, {"AA:02", "M", "E"}});
        ExportOutcome outcome;
        if (HandleExportAnswer(Answer("AA:01", "old"), "10.77.0.1", plan, &outcome) != kExportWritten)
            return "the first export was not written";
        const std::string earlier = transfertest::ReadFile(folder + "/M_D.json");
        transfertest::FillDisk(folder);
        for (const char* mac : {"AA:01", "AA:02"}) {
            const int result = HandleExportAnswer(Answer(mac, std::string(6000, 'x')), "10.77.0.1", plan, &outcome);
            if (result != kExportWriteFail) return std::string(mac) + ": result " + std::to_string(result);
            if (outcome.error != ENOSPC) return std::string(mac) + ": error " + std::to_string(outcome.error);
        }
        std::filesystem::remove(folder + "/filler");
        if (Files(folder) != std::vector<std::string>{"M_D.json"})
            return "files left: " + std::to_string(Files(folder).size());
        if (transfertest::ReadFile(folder + "/M_D.json") != earlier) return "the earlier file changed";
        return "";
    });
    if (said == "skip") GTEST_SKIP() << "no mount namespace for a small tmpfs here";
    EXPECT_EQ(said, "");
}

TEST(ImportConfig, RequestIsTheIdentityThenTheFileFromItsSecondByte) {
    TempDir dir;
    const std::string file = R"({"netWorkMacAddress":"AA:09","WorkModelEntity":{"a":1}})";
    transfertest::WriteFile(dir.File("cfg.json"), file);
    std::string text;
    ASSERT_EQ(LoadImportFile(dir.File("cfg.json"), &text), 0);
    SockBufferOwner owner;
    SockBuffer* buffer = owner.GetSockBuffer(zolink::kSockBufferSize);
    ASSERT_EQ(BuildImportRequest(buffer, {"admin", "p", "10.77.0.1"}, {"AA:01", "F1"}, text), 0);
    EXPECT_EQ(Body(buffer),
              R"({"userName":"admin","userPassword":"p","netWorkMacAddress":"AA:01","ip":"10.77.0.1","productModel":"F1","netWorkMacAddress":"AA:09","WorkModelEntity":{"a":1}})");
    EXPECT_EQ(ReadDatagramHeader(buffer->data).command, 6);
}

TEST(ImportConfig, FilesThatDoNotFitAreRefusedBeforeSending) {
    TempDir dir;
    const OperationIdentity identity{"admin", "p", "10.77.0.1"};
    const std::vector<ImportTarget> targets{{"AA:01", "F1"}, {"AA:02", "F1"}};
    std::string text;

    transfertest::WriteFile(dir.File("huge.json"), "{" + std::string(100000, ' ') + "}");
    EXPECT_EQ(LoadImportFile(dir.File("huge.json"), &text), kImportTooLarge);

    // Fits the datagram alone, but not behind the identity members.
    const std::string near = "{" + std::string(zolink::kMaxRequestText - 10, ' ') + "}";
    transfertest::WriteFile(dir.File("near.json"), near);
    ASSERT_EQ(LoadImportFile(dir.File("near.json"), &text), 0);
    EXPECT_EQ(CheckImportFits(identity, targets, text), kImportTooLarge);
    SockBufferOwner owner;
    SockBuffer* buffer = owner.GetSockBuffer(zolink::kSockBufferSize);
    EXPECT_EQ(BuildImportRequest(buffer, identity, targets[0], text), kImportTooLarge);
    EXPECT_EQ(buffer->length, 0u);

    EXPECT_EQ(CheckImportFits(identity, targets, R"({"a":1})"), 0);
    transfertest::WriteFile(dir.File("brace.json"), "{");
    EXPECT_EQ(LoadImportFile(dir.File("brace.json"), &text), -2);
    EXPECT_EQ(LoadImportFile(dir.File("missing.json"), &text), ENOENT);
}

}  // namespace
