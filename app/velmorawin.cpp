// The main window: construction, initialisation order, controls and skins, enabling, resizing,
// closing, discovery, reply dispatch, paging, filter and selection. The operations' host and
// forwards are in velmoraops.cpp, the credentials and settings in velmoracredentials.cpp.
#include "app/velmorawin.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <unistd.h>
#include <zolog/zologmacro.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>

#include "app/settings.h"
#include "app/velmora.h"
#include "inventory/devicefilter.h"
#include "inventory/deviceresult.h"
#include "inventory/discoveryview.h"
#include "inventory/exportwnd.h"
#include "inventory/listctrlex.h"
#include "link/request.h"
#include "operations/address.h"
#include "operations/csvexport.h"
#include "operations/devicerequest.h"
#include "operations/deviceops.h"
#include "operations/exportimport.h"
#include "operations/logdownloadflow.h"
#include "operations/operationlist.h"
#include "operations/password.h"
#include "operations/restart.h"
#include "operations/secretmask.h"
#include "operations/timing.h"
#include "operations/upgrade.h"
#include "operations/windowbatch.h"
#include "parameters/parameterflow.h"
#include "platform/fonts.h"
#include "platform/language.h"
#include "platform/skin.h"
#include "platform/sysinfo.h"
#include "platform/text.h"
#include "platform/textfit.h"
#include "platform/threadcall.h"
#include "platform/uiseam.h"

using namespace zo;

