// CVelmora: the main window (dialog 102). It owns the broadcast socket and its buffer, the device
// store, the device list and the operator's settings, and dispatches every device reply.
#pragma once

#include <netinet/in.h>

#include <QFont>
#include <QIcon>
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "inventory/devicestore.h"
#include "inventory/discovery.h"
#include "link/broadcast.h"
#include "link/datagram.h"
#include "link/replydispatch.h"
#include "operations/operationhost.h"
#include "platform/dialog.h"

class CListCtrlEx;
struct SVelmoraDevice;

// Control ids of dialog 102.
enum VelmoraControl : int {
    IDD_VELMORA = 102,
    IDI_VELMORA = 130,
    IDC_GROUP_COMMON = 1000,
    IDC_LABEL_USER = 1001,
    IDC_LABEL_PASSWORD = 1002,
    IDC_LABEL_ADDRESS = 1003,
    IDC_EDIT_USER = 1004,
    IDC_EDIT_PASSWORD = 1005,
    IDC_GROUP_FILTER = 1006,
    IDC_LABEL_SN = 1008,
    IDC_LABEL_MODEL = 1009,
    IDC_LABEL_VERSION = 1010,
    IDC_LABEL_MAC = 1011,
    IDC_LABEL_IP = 1012,
    IDC_FILTER_SN = 1013,
    IDC_FILTER_MODEL = 1014,
    IDC_FILTER_VERSION = 1015,
    IDC_FILTER_MAC = 1016,
    IDC_FILTER_IP = 1017,
    IDC_SEARCH = 1018,
    IDC_RESET = 1019,
    IDC_SEE = 1020,
    IDC_GROUP_BATCH = 1021,
    IDC_REFRESH = 1022,
    IDC_RECOVE = 1023,
    IDC_RESTART = 1024,
    IDC_ADDRESS = 1025,
    IDC_UPDATEAPK = 1026,
    IDC_PASSWORD = 1027,
    IDC_EXPORT = 1028,
    IDC_TIMING = 1029,
    IDC_IMPORT = 1030,
    IDC_ENCRYPT = 1031,
    IDC_CSV = 1032,
    IDC_GROUP_LIST = 1033,
    IDC_TOTAL = 1034,
    IDC_LIST = 1035,
    IDC_PAGE = 1036,
    IDC_PREV = 1037,
    IDC_NEXT = 1038,
    IDC_SELECT_ALL = 1039,
    IDC_LOCAL_ADDRESS = 1041,
};

// Private messages of the main window beside those of the device list (0x464 to 0x469,
// DeviceListMessage).
enum VelmoraMessage : unsigned {
    WM_APPEND_DEVICE = 0x46A,
    WM_SOCKET_MESSAGE = 0x46C,
};

inline constexpr int kPasswordTimer = 100;

// UI thread only, except NotifySocketReadable (listening thread), transferEnabled and the
// transfer workers.
class CVelmora : public zo::ZoDialog, public IOperationHost {
public:
    explicit CVelmora(QWidget* parent = nullptr);
    ~CVelmora() override;

    // --- Enabling around batch operations ---
    void EnableButton(bool enable);
    void EnableControls(bool enable) override;

    // --- Operator credentials and settings ---
    void GetLocalIp();
    void OnCbnSelchangeCombo1();
    int GetLocalAddress(char* buffer, std::size_t size) override;
    int GetEditContent(int controlId, char* buffer, std::size_t size);
    int GetUserInfor(char* userName, std::size_t userNameSize, char* password,
                     std::size_t passwordSize, char* address, std::size_t addressSize) override;
    void ReadConfig();
    void WriteConfig();
    void OnBnClickedButton_See();

    // --- Discovery ---
    void OnBnClickedButton_Refresh();
    int EnumDevice();
    void ParseSearchCmd(const char* body, int isFinal);
    std::intptr_t OnAppendDevice(std::uintptr_t wParam, std::intptr_t lParam);
    bool IsLocalAddress(const char* text) const;
    SVelmoraDevice* FindDeviceByMac(const std::string& mac) const;

    // --- Reply dispatch ---
    static void NotifySocketReadable(void* userValue);
    std::intptr_t OnSocketMessage(std::uintptr_t wParam, std::intptr_t lParam);
    void ParseErrorMsg(const char* body, int isFinal);

    // --- Paging, filter, selection, CSV ---
    void OnBnClickedButton_Prev();
    void OnBnClickedButton_Next();
    void OnBnClickedButton_Search();
    void OnBnClickedButton_Reset();
    void OnBnClickedCheck_Select();
    std::intptr_t OnItemCheck(std::uintptr_t wParam, std::intptr_t lParam);
    void OnBnClickedButton_CSV();

