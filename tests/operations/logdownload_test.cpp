// The log download assembler: progress texts, file bytes in arrival order, pieces to skip, the
// time-out, the device's refusal, the file written whole or not at all, and hostile names.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "link/base64.h"
#include "operations/logdownload.h"
#include "transfertestutil.h"

namespace {

using transfertest::TempDir;

std::string Piece(int number, const std::string& bytes, long long fileLength, const char* isEnd,
                  const std::string& fileName = "device.log", const char* ip = "10.77.0.1") {
    std::string data;
    if (!bytes.empty())
        base64_encode(reinterpret_cast<const unsigned char*>(bytes.data()),
                      static_cast<unsigned int>(bytes.size()), data);
    return std::string(R"({"pcServerIp":")") + ip + R"(","number":)" + std::to_string(number) +
           R"(,"fileName":")" + fileName + R"(","data":")" + data + R"(","fileLength":)" +
           std::to_string(fileLength) + R"(,"isEnd":)" + isEnd + "}";
}

// Runs the assembler on the test's thread over what is queued, on a clock that only the idle
// waits move.
struct Download {
    explicit Download(const std::string& folder) {
        options.folder = folder;
        options.localAddress = "10.77.0.1";
        options.status = [this](const std::string& text) { statuses.push_back(text); };
        options.nowMs = [this] { return now; };
        options.idle = [this](int ms) { now += ms; };
    }
    int Run() {
        CLogDownload download(queue, enabled, options);
        const int result = download.Run();
        end = download.End();
        received = download.Received();
        skipped = download.SkippedPieces();
        missing = download.MissingPiece();
        path = download.FilePath();
        return result;
    }
    CLogQueue queue;
    std::atomic<bool> enabled{true};
    LogDownloadOptions options;
    std::vector<std::string> statuses;
    std::int64_t now = 0;
    LogDownloadEnd end = LogDownloadEnd::NotRun;
    std::uint64_t received = 0;
    int skipped = 0;
    int missing = -1;
    std::string path;
};

TEST(LogDownload, RequestByteForByte) {
    SockBufferOwner owner;
    SockBuffer* buffer = owner.GetSockBuffer(zolink::kSockBufferSize);
    ASSERT_EQ(BuildLogRequest(buffer, {"admin", "p\"w", "10.77.0.1"}, "AA:01"), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer->data) + 7, buffer->length - 7),
              R"({"userName":"admin","userPassword":"p\"w","netWorkMacAddress":"AA:01","ip":"10.77.0.1"})");
    EXPECT_EQ(ReadDatagramHeader(buffer->data).command, 10);
}

TEST(LogDownload, PiecesInArrivalOrderWithTheirProgress) {
    TempDir dir;
    transfertest::WriteFile(dir.File("device.log"), "earlier download|");
    const std::string log = transfertest::Pattern(100000);
    Download d(dir.Path());
    d.queue.Push(Piece(0, log.substr(0, 30000), 100000, R"("0")"));
    // Another PC's piece and a piece that is not JSON change nothing.
    d.queue.Push(Piece(9, "foreign bytes", 100000, R"("1")", "device.log", "10.77.0.9"));
    d.queue.Push("{broken");
    d.queue.Push(Piece(1, log.substr(30000, 30000), 100000, R"("0")", "other.log"));
    // isEnd must be the text "1": the number 1 or other texts go on.
    d.queue.Push(Piece(2, log.substr(60000, 30000), 100000, "1"));
    d.queue.Push(Piece(3, log.substr(90000), 100000, R"("1")"));
    d.queue.Push(Piece(4, "after the end", 100000, R"("1")"));
    ASSERT_EQ(d.Run(), 0);
    EXPECT_EQ(d.end, LogDownloadEnd::Completed);
    EXPECT_EQ(d.statuses,
              (std::vector<std::string>{"下载:30.00", "下载:60.00", "下载:90.00", "下载:100.00"}));
    EXPECT_EQ(d.received, 100000u);
    // The earlier download is replaced whole; the second name is not used.
    EXPECT_EQ(transfertest::ReadFile(dir.File("device.log")), log);
    EXPECT_FALSE(std::filesystem::exists(dir.File("other.log")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("device.log.partial")));
    EXPECT_EQ(transfertest::Mode(dir.File("device.log")), 0600u);
    EXPECT_EQ(d.queue.Size(), 1u);  // the piece behind the end stays for nobody
}