namespace {

constexpr const char* kCaption = "设备批量配置工具_V1.1.1.230518";
constexpr const char* kVersionLine = "VERSION:V1.1.1.230712A";

// clang-format off
const ControlSpec kControls[] = {
    {IDC_GROUP_COMMON, Ctl::GroupBox, "公共信息", 3, 0, 738, 42},
    {IDC_LABEL_USER, Ctl::Text, "默认用户名", 9, 19, 60, 14, CS_RIGHT},
    {IDC_EDIT_USER, Ctl::Edit, "", 71, 19, 98, 14},
    {IDC_LABEL_PASSWORD, Ctl::Text, "默认密码", 199, 19, 60, 14, CS_RIGHT},
    {IDC_EDIT_PASSWORD, Ctl::Edit, "", 263, 19, 98, 14, CS_PASSWORD},
    {IDC_SEE, Ctl::OwnerDrawButton, "查看", 365, 19, 17, 12, CS_HIDDEN},
    {IDC_LABEL_ADDRESS, Ctl::Text, "本机地址", 385, 19, 49, 11, CS_RIGHT},
    {IDC_LOCAL_ADDRESS, Ctl::ComboDropList, "", 437, 18, 98, 30},
    {IDC_GROUP_FILTER, Ctl::GroupBox, "筛选信息", 3, 43, 738, 58},
    {IDC_LABEL_SN, Ctl::Text, "SN号", 3, 59, 36, 14, CS_RIGHT},
    {IDC_FILTER_SN, Ctl::Edit, "", 42, 58, 98, 14},
    {IDC_LABEL_MODEL, Ctl::Text, "设备型号", 167, 59, 54, 14, CS_RIGHT},
    {IDC_FILTER_MODEL, Ctl::Edit, "", 224, 58, 98, 14},
    {IDC_LABEL_VERSION, Ctl::Text, "软件版本", 355, 59, 51, 14, CS_RIGHT},
    {IDC_FILTER_VERSION, Ctl::Edit, "", 409, 58, 98, 14},
    {IDC_LABEL_MAC, Ctl::Text, "MAC", 3, 80, 36, 14, CS_RIGHT},
    {IDC_FILTER_MAC, Ctl::Edit, "", 42, 79, 98, 14},
    {IDC_LABEL_IP, Ctl::Text, "IP", 185, 80, 36, 14, CS_RIGHT},
    {IDC_FILTER_IP, Ctl::Edit, "", 224, 79, 98, 14},
    {IDC_SEARCH, Ctl::OwnerDrawButton, "筛选", 409, 77, 48, 14},
    {IDC_RESET, Ctl::OwnerDrawButton, "重置", 459, 77, 48, 14},
    {IDC_GROUP_BATCH, Ctl::GroupBox, "批量操作", 3, 102, 738, 58},
    {IDC_REFRESH, Ctl::OwnerDrawButton, "刷新", 42, 114, 84, 16},
    {IDC_RECOVE, Ctl::OwnerDrawButton, "恢复默认参数", 42, 139, 84, 16},
    {IDC_RESTART, Ctl::OwnerDrawButton, "重启", 145, 114, 84, 16},
    {IDC_ADDRESS, Ctl::OwnerDrawButton, "修改IP", 145, 139, 84, 16},
    {IDC_UPDATEAPK, Ctl::OwnerDrawButton, "升级", 245, 114, 84, 16},
    {IDC_PASSWORD, Ctl::OwnerDrawButton, "修改密码", 245, 139, 84, 16},
    {IDC_IMPORT, Ctl::OwnerDrawButton, "配置导入", 342, 114, 84, 16},
    {IDC_TIMING, Ctl::OwnerDrawButton, "校时", 342, 139, 84, 16},
    {IDC_EXPORT, Ctl::OwnerDrawButton, "配置导出", 442, 114, 84, 16},
    {IDC_ENCRYPT, Ctl::OwnerDrawButton, "加密", 442, 139, 84, 16, CS_HIDDEN},
    {IDC_STATIC, Ctl::StaticLine, "", 542, 114, 1, 39},
    {IDC_CSV, Ctl::OwnerDrawButton, "导出CSV", 557, 114, 84, 16},
    {IDC_PROGRAM_LOG, Ctl::OwnerDrawButton, "程序日志", 652, 114, 84, 16},
    {IDC_PLAN_CHECK, Ctl::OwnerDrawButton, "按计划核对", 652, 139, 84, 16},
    {IDC_SELECTED_COUNT, Ctl::Text, "已选 0 台", 557, 141, 84, 11},
    {IDC_GROUP_LIST, Ctl::GroupBox, "设备列表", 3, 162, 738, 29},
    {IDC_TOTAL, Ctl::Text, "设备总数:0", 8, 175, 93, 11},
    {IDC_LISTEN_STATUS, Ctl::Text, "", 104, 175, 300, 11},
    {IDC_LIST, Ctl::ListView, "", 4, 193, 738, 162},
    {IDC_SELECT_ALL, Ctl::CheckBox, "全选", 5, 357, 30, 10},
    {IDC_CHECK_ALL_DEVICES, Ctl::OwnerDrawButton, "勾选全部设备", 58, 356, 70, 13},
    {IDC_CHECK_FILTERED, Ctl::OwnerDrawButton, "勾选筛选结果", 132, 356, 70, 13},
    {IDC_PREV, Ctl::OwnerDrawButton, "<<", 688, 357, 16, 12},
    {IDC_PAGE, Ctl::Text, "0", 706, 358, 18, 11, CS_CENTER},
    {IDC_NEXT, Ctl::OwnerDrawButton, ">>", 726, 357, 16, 12},
};
// clang-format on

const DialogTemplate kTemplate = MakeTemplate(IDD_VELMORA, kCaption, 748, 372, "MS Shell Dlg", 9,
                                              DS_MINIMIZEBOX | DS_MAXIMIZEBOX, kControls);

const int kBatchButtons[] = {IDC_RECOVE, IDC_RESTART, IDC_ADDRESS, IDC_UPDATEAPK, IDC_PASSWORD,
                             IDC_EXPORT, IDC_TIMING,  IDC_IMPORT,  IDC_CSV};

const int kInputControls[] = {
    IDC_EDIT_USER,  IDC_EDIT_PASSWORD, IDC_FILTER_SN,     IDC_FILTER_MODEL, IDC_FILTER_VERSION,
    IDC_FILTER_MAC, IDC_FILTER_IP,     IDC_LOCAL_ADDRESS, IDC_SEARCH,       IDC_RESET,
    IDC_LIST,       IDC_REFRESH,       IDC_PREV,          IDC_NEXT,         IDC_SELECT_ALL,
    IDC_CHECK_ALL_DEVICES, IDC_CHECK_FILTERED, IDC_PLAN_CHECK};
// IDC_PROGRAM_LOG stays enabled throughout: the log is worth reading while an operation runs.

// The colour and picture buttons; the images are read in SetButtonCtrl, once the log runs.
const ControlSkin kButtonSkins[] = {
    ColorButtonSkin(IDC_SEARCH, Rgb(1, 185, 209)),
    ColorButtonSkin(IDC_RESET, Rgb(186, 181, 184)),
    ColorButtonSkin(IDC_CHECK_ALL_DEVICES, Rgb(1, 185, 209)),
    ColorButtonSkin(IDC_CHECK_FILTERED, Rgb(1, 185, 209)),
    ColorButtonSkin(IDC_PLAN_CHECK, Rgb(1, 185, 209)),
    PictureButtonSkin(IDC_SEE, ".\\res\\see.png", Caption::Hidden, Rgb(240, 240, 240)),
    PictureButtonSkin(IDC_REFRESH, ".\\res\\refresh.png"),
    PictureButtonSkin(IDC_RECOVE, ".\\res\\recovery.png"),
    PictureButtonSkin(IDC_RESTART, ".\\res\\restart.png"),
    PictureButtonSkin(IDC_ADDRESS, ".\\res\\IP.png"),
    PictureButtonSkin(IDC_UPDATEAPK, ".\\res\\upgrade.png"),
    PictureButtonSkin(IDC_PASSWORD, ".\\res\\password.png"),
    PictureButtonSkin(IDC_EXPORT, ".\\res\\export.png"),
    PictureButtonSkin(IDC_TIMING, ".\\res\\tim.png"),
    PictureButtonSkin(IDC_IMPORT, ".\\res\\import.png"),
    PictureButtonSkin(IDC_CSV, ".\\res\\csv.png"),
    PictureButtonSkin(IDC_PROGRAM_LOG, ".\\res\\file.png"),
    PictureButtonSkin(IDC_PREV, ".\\res\\pre.png", Caption::Hidden, Rgb(240, 240, 240)),
    PictureButtonSkin(IDC_NEXT, ".\\res\\next.png", Caption::Hidden, Rgb(240, 240, 240)),
    PictureButtonSkin(IDC_ENCRYPT, nullptr),
};

// Length of a control's span [pos, pos + length) once the window goes from `from` to `to`
// pixels along it, rounded as OnSize rounds it.
int ScaledLength(int pos, int length, int from, int to) {
    const float f = static_cast<float>(to) / static_cast<float>(from);
    return static_cast<int>(static_cast<float>(pos + length) * f) -
           static_cast<int>(static_cast<float>(pos) * f);
}

// The smallest factor by which the window can shrink while a picture button with an image keeps
// its caption in the form it has at the opening size (1 when it is cut already).
double PictureFitFactor(const QWidget& window, const CPicButton& button) {
    const CPicButton::CaptionFit opening = button.CaptionFitAt(button.size());
    if (opening == CPicButton::CaptionFit::Cut) return 1.0;
    const QRect at = button.geometry();
    const auto holds = [&](double f) {
        const int cx = static_cast<int>(std::ceil(window.width() * f));
        const int cy = static_cast<int>(std::ceil(window.height() * f));
        const QSize size(ScaledLength(at.x(), at.width(), window.width(), cx),
                         ScaledLength(at.y(), at.height(), window.height(), cy));
        return button.CaptionFitAt(size) <= opening;
    };
    double cut = 0.0, holding = 1.0;
    while (holding - cut > 1e-4) {
        const double mid = (cut + holding) / 2;
        (holds(mid) ? holding : cut) = mid;
    }
    return holding;
}

// The smallest size of the window at which every caption still fits, never more than the size
// it opens at: the controls scale with the window, their fonts do not. A picture button keeps
// its caption where it has it at the opening size (in the half of its face right of its image,
// or spread over all the face right of it); a colour button centres its caption on its face, a
// check box draws it beside its box, a label within its width.
QSize CaptionFitSize(const QWidget& window) {
    double factor = 0;
    for (QObject* child : window.children()) {
        if (auto* label = qobject_cast<QLabel*>(child)) {
            const int need = CaptionWidth(label);  // 0 for a label that wraps
            if (!label->isHidden() && need > 0 && label->width() > 0) {
                // A pixel more: the window's resizing rounds the label's width down.
                factor = std::max(factor, (need + 1) / static_cast<double>(label->width()));
            }
            continue;
        }
        auto* button = qobject_cast<QAbstractButton*>(child);
        if (!button || button->isHidden() || button->text().isEmpty() || button->width() <= 0) {
            continue;
        }
        const double width = button->width();
        const double text = button->fontMetrics().horizontalAdvance(button->text());
        double needed = 0;
        if (auto* picture = dynamic_cast<CPicButton*>(button)) {
            if (!picture->ShowsCaption()) continue;
            needed = picture->HasImage() ? PictureFitFactor(window, *picture) : (text + 8) / width;
        } else if (qobject_cast<QCheckBox*>(button)) {
            needed = button->sizeHint().width() / width;
        } else {
            needed = (text + 8) / width;
        }
        factor = std::max(factor, needed);
    }
    // A caption that does not fit even at the opening size is the layout's fault, not a reason
    // for a window larger than the screen.
    factor = std::min(factor, 1.0);
    return QSize(static_cast<int>(std::ceil(window.width() * factor)),
                 static_cast<int>(std::ceil(window.height() * factor)));
}

}  // namespace

