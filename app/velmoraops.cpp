// The main window as the operations' host: the host interface, and the one-line forwards of the
// batch buttons, the row messages and the replies into the units that own the operations.
#include <zolog/zologmacro.h>

#include <string>
#include <vector>

#include "app/velmorawin.h"
#include "inventory/deviceresult.h"
#include "inventory/listctrlex.h"
#include "platform/language.h"
#include "operations/address.h"
#include "operations/csvexport.h"
#include "operations/deviceops.h"
#include "operations/exportimport.h"
#include "operations/logdownloadflow.h"
#include "operations/password.h"
#include "operations/restart.h"
#include "operations/secretmask.h"
#include "operations/siteplanflow.h"
#include "operations/timing.h"
#include "operations/upgrade.h"
#include "parameters/parameterflow.h"

// ---------------------------------------------------------------------------------------------
// Replies of the operations

// The result replies are handled in their operations' units (the window dispatches them there
// from the operation list); these members forward to the same handlers.
void CVelmora::ParseRecoveCmd(const char* body, int isFinal) {
    ParseRecoveReply(*this, body, isFinal);
}
void CVelmora::ParseReStartCmd(const char* body, int isFinal) {
    ParseReStartReply(*this, body, isFinal);
}
void CVelmora::ParseResetAddrCmd(const char* body, int isFinal) {
    ParseResetAddrReply(*this, body, isFinal);
}

void CVelmora::NoteAddressChange(const std::string& mac, const AddressChangeSent& change) {
    m_addressChanges[mac] = change;
}

void CVelmora::OnAddressReply(const char* body) {
    SDeviceResult reply;
    if (ReadDeviceResult(body ? std::string_view(body) : std::string_view(), localAddress,
                         &reply) != kDeviceResultOk ||
        reply.errorCode != 0) {
        return;
    }
    const auto sent = m_addressChanges.find(reply.netWorkMacAddress);
    if (sent == m_addressChanges.end()) return;
    const AddressChangeSent change = sent->second;
    m_addressChanges.erase(sent);
    if (change.dhcp) {
        // The DHCP server picks the address: only a new search can tell it.
        SetDlgItemText(IDC_LISTEN_STATUS, zo::Tr("已改为自动获取地址的设备请刷新以显示新地址"));
        return;
    }
    {
        ZOSmartLock lock(&deviceStoreMutex);
        if (SVelmoraDevice* record = deviceStore.FindByMac(reply.netWorkMacAddress)) {
            record->netWorkIpAddress = change.address;
            record->netWorkmask = change.mask;
            record->netWorkGateway = change.gateway;
            record->netWorkDns1 = change.dns1;
            record->netWorkDns2 = change.dns2;
        }
    }
    if (m_list) {
        const int row = m_list->FindRowByMac(reply.netWorkMacAddress);
        if (row >= 0) m_list->SetItemText(row, kColumnIp, QString::fromStdString(change.address));
    }
}
void CVelmora::ParseResetPasswordCmd(const char* body, int isFinal) {
    ParseResetPasswordReply(*this, body, isFinal);
}
void CVelmora::ParseImportThresholdCmd(const char* body, int isFinal) {
    ParseImportThresholdReply(*this, body, isFinal);
}
void CVelmora::ParseTimingCmd(const char* body, int isFinal) {
    ParseTimingReply(*this, body, isFinal);
}

// Replies that their operation units take whole: the upgrade, the export, the parameters, the
// log pieces and the prompt upload.
void CVelmora::ParseUpdateAPKCmd(const char* body, int) { upgradeJob->OnReply(body); }
void CVelmora::ParseExportConfigCmd(const char* body, int isFinal) {
    ParseExportConfigCmd(body, isFinal, sockaddr_in{});
}
void CVelmora::ParseExportConfigCmd(const char* body, int isFinal, const sockaddr_in& from) {
    exportImport->OnExportReply(body, isFinal, from);
}
void CVelmora::ParseSetThresholdCmd(const char* body, int isFinal) {
    HandleParamsReply(*this, this, body, isFinal);
}
void CVelmora::ParseDownloadLogger(const char* body, int) { logJob->OnPiece(body); }
void CVelmora::ParseUploadAudioCmd(const char* body, int) { HandleUploadAudioReply(body); }
bool CVelmora::UploadFile(const std::string& path, std::uint8_t type, const SVelmoraDevice* device) {
    return UploadPromptFile(*this, path, type, device);
}

// ---------------------------------------------------------------------------------------------
// The operations' host

int CVelmora::RowCount() const { return m_list ? m_list->GetItemCount() : 0; }

std::vector<CheckedRow> CVelmora::CheckedRows() const {
    std::vector<CheckedRow> rows;
    const int count = RowCount();
    for (int row = 0; row < count; ++row) {
        if (m_list->GetItemCheck(row)) rows.push_back({row, m_list->GetItemData(row)});
    }
    return rows;
}