TEST(LogDownload, ARetryAfterATimeOutGivesTheWholeLogOnce) {
    TempDir dir;
    const std::string log = transfertest::Pattern(70000);
    {
        // The device falls silent after the first piece.
        Download d(dir.Path());
        d.queue.Push(Piece(0, log.substr(0, 30000), 70000, R"("0")"));
        ASSERT_EQ(d.Run(), 0);
        EXPECT_EQ(d.end, LogDownloadEnd::TimedOut);
        EXPECT_EQ(d.statuses.back(), kLogTimeoutPartialStatus);
        EXPECT_FALSE(std::filesystem::exists(dir.File("device.log")));
        EXPECT_EQ(transfertest::ReadFile(dir.File("device.log.partial")), log.substr(0, 30000));
    }
    Download d(dir.Path());
    for (int k = 0; k < 3; ++k)
        d.queue.Push(Piece(k, log.substr(k * 30000, 30000), 70000, k == 2 ? R"("1")" : R"("0")"));
    ASSERT_EQ(d.Run(), 0);
    EXPECT_EQ(d.end, LogDownloadEnd::Completed);
    EXPECT_EQ(transfertest::ReadFile(dir.File("device.log")), log);
    EXPECT_FALSE(std::filesystem::exists(dir.File("device.log.partial")));
}

TEST(LogDownload, TheDevicesRefusalEndsTheDownloadAtOnce) {
    const std::string refusal = R"({"pcServerIp":"10.77.0.1","errorCode":%d,"netWorkMacAddress":"%s"})";
    auto Refusal = [&](int code, const char* mac) {
        char text[160];
        std::snprintf(text, sizeof text, refusal.c_str(), code, mac);
        return std::string(text);
    };
    const struct Case {
        const char* what;
        std::vector<std::string> entries;
        LogDownloadEnd end;
        int errorCode;
        std::string status;  // the last one
        std::int64_t at;     // when it ended (ms after the request)
    } cases[] = {
        {"wrong password", {Refusal(2, "AA:01")}, LogDownloadEnd::DeviceError, 2, "密码错误", 0},
        {"wrong user", {Refusal(1, "AA:01")}, LogDownloadEnd::DeviceError, 1, "用户名错误", 0},
        {"a code without a text", {Refusal(12, "AA:01")}, LogDownloadEnd::DeviceError, 12, "下载中止", 0},
        // After some pieces: what had arrived goes with it.
        {"refused midway", {Piece(0, "abc", 9, R"("0")"), Refusal(2, "AA:01")}, LogDownloadEnd::DeviceError, 2, "密码错误", 0},
        // Another device's refusal, another PC's, or a result without an error: not this one's.
        {"other device",
         {Refusal(2, "AA:02"), R"({"pcServerIp":"10.77.0.9","errorCode":2,"netWorkMacAddress":"AA:01"})", Refusal(0, "AA:01")},
         LogDownloadEnd::TimedOut, 0, kLogTimeoutStatus, kLogDownloadTimeoutMs},
    };
    for (const Case& c : cases) {
        TempDir dir;
        Download d(dir.Path());
        d.options.mac = "AA:01";
        d.options.requestSentMs = 0;
        for (const std::string& e : c.entries) d.queue.Push(e);
        ASSERT_EQ(d.Run(), 0) << c.what;
        EXPECT_EQ(d.end, c.end) << c.what;
        EXPECT_EQ(d.now, c.at) << c.what;
        ASSERT_FALSE(d.statuses.empty()) << c.what;
        EXPECT_EQ(d.statuses.back(), c.status) << c.what;
        EXPECT_TRUE(std::filesystem::is_empty(dir.Path())) << c.what;
    }
}

TEST(LogDownload, AFullDiskLeavesNoFileUnderEitherName) {
    TempDir dir;
    const std::string folder = dir.File("small");
    std::filesystem::create_directory(folder);
    const std::string said = transfertest::OnSmallDisk(folder, "16k", [&]() -> std::string {
        const std::string log = transfertest::Pattern(70000);
        Download d(folder);
        for (int k = 0; k < 3; ++k)
            d.queue.Push(Piece(k, log.substr(k * 30000, 30000), 70000, k == 2 ? R"("1")" : R"("0")"));
        const int result = d.Run();
        if (result != ENOSPC) return "result " + std::to_string(result);
        if (d.end != LogDownloadEnd::FileError) return "did not end as a file error";
        if (d.statuses.empty() || d.statuses.back() != kLogWriteFailStatus) return "no 写入失败";
        if (!std::filesystem::is_empty(folder)) return "a file was left";
        return "";
    });
    if (said == "skip") GTEST_SKIP() << "no mount namespace for a small tmpfs here";
    EXPECT_EQ(said, "");
}