CVelmora::CVelmora(QWidget* parent)
    : ZoDialog(kTemplate, parent),
      deviceStoreMutex(deviceStore.Mutex()),
      upgradeJob(std::make_unique<CUpgradeJob>(*this, upgradeWorker)),
      exportImport(std::make_unique<CExportImport>(*this)),
      logJob(std::make_unique<CLogDownloadJob>(*this, loggerWorker)),
      m_batches(std::make_unique<CWindowBatches>(*this)) {
    QPixmap icon(64, 64);
    icon.fill(Qt::transparent);
    {
        QPainter p(&icon);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(1, 185, 209));
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(20, 12, 24, 24));
        p.drawRoundedRect(QRectF(14, 40, 36, 14), 6, 6);
    }
    QPixmap fromFile(ResourcePath(QStringLiteral("res/velmora.png")));
    m_icon = QIcon(fromFile.isNull() ? icon : fromFile);
}

CVelmora::~CVelmora() {
    transferEnabled = false;
    // The workers are joined before the socket closes, so none is still sending on it.
    if (upgradeWorker.joinable()) upgradeWorker.join();
    if (loggerWorker.joinable()) loggerWorker.join();
    m_socket.CloseSocket();
    // The socket buffer is freed with its owner, after the socket has stopped.
}

QWidget* CVelmora::CreateControl(const ControlSpec& spec, QWidget* parent, const QRect&) {
    if (spec.id == IDC_LIST) {
        m_list = new CListCtrlEx(parent);
        return m_list;
    }
    return CreateSkinned(kButtonSkins, spec, parent);
}

bool CVelmora::OnInitDialog() {
    setWindowIcon(m_icon);
    InitLoggerFile();
    // Sockets need no start-up on this system.
    if (!m_sockBuffer.GetSockBuffer(zolink::kSockBufferSize) ||
        !m_recvBuffer.GetSockBuffer(zolink::kSockBufferSize)) {
        ZOLOG(64, "CVelmora::OnInitDialog", "GetSockBuffer fail");
    }
    CreateCtrlFont();
    SetCtrlFont();
    SetButtonCtrl();
    SetListCtrl();
    m_view = std::make_unique<CDiscoveryView>(m_list, [this] {
        ZOSmartLock lock(&deviceStoreMutex);
        SetTotalLabel();
        KeepListSorted();
    });
    // The pager's buttons show arrows: say what they do.
    if (QWidget* prev = GetDlgItem(IDC_PREV)) prev->setAccessibleName(Tr("上一页"));
    if (QWidget* next = GetDlgItem(IDC_NEXT)) next->setAccessibleName(Tr("下一页"));
    ShowPageNumber();
    if (auto* logButton = Item<QPushButton>(IDC_PROGRAM_LOG)) {
        m_logMenu = new QMenu(logButton);
        m_logMenu->setAccessibleName(Tr("程序日志"));
        QObject::connect(m_logMenu->addAction(Tr("打开今天的日志")), &QAction::triggered, this,
                         [this] { OpenProgramLog(); });
        QObject::connect(m_logMenu->addAction(Tr("打开日志文件夹")), &QAction::triggered, this,
                         [this] { OpenProgramLogFolder(); });
        logButton->setMenu(m_logMenu);
    }
    GetLocalIp();
    m_clientWidth = width();
    m_clientHeight = height();
    // The minimum follows from the captions as the dialog base fits them.
    FitCaptions();
    QSize least = CaptionFitSize(*this);
    if (m_list && m_list->width() > 0) {
        // Nor narrower than the list's columns at their least, so no column leaves the screen.
        const int frame = m_list->width() - m_list->viewport()->width();
        const double f = std::min(
            1.0, (m_list->LeastColumnsWidth() + frame + 1) / static_cast<double>(m_list->width()));
        least = least.expandedTo(QSize(static_cast<int>(std::ceil(width() * f)),
                                       static_cast<int>(std::ceil(height() * f))));
    }
    setMinimumSize(least);
    EnableButton(false);
    ReadConfig();
    BindMessageMap();
    ReportUnwritableFolder();
    return true;
}

