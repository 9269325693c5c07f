// The folder dialog of the exports.
#include "inventory/exportwnd.h"

#include <platform/fonts.h>
#include <platform/language.h>
#include <platform/uiseam.h>

#include <QLabel>

namespace {
using zo::ControlSpec;
using zo::Ctl;

// Asks for a folder and hands it back through the caller's string. The constructor builds the
// dialog from the static template and skins, OnInitDialog takes the string as the caption,
// OnBrowse fills the edit field, and OnOK overwrites the string with the field's text just before
// closing. One string is thus both input and output, so the caption has to be read first.
const ControlSpec kControls[] = {
    {CExportWnd::IDC_LABEL_PATH, Ctl::Text, "保存路径:", 10, 17, 38, 10},
    {CExportWnd::IDC_EDIT_PATH, Ctl::Edit, "", 50, 15, 162, 13},
    {CExportWnd::IDC_BROWSE, Ctl::OwnerDrawButton, "...", 216, 14, 20, 15},
    {zo::IDOK, Ctl::OwnerDrawButton, "确定", 95, 40, 60, 16, zo::CS_DEFAULT},
};
const zo::DialogTemplate kTemplate =
    zo::MakeTemplate(CExportWnd::IDD, "", 248, 66, "MS Shell Dlg", 9, zo::DS_NONE, kControls);

// The browse button shows its "..." only when its image cannot be read.
const zo::ControlSkin kSkins[] = {
    zo::PictureButtonSkin(CExportWnd::IDC_BROWSE, ".\\res\\file.png", zo::Caption::WithoutImage,
                          zo::Rgb(0xF0, 0xF0, 0xF0)),
    zo::ColorButtonSkin(zo::IDOK, zo::Rgb(1, 189, 209)),
};
}  // namespace

CExportWnd::CExportWnd(QString* captionAndFolder, QWidget* parent)
    : ZoDialog(kTemplate, parent), m_captionAndFolder(captionAndFolder) {
    SetSkins(kSkins);
}

bool CExportWnd::OnInitDialog() {
    if (auto* label = Item<QLabel>(IDC_LABEL_PATH)) label->setFont(zo::MakeFont("新宋体", 90));
    // A null pointer is allowed: the caption is then left alone and OnOK stores nothing.
    if (m_captionAndFolder != nullptr) setWindowTitle(zo::Tr(*m_captionAndFolder));
    BindCommand(IDC_BROWSE, zo::Notify::Clicked, [this] { OnBrowse(); });
    return true;
}

void CExportWnd::OnBrowse() {
    const QString folder = zo::BrowseForFolder(this, QStringLiteral("请选择一个文件夹："),
                                               GetDlgItemText(IDC_EDIT_PATH));
    // An empty result leaves the path already in the field.
    if (!folder.isEmpty()) SetDlgItemText(IDC_EDIT_PATH, folder);
}

void CExportWnd::OnOK() {
    const QString folder = GetDlgItemText(IDC_EDIT_PATH);
    if (folder.isEmpty()) {
        zo::MessageBox(this, QStringLiteral("请输入选择文件保存路径"), QStringLiteral("提示"),
                       zo::MB_ICONERROR);
        return;  // stays open
    }
    // Written only on acceptance; a refused OK leaves the caption in the string.
    if (m_captionAndFolder != nullptr) *m_captionAndFolder = folder;
    EndDialog(zo::IDOK);
}
