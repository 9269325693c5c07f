// The narrow face of the main window that the device operations work through: credentials and
// local address, the socket and its buffer, the device list's checked rows and status texts,
// enabling, the transfer flag and the parent of their dialogs. Operations depend on this, never
// on the window itself; tests drive them with a fake host.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

#include "link/datagram.h"

class BroadcastSocket;
class CDeviceStore;
class CWindowBatches;
class QWidget;
struct SVelmoraDevice;

// One checked row of the device list: its index on the page and its record (null when the row
// has none).
struct CheckedRow {
    int row;
    SVelmoraDevice* device;
};

// What an address change asked of one device: DHCP, or these static settings (dotted texts).
struct AddressChangeSent {
    bool dhcp = false;
    std::string address;
    std::string mask;
    std::string gateway;
    std::string dns1;
    std::string dns2;
};

class IOperationHost {
public:
    virtual ~IOperationHost() = default;

    // Operator credentials and the local address as narrow (code page 936) text, read fresh from
    // the window for every operation. 0 on success; otherwise the failure has been shown to the
    // operator and logged, as the window's own reads do.
    virtual int GetUserInfor(char* userName, std::size_t userNameSize, char* password,
                             std::size_t passwordSize, char* address, std::size_t addressSize) = 0;
    // The selected local address alone (no message shown). 0 on success.
    virtual int GetLocalAddress(char* buffer, std::size_t size) = 0;
    // The address the devices' answers to this PC carry as pcServerIp (the one selected).
    virtual std::string ReplyAddress() const = 0;
    // The main window's user name or password edit alone (no message shown). 0 on success, -2
    // when the edit is empty, -1 when the text does not fit.
    virtual int GetEditUserName(char* buffer, std::size_t size) = 0;
    virtual int GetEditPassword(char* buffer, std::size_t size) = 0;
    // The account the settings file held at start-up (narrow text).
    virtual std::string SavedAccount() const = 0;
    // Hands the account typed for one device to the next single-device upgrade, which uses it
    // once instead of the main window's credentials.
    virtual void SetOpsCredentials(const std::string& userName, const std::string& password) = 0;

    // The socket every request is broadcast on, and the one buffer requests are built in. The
    // buffer is null when it could not be allocated at start-up.
    virtual BroadcastSocket& Socket() = 0;
    virtual SockBuffer* Buffer() = 0;

    // The rows of the current page in order, and the checked ones with their records.
    virtual int RowCount() const = 0;
    virtual std::vector<CheckedRow> CheckedRows() const = 0;
    // The record of a row of the page; null when the row does not exist or has none.
    virtual SVelmoraDevice* RowDevice(int row) const = 0;
    // Every device of the last discovery (not only the page shown); the records stay valid until
    // the next refresh.
    virtual std::vector<const SVelmoraDevice*> DiscoveredDevices() const = 0;
    // The status column of the row showing the device with this MAC (UTF-8 text). False when no
    // row shows it.
    virtual bool SetStatusByMac(const std::string& mac, const std::string& text) = 0;
    virtual bool SetStatusByRow(int row, const std::string& text) = 0;

    // Input controls and batch buttons around an operation.
    virtual void EnableControls(bool enable) = 0;

    // Shared by the transfers: cleared to stop them.
    virtual std::atomic<bool>& TransferEnabled() = 0;

    // Parent of the operation's dialogs and message boxes (the operator seam shows them).
    virtual QWidget* DialogParent() = 0;

    // --- What the transfers need beside ---
    // The store of every discovered device, with its mutex (an export answer names any of them).
    virtual const CDeviceStore& DeviceStore() const = 0;
    // The folder of the last configuration export or log download (UTF-8 path), kept between
    // operations.
    virtual std::string& ExportFolder() = 0;
    // Takes the account handed over by SetOpsCredentials, once: true and the texts when one was
    // waiting (the flag is cleared), false otherwise.
    virtual bool TakeOpsCredentials(std::string* userName, std::string* password) = 0;
    // A window timer by id whose ticks the window hands to the operation that started it. 0 on
    // success.
    virtual int StartWindowTimer(int id, int periodMs) = 0;
    virtual void StopWindowTimer(int id) = 0;
    // The batches running on the batch core (their replies and their waits' ticks go there).
    virtual CWindowBatches& Batches() = 0;
    // The single-device upgrade started from the device settings dialog (the row's device, the
    // account typed there). 0 when the worker was started or the operator cancelled, -1 for an
    // empty path.
    virtual int UpdateDeviceAPK(const char* userName, const char* userPassword,
                                const SVelmoraDevice* device, int row) = 0;
    // The "参数配置" choice of the device settings dialog: the get-parameters request for row
    // with the account typed there (narrow text); the parameter window follows its reply. 0 when
    // sent.
    virtual int RequestParametersAs(int row, const std::string& userName,
                                    const std::string& password) = 0;

    // An address change request went out to the device with this MAC: once it answers success
    // the host may show the settings it now has. Hosts that show nothing ignore it.
    virtual void NoteAddressChange(const std::string& mac, const AddressChangeSent& change) {
        (void)mac;
        (void)change;
    }
    // A result reply of an address change, after its row was written: a host that noted the
    // change shows the device's new settings once it answered success.
    virtual void OnAddressReply(const char* body) { (void)body; }
};
