// CVelmora: the main window (dialog 102). It owns the broadcast socket and its buffer, the device
// store, the device list and the operator's settings, and dispatches every device reply.
#pragma once

#include <netinet/in.h>

#include <QElapsedTimer>
#include <QFont>
#include <QIcon>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "inventory/devicestore.h"
#include "inventory/discovery.h"
#include "inventory/devicesort.h"
#include "inventory/listctrlex.h"
#include "link/broadcast.h"
#include "link/datagram.h"
#include "link/replydispatch.h"
#include "operations/operationhost.h"
#include "parameters/parameterhost.h"
#include "platform/dialog.h"

class CDiscoveryView;
class QMenu;
class CExportImport;
class CLogDownloadJob;
class CUpgradeJob;
class CWindowBatches;
struct AddressSetting;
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
    IDC_LISTEN_STATUS = 1042,  // beside the total: whether a refresh still waits for answers
    IDC_PROGRAM_LOG = 1043,    // the program's own log: a menu to open today's file or its folder
    IDC_SELECTED_COUNT = 1044,  // beside the batch buttons: how many devices are ticked
    IDC_CHECK_ALL_DEVICES = 1045,  // every device of the store listed and ticked
    IDC_CHECK_FILTERED = 1046,     // every device the filter finds listed and ticked
    IDC_PLAN_CHECK = 1047,         // a site plan against the devices of the last refresh
};

// Private message of the main window beside those of the device list (0x464 to 0x469,
// DeviceListMessage): the socket has datagrams waiting.
enum VelmoraMessage : unsigned {
    WM_SOCKET_MESSAGE = 0x46C,
};

inline constexpr int kPasswordTimer = 100;
// Ticks every kRefreshQuietMs after a search request until a tick finds no new answer.
inline constexpr int kRefreshTimer = 101;
inline constexpr int kRefreshQuietMs = 3000;
// Single shot, re-armed for each further round of a search (see SearchRoundStartMs).
inline constexpr int kSearchRoundTimer = 102;

