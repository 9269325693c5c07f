// Configuration export (answers joined per sender, the file byte for byte, hostile device
// names) and import (request bytes, files too large for a datagram).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "inventory/devicestore.h"
#include "operations/exportconfig.h"
#include "operations/importconfig.h"
#include "transfertestutil.h"

namespace {

using transfertest::TempDir;

std::string Body(const SockBuffer* buffer) {
    return std::string(reinterpret_cast<const char*>(buffer->data) + 7, buffer->length - 7);
}

void AddDevice(CDeviceStore& store, const std::string& mac, const std::string& model,
               const std::string& id) {
    auto device = std::make_unique<SVelmoraDevice>();
    device->netWorkMacAddress = mac;
    device->deviceModel = model;
    device->deviceId = id;
    store.Append(std::move(device));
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
    CDeviceStore store;
    AddDevice(store, "AA:01", "M", "D");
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

    std::string path;
    int error = -1;
    ASSERT_EQ(HandleExportAnswer(whole, "10.77.0.1", store, dir.Path(), &path, &error), kExportWritten);
    EXPECT_EQ(path, dir.File("M_D.json"));
    // "{" then everything behind the first comma, the secret kept for the import.
    EXPECT_EQ(transfertest::ReadFile(path),
              R"({"netWorkMacAddress":"AA:01", "WorkModelEntity":{"platform2secret":{"value":"s3cret","defaultValue":""}},"x":  1.50})");
    EXPECT_EQ(transfertest::Mode(path), 0600u);

    // A second export of the same device overwrites the file (and keeps it owner-only).
    ::chmod(path.c_str(), 0644);
    ASSERT_EQ(HandleExportAnswer(Answer("AA:01", "new"), "10.77.0.1", store, dir.Path(), &path, &error), kExportWritten);
    EXPECT_NE(transfertest::ReadFile(path).find("\"new\""), std::string::npos);
    EXPECT_EQ(transfertest::Mode(path), 0600u);
}

TEST(ExportConfig, InterleavedSendersEachGiveTheirOwnFile) {
    TempDir dir;
    CDeviceStore store;
    AddDevice(store, "AA:01", "M", "one");
    AddDevice(store, "AA:02", "M", "two");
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
                EXPECT_EQ(HandleExportAnswer(whole, "10.77.0.1", store, dir.Path(), nullptr, nullptr), kExportWritten);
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
    CDeviceStore store;
    AddDevice(store, "AA:01", "M", "D");
    struct Case {
        std::string answer;
        int result;
    };
    const Case cases[] = {
        {"not json", kExportNotObject},
        {"[1,2]", kExportNotObject},
        {R"({"pcServerIp":"10.77.0.9","netWorkMacAddress":"AA:01","a":1})", kExportOtherPc},
        {R"({"pcServerIp":"10.77.0.1","netWorkMacAddress":"AA:99","a":1})", kExportUnknownDevice},
        {R"({"pcServerIp":"10.77.0.1","netWorkMacAddress":["AA:01"]})", kExportUnknownDevice},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HandleExportAnswer(c.answer, "10.77.0.1", store, dir.Path(), nullptr, nullptr), c.result) << c.answer;
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
    std::string content;
    EXPECT_EQ(ExportFileContent("{\"only\":1}", &content), -1);

    // A folder so long that folder and name pass 511 bytes is refused, not cut.
    const std::string longFolder = dir.Path() + "/" + std::string(500, 'f');
    int error = 0;
    EXPECT_EQ(HandleExportAnswer(Answer("AA:01", "s"), "10.77.0.1", store, longFolder, nullptr, &error), kExportPathTooLong);
    EXPECT_EQ(error, ENAMETOOLONG);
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
    CDeviceStore store;
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        std::string path;
        ASSERT_EQ(ExportFilePath(folder, c.model, c.id, &path), 0);
        EXPECT_EQ(path, folder + "/" + c.name);
        const std::string mac = "AA:" + std::to_string(k);
        AddDevice(store, mac, c.model, c.id);
        ASSERT_EQ(HandleExportAnswer(Answer(mac, "s"), "10.77.0.1", store, folder, &path, nullptr), kExportWritten)
            << c.name;
        EXPECT_EQ(std::filesystem::path(path).parent_path(), folder);
        EXPECT_TRUE(std::filesystem::is_regular_file(path));
        EXPECT_LE(std::filesystem::path(path).filename().string().size(), 255u);
    }
    // Nothing was written beside the folder.
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        EXPECT_EQ(entry.path(), folder);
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