namespace {

// Whether path can be written without changing it now: an existing file opened for appending, or
// a folder that takes new files.
bool CanWrite(const char* path) {
    const int fd = ::open(path, O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    return errno == ENOENT && ::access(".", W_OK) == 0;
}

// The warning for what the working folder cannot keep (the settings, the day's log); empty when
// it keeps both.
QString UnkeptFilesWarning(const std::string& logPath) {
    QStringList lost;
    if (!CanWrite(kSettingsPath)) lost << Tr("设置文件 config.json");
    if (!CanWrite(logPath.c_str())) lost << Tr("日志文件");
    if (lost.isEmpty()) return QString();
    return Tr("当前文件夹无法写入%1，将不会保存：\n%2").arg(lost.join(Tr("和")), QDir::currentPath());
}

}  // namespace

void CVelmora::ReportUnwritableFolder() {
    // Said once, at start-up: otherwise the account and the day's log would be lost in silence.
    const QString warning = UnkeptFilesWarning(m_logPath);
    if (warning.isEmpty()) return;
    ZOLOG(64, "CVelmora::OnInitDialog", "working folder not writable");
    const QString caption = QString::fromUtf8("提示");
    // The window is not on screen yet: a box it owned would be transient for an unmapped window,
    // which window managers may keep hidden with it. A box of its own is seen.
    QWidget* owner = isVisible() ? this : nullptr;
    // Started from a shell in a folder such as /usr: offer the folder a start from the desktop
    // menu works in.
    const QString dataFolder = CVelmoraApp::XdgWorkingFolder();
    if (QDir::current() == QDir(dataFolder)) {
        MessageBox(owner, warning, caption, MB_ICONERROR);
        return;
    }
    const QString offer = Tr("改用用户数据文件夹吗？设置和日志将保存在：\n%1").arg(dataFolder);
    if (MessageBox(owner, warning + QStringLiteral("\n\n") + offer, caption,
                   MB_YESNO | MB_ICONQUESTION) != IDYES) {
        return;
    }
    const int r = CVelmoraApp::EnterXdgWorkingFolder();
    if (r != 0) {
        ZOLOG(64, "CVelmora::OnInitDialog", "enter data folder fail, ERROR:%d", r);
        MessageBox(owner,
                   Tr("无法使用用户数据文件夹%1：%2")
                       .arg(dataFolder, QString::fromLocal8Bit(std::strerror(r))),
                   caption, MB_ICONERROR);
        return;
    }
    // The day's log and the settings of the new folder, as a start there would have found them.
    SetLogFilePathA(m_logPath.c_str());
    ZOLOG(32, "CVelmora::InitLoggerFile", "%s", kVersionLine);
    ZOLOG(32, "CVelmora::OnInitDialog", "working folder %s",
          QFile::encodeName(QDir::currentPath()).constData());
    ReadConfig();
    const QString still = UnkeptFilesWarning(m_logPath);
    if (!still.isEmpty()) MessageBox(owner, still, caption, MB_ICONERROR);
}

void CVelmora::InitLoggerFile() {
    LogInit();
    const QDate today = QDate::currentDate();
    char path[512];
    std::snprintf(path, sizeof path, "./%04d%02d%02d.log", today.year(), today.month(),
                  today.day());
    SetLogFilePathA(path);
    m_logPath = path;
    SetLogAttribute(16, 0xA00000, 0, 0, 0, 0, 0);
    ZOLOG(32, "CVelmora::InitLoggerFile", "%s", kVersionLine);
}

void CVelmora::CreateCtrlFont() {
    m_fontLarge = MakeFont("新宋体", 230);
    m_fontMedium = MakeFont("新宋体", 110);
    m_fontSmall = MakeFont("新宋体", 90);
}

void CVelmora::SetCtrlFont() {
    // The controls keep the template's font unless given another below.
    setFont(m_fontLarge);
    for (int id :
         {IDC_GROUP_COMMON, IDC_GROUP_FILTER, IDC_GROUP_BATCH, IDC_GROUP_LIST, IDC_LOCAL_ADDRESS}) {
        if (QWidget* w = GetDlgItem(id)) w->setFont(m_fontMedium);
    }
    for (int id : {IDC_LABEL_USER, IDC_LABEL_PASSWORD, IDC_LABEL_ADDRESS, IDC_LABEL_SN,
                   IDC_LABEL_MODEL, IDC_LABEL_VERSION, IDC_LABEL_MAC, IDC_LABEL_IP, IDC_TOTAL,
                   IDC_LISTEN_STATUS, IDC_SELECTED_COUNT, IDC_PAGE, IDC_EDIT_USER,
                   IDC_EDIT_PASSWORD, IDC_FILTER_SN, IDC_FILTER_MODEL, IDC_FILTER_VERSION,
                   IDC_FILTER_MAC, IDC_FILTER_IP}) {
        if (QWidget* w = GetDlgItem(id)) w->setFont(m_fontSmall);
    }
    // Opaque, so that a new total repaints the label alone and not the group box beneath it.
    if (QWidget* total = GetDlgItem(IDC_TOTAL)) total->setAutoFillBackground(true);
}

void CVelmora::SetButtonCtrl() {
    SetPasswordChar(Item<QLineEdit>(IDC_EDIT_PASSWORD), QLatin1Char('*'));
    LoadSkinImages(kButtonSkins, [](const ControlSkin& skin) {
        ZOLOG(64, "CVelmora::SetButtonCtrl", "load image fail %s", skin.image);
    });
}

void CVelmora::ShowPageNumber() {
    SetDlgItemInt(IDC_PAGE, currentPage);
    if (QWidget* page = GetDlgItem(IDC_PAGE)) page->setAccessibleName(Tr("第 %1 页").arg(currentPage));
}

void CVelmora::SetListCtrl() {
    if (!m_list) return;
    m_list->setAccessibleName(Tr("设备列表"));
    m_list->setFont(m_fontMedium);
    m_list->horizontalHeader()->setFont(m_fontMedium);
    m_list->SetRowHeight(25);
    m_list->InsertDeviceColumns();
    QObject::connect(m_list, &CListCtrlEx::itemMessage, this,
                     [this](unsigned message, quintptr wParam, qintptr lParam) {
                         SendMessage(message, wParam, lParam);
                     });
    QObject::connect(m_list, &CListCtrlEx::checksChanged, this, [this] { ShowSelection(); });
    QObject::connect(m_list, &CListCtrlEx::sortRequested, this,
                     [this](int column) { OnSortRequested(column); });
}

void CVelmora::BindMessageMap() {
    BindCommand(IDC_SEE, Notify::Clicked, [this] { OnBnClickedButton_See(); });
    BindCommand(IDC_SEARCH, Notify::Clicked, [this] { OnBnClickedButton_Search(); });
    BindCommand(IDC_RESET, Notify::Clicked, [this] { OnBnClickedButton_Reset(); });
    BindCommand(IDC_REFRESH, Notify::Clicked, [this] { OnBnClickedButton_Refresh(); });
    // The batch operations of the list: their buttons and their replies.
    std::size_t operationCount = 0;
    const SOperationDescriptor* operations = BatchOperations(&operationCount);
    for (std::size_t i = 0; i < operationCount; ++i) {
        const SOperationDescriptor& op = operations[i];
        BindCommand(op.buttonId, Notify::Clicked, [this, &op] { op.runChecked(*this); });
    }
    BindCommand(IDC_PLAN_CHECK, Notify::Clicked, [this] { OnBnClickedButton_PlanCheck(); });
    BindCommand(IDC_CSV, Notify::Clicked, [this] { OnBnClickedButton_CSV(); });
    BindCommand(IDC_SELECT_ALL, Notify::Clicked, [this] { OnBnClickedCheck_Select(); });
    BindCommand(IDC_CHECK_ALL_DEVICES, Notify::Clicked,
                [this] { OnBnClickedButton_CheckAllDevices(); });
    BindCommand(IDC_CHECK_FILTERED, Notify::Clicked, [this] { OnBnClickedButton_CheckFiltered(); });
    BindCommand(IDC_PREV, Notify::Clicked, [this] { OnBnClickedButton_Prev(); });
    BindCommand(IDC_NEXT, Notify::Clicked, [this] { OnBnClickedButton_Next(); });
    BindCommand(IDC_LOCAL_ADDRESS, Notify::SelChange, [this] { OnCbnSelchangeCombo1(); });

    using std::placeholders::_1;
    using std::placeholders::_2;
    BindMessage(kMsgItemDeviceOps, std::bind(&CVelmora::OnItemDeviceOps, this, _1, _2));
    BindMessage(kMsgItemDeviceInfo, std::bind(&CVelmora::OnItemDeiceInfo, this, _1, _2));
    BindMessage(kMsgItemDeviceAPK, std::bind(&CVelmora::OnItemDeviceAPK, this, _1, _2));
    BindMessage(kMsgItemDeviceThreshold, std::bind(&CVelmora::OnItemDeviceThreshold, this, _1, _2));
    BindMessage(kMsgItemDownloadLogger, std::bind(&CVelmora::OnItemDownloadLogger, this, _1, _2));
    BindMessage(kMsgItemCheck, std::bind(&CVelmora::OnItemCheck, this, _1, _2));
    BindMessage(WM_SOCKET_MESSAGE, std::bind(&CVelmora::OnSocketMessage, this, _1, _2));

    // Every reply handler but the search's takes the body and the final-fragment flag.
    auto result = [this](void (CVelmora::*handler)(const char*, int)) {
        return [this, handler](const ReplyDatagram& reply) {
            // Results concern rows: those of a burst still waiting to be shown are shown first.
            m_view->Flush();
            (this->*handler)(reply.body, reply.isFinal);
        };
    };
    for (std::size_t i = 0; i < operationCount; ++i) {
        const SOperationDescriptor& op = operations[i];
        m_dispatcher.Bind(op.command, [this, &op](const ReplyDatagram& reply) {
            m_view->Flush();
            if (op.onDatagram != nullptr) {
                op.onDatagram(*this, reply);
            } else {
                op.onReply(*this, reply.body, reply.isFinal);
            }
        });
    }
    m_dispatcher.Bind({
        {DeviceCommand::Search,
         [this](const ReplyDatagram& reply) {
             ParseSearchCmd(reply.body, reply.isFinal, reply.from, reply.work);
         }},
        {DeviceCommand::Parameters, result(&CVelmora::ParseSetThresholdCmd)},
        {DeviceCommand::DownloadLog, result(&CVelmora::ParseDownloadLogger)},
        {DeviceCommand::UploadAudio, result(&CVelmora::ParseUploadAudioCmd)},
    });
}

// ---------------------------------------------------------------------------------------------
// Enabling, resizing, closing

void CVelmora::EnableButton(bool enable) {
    for (int id : kBatchButtons) EnableDlgItem(id, enable);
}

void CVelmora::EnableControls(bool enable) {
    for (int id : kInputControls) EnableDlgItem(id, enable);
    EnableButton(enable && m_list && m_list->AnyItemChecked());
}

void CVelmora::OnSize(int type, int cx, int cy) {
    if (type == SIZE_MINIMIZED) return;
    if (m_clientWidth <= 0 || m_clientHeight <= 0) return;
    const float fx = static_cast<float>(cx) / static_cast<float>(m_clientWidth);
    const float fy = static_cast<float>(cy) / static_cast<float>(m_clientHeight);
    for (QObject* child : children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w || w->isWindow()) continue;
        const QRect r = w->geometry();
        const int left = static_cast<int>(static_cast<float>(r.left()) * fx);
        const int right = static_cast<int>(static_cast<float>(r.left() + r.width()) * fx);
        const int top = static_cast<int>(static_cast<float>(r.top()) * fy);
        const int bottom = static_cast<int>(static_cast<float>(r.top() + r.height()) * fy);
        w->setGeometry(left, top, right - left, bottom - top);
    }
    m_clientWidth = cx;
    m_clientHeight = cy;
    update();
}

