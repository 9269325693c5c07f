// The import dialog.
#include "operations/importwnd.h"

#include "operations/operationprompt.h"

#include "platform/fonts.h"
#include "platform/uiseam.h"
#include "platform/language.h"

namespace {
using zo::ControlSpec;
using zo::Ctl;
using W = CImportWnd;

const ControlSpec kControls[] = {
    {W::IDC_LABEL_PATH, Ctl::Text, "文件路径:", 10, 17, 38, 10},
    {W::IDC_EDIT_PATH, Ctl::Edit, "", 50, 15, 162, 13},
    {W::IDC_BROWSE, Ctl::OwnerDrawButton, "...", 216, 14, 20, 15},
    {zo::IDOK, Ctl::OwnerDrawButton, "确认", 95, 40, 60, 16, zo::CS_DEFAULT},
};
const zo::DialogTemplate kTemplate =
    zo::MakeTemplate(W::IDD, "配置导入", 248, 66, "MS Shell Dlg", 9, zo::DS_NONE, kControls);

const zo::ControlSkin kSkins[] = {
    zo::PictureButtonSkin(W::IDC_BROWSE, ".\\res\\file.png", zo::Caption::WithoutImage,
                          zo::Rgb(0xF0, 0xF0, 0xF0)),
    zo::ColorButtonSkin(zo::IDOK, zo::Rgb(1, 189, 209)),
};
}  // namespace

CImportWnd::CImportWnd(QString* path, QWidget* parent) : ZoDialog(kTemplate, parent), m_path(path) {
    SetSkins(kSkins);
}

bool CImportWnd::OnInitDialog() {
    if (parentWidget()) setWindowIcon(parentWidget()->windowIcon());
    if (m_count > 0) setWindowTitle(windowTitle() + DeviceCountSuffix(m_count));
    const QFont font = zo::MakeFont("新宋体", 90);
    for (int id : {static_cast<int>(IDC_LABEL_PATH), static_cast<int>(IDC_BROWSE)}) {
        if (QWidget* w = GetDlgItem(id)) w->setFont(font);
    }
    BindCommand(IDC_BROWSE, zo::Notify::Clicked, [this] {
        const QString file = zo::ChooseOpenFile(this, zo::Tr("配置文件"),
                                                zo::Tr("所有文件(*)"));
        if (file.isEmpty()) return;
        SetDlgItemText(IDC_EDIT_PATH, file);
        if (m_path) *m_path = file;
    });
    return true;
}
