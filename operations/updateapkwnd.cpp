// The upgrade dialog.
#include "operations/updateapkwnd.h"

#include "operations/operationprompt.h"

#include <QCoreApplication>

#include "platform/fonts.h"
#include "platform/uiseam.h"
#include "platform/language.h"

namespace {
using zo::ControlSpec;
using zo::Ctl;
using W = CUpdateAPKWnd;

// clang-format off
const ControlSpec kControls[] = {
    {W::IDC_LABEL_FILE, Ctl::Text, "升级文件:", 10, 12, 38, 10},
    {W::IDC_EDIT_FILE, Ctl::Edit, "", 50, 10, 170, 13},
    {W::IDC_BROWSE, Ctl::OwnerDrawButton, "...", 224, 9, 20, 15},
    // Never filled: the devices do not tell their package version before an upgrade.
    {W::IDC_LABEL_VERSION, Ctl::Text, "当前版本:", 10, 30, 60, 10, zo::CS_HIDDEN},
    {zo::IDOK, Ctl::OwnerDrawButton, "升级", 100, 32, 60, 16, zo::CS_DEFAULT},
};
// clang-format on
const zo::DialogTemplate kTemplate =
    zo::MakeTemplate(W::IDD, "设备升级", 261, 53, "MS Shell Dlg", 9, zo::DS_NONE, kControls);

const zo::ControlSkin kSkins[] = {
    zo::PictureButtonSkin(W::IDC_BROWSE, ".\\res\\file.png", zo::Caption::WithoutImage,
                          zo::Rgb(0xF0, 0xF0, 0xF0)),
    zo::ColorButtonSkin(zo::IDOK, zo::Rgb(1, 189, 209)),
};
}  // namespace

CUpdateAPKWnd::CUpdateAPKWnd(QString* path, QWidget* parent)
    : ZoDialog(kTemplate, parent), m_path(path) {
    SetSkins(kSkins);
}

bool CUpdateAPKWnd::OnInitDialog() {
    if (parentWidget()) setWindowIcon(parentWidget()->windowIcon());
    const QFont font = zo::MakeFont("新宋体", 90);
    for (int id : {static_cast<int>(IDC_LABEL_FILE), static_cast<int>(IDC_LABEL_VERSION),
                   static_cast<int>(zo::IDOK)}) {
        if (QWidget* w = GetDlgItem(id)) w->setFont(font);
    }
    BindCommand(IDC_BROWSE, zo::Notify::Clicked, [this] {
        const QString file = zo::ChooseOpenFile(this, zo::Tr("升级文件"),
                                                zo::Tr("所有文件(*)"));
        if (!file.isEmpty()) SetDlgItemText(IDC_EDIT_FILE, file);
    });
    return true;
}

void CUpdateAPKWnd::OnOK() {
    QString question = zo::Tr("确认升级！");
    if (m_count > 0) question += DeviceCountSuffix(m_count);
    if (zo::MessageBox(this, question, zo::Tr("提示"),
                       zo::MB_YESNO | zo::MB_ICONQUESTION) != zo::IDYES) {
        EndDialog(zo::IDCANCEL);
        return;
    }
    if (m_path) *m_path = GetDlgItemText(IDC_EDIT_FILE);
    EndDialog(zo::IDOK);
}