void CVelmora::OnClose() {
    WriteConfig();
    transferEnabled = false;
    EndDialog(IDCANCEL);
}

void CVelmora::OnTimer(int id) {
    if (id == kPasswordTimer) {
        m_showPassword = false;
        KillTimer(kPasswordTimer);
        SetPasswordChar(Item<QLineEdit>(IDC_EDIT_PASSWORD), QLatin1Char('*'));
    } else if (id == kUpgradeTimer) {
        upgradeJob->OnTimer();
    } else if (id == kSearchRoundTimer) {
        OnSearchRound();
    } else if (m_batches->OnTimer(id)) {
        // a batch's wait has passed
    } else if (id == kRefreshTimer) {
        std::size_t answers = 0;
        {
            ZOSmartLock lock(&deviceStoreMutex);
            answers = deviceStore.Size();
        }
        // Answers still arriving: listen for another quiet period.
        if (answers > 0 && answers != m_answersAtLastTick) {
            m_answersAtLastTick = answers;
            return;
        }
        KillTimer(kRefreshTimer);
        m_refreshListening = false;
        // Nothing at all answered: that says every panel is missing.
        const QString lost = answers == 0 ? QString() : SearchLossText();
        SetDlgItemText(IDC_LISTEN_STATUS,
                       !lost.isEmpty() ? lost
                                       : Tr(answers == 0 ? "3秒内无设备应答" : "设备应答已结束"));
    }
}

// ---------------------------------------------------------------------------------------------
// Discovery

int CVelmora::OpenProgramLog() {
    // The file the log writes now (it starts a new one when a file grows too large).
    char current[512] = {};
    const QString path = QFileInfo(QFile::decodeName(
                                       GetLogFilePathA(current, sizeof current) == 0 && current[0]
                                           ? current
                                           : m_logPath.c_str()))
                             .absoluteFilePath();
    if (!QFileInfo::exists(path)) {
        MessageBox(this, Tr("今天的日志文件还没有写入：\n%1").arg(path), QString::fromUtf8("提示"),
                   MB_ICONEXCLAMATION);
        return -1;
    }
    if (!OpenWithDesktop(path)) {
        MessageBox(this, Tr("无法打开日志文件：\n%1").arg(path), QString::fromUtf8("提示"), MB_ICONERROR);
        return -1;
    }
    return 0;
}

int CVelmora::OpenProgramLogFolder() {
    char current[512] = {};
    const QString file = QFile::decodeName(
        GetLogFilePathA(current, sizeof current) == 0 && current[0] ? current : m_logPath.c_str());
    const QString folder = QFileInfo(file).absoluteDir().absolutePath();
    if (!OpenWithDesktop(folder)) {
        MessageBox(this, Tr("无法打开日志文件夹：\n%1").arg(folder), QString::fromUtf8("提示"),
                   MB_ICONERROR);
        return -1;
    }
    return 0;
}

void CVelmora::SetTotalLabel() {
    SetDlgItemText(IDC_TOTAL, Tr("设备总数:%1").arg(deviceStore.Size()));
}

