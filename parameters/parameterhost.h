// What the parameter editor needs of the main window: credentials, the socket and its buffer,
// rows and their status texts, the dialogs' parent, and the prompt upload (CUploadObs). The
// signatures match those of the operations' host, so one set of members serves both. The host
// also carries the editor's own state between a request and its replies.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "link/datagram.h"

class BroadcastSocket;
class QWidget;
struct SVelmoraDevice;

// Uploads a prompt audio file to a device. path: the file as the file system names it (UTF-8);
// type 0 for a success prompt, 1 for a fail prompt. True when the file went out whole.
class CUploadObs {
public:
    virtual ~CUploadObs() = default;
    virtual bool UploadFile(const std::string& path, std::uint8_t type,
                            const SVelmoraDevice* device) = 0;
};

// The editor's state kept by its host between the request, the window and the result.
struct ParameterFlowState {
    // Row of the most recent parameter request: the set request and the result reply refer to it.
    int thresholdRow = -1;
    // True while the configuration window is open (a second parameter set is then dropped).
    bool windowOpen = false;
    // The account typed in the device settings dialog for a parameter request, used once by the
    // set request that follows it.
    bool hasOpsAccount = false;
    std::string opsUserName;
    std::string opsPassword;
};

// UI thread only.
class IParameterHost {
public:
    virtual ~IParameterHost() = default;

    // Operator credentials and local address (code page 936). 0 on success; a failure has been
    // shown to the operator.
    virtual int GetUserInfor(char* userName, std::size_t userNameSize, char* password,
                             std::size_t passwordSize, char* address, std::size_t addressSize) = 0;
    // The selected local address alone (no message shown). 0 on success.
    virtual int GetLocalAddress(char* buffer, std::size_t size) = 0;
    virtual BroadcastSocket& Socket() = 0;
    // Null when the buffer could not be allocated.
    virtual SockBuffer* Buffer() = 0;
    // The record of a row of the page, or of the device with this MAC; null when there is none.
    virtual SVelmoraDevice* RowDevice(int row) const = 0;
    virtual SVelmoraDevice* FindDeviceByMac(const std::string& mac) const = 0;
    // Whether a reply's pcServerIp names this PC.
    virtual bool IsLocalAddress(const char* text) const = 0;
    virtual bool SetStatusByRow(int row, const std::string& text) = 0;
    // The transfer flag shared with the other transfers: cleared to stop them.
    virtual std::atomic<bool>& TransferEnabled() = 0;
    virtual QWidget* DialogParent() = 0;

    ParameterFlowState parameterFlow;
};
