// The privacy page.
#include "parameters/pages/privacysettingwnd.h"

#include "platform/fonts.h"

namespace {
using zo::ControlSpec;
using zo::Ctl;
using W = CPrivacySettingWnd;

// clang-format off
const ControlSpec kControls[] = {
    {W::IDC_LABEL_NAME, Ctl::Text, "显示人员名称", 12, 12, 80, 12},
    {W::IDC_NAME_PRIVATE, Ctl::Radio, "隐私保护", 24, 30, 60, 12, zo::CS_GROUP},
    {W::IDC_NAME_FULL, Ctl::Radio, "全显示", 90, 30, 60, 12},
    {W::IDC_NAME_HIDDEN, Ctl::Radio, "不显示", 156, 30, 60, 12},
    {W::IDC_LABEL_PICTURE, Ctl::Text, "显示人员照片", 12, 54, 80, 12},
    {W::IDC_PICTURE_LIBRARY, Ctl::Radio, "底库照片", 24, 72, 60, 12, zo::CS_GROUP},
    {W::IDC_PICTURE_CAPTURE, Ctl::Radio, "抓拍照片", 90, 72, 60, 12},
    {W::IDC_PICTURE_HIDDEN, Ctl::Radio, "不显示", 156, 72, 60, 12},
    {W::IDC_RESTORE, Ctl::OwnerDrawButton, "恢复默认", 250, 236, 70, 18},
};
// clang-format on
const zo::DialogTemplate kTemplate =
    zo::MakeTemplate(W::IDD, "", 332, 260, "MS Shell Dlg", 9, zo::DS_CHILD, kControls);
const zo::ControlSkin kSkins[] = {zo::ColorButtonSkin(W::IDC_RESTORE, kPageButtonFace)};

}  // namespace

// The entity is borrowed, not copied: it is read at each Show and written at Save, so it must
// remain valid between them.
CPrivacySettingWnd::CPrivacySettingWnd(PrivacySettingEntity* entity, QWidget* parent)
    : CParameterPage(kTemplate, parent), m_entity(entity) {
    SetSkins(kSkins);
}

bool CPrivacySettingWnd::OnInitDialog() {
    SetFont({IDC_LABEL_NAME, IDC_LABEL_PICTURE}, zo::MakeFont("新宋体", 110));
    SetFont({IDC_NAME_PRIVATE, IDC_NAME_FULL, IDC_NAME_HIDDEN, IDC_PICTURE_LIBRARY,
             IDC_PICTURE_CAPTURE, IDC_PICTURE_HIDDEN, IDC_RESTORE},
            zo::MakeFont("新宋体", 90));
    BindCommand(IDC_RESTORE, zo::Notify::Clicked, [this] { RestoreDefaults(); });
    return true;
}

int CPrivacySettingWnd::Fill() {
    Show(false);
    return 0;
}

// Only the radio buttons change; the entity receives the defaults when Save runs.
int CPrivacySettingWnd::RestoreDefaults() {
    Show(true);
    return 0;
}

void CPrivacySettingWnd::Show(bool defaults) {
    if (!m_entity) return;
    // Turns a stored value into a radio button by adding it to the first id of the group, so the
    // three ids of a group must stay consecutive and in value order. For the name group, 1 gives
    // 1042 + 1 = 1043, the full display. A value above 2 has no button and leaves the group as it
    // stands.
    auto select = [&](int first, const SwitchItem& item) {
        const int v = defaults ? item.defaultValue : item.value;
        if (v <= 2) CheckRadioButton(first, first + 2, first + v);
    };
    select(IDC_NAME_PRIVATE, m_entity->showPersonName);
    select(IDC_PICTURE_LIBRARY, m_entity->showPassPicture);
}

int CPrivacySettingWnd::Save() {
    if (!m_entity) return 0;
    // The inverse of the mapping in Show: the offset of the checked button from the first id is
    // the stored value. With 1047 checked in the picture group, the result is 1047 - 1045 = 2.
    auto selected = [&](int first) -> std::uint8_t {
        for (int i = 0; i < 3; ++i) {
            if (IsDlgButtonChecked(first + i)) return static_cast<std::uint8_t>(i);
        }
        // This value lies above 2, so Show does not mistake it for one of the three choices when
        // it is read back.
        return kNoChoice;
    };
    // Only the current values are replaced, so the defaults stay available to RestoreDefaults.
    m_entity->showPersonName.value = selected(IDC_NAME_PRIVATE);
    m_entity->showPassPicture.value = selected(IDC_PICTURE_LIBRARY);
    return 0;
}