void CVelmora::OnBnClickedButton_Refresh() {
    ZOLOG_SCOPE(scope, "CVelmora::OnBnClickedButton_Refresh");
    if (m_list && m_list->GetItemCount() > 0 &&
        MessageBox(this, QString::fromUtf8("刷新设备列表"), QString::fromUtf8("提示"),
                   MB_YESNO | MB_ICONQUESTION) != IDYES) {
        scope.SkipExitLine();
        return;
    }
    // The rows change and the socket may close: no transfer goes on behind them.
    upgradeJob->Stop();
    logJob->Stop();
    m_view->Discard();
    if (m_list) m_list->DeleteAllItems();
    m_listShows = ListShows::Page;
    EnableButton(false);
    CheckDlgButton(IDC_SELECT_ALL, 0);
    KillTimer(kRefreshTimer);
    m_refreshListening = false;
    KillTimer(kSearchRoundTimer);
    SetDlgItemText(IDC_LISTEN_STATUS, QString());

    auto* combo = Item<QComboBox>(IDC_LOCAL_ADDRESS);
    const int selected = combo ? combo->currentIndex() : -1;
    if (selected != boundAddressIndex) {
        m_socket.CloseSocket();
        boundAddressIndex = selected;
        char* text = CTSTR2STR(combo->itemText(selected));
        if (!text) {
            MessageBox(this, QString::fromUtf8("读取IP地址错误"), QString::fromUtf8("提示"),
                       MB_ICONERROR);
            scope.SkipExitLine();
            return;
        }
        const int opened = m_socket.OpenSocket(inet_addr(text), zolink::kLocalPort);
        if (opened == 0) {
            m_socket.SetPreparer(&m_searchPreparer);
            m_socket.SetCallback(&CVelmora::NotifySocketReadable, this);
        } else {
            // Not bound: the next refresh tries again instead of searching on a closed socket
            // for as long as the selection stays.
            boundAddressIndex = -1;
            if (opened == EADDRINUSE) {
                // Another program (or another copy of this one) holds the port: it would take
                // the devices' answers.
                MessageBox(this,
                           Tr("UDP端口%1已被其他程序占用，无法接收设备应答，"
                                             "请关闭占用该端口的程序后重试")
                               .arg(zolink::kLocalPort),
                           QString::fromUtf8("提示"), MB_ICONERROR);
            }
        }
        delete[] text;
    }
    // A new search: half-received answers of the last one mean nothing any more.
    m_discovery.Clear();
    m_searchPreparer.Clear();
    EnumDevice();
}

int CVelmora::EnumDevice() {
    ZOLOG_SCOPE(scope, "CVelmora::EnumDevice");
    {
        ZOSmartLock lock(&deviceStoreMutex);
        // The panels of the last search that listed any, to say which of them are missing now.
        if (deviceStore.Size() > 0) {
            m_previousMacs.clear();
            for (std::size_t i = 0; i < deviceStore.Size(); ++i) {
                m_previousMacs.push_back(deviceStore.At(i)->netWorkMacAddress);
            }
        }
        deviceStore.Clear();
    }
    m_addressChanges.clear();
    m_view->Discard();
    SetDlgItemText(IDC_TOTAL, Tr("设备总数:0"));
    char address[64] = {};
    int result = GetLocalAddress(address, sizeof address);
    if (result != 0) {
        ZOLOG(64, "CVelmora::EnumDevice", "GetLocalAddress fail, ERROR:%d", result);
        scope.SkipExitLine();
        return result;
    }
    SockBuffer* buffer = m_sockBuffer.Buffer();
    if (!buffer) {
        ZOLOG(64, "CVelmora::EnumDevice", "GetSockBuffer fail");
        scope.SkipExitLine();
        return -1;
    }
    currentPage = 1;
    result = SendSearchRequest(buffer, address);
    ShowPageNumber();
    if (result == 0) {
        m_answersAtLastTick = 0;
        m_searchRound = 1;
        m_storeAtLastRound = 0;
        m_newcomersAtLastRound = true;
        m_dropsAtSearch = m_dropsAtLastRound = m_socket.Drops().Total();
        m_searchClock.start();
        SetTimer(kSearchRoundTimer, SearchRoundStartMs(m_searchRound, kRefreshQuietMs));
        SetTimer(kRefreshTimer, kRefreshQuietMs);
        m_refreshListening = true;
        SetDlgItemText(IDC_LISTEN_STATUS, Tr("正在接收设备应答…"));
    } else {
        KillTimer(kRefreshTimer);
        m_refreshListening = false;
        KillTimer(kSearchRoundTimer);
        SetDlgItemText(IDC_LISTEN_STATUS, Tr("搜索请求发送失败"));
    }
    scope.SetResult(result);
    return result;
}

int CVelmora::SendSearchRequest(SockBuffer* buffer, const char* address) {
    RequestWriter writer(buffer);
    writer.Append("{\"ip\":\"%s\"}", address);
    const int result = writer.Finish(DeviceCommand::Search);
    return result == 0 ? m_socket.SendTo(buffer, zolink::kDevicePort) : result;
}

QString CVelmora::SearchLossText() const {
    QStringList parts;
    std::size_t missing = 0;
    for (const std::string& mac : m_previousMacs) {
        if (deviceStore.FindByMac(mac) == nullptr) ++missing;
    }
    if (missing > 0) {
        parts << Tr("上次 %1 台，本次 %2 台，%3 台未应答")
                     .arg(static_cast<qulonglong>(m_previousMacs.size()))
                     .arg(static_cast<qulonglong>(deviceStore.Size()))
                     .arg(static_cast<qulonglong>(missing));
    }
    const std::uint64_t drops = m_socket.Drops().Total() - m_dropsAtSearch;
    if (drops > 0) {
        parts << Tr("有 %1 个应答未能接收，建议再次刷新").arg(static_cast<qulonglong>(drops));
    }
    if (m_discovery.Stats().fullStore > 0) {
        parts << Tr("设备列表已满（%1 台），其余设备未列出")
                     .arg(static_cast<qulonglong>(deviceStore.Size()));
    }
    return parts.join(QStringLiteral("  "));
}

void CVelmora::OnSearchRound() {
    KillTimer(kSearchRoundTimer);
    std::size_t stored = 0;
    {
        ZOSmartLock lock(&deviceStoreMutex);
        stored = deviceStore.Size();
    }
    // Past the fixed rounds only while the round before still found panels, or lost answers
    // (a full receive buffer): the panels behind them answer the next round.
    const std::uint64_t drops = m_socket.Drops().Total();
    const bool newcomers = stored > m_storeAtLastRound || drops > m_dropsAtLastRound;
    const bool newcomersBefore = m_newcomersAtLastRound;
    m_storeAtLastRound = stored;
    m_dropsAtLastRound = drops;
    m_newcomersAtLastRound = newcomers;
    if (!SearchAgain(m_searchRound, newcomers, newcomersBefore)) return;
    char address[64] = {};
    SockBuffer* buffer = m_sockBuffer.Buffer();
    if (!buffer || GetLocalAddress(address, sizeof address) != 0) return;
    // The first request's text again, built anew: the buffer has served other requests since.
    const int result = SendSearchRequest(buffer, address);
    ZOLOG(result == 0 ? 32 : 64, "CVelmora::EnumDevice", "search round %zu, %zu devices, ERROR:%d",
          m_searchRound + 1, stored, result);
    if (result != 0) return;
    ++m_searchRound;
    const int next = SearchRoundStartMs(m_searchRound, kRefreshQuietMs);
    if (next >= kRefreshQuietMs) return;
    const qint64 elapsed = m_searchClock.elapsed();
    SetTimer(kSearchRoundTimer, static_cast<int>(std::max<qint64>(1, next - elapsed)));
}

