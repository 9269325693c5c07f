// The compare-mode page.
#include "parameters/pages/compareparameterwnd.h"

#include <QStringList>

#include "platform/fonts.h"
#include "platform/language.h"

namespace {
using zo::ControlSpec;
using zo::Ctl;
using W = CompareParameterWnd;

// clang-format off
const ControlSpec kControls[] = {
    {W::IDC_LABEL_MODE, Ctl::Text, "比对模式选择:", 12, 14, 80, 12, zo::CS_RIGHT},
    {W::IDC_MODE, Ctl::ComboDropList, "", 96, 12, 150, 120},
    {W::IDC_SERVER, Ctl::CheckBox, "后端比对模式开关", 12, 36, 150, 12},
    {W::IDC_MULTI_PERSON, Ctl::CheckBox, "多人比对模式开关", 12, 54, 150, 12},
    {W::IDC_QRCODE, Ctl::CheckBox, "门禁二维码功能开关", 12, 72, 150, 12},
    {W::IDC_RESTORE, Ctl::OwnerDrawButton, "恢复默认", 250, 236, 70, 18},
};
// clang-format on
const zo::DialogTemplate kTemplate =
    zo::MakeTemplate(W::IDD, "", 332, 260, "MS Shell Dlg", 9, zo::DS_CHILD, kControls);
const zo::ControlSkin kSkins[] = {zo::ColorButtonSkin(W::IDC_RESTORE, kPageButtonFace)};

}  // namespace

CompareParameterWnd::CompareParameterWnd(CompareModelEntity* entity, QWidget* parent)
    : CParameterPage(kTemplate, parent), m_entity(entity) {
    SetSkins(kSkins);
}

bool CompareParameterWnd::OnInitDialog() {
    SetFont({IDC_LABEL_MODE, IDC_SERVER, IDC_MULTI_PERSON, IDC_QRCODE, IDC_RESTORE},
            zo::MakeFont("新宋体", 90));
    BindCommand(IDC_RESTORE, zo::Notify::Clicked, [this] { RestoreDefaults(); });
    return true;
}

int CompareParameterWnd::Fill() {
    Show(false);
    return 0;
}

int CompareParameterWnd::RestoreDefaults() {
    Show(true);
    return 0;
}

void CompareParameterWnd::Show(bool defaults) {
    if (!m_entity) return;
    const CompareModelEntity& e = *m_entity;
    const ChoiceItem& mode = e.compareModel;
    EnableDlgItem(IDC_MODE, mode.present);
    if (mode.present) {
        // A code without a name (12 and above) is listed by its number.
        QStringList names;
        m_codes = mode.range;
        for (std::uint8_t code : m_codes) names << zo::Tr(QString::fromStdString(CompareModeLabel(code)));
        SetChoices(IDC_MODE, names);
        const std::uint8_t wanted = defaults ? mode.defaultValue : mode.value;
        int selected = 0;
        for (std::size_t i = 0; i < m_codes.size(); ++i) {
            if (m_codes[i] == wanted) {
                selected = static_cast<int>(i);
                break;
            }
        }
        SetCurSel(IDC_MODE, m_codes.empty() ? -1 : selected);
    }
    auto check = [&](int id, const SwitchItem& item) {
        EnableDlgItem(id, item.present);
        if (item.present) Check(id, defaults ? item.defaultValue : item.value);
    };
    check(IDC_SERVER, e.serverCompareSwitch);
    check(IDC_MULTI_PERSON, e.multiPersonCompareSwitch);
    check(IDC_QRCODE, e.qrcodeSwitch);
}

int CompareParameterWnd::Save() {
    if (!m_entity) return 0;
    CompareModelEntity& e = *m_entity;
    const int selected = GetCurSel(IDC_MODE);
    if (e.compareModel.present && selected >= 0 &&
        static_cast<std::size_t>(selected) < m_codes.size()) {
        e.compareModel.value = m_codes[static_cast<std::size_t>(selected)];
    }
    auto check = [&](int id, SwitchItem& item) {
        if (item.present) item.value = Checked(id);
    };
    check(IDC_SERVER, e.serverCompareSwitch);
    check(IDC_MULTI_PERSON, e.multiPersonCompareSwitch);
    check(IDC_QRCODE, e.qrcodeSwitch);
    return 0;
}