bool CVelmora::SetStatusByMac(const std::string& mac, const std::string& text) {
    return m_list && m_list->SetStatusByMac(mac, QString::fromStdString(text));
}

bool CVelmora::SetStatusByRow(int row, const std::string& text) {
    return m_list && m_list->SetItemText(row, kColumnStatus, QString::fromStdString(text));
}

SVelmoraDevice* CVelmora::RowDevice(int row) const {
    return m_list && row >= 0 && row < m_list->GetItemCount() ? m_list->GetItemData(row) : nullptr;
}

std::vector<const SVelmoraDevice*> CVelmora::DiscoveredDevices() const {
    std::vector<const SVelmoraDevice*> devices;
    ZOSmartLock lock(&deviceStoreMutex);
    devices.reserve(deviceStore.Size());
    for (std::size_t i = 0; i < deviceStore.Size(); ++i) devices.push_back(deviceStore.At(i));
    return devices;
}

bool CVelmora::TakeOpsCredentials(std::string* userName, std::string* password) {
    if (!useOpsCredentials) return false;
    useOpsCredentials = false;
    if (userName) *userName = opsUserName;
    if (password) *password = opsPassword;
    return true;
}

void CVelmora::SetOpsCredentials(const std::string& userName, const std::string& password) {
    opsUserName = userName;
    opsPassword = password;
    useOpsCredentials = true;
}

int CVelmora::GetEditUserName(char* buffer, std::size_t size) {
    return GetEditContent(IDC_EDIT_USER, buffer, size);
}

int CVelmora::GetEditPassword(char* buffer, std::size_t size) {
    return GetEditContent(IDC_EDIT_PASSWORD, buffer, size);
}

int CVelmora::ReStartDevice(const char* userName, const char* userPassword,
                            const SVelmoraDevice* device) {
    return ::ReStartDevice(*this, userName, userPassword, device);
}

int CVelmora::RecoveDevice(const char* userName, const char* userPassword,
                           const SVelmoraDevice* device) {
    return ::RecoveDevice(*this, userName, userPassword, device);
}

int CVelmora::ResetAddress(const char* userName, const char* userPassword,
                           const SVelmoraDevice* device, const AddressSetting* setting,
                           unsigned index) {
    return ::ResetAddress(*this, userName, userPassword, device, setting, index);
}

int CVelmora::ResetPassword(const char* userPassword, const char* newPassword,
                            const SVelmoraDevice* device) {
    return ::ResetPassword(*this, userPassword, newPassword, device);
}

// ---------------------------------------------------------------------------------------------
// Batch buttons and row messages

void CVelmora::OnBnClickedButton_CSV() { ExportDevicesCsv(*this); }

void CVelmora::OnBnClickedButton_Recove() { RecoverCheckedDevices(*this); }
void CVelmora::OnBnClickedButton_Restart() { RestartCheckedDevices(*this); }
void CVelmora::OnBnClickedButton_Address() { ChangeCheckedAddresses(*this); }
void CVelmora::OnBnClickedButton_UpdateAPK() { upgradeJob->StartBatch(); }
void CVelmora::OnBnClickedButton_Password() { ChangeCheckedPasswords(*this); }
void CVelmora::OnBnClickedButton_Export() { exportImport->Export(); }
void CVelmora::OnBnClickedButton_Import() { exportImport->Import(); }
void CVelmora::OnBnClickedButton_Timing() { SynchroniseCheckedDevices(*this); }
void CVelmora::OnBnClickedButton_PlanCheck() { CheckSitePlanInWindow(*this); }
std::intptr_t CVelmora::OnItemDeviceOps(std::uintptr_t row, std::intptr_t) {
    RunDeviceOps(*this, static_cast<int>(row));
    return 0;
}
std::intptr_t CVelmora::OnItemDeiceInfo(std::uintptr_t row, std::intptr_t) {
    ShowDeviceInfo(*this, static_cast<int>(row));
    return 0;
}
std::intptr_t CVelmora::OnItemDeviceAPK(std::uintptr_t row, std::intptr_t) {
    upgradeJob->StartRow(static_cast<int>(row));
    return 0;
}
int CVelmora::RequestParametersAs(int row, const std::string& userName,
                                  const std::string& password) {
    return RequestPanelParamsAs(*this, row, userName, password);
}
int CVelmora::UpdateDeviceAPK(const char*, const char*, const SVelmoraDevice* device, int row) {
    // The account typed for the device has been handed over already; the worker takes it.
    return upgradeJob->UpdateDeviceAPK(device, row);
}
std::intptr_t CVelmora::OnItemDeviceThreshold(std::uintptr_t row, std::intptr_t) {
    RequestPanelParams(*this, static_cast<int>(row));
    return 0;
}
std::intptr_t CVelmora::OnItemDownloadLogger(std::uintptr_t row, std::intptr_t) {
    logJob->Start(static_cast<int>(row));
    return 0;
}