void CVelmora::ParseSearchCmd(const char* body, int isFinal, const sockaddr_in& from,
                              DatagramWork* prepared) {
    // The discovery core writes this handler's log lines and appends the record to the store;
    // the window only shows it.
    const std::string_view text = body ? std::string_view(body) : std::string_view();
    auto* read = dynamic_cast<SPreparedSearchAnswer*>(prepared);
    if (m_batches->Searching()) {
        // A batch's verification search: its answers are the batch's, and the list stays as the
        // last refresh made it, unless a refresh is listening too.
        m_batches->OnSearchDatagram(from.sin_addr.s_addr, from.sin_port, text, isFinal != 0,
                                    m_refreshListening ? nullptr : read);
        if (!m_refreshListening) return;
    }
    SVelmoraDevice* record = m_discovery.OnSearchDatagram(
        from.sin_addr.s_addr, from.sin_port, text, isFinal != 0, localAddress, deviceStore, read);
    if (record) ShowAppendedDevice(record);
}

void CVelmora::OnAppendDevice(std::unique_ptr<SVelmoraDevice> device) {
    if (!device) {
        ZOLOG_SCOPE(scope, "CVelmora::OnAppendDevice");
        ZOLOG(64, "CVelmora::OnAppendDevice", "device empty");
        scope.SetResult(0);
        return;
    }
    SVelmoraDevice* record = device.get();
    // The store's one look-up by MAC refuses (and destroys) a record it holds already.
    if (deviceStore.Append(std::move(device)) != kDeviceStoreAppended) {
        ZOLOG_SCOPE(scope, "CVelmora::OnAppendDevice");
        scope.SetResult(0);
        return;
    }
    ShowAppendedDevice(record);
}

void CVelmora::ShowAppendedDevice(SVelmoraDevice* record) {
    ZOLOG_SCOPE(scope, "CVelmora::OnAppendDevice");
    m_view->Add(DeviceRowSpec{record, record->number, true}, m_dispatchDepth > 0);
    scope.SetResult(0);
}

bool CVelmora::IsLocalAddress(const char* text) const {
    return ::IsLocalAddress(text, localAddress);
}

