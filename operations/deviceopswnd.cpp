// The device settings dialog.
#include "operations/deviceopswnd.h"

#include "link/datagram.h"
#include "operations/deviceopsrequest.h"
#include "platform/fonts.h"
#include "platform/skin.h"
#include "platform/uiseam.h"
#include "platform/language.h"

namespace {
using zo::ControlSpec;
using zo::Ctl;
using W = CDeviceOpsWnd;

// The account edits take any character (a digits-only filter would refuse "admin").
// clang-format off
const ControlSpec kControls[] = {
    {W::IDC_HEADING_LOGIN, Ctl::Text, "登录信息:", 10, 8, 80, 14},
    {W::IDC_LABEL_USER, Ctl::Text, "用户名:", 14, 28, 40, 12, zo::CS_RIGHT},
    {W::IDC_USER, Ctl::Edit, "", 58, 27, 110, 14},
    {W::IDC_LABEL_PASSWORD, Ctl::Text, "密码:", 14, 48, 40, 12, zo::CS_RIGHT},
    {W::IDC_PASSWORD, Ctl::Edit, "", 58, 47, 110, 14, zo::CS_PASSWORD},
    {W::IDC_PUBLIC_PASSWORD, Ctl::CheckBox, "使用公用密码", 174, 48, 64, 12},
    {W::IDC_HEADING_OPERATION, Ctl::Text, "操作:", 10, 70, 80, 14},
    {W::IDC_RESTART, Ctl::OwnerDrawButton, "重启", 18, 90, 64, 16},
    {W::IDC_RECOVE, Ctl::OwnerDrawButton, "恢复默认参数", 90, 90, 64, 16},
    {W::IDC_UPGRADE, Ctl::OwnerDrawButton, "升级", 162, 90, 64, 16},
    {W::IDC_ADDRESS, Ctl::OwnerDrawButton, "修改IP", 18, 114, 64, 16},
    {W::IDC_CHANGE_PASSWORD, Ctl::OwnerDrawButton, "修改密码", 90, 114, 64, 16},
    {W::IDC_PARAMETERS, Ctl::OwnerDrawButton, "参数配置", 162, 114, 64, 16},
};
// clang-format on
const zo::DialogTemplate kTemplate =
    zo::MakeTemplate(W::IDD, "设备设置", 244, 140, "MS Shell Dlg", 9, zo::DS_NONE, kControls);

constexpr unsigned kFace = zo::Rgb(1, 189, 209);
const zo::ControlSkin kSkins[] = {
    zo::ColorButtonSkin(W::IDC_RESTART, kFace),
    zo::ColorButtonSkin(W::IDC_RECOVE, kFace),
    zo::ColorButtonSkin(W::IDC_UPGRADE, kFace),
    zo::ColorButtonSkin(W::IDC_ADDRESS, kFace),
    zo::ColorButtonSkin(W::IDC_CHANGE_PASSWORD, kFace),
    zo::ColorButtonSkin(W::IDC_PARAMETERS, kFace),
};

struct OperationButton {
    int id;
    DeviceCommand operation;
};
const OperationButton kOperations[] = {
    {W::IDC_RESTART, DeviceCommand::Restart},
    {W::IDC_RECOVE, DeviceCommand::RestoreDefaults},
    {W::IDC_UPGRADE, DeviceCommand::UpgradeApk},
    {W::IDC_ADDRESS, DeviceCommand::ResetAddress},
    {W::IDC_CHANGE_PASSWORD, DeviceCommand::ResetPassword},
    {W::IDC_PARAMETERS, DeviceCommand::Parameters},
};
}  // namespace

CDeviceOpsWnd::CDeviceOpsWnd(QString* userName, QString* password, std::uint8_t* operation,
                             QWidget* parent)
    : ZoDialog(kTemplate, parent),
      m_userName(userName),
      m_password(password),
      m_operation(operation) {
    SetSkins(kSkins);
}

bool CDeviceOpsWnd::OnInitDialog() {
    if (parentWidget()) setWindowIcon(parentWidget()->windowIcon());
    const QFont heading = zo::MakeFont("新宋体", 120);
    const QFont small = zo::MakeFont("新宋体", 90);
    for (int id : {IDC_HEADING_LOGIN, IDC_HEADING_OPERATION}) {
        if (QWidget* w = GetDlgItem(id)) w->setFont(heading);
    }
    for (int id : {IDC_LABEL_USER, IDC_LABEL_PASSWORD, IDC_PUBLIC_PASSWORD}) {
        if (QWidget* w = GetDlgItem(id)) w->setFont(small);
    }
    if (m_userName) SetDlgItemText(IDC_USER, *m_userName);
    BindCommand(IDC_PUBLIC_PASSWORD, zo::Notify::Clicked,
                [this] { EnableDlgItem(IDC_PASSWORD, !IsDlgButtonChecked(IDC_PUBLIC_PASSWORD)); });
    for (const OperationButton& b : kOperations) {
        const auto code = static_cast<std::uint8_t>(b.operation);
        BindCommand(b.id, zo::Notify::Clicked, [this, code] { Choose(code); });
    }
    return true;
}

void CDeviceOpsWnd::Choose(std::uint8_t operation) {
    const QString userName = GetDlgItemText(IDC_USER);
    const bool usePublic = IsDlgButtonChecked(IDC_PUBLIC_PASSWORD) != 0;
    const QString password =
        usePublic ? QString::fromLatin1(kPublicPasswordMarker) : GetDlgItemText(IDC_PASSWORD);
    if (m_userName) *m_userName = userName;
    const int check =
        CheckDeviceOpsInput(userName.toStdString(), password.toStdString(), usePublic);
    if (check != kDeviceOpsOk) {
        zo::MessageBox(this, QString::fromUtf8(DeviceOpsErrorText(check)),
                       zo::Tr("提示"), zo::MB_ICONERROR);
        return;  // stays open
    }
    if (m_password) *m_password = password;
    if (m_operation) *m_operation = operation;
    EndDialog(zo::IDOK);
}