// UI thread only, except NotifySocketReadable (listening thread), transferEnabled and the
// transfer workers.
class CVelmora : public zo::ZoDialog,
                 public IOperationHost,
                 public IParameterHost,
                 public CUploadObs {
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
    std::string ReplyAddress() const override { return localAddress; }
    int GetEditContent(int controlId, char* buffer, std::size_t size);
    int GetUserInfor(char* userName, std::size_t userNameSize, char* password,
                     std::size_t passwordSize, char* address, std::size_t addressSize) override;
    int GetEditUserName(char* buffer, std::size_t size) override;
    int GetEditPassword(char* buffer, std::size_t size) override;
    std::string SavedAccount() const override { return savedAccount; }
    void ReadConfig();
    void WriteConfig();
    void OnBnClickedButton_See();

    // --- Discovery ---
    void OnBnClickedButton_Refresh();
    int EnumDevice();
    // Sends the current search once more (a timer tick of kSearchRoundTimer).
    void OnSearchRound();
    // The search request from `address`, built in `buffer` and broadcast: 0 or why not.
    int SendSearchRequest(SockBuffer* buffer, const char* address);
    // What the search could not list, said beside the total at its end ("" when nothing): panels
    // of the last search that did not answer, answers lost, a full list.
    QString SearchLossText() const;
    // from: the sender of the datagram, as the socket reported it.
    // prepared: what the socket's preparing threads made of the datagram, if anything.
    void ParseSearchCmd(const char* body, int isFinal, const sockaddr_in& from,
                        DatagramWork* prepared);
    // Takes a new record into the store (which refuses a MAC it holds) and, while the
    // first page has room, into the list. Null is logged and dropped.
    void OnAppendDevice(std::unique_ptr<SVelmoraDevice> device);
    // A record the store has just taken: its row while the first page has room, the total.
    void ShowAppendedDevice(SVelmoraDevice* record);
    bool IsLocalAddress(const char* text) const;
    SVelmoraDevice* FindDeviceByMac(const std::string& mac) const;

    // --- Reply dispatch ---
    // Listening or preparing thread: posts WM_SOCKET_MESSAGE and returns at once.
    static void NotifySocketReadable(void* userValue);
    // Handles every datagram waiting in the socket's queue, one at a time and in arrival order;
    // never inside another handler (a modal window's event loop): those wait for it to return.
    std::intptr_t OnSocketMessage(std::uintptr_t wParam, std::intptr_t lParam);
    void ParseErrorMsg(const char* body, int isFinal);

    // --- Paging, filter, selection, CSV ---
    void OnBnClickedButton_Prev();
    void OnBnClickedButton_Next();
    void OnBnClickedButton_Search();
    void OnBnClickedButton_Reset();
    void OnBnClickedCheck_Select();
    std::intptr_t OnItemCheck(std::uintptr_t wParam, std::intptr_t lParam);
    // Every device of the store (the filter emptied), or every device the filter finds, listed
    // on one page and ticked.
    void OnBnClickedButton_CheckAllDevices();
    void OnBnClickedButton_CheckFiltered();
    // A click on a sortable header: that column ascending, a second click descending. Pages,
    // filter results and the list of all devices follow the order until another is chosen.
    void OnSortRequested(int column);
    const DeviceSort& ListSort() const { return m_sort; }
    void OnBnClickedButton_CSV();
    // The program's own log, for the installer to read or send on: today's file, its folder.
    // Both are handed to the desktop; a file not written yet is said instead. 0 or -1.
    int OpenProgramLog();
    int OpenProgramLogFolder();
    // The menu of the log button (null before the window is made).
    QMenu* ProgramLogMenu() const { return m_logMenu; }

    // --- Batch commands and row buttons of the device operations ---
    void OnBnClickedButton_Recove();
    void OnBnClickedButton_Restart();
    void OnBnClickedButton_Address();
    void OnBnClickedButton_UpdateAPK();
    void OnBnClickedButton_Password();
    void OnBnClickedButton_Export();
    void OnBnClickedButton_Import();
    void OnBnClickedButton_Timing();
    void OnBnClickedButton_PlanCheck();
    std::intptr_t OnItemDeviceOps(std::uintptr_t wParam, std::intptr_t lParam);
    std::intptr_t OnItemDeiceInfo(std::uintptr_t wParam, std::intptr_t lParam);
    std::intptr_t OnItemDeviceAPK(std::uintptr_t wParam, std::intptr_t lParam);
    std::intptr_t OnItemDeviceThreshold(std::uintptr_t wParam, std::intptr_t lParam);
    std::intptr_t OnItemDownloadLogger(std::uintptr_t wParam, std::intptr_t lParam);
    int UpdateDeviceAPK(const char* userName, const char* userPassword,
                        const SVelmoraDevice* device, int row) override;
    int RequestParametersAs(int row, const std::string& userName,
                            const std::string& password) override;
    void NoteAddressChange(const std::string& mac, const AddressChangeSent& change) override;
    void OnAddressReply(const char* body) override;
    void OnAddressConfirmed(const std::string& mac) override;
    // Single-device requests, also run from the device settings dialog with its account.
    int ReStartDevice(const char* userName, const char* userPassword, const SVelmoraDevice* device);
    int RecoveDevice(const char* userName, const char* userPassword, const SVelmoraDevice* device);
    int ResetAddress(const char* userName, const char* userPassword, const SVelmoraDevice* device,
                     const AddressSetting* setting, unsigned index);
    int ResetPassword(const char* userPassword, const char* newPassword,
                      const SVelmoraDevice* device);

    // --- Reply handlers of the device operations ---
    void ParseRecoveCmd(const char* body, int isFinal);
    void ParseReStartCmd(const char* body, int isFinal);
    void ParseResetAddrCmd(const char* body, int isFinal);
    void ParseUpdateAPKCmd(const char* body, int isFinal);
    void ParseResetPasswordCmd(const char* body, int isFinal);
    void ParseImportThresholdCmd(const char* body, int isFinal);
    void ParseTimingCmd(const char* body, int isFinal);
    void ParseExportConfigCmd(const char* body, int isFinal);
    // from: the sender, so that interleaved answers of several devices stay apart.
    void ParseExportConfigCmd(const char* body, int isFinal, const sockaddr_in& from);
    void ParseSetThresholdCmd(const char* body, int isFinal);
    void ParseDownloadLogger(const char* body, int isFinal);
    void ParseUploadAudioCmd(const char* body, int isFinal);
    // Sends a prompt audio file to a device (the audio/video page's custom prompts).
    bool UploadFile(const std::string& path, std::uint8_t type,
                    const SVelmoraDevice* device) override;

    // --- State the operations and the tests read ---
    CListCtrlEx* List() const { return m_list; }
    BroadcastSocket& Socket() override { return m_socket; }
    SockBuffer* Buffer() override { return m_sockBuffer.Buffer(); }
    const CDeviceDiscovery& Discovery() const { return m_discovery; }

    // --- The rest of the operations' host ---
    int RowCount() const override;
    std::vector<CheckedRow> CheckedRows() const override;
    SVelmoraDevice* RowDevice(int row) const override;
    std::vector<const SVelmoraDevice*> DiscoveredDevices() const override;
    void SetOpsCredentials(const std::string& userName, const std::string& password) override;
    bool SetStatusByMac(const std::string& mac, const std::string& text) override;
    bool SetStatusByRow(int row, const std::string& text) override;
    std::atomic<bool>& TransferEnabled() override { return transferEnabled; }
    QWidget* DialogParent() override { return this; }
    const CDeviceStore& DeviceStore() const override { return deviceStore; }
    std::string& ExportFolder() override { return exportFolder; }
    bool TakeOpsCredentials(std::string* userName, std::string* password) override;
    int StartWindowTimer(int id, int periodMs) override { return SetTimer(id, periodMs); }
    void StopWindowTimer(int id) override { KillTimer(id); }
    CWindowBatches& Batches() override { return *m_batches; }
    CExportImport& ExportImport() override { return *exportImport; }
    CUpgradeJob& UpgradeJob() override { return *upgradeJob; }
    const QFont& LargeFont() const { return m_fontLarge; }
    const QFont& MediumFont() const { return m_fontMedium; }
    const QFont& SmallFont() const { return m_fontSmall; }
    bool ShowPassword() const { return m_showPassword; }
    CReplyDispatcher& Dispatcher() { return m_dispatcher; }

    CDeviceStore deviceStore;
    ZOMutex& deviceStoreMutex;
    std::string localAddress;
    int boundAddressIndex = -1;
    int currentPage = 0;
    std::string savedAccount;
    std::string exportFolder;
    // The account typed in the device settings dialog, for the next single-device upgrade, which
    // uses it once and clears the flag (UI thread).
    std::string opsUserName;
    std::string opsPassword;
    bool useOpsCredentials = false;
    std::atomic<bool> transferEnabled{false};
    // Workers of the long transfers (package upgrade, device log download). They stop after
    // their current chunk once transferEnabled is false, touch no widget (they post to the UI
    // thread) and are joined, in this order, when the window is destroyed.
    std::thread upgradeWorker;
    std::thread loggerWorker;
    // The transfers' flows (they run the workers above); made with the window.
    std::unique_ptr<CUpgradeJob> upgradeJob;
    std::unique_ptr<CExportImport> exportImport;
    std::unique_ptr<CLogDownloadJob> logJob;
    // The batch operations running on the batch core.
    std::unique_ptr<CWindowBatches> m_batches;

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
    void ReportUnwritableFolder();
    void CreateCtrlFont();
    void SetCtrlFont();
    void SetButtonCtrl();
    void SetListCtrl();
    void BindMessageMap();
    void SetTotalLabel();
    // The page number, with the name a screen reader reads for it.
    void ShowPageNumber();
    // The five filter edits (UTF-8).
    DeviceFilter FilterOfEdits() const;
    // The filter of the edits; false, said to the operator, when every edit is empty.
    bool TakeFilter(DeviceFilter* filter);
    // The count beside the batch buttons and 全选 (ticked only when every row shown is).
    void ShowSelection();
    // Rows appended by a discovery put in the chosen order (the first page rebuilt from the
    // sorted store, so no device shows on two pages).
    void KeepListSorted();

    // Reads search answers ahead on the socket's preparing threads; made before the socket, so it
    // outlives those threads.
    CSearchPreparer m_searchPreparer;
    BroadcastSocket m_socket;
    SockBufferOwner m_sockBuffer;
    // Datagrams are received into a buffer of their own: a handler may build and send requests
    // in m_sockBuffer (or run a window that does) while its body stays intact.
    SockBufferOwner m_recvBuffer;
    CReplyDispatcher m_dispatcher;
    CDeviceDiscovery m_discovery;
    int m_dispatchDepth = 0;  // > 0 while a reply handler runs
    static constexpr qint64 kDispatchSliceMs = 20;
    std::unique_ptr<CDiscoveryView> m_view;  // made with the list
    CListCtrlEx* m_list = nullptr;
    QFont m_fontLarge;
    QFont m_fontMedium;
    QFont m_fontSmall;
    QIcon m_icon;
    int m_clientWidth = 0;
    int m_clientHeight = 0;
    std::size_t m_answersAtLastTick = 0;  // devices stored at the refresh timer's last tick
    // A refresh waits for answers (from its request until a quiet tick).
    bool m_refreshListening = false;
    // The rounds of the current search: the next one's number, the store's size when the last
    // one was sent, and the time since the first request.
    std::size_t m_searchRound = 0;
    std::size_t m_storeAtLastRound = 0;
    bool m_newcomersAtLastRound = true;  // whether the round before the last found newcomers
    // The socket's drop count when the search started and when its last round was sent.
    std::uint64_t m_dropsAtSearch = 0;
    std::uint64_t m_dropsAtLastRound = 0;
    std::vector<std::string> m_previousMacs;  // the panels the last search listed
    QElapsedTimer m_searchClock;
    bool m_showPassword = false;
    std::string m_logPath;  // today's log file
    QMenu* m_logMenu = nullptr;
    // What the list shows: a page of the store, a filter result, or every device.
    enum class ListShows { Page, Filter, All };
    ListShows m_listShows = ListShows::Page;
    DeviceSort m_sort;
    // Address changes sent and not yet confirmed, by MAC; forgotten by the next search.
    std::unordered_map<std::string, AddressChangeSent> m_addressChanges;
};
