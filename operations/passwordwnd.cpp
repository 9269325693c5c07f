// The password dialog.
#include "operations/passwordwnd.h"

#include "operations/passwordrequest.h"
#include "platform/fonts.h"
#include "platform/skin.h"
#include "platform/uiseam.h"
#include "platform/language.h"

namespace {
using zo::ControlSpec;
using zo::Ctl;
using W = CPasswordWnd;

// Passwords take any character: a digits-only filter would lock out every account whose
// password has a letter in it.
// clang-format off
const ControlSpec kControls[] = {
    {W::IDC_LABEL_OLD, Ctl::Text, "旧密码:", 8, 12, 40, 12, zo::CS_RIGHT},
    {W::IDC_OLD, Ctl::Edit, "", 52, 11, 100, 14, zo::CS_PASSWORD},
    {W::IDC_SEE_OLD, Ctl::OwnerDrawButton, "查看", 155, 12, 17, 12},
    {W::IDC_LABEL_NEW, Ctl::Text, "新密码:", 8, 34, 40, 12, zo::CS_RIGHT},
    {W::IDC_NEW, Ctl::Edit, "", 52, 33, 100, 14, zo::CS_PASSWORD},
    {W::IDC_SEE_NEW, Ctl::OwnerDrawButton, "查看", 155, 34, 17, 12},
    {W::IDC_LABEL_CONFIRM, Ctl::Text, "确认密码:", 8, 56, 40, 12, zo::CS_RIGHT},
    {W::IDC_CONFIRM, Ctl::Edit, "", 52, 55, 100, 14, zo::CS_PASSWORD},
    {W::IDC_SEE_CONFIRM, Ctl::OwnerDrawButton, "查看", 155, 56, 17, 12},
    {W::IDC_COUNT, Ctl::Text, "", 52, 78, 120, 12},
    {zo::IDOK, Ctl::OwnerDrawButton, "确定", 61, 99, 60, 16, zo::CS_DEFAULT},
};
// clang-format on
const zo::DialogTemplate kTemplate =
    zo::MakeTemplate(W::IDD, "修改密码", 182, 123, "MS Shell Dlg", 9, zo::DS_NONE, kControls);

const zo::ControlSkin kSkins[] = {
    zo::PictureButtonSkin(W::IDC_SEE_OLD, ".\\res\\see.png", zo::Caption::Hidden,
                          zo::Rgb(0xF0, 0xF0, 0xF0)),
    zo::PictureButtonSkin(W::IDC_SEE_NEW, ".\\res\\see.png", zo::Caption::Hidden,
                          zo::Rgb(0xF0, 0xF0, 0xF0)),
    zo::PictureButtonSkin(W::IDC_SEE_CONFIRM, ".\\res\\see.png", zo::Caption::Hidden,
                          zo::Rgb(0xF0, 0xF0, 0xF0)),
    zo::ColorButtonSkin(zo::IDOK, zo::Rgb(1, 189, 209)),
};
}  // namespace

CPasswordWnd::CPasswordWnd(QString* oldPassword, QString* newPassword, int count, QWidget* parent)
    : ZoDialog(kTemplate, parent),
      m_oldPassword(oldPassword),
      m_newPassword(newPassword),
      m_count(count) {
    SetSkins(kSkins);
}

bool CPasswordWnd::OnInitDialog() {
    if (parentWidget()) setWindowIcon(parentWidget()->windowIcon());
    const QFont font = zo::MakeFont("新宋体", 90);
    for (int id : {static_cast<int>(zo::IDOK), static_cast<int>(IDC_LABEL_OLD),
                   static_cast<int>(IDC_LABEL_NEW), static_cast<int>(IDC_LABEL_CONFIRM),
                   static_cast<int>(IDC_COUNT)}) {
        if (QWidget* w = GetDlgItem(id)) w->setFont(font);
    }
    SetDlgItemText(IDC_COUNT, zo::Tr("已选设备数：%1").arg(m_count));
    AddPasswordEye(IDC_SEE_OLD, IDC_OLD, kTimerOld, kShowMs);
    AddPasswordEye(IDC_SEE_NEW, IDC_NEW, kTimerNew, kShowMs);
    AddPasswordEye(IDC_SEE_CONFIRM, IDC_CONFIRM, kTimerConfirm, kShowMs);
    return true;
}

void CPasswordWnd::OnOK() {
    if (zo::MessageBox(this, zo::Tr("确认修改密码！"), zo::Tr("提示"),
                       zo::MB_YESNO | zo::MB_ICONQUESTION) != zo::IDYES) {
        EndDialog(zo::IDCANCEL);
        return;
    }
    const QString oldPassword = GetDlgItemText(IDC_OLD);
    const QString newPassword = GetDlgItemText(IDC_NEW);
    const QString confirmation = GetDlgItemText(IDC_CONFIRM);
    if (m_oldPassword) *m_oldPassword = oldPassword;
    if (m_newPassword) *m_newPassword = confirmation;
    // Compared as typed (UTF-8), before any character is lost to the code page.
    const int check = CheckPasswordChange(oldPassword.toStdString(), newPassword.toStdString(),
                                          confirmation.toStdString());
    if (check != kPasswordChangeOk) {
        zo::MessageBox(this, QString::fromUtf8(PasswordChangeCheckText(check)),
                       zo::Tr("提示"), zo::MB_ICONERROR);
        return;  // stays open for correction
    }
    EndDialog(zo::IDOK);
}