SVelmoraDevice* CVelmora::FindDeviceByMac(const std::string& mac) const {
    return m_list ? m_list->FindDeviceByMac(mac) : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Reply dispatch

void CVelmora::NotifySocketReadable(void* userValue) {
    auto* window = static_cast<CVelmora*>(userValue);
    if (!window) return;
    // The listening thread never waits for the UI thread: it goes back to draining the system's
    // queue at once. A queued call dies with the window; the socket is closed before that.
    QMetaObject::invokeMethod(
        window, [window] { window->SendMessage(WM_SOCKET_MESSAGE, 0, 0); }, Qt::QueuedConnection);
}

std::intptr_t CVelmora::OnSocketMessage(std::uintptr_t, std::intptr_t) {
    // A handler that runs a modal window spins an event loop: datagrams arriving meanwhile wait
    // in the socket's queue and are handled, in order, once that handler has returned.
    if (m_dispatchDepth > 0) return 0;
    SockBuffer* buffer = m_recvBuffer.Buffer();
    if (!buffer) {
        ZOLOG_SCOPE(scope, "CVelmora::OnSocketMessage");
        ZOLOG(64, "CVelmora::OnSocketMessage", "GetSockBuffer fail");
        scope.SetResult(errno ? errno : -1);
        return 0;
    }
    ++m_dispatchDepth;
    QElapsedTimer slice;
    slice.start();
    for (;;) {
        ClearSockBuffer(buffer);
        sockaddr_in from{};
        std::unique_ptr<DatagramWork> prepared;
        const int result = m_socket.TryRecvFrom(buffer, &from, &prepared);
        // An empty queue ends the wake-up (the socket notifies again for the next datagram).
        if (result == EAGAIN) break;
        ZOLOG_SCOPE(scope, "CVelmora::OnSocketMessage");
        scope.SetResult(result);
        if (result != 0) {
            ZOLOG(64, "CVelmora::OnSocketMessage", "RecvFrom fail");
            break;
        }
        m_dispatcher.Dispatch(buffer->data, buffer->length, buffer->capacity, from,
                              prepared.get());
        if (slice.hasExpired(kDispatchSliceMs)) {
            // A long burst: let the window paint and take input, then go on where it stopped.
            QMetaObject::invokeMethod(
                this, [this] { SendMessage(WM_SOCKET_MESSAGE, 0, 0); }, Qt::QueuedConnection);
            break;
        }
    }
    --m_dispatchDepth;
    m_view->EndBurst();
    return 0;
}

void CVelmora::ParseErrorMsg(const char* body, int) { ShowResultReply(*this, body); }

// ---------------------------------------------------------------------------------------------
// Paging, filter, selection

void CVelmora::OnBnClickedButton_Next() {
    ZOLOG_SCOPE(scope, "CVelmora::OnBnClickedButton_Next");
    std::vector<DeviceRowSpec> rows;
    {
        ZOSmartLock lock(&deviceStoreMutex);
        if (!IsLastDevicePage(currentPage, deviceStore.Size())) {
            ++currentPage;
            rows = SortedDevicePageRows(deviceStore, currentPage, m_sort);
        } else {
            lock.unlock();
            MessageBox(this, QString::fromUtf8("最后一页"), QString::fromUtf8("提示"),
                       MB_ICONEXCLAMATION);
            scope.SkipExitLine();
            return;
        }
        if (m_list) m_list->SetDeviceRows(rows);
    }
    m_listShows = ListShows::Page;
    EnableButton(m_list && m_list->AnyItemChecked());
    ShowPageNumber();
}

void CVelmora::OnBnClickedButton_Prev() {
    ZOLOG_SCOPE(scope, "CVelmora::OnBnClickedButton_Prev");
    if (IsFirstDevicePage(currentPage)) {
        MessageBox(this, QString::fromUtf8("第一页"), QString::fromUtf8("提示"),
                   MB_ICONEXCLAMATION);
        scope.SkipExitLine();
        return;
    }
    --currentPage;
    {
        ZOSmartLock lock(&deviceStoreMutex);
        if (m_list) m_list->SetDeviceRows(SortedDevicePageRows(deviceStore, currentPage, m_sort));
    }
    m_listShows = ListShows::Page;
    EnableButton(m_list && m_list->AnyItemChecked());
    ShowPageNumber();
}

bool CVelmora::TakeFilter(DeviceFilter* filter) {
    *filter = FilterOfEdits();
    if (!filter->IsEmpty()) return true;
    MessageBox(this, QString::fromUtf8("请输入搜索内容"), QString::fromUtf8("提示"), MB_ICONERROR);
    return false;
}

DeviceFilter CVelmora::FilterOfEdits() const {
    DeviceFilter filter;
    filter.deviceId = GetDlgItemText(IDC_FILTER_SN).toStdString();
    filter.deviceModel = GetDlgItemText(IDC_FILTER_MODEL).toStdString();
    filter.softVersion = GetDlgItemText(IDC_FILTER_VERSION).toStdString();
    filter.netWorkMacAddress = GetDlgItemText(IDC_FILTER_MAC).toStdString();
    filter.netWorkIpAddress = GetDlgItemText(IDC_FILTER_IP).toStdString();
    return filter;
}

void CVelmora::OnBnClickedButton_Search() {
    ZOLOG_SCOPE(scope, "CVelmora::OnBnClickedButton_Search");
    DeviceFilter filter;
    if (!TakeFilter(&filter)) {
        scope.SkipExitLine();
        return;
    }
    std::vector<DeviceRowSpec> rows = DeviceFilterRows(deviceStore, filter);
    SortDeviceRows(&rows, m_sort, true);
    if (m_list) m_list->SetDeviceRows(rows);
    m_listShows = ListShows::Filter;
    EnableButton(m_list && m_list->AnyItemChecked());
}

void CVelmora::OnBnClickedButton_Reset() {
    ZOLOG_SCOPE(scope, "CVelmora::OnBnClickedButton_Reset");
    for (int id :
         {IDC_FILTER_SN, IDC_FILTER_MODEL, IDC_FILTER_VERSION, IDC_FILTER_MAC, IDC_FILTER_IP}) {
        SetDlgItemText(id, QString());
    }
    std::vector<DeviceRowSpec> rows = DeviceResetRows(deviceStore);
    SortDeviceRows(&rows, m_sort, true);
    if (m_list) m_list->SetDeviceRows(rows);
    m_listShows = ListShows::All;
    EnableButton(m_list && m_list->AnyItemChecked());
}

void CVelmora::OnBnClickedCheck_Select() {
    ZOLOG_SCOPE(scope, "CVelmora::OnBnClickedCheck_Select");
    const int state = IsDlgButtonChecked(IDC_SELECT_ALL);
    ZOLOG(32, "CVelmora::OnBnClickedCheck_Select", "GetCheck() %d", state);
    if (m_list) {
        const int rows = m_list->GetItemCount();
        m_list->SetAllItemChecks(state != 0);
        if (rows > 0) EnableButton(state != 0);
    }
    // The box shows the rows on screen: an empty page leaves it clear.
    ShowSelection();
}

std::intptr_t CVelmora::OnItemCheck(std::uintptr_t wParam, std::intptr_t) {
    if (wParam != 0) {
        EnableButton(true);
    } else {
        EnableButton(m_list && m_list->AnyItemChecked());
    }
    return 0;
}

void CVelmora::ShowSelection() {
    const int checked = m_list ? m_list->CheckedCount() : 0;
    const int rows = m_list ? m_list->GetItemCount() : 0;
    SetDlgItemText(IDC_SELECTED_COUNT, Tr("已选 %1 台").arg(checked));
    CheckDlgButton(IDC_SELECT_ALL, rows > 0 && checked == rows ? 1 : 0);
}

void CVelmora::OnBnClickedButton_CheckAllDevices() {
    ZOLOG_SCOPE(scope, "CVelmora::OnBnClickedButton_CheckAllDevices");
    for (int id :
         {IDC_FILTER_SN, IDC_FILTER_MODEL, IDC_FILTER_VERSION, IDC_FILTER_MAC, IDC_FILTER_IP}) {
        SetDlgItemText(id, QString());
    }
    m_view->Flush();
    std::vector<DeviceRowSpec> rows = DeviceResetRows(deviceStore);
    SortDeviceRows(&rows, m_sort, true);
    if (m_list) {
        m_list->SetDeviceRows(rows);
        m_list->SetAllItemChecks(true);
    }
    m_listShows = ListShows::All;
    EnableButton(m_list && m_list->AnyItemChecked());
}

void CVelmora::OnBnClickedButton_CheckFiltered() {
    ZOLOG_SCOPE(scope, "CVelmora::OnBnClickedButton_CheckFiltered");
    DeviceFilter filter;
    if (!TakeFilter(&filter)) {
        scope.SkipExitLine();
        return;
    }
    m_view->Flush();
    std::vector<DeviceRowSpec> rows = DeviceFilterRows(deviceStore, filter);
    SortDeviceRows(&rows, m_sort, true);
    if (m_list) {
        m_list->SetDeviceRows(rows);
        m_list->SetAllItemChecks(true);
    }
    m_listShows = ListShows::Filter;
    EnableButton(m_list && m_list->AnyItemChecked());
}

void CVelmora::OnSortRequested(int column) {
    const DeviceSortKey key = CListCtrlEx::SortKeyOfColumn(column);
    if (key == DeviceSortKey::None || !m_list) return;
    // An upgrade writes its progress into rows by their place: they stay where they are.
    if (upgradeJob->Running()) {
        ZOLOG(32, "CVelmora::OnSortRequested", "upgrade running, sort refused");
        return;
    }
    m_sort.descending = m_sort.key == key ? !m_sort.descending : false;
    m_sort.key = key;
    ZOLOG(32, "CVelmora::OnSortRequested", "sort column %d %s", column,
          m_sort.descending ? "descending" : "ascending");
    m_view->Flush();
    if (m_listShows == ListShows::Page) {
        // The page shows its part of the whole sorted store, its rows keeping ticks and results.
        ZOSmartLock lock(&deviceStoreMutex);
        m_list->SetDeviceRows(
            SortedDevicePageRows(deviceStore, std::max(1, currentPage), m_sort), true);
        m_list->ShowSortOrder(m_sort);
    } else {
        m_list->SortRows(m_sort, true);
    }
    EnableButton(m_list->AnyItemChecked());
}

void CVelmora::KeepListSorted() {
    if (!m_sort.Active() || !m_list) return;
    if (m_listShows == ListShows::Page && currentPage <= 1) {
        m_list->SetDeviceRows(SortedDevicePageRows(deviceStore, 1, m_sort), true);
    } else {
        m_list->SortRows(m_sort, m_listShows != ListShows::Page);
    }
}