    // --- Batch commands and row buttons of the device operations ---
    void OnBnClickedButton_Recove();
    void OnBnClickedButton_Restart();
    void OnBnClickedButton_Address();
    void OnBnClickedButton_UpdateAPK();
    void OnBnClickedButton_Password();
    void OnBnClickedButton_Export();
    void OnBnClickedButton_Import();
    void OnBnClickedButton_Timing();
    std::intptr_t OnItemDeviceOps(std::uintptr_t wParam, std::intptr_t lParam);
    std::intptr_t OnItemDeiceInfo(std::uintptr_t wParam, std::intptr_t lParam);
    std::intptr_t OnItemDeviceAPK(std::uintptr_t wParam, std::intptr_t lParam);
    std::intptr_t OnItemDeviceThreshold(std::uintptr_t wParam, std::intptr_t lParam);
    std::intptr_t OnItemDownloadLogger(std::uintptr_t wParam, std::intptr_t lParam);

    // --- Reply handlers of the device operations ---
    void ParseRecoveCmd(const char* body, int isFinal);
    void ParseReStartCmd(const char* body, int isFinal);
    void ParseResetAddrCmd(const char* body, int isFinal);
    void ParseUpdateAPKCmd(const char* body, int isFinal);
    void ParseResetPasswordCmd(const char* body, int isFinal);
    void ParseImportThresholdCmd(const char* body, int isFinal);
    void ParseTimingCmd(const char* body, int isFinal);
    void ParseExportConfigCmd(const char* body, int isFinal);
    void ParseSetThresholdCmd(const char* body, int isFinal);
    void ParseDownloadLogger(const char* body, int isFinal);
    void ParseUploadAudioCmd(const char* body, int isFinal);

    // --- State the operations and the tests read ---
    CListCtrlEx* List() const { return m_list; }
    BroadcastSocket& Socket() override { return m_socket; }
    SockBuffer* Buffer() override { return m_sockBuffer.Buffer(); }

    // --- The rest of the operations' host ---
    int RowCount() const override;
    std::vector<CheckedRow> CheckedRows() const override;
    bool SetStatusByMac(const std::string& mac, const std::string& text) override;
    bool SetStatusByRow(int row, const std::string& text) override;
    std::atomic<bool>& TransferEnabled() override { return transferEnabled; }
    QWidget* DialogParent() override { return this; }
    const QFont& LargeFont() const { return m_fontLarge; }
    const QFont& MediumFont() const { return m_fontMedium; }
    const QFont& SmallFont() const { return m_fontSmall; }
    bool ShowPassword() const { return m_showPassword; }

    CDeviceStore deviceStore;
    ZOMutex& deviceStoreMutex;
    std::string localAddress;
    int boundAddressIndex = -1;
    int currentPage = 0;
    std::string savedAccount;
    std::string exportFolder;
    std::atomic<bool> transferEnabled{false};
    // Workers of the long transfers (package upgrade, device log download). They stop after
    // their current chunk once transferEnabled is false, touch no widget (they post to the UI
    // thread) and are joined, in this order, when the window is destroyed.
    std::thread upgradeWorker;
    std::thread loggerWorker;

protected:
    QWidget* CreateControl(const zo::ControlSpec& spec, QWidget* parent,
                           const QRect& pixels) override;
    bool OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    void OnClose() override;
    void OnSize(int type, int cx, int cy) override;
    void OnTimer(int id) override;

private:
    void InitLoggerFile();
    void CreateCtrlFont();
    void SetCtrlFont();
    void SetButtonCtrl();
    void SetListCtrl();
    void BindMessageMap();
    void SetTotalLabel();
    // Reply handlers that only forward the device's result to the list. closingName names the
    // closing log line when it differs from name (null: name).
    void ForwardResult(const char* name, const char* closingName, const char* body, int isFinal);

    BroadcastSocket m_socket;
    SockBufferOwner m_sockBuffer;
    CReplyDispatcher m_dispatcher;
    CDeviceDiscovery m_discovery;
    sockaddr_in m_replyFrom{};  // sender of the datagram being handled
    CListCtrlEx* m_list = nullptr;
    QFont m_fontLarge;
    QFont m_fontMedium;
    QFont m_fontSmall;
    QIcon m_icon;
    int m_clientWidth = 0;
    int m_clientHeight = 0;
    bool m_showPassword = false;
};
