// The log download assembler: progress texts, file bytes in arrival order, pieces to skip, the
// time-out, and hostile file names.
#include <gtest/gtest.h>

#include <atomic>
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
    // Appended behind the earlier download; the second name is not used.
    EXPECT_EQ(transfertest::ReadFile(dir.File("device.log")), "earlier download|" + log);
    EXPECT_FALSE(std::filesystem::exists(dir.File("other.log")));
    EXPECT_EQ(d.queue.Size(), 1u);  // the piece behind the end stays for nobody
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
    EXPECT_EQ(d.statuses, (std::vector<std::string>{"下载:33.33", "下载:66.67"}));
    EXPECT_EQ(transfertest::ReadFile(dir.File("device.log")), "abcdef");
}

TEST(LogDownload, TimesOutTenSecondsAfterTheLastPieceAndKeepsThePartialFile) {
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
        EXPECT_EQ(d.statuses.back(), "下载超时");
        EXPECT_EQ(transfertest::ReadFile(dir.File("late.log")), "partial");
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
    EXPECT_EQ(transfertest::ReadFile(dir.File("device.log")), "abc");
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
