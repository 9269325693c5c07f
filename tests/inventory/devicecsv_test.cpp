// The device list CSV: exact bytes, code page, fields that would break columns, the file itself.
#include "inventory/devicecsv.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {
SVelmoraDevice Device(int number, const char* id, const char* model, const char* mac,
                      const char* ip) {
    SVelmoraDevice d;
    d.number = number;
    d.deviceId = id;
    d.deviceModel = model;
    d.softVersion = "V2.0.1";
    d.netWorkMacAddress = mac;
    d.netWorkIpAddress = ip;
    return d;
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct TempFolder {
    std::filesystem::path path;
    TempFolder() {
        char name[] = "/tmp/inventory-csv-XXXXXX";
        path = mkdtemp(name);
    }
    ~TempFolder() { std::filesystem::remove_all(path); }
};
}  // namespace

TEST(DeviceCsv, TwoDevicesGiveHeaderAndTwoLinesWithCrLf) {
    // The numbers are the ones of discovery, whatever the list's column 1 shows.
    const SVelmoraDevice a = Device(7, "SN1", "ZF-8000", "00:11:22:33:44:55", "192.168.1.7");
    const SVelmoraDevice b = Device(12, "SN2", "ZF-6000", "00:11:22:33:44:66", "192.168.1.12");
    EXPECT_EQ(
        "No,Device ID,Device Model,Software Version,MAC,Address,PORT\r\n"
        "7,SN1,ZF-8000,V2.0.1,00:11:22:33:44:55,192.168.1.7,9090\r\n"
        "12,SN2,ZF-6000,V2.0.1,00:11:22:33:44:66,192.168.1.12,9090\r\n",
        DeviceCsvContent({&a, &b}));
    EXPECT_EQ("No,Device ID,Device Model,Software Version,MAC,Address,PORT\r\n",
              DeviceCsvContent({}));
}

TEST(DeviceCsv, TextIsCodePage936AndOddFieldsKeepTheirColumn) {
    // "人脸" in UTF-8 from the device becomes C8 CB C1 B3 in the file; an emoji has no place
    // in that code page; a broken UTF-8 byte is replaced too.
    const SVelmoraDevice d =
        Device(1, "a,b", "\xE4\xBA\xBA\xE8\x84\xB8\xF0\x9F\x98\x80", "say \"hi\"", "bad\xFF");
    EXPECT_EQ("1,\"a,b\",\xC8\xCB\xC1\xB3?,V2.0.1,\"say \"\"hi\"\"\",bad?,9090\r\n",
              DeviceCsvLine(d));
    // Line breaks in a field, whichever kind, are CR LF like the file's line ends.
    const struct {
        const char* id;
        const char* written;
    } breaks[] = {
        {"x\r\ny", "\"x\r\ny\""},
        {"x\ny\n", "\"x\r\ny\r\n\""},
        {"x\ry", "\"x\r\ny\""},
        {"\n\r\r\n", "\"\r\n\r\n\r\n\""},
    };
    for (const auto& b : breaks) {
        const SVelmoraDevice broken = Device(2, b.id, "m", "mac", "ip");
        EXPECT_EQ(std::string("2,") + b.written + ",m,V2.0.1,mac,ip,9090\r\n",
                  DeviceCsvLine(broken))
            << b.id;
    }
}

TEST(DeviceCsv, LongFieldsAreWrittenWholeWithTheFieldsAfterThem) {
    std::string longModel;
    for (int i = 0; i < 600; ++i) longModel += "\xE4\xBA\xBA";  // 1200 bytes in code page 936
    std::string model936;
    for (int i = 0; i < 600; ++i) model936 += "\xC8\xCB";
    const SVelmoraDevice d = Device(3, "SN3", longModel.c_str(), "mac", "ip");
    EXPECT_EQ("3,SN3," + model936 + ",V2.0.1,mac,ip,9090\r\n", DeviceCsvLine(d));

    const std::string id = "," + std::string(1100, 'q');
    const SVelmoraDevice quoted = Device(4, id.c_str(), "m", "00:11", "10.0.0.4");
    EXPECT_EQ("4,\"" + id + "\",m,V2.0.1,00:11,10.0.0.4,9090\r\n", DeviceCsvLine(quoted));
}

TEST(DeviceCsv, FileIsCreatedAndReplaced) {
    TempFolder folder;
    const SVelmoraDevice a = Device(1, "SN1", "M", "mac1", "ip1");
    const SVelmoraDevice b = Device(2, "SN2", "M", "mac2", "ip2");
    ASSERT_EQ(0, WriteDeviceCsv(folder.path.string(), {&a, &b}));
    EXPECT_EQ(DeviceCsvContent({&a, &b}), ReadFile(folder.path / "devices.csv"));
    ASSERT_EQ(0, WriteDeviceCsv(folder.path.string(), {&b}));
    EXPECT_EQ(DeviceCsvContent({&b}), ReadFile(folder.path / "devices.csv"));

    EXPECT_EQ("/devices.csv", DeviceCsvPath(""));
    EXPECT_EQ("F/devices.csv", DeviceCsvPath("F"));
    EXPECT_EQ(ENOENT, WriteDeviceCsv((folder.path / "missing").string(), {&a}));
}

// The file is written beside its name and renamed over it once complete: a step that fails
// (here the rename, over a folder named devices.csv) leaves nothing of its own behind.
TEST(DeviceCsv, AFailedWriteLeavesNoFileOfItsOwn) {
    TempFolder folder;
    const SVelmoraDevice a = Device(1, "SN1", "M", "mac1", "ip1");
    std::filesystem::create_directory(folder.path / "devices.csv");
    EXPECT_EQ(EISDIR, WriteDeviceCsv(folder.path.string(), {&a}));
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(std::vector<std::string>{"devices.csv"}, left);
    EXPECT_TRUE(std::filesystem::is_directory(folder.path / "devices.csv"));
}