TEST(LogDownload, APerDeviceFolderThatIsALinkIsRefused) {
    TempDir dir;
    std::filesystem::create_directory(dir.File("elsewhere"));
    ASSERT_EQ(::symlink(dir.File("elsewhere").c_str(), dir.File("AA_01").c_str()), 0);
    Download d(dir.File("AA_01"));
    d.options.refuseFolderLink = true;
    d.queue.Push(Piece(0, "abc", 3, R"("1")"));
    EXPECT_EQ(d.Run(), ELOOP);
    EXPECT_EQ(d.end, LogDownloadEnd::FileError);
    EXPECT_TRUE(std::filesystem::is_empty(dir.File("elsewhere")));
    // The operator's own folder may be a link.
    Download chosen(dir.File("AA_01"));
    chosen.queue.Push(Piece(0, "abc", 3, R"("1")"));
    EXPECT_EQ(chosen.Run(), 0);
    EXPECT_EQ(transfertest::ReadFile(dir.File("elsewhere/device.log")), "abc");
}

TEST(LogDownload, FileLengthTooSmallShowsAHundred) {
    TempDir dir;
    Download d(dir.Path());
    d.queue.Push(Piece(0, std::string(3000, 'a'), 1000, R"("0")"));
    d.queue.Push(Piece(1, std::string(3000, 'b'), 0, R"("1")"));
    ASSERT_EQ(d.Run(), 0);
    EXPECT_EQ(d.statuses, (std::vector<std::string>{"下载:100.00", "下载:100.00"}));
}

TEST(LogDownload, InvalidBase64PieceIsSkippedAndNotCounted) {
    TempDir dir;
    Download d(dir.Path());
    d.queue.Push(Piece(0, "abc", 9, R"("0")"));
    d.queue.Push(R"({"pcServerIp":"10.77.0.1","number":1,"fileName":"device.log","data":"Y!Jj","fileLength":9,"isEnd":"0"})");
    d.queue.Push(R"({"pcServerIp":"10.77.0.1","number":1,"fileName":"device.log","data":"YW\u0000Jj","fileLength":9,"isEnd":"0"})");
    d.queue.Push(R"({"pcServerIp":"10.77.0.1","number":1,"fileName":"device.log","data":12,"fileLength":9,"isEnd":"0"})");
    d.queue.Push(Piece(2, "def", 9, R"("1")"));
    ASSERT_EQ(d.Run(), 0);
    EXPECT_EQ(d.skipped, 3);
    EXPECT_EQ(d.received, 6u);
    // The log has a hole where the unreadable piece was: kept beside its name, never under it.
    EXPECT_EQ(d.end, LogDownloadEnd::Incomplete);
    EXPECT_EQ(d.statuses, (std::vector<std::string>{"下载:33.33", "下载:66.67", "日志不完整"}));
    EXPECT_FALSE(std::filesystem::exists(dir.File("device.log")));
    EXPECT_EQ(transfertest::ReadFile(dir.File("device.log.partial")), "abcdef");
}

