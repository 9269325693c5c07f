// A host for the operations without the main window: credentials and rows are plain members,
// status texts and enabling are recorded.
#pragma once

#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "inventory/device.h"
#include "inventory/devicestore.h"
#include "link/broadcast.h"
#include "operations/operationhost.h"
#include "operations/windowbatch.h"

class FakeOperationHost : public IOperationHost {
public:
    std::string userName = "admin";
    std::string password = "123456";
    std::string localAddress = "10.77.0.1";
    std::vector<std::unique_ptr<SVelmoraDevice>> rows;  // the page, in order
    std::vector<bool> checked;
    std::map<std::string, std::string> statusByMac;
    std::vector<bool> enableCalls;
    BroadcastSocket socket;  // closed: a send fails
    SockBufferOwner buffer;
    CDeviceStore store;
    std::string exportFolder;
    std::atomic<bool> transfer{false};
    CWindowBatches batches{*this};

    FakeOperationHost() { buffer.GetSockBuffer(zolink::kSockBufferSize); }

    SVelmoraDevice* AddRow(const std::string& mac, bool isChecked) {
        auto device = std::make_unique<SVelmoraDevice>();
        device->number = static_cast<int>(rows.size()) + 1;
        device->netWorkMacAddress = mac;
        device->deviceId = "SN-" + mac;
        device->deviceModel = "FP-200";
        rows.push_back(std::move(device));
        checked.push_back(isChecked);
        return rows.back().get();
    }

    int GetUserInfor(char* user, std::size_t userSize, char* pass, std::size_t passSize,
                     char* address, std::size_t addressSize) override {
        if (Copy(localAddress, address, addressSize) != 0) return -1;
        if (Copy(userName, user, userSize) != 0) return -1;
        return Copy(password, pass, passSize);
    }
    int GetLocalAddress(char* out, std::size_t size) override { return Copy(localAddress, out, size); }
    std::string ReplyAddress() const override { return localAddress; }
    int GetEditUserName(char* out, std::size_t size) override { return Copy(userName, out, size); }
    int GetEditPassword(char* out, std::size_t size) override { return Copy(password, out, size); }
    std::string SavedAccount() const override { return userName; }
    void SetOpsCredentials(const std::string& user, const std::string& pass) override {
        opsUser = user;
        opsPassword = pass;
        opsWaiting = true;
    }
    BroadcastSocket& Socket() override { return socket; }
    SockBuffer* Buffer() override { return buffer.Buffer(); }
    int RowCount() const override { return static_cast<int>(rows.size()); }
    std::vector<CheckedRow> CheckedRows() const override {
        std::vector<CheckedRow> out;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (checked[i]) out.push_back({static_cast<int>(i), rows[i].get()});
        }
        return out;
    }
    SVelmoraDevice* RowDevice(int row) const override {
        return row >= 0 && row < RowCount() ? rows[row].get() : nullptr;
    }
    std::vector<const SVelmoraDevice*> DiscoveredDevices() const override {
        std::vector<const SVelmoraDevice*> out;
        for (const auto& d : rows) out.push_back(d.get());
        return out;
    }
    bool SetStatusByMac(const std::string& mac, const std::string& text) override {
        statusByMac[mac] = text;
        return true;
    }
    bool SetStatusByRow(int row, const std::string& text) override {
        if (!RowDevice(row)) return false;
        statusByMac[rows[row]->netWorkMacAddress] = text;
        return true;
    }
    void EnableControls(bool enable) override { enableCalls.push_back(enable); }
    std::atomic<bool>& TransferEnabled() override { return transfer; }
    QWidget* DialogParent() override { return nullptr; }
    const CDeviceStore& DeviceStore() const override { return store; }
    std::string& ExportFolder() override { return exportFolder; }
    bool TakeOpsCredentials(std::string* user, std::string* pass) override {
        if (!opsWaiting) return false;
        opsWaiting = false;
        *user = opsUser;
        *pass = opsPassword;
        return true;
    }
    int StartWindowTimer(int id, int periodMs) override {
        timers[id] = periodMs;
        return 0;
    }
    void StopWindowTimer(int id) override { timers.erase(id); }
    CWindowBatches& Batches() override { return batches; }
    // The running window timers (id -> period); a test ticks one with Tick.
    std::map<int, int> timers;
    bool Tick(int id) {
        if (timers.count(id) == 0) return false;
        return batches.OnTimer(id);
    }
    int UpdateDeviceAPK(const char*, const char*, const SVelmoraDevice*, int) override { return 0; }
    int RequestParametersAs(int, const std::string&, const std::string&) override { return 0; }

private:
    static int Copy(const std::string& text, char* out, std::size_t size) {
        if (!out || text.size() >= size) return -1;
        std::memcpy(out, text.c_str(), text.size() + 1);
        return 0;
    }
    std::string opsUser;
    std::string opsPassword;
    bool opsWaiting = false;
};