// Pieces are written in arrival order; the last one after a lost one gives a log with a hole,
// which is no completed download. Where a device starts counting is its own.
TEST(LogDownload, ALastPieceAfterAHoleIsNoCompletedLog) {
    const struct {
        const char* name;
        std::vector<int> numbers;
        long long fileLength;
        LogDownloadEnd end;
        int missing;
    } cases[] = {
        {"whole, from 0", {0, 1, 2}, 9, LogDownloadEnd::Completed, -1},
        {"whole, from 1", {1, 2, 3}, 9, LogDownloadEnd::Completed, -1},
        {"piece 1 lost", {0, 2, 3}, 12, LogDownloadEnd::Incomplete, 1},
        {"numbers whole, bytes short", {0, 1, 2}, 12, LogDownloadEnd::Incomplete, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        Download d(dir.Path());
        for (std::size_t k = 0; k < c.numbers.size(); ++k)
            d.queue.Push(Piece(c.numbers[k], "abc", c.fileLength,
                               k + 1 == c.numbers.size() ? R"("1")" : R"("0")"));
        ASSERT_EQ(d.Run(), 0);
        EXPECT_EQ(d.end, c.end);
        EXPECT_EQ(d.missing, c.missing);
        const bool whole = c.end == LogDownloadEnd::Completed;
        EXPECT_EQ(std::filesystem::exists(dir.File("device.log")), whole);
        EXPECT_EQ(std::filesystem::exists(dir.File("device.log.partial")), !whole);
        if (!whole) {
            EXPECT_EQ(d.statuses.back(), "日志不完整");
        }
    }
}

// A last piece that cannot be read is no end: the download was not completed, so it runs on to
// the time-out, which keeps what arrived as NAME.partial (it used to end as completed, the log
// cut and then gone).
TEST(LogDownload, AnUnreadableLastPieceIsNoEnd) {
    for (const char* last :
         {R"({"pcServerIp":"10.77.0.1","number":1,"fileName":"device.log","data":"Y!Jj","fileLength":9,"isEnd":"1"})",
          R"({"pcServerIp":"10.77.0.1","number":1,"fileName":"device.log","data":12,"fileLength":9,"isEnd":"1"})"}) {
        SCOPED_TRACE(last);
        TempDir dir;
        Download d(dir.Path());
        d.options.requestSentMs = 0;
        d.queue.Push(Piece(0, "abc", 9, R"("0")"));
        d.queue.Push(last);
        ASSERT_EQ(d.Run(), 0);
        EXPECT_EQ(d.end, LogDownloadEnd::TimedOut);
        EXPECT_EQ(d.statuses.back(), "下载超时，部分已保存");
        EXPECT_FALSE(std::filesystem::exists(dir.File("device.log")));
        EXPECT_EQ(transfertest::ReadFile(dir.File("device.log.partial")), "abc");
    }
}

TEST(LogDownload, TimesOutTenSecondsAfterTheLastPieceAndKeepsWhatArrivedAsPartial) {
    TempDir dir;
    {
        // Nothing ever comes: ten seconds from the request.
        Download d(dir.Path());
        d.options.requestSentMs = 0;
        ASSERT_EQ(d.Run(), 0);
        EXPECT_EQ(d.end, LogDownloadEnd::TimedOut);
        EXPECT_EQ(d.now, kLogDownloadTimeoutMs);
        EXPECT_EQ(d.statuses, (std::vector<std::string>{"下载超时"}));
    }
    {
        Download d(dir.Path());
        d.options.requestSentMs = 0;
        d.now = 4000;  // the first piece comes 4 s after the request
        d.queue.Push(Piece(0, "partial", 100, R"("0")", "late.log"));
        // Other PCs' traffic does not keep the download alive.
        d.queue.Push(Piece(1, "x", 100, R"("0")", "late.log", "10.77.0.9"));
        ASSERT_EQ(d.Run(), 0);
        EXPECT_EQ(d.end, LogDownloadEnd::TimedOut);
        EXPECT_EQ(d.now, 4000 + kLogDownloadTimeoutMs);
        EXPECT_EQ(d.statuses.back(), "下载超时，部分已保存");
        // What arrived stays beside the name, never under it.
        EXPECT_FALSE(std::filesystem::exists(dir.File("late.log")));
        EXPECT_EQ(transfertest::ReadFile(dir.File("late.log.partial")), "partial");
    }
}

TEST(LogDownload, StopsWhenTheTransferFlagIsCleared) {
    TempDir dir;
    Download d(dir.Path());
    d.queue.Push(Piece(0, "abc", 100, R"("0")"));
    d.options.idle = [&d](int ms) {
        d.now += ms;
        if (d.now >= 50) d.enabled = false;
    };
    ASSERT_EQ(d.Run(), 0);
    EXPECT_EQ(d.end, LogDownloadEnd::Stopped);
    EXPECT_FALSE(std::filesystem::exists(dir.File("device.log")));
    EXPECT_EQ(transfertest::ReadFile(dir.File("device.log.partial")), "abc");
}

TEST(LogDownload, HostileFileNamesStayInsideTheFolder) {
    TempDir dir;
    const std::string folder = dir.File("logs");
    std::filesystem::create_directory(folder);
    const struct {
        const char* fileName;  // as JSON text
        const char* name;
    } cases[] = {
        {"20240101.log", "20240101.log"},
        {"../../escape.log", ".._.._escape.log"},
        {"..", "__"},
        {"/etc/cron.d/x", "_etc_cron.d_x"},
        {"C:\\\\Windows\\\\x.log", "C:_Windows_x.log"},
        {"a\\u0000b\\nc", "a_b_c"},
        {"", "device.log"},
    };
    for (const auto& c : cases) {
        Download d(folder);
        d.queue.Push(Piece(0, "bytes", 5, R"("1")", c.fileName));
        ASSERT_EQ(d.Run(), 0) << c.fileName;
        EXPECT_EQ(d.path, folder + "/" + c.name);
        EXPECT_EQ(transfertest::ReadFile(d.path), "bytes");
        EXPECT_EQ(transfertest::Mode(d.path), 0600u);
    }
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        EXPECT_EQ(entry.path(), folder);
}

TEST(LogDownload, FileThatCannotBeOpenedEndsTheDownload) {
    TempDir dir;
    Download d(dir.File("no-such-folder"));
    d.queue.Push(Piece(0, "abc", 100, R"("0")"));
    d.queue.Push(Piece(1, "def", 100, R"("1")"));
    EXPECT_EQ(d.Run(), ENOENT);
    EXPECT_EQ(d.end, LogDownloadEnd::FileError);
    EXPECT_EQ(d.queue.Size(), 1u);
}

}  // namespace
