// The temperature page.
#include "parameters/pages/temperaturesettingwnd.h"

#include "platform/fonts.h"
#include "platform/uiseam.h"

namespace {
using zo::ControlSpec;
using zo::Ctl;
using W = CTemperatureSettingWnd;

// clang-format off
const ControlSpec kControls[] = {
    {W::IDC_LABEL_MODE, Ctl::Text, "测试模式", 12, 12, 80, 12},
    {W::IDC_MODE_OFF, Ctl::Radio, "关闭测温", 24, 30, 70, 12, zo::CS_GROUP},
    {W::IDC_MODE_QUICK, Ctl::Radio, "快速测温模式", 100, 30, 80, 12},
    {W::IDC_MODE_IDENTITY, Ctl::Radio, "身份核验测试模式", 186, 30, 100, 12},
    {W::IDC_FORBID, Ctl::CheckBox, "提问超标禁止开门", 24, 50, 120, 12},
    {W::IDC_LABEL_UPPER, Ctl::Text, "测温报警阈值(上限)", 24, 70, 100, 12},
    {W::IDC_UPPER, Ctl::Edit, "", 128, 68, 60, 14, zo::CS_FLOAT},
    {W::IDC_LABEL_LOWER, Ctl::Text, "测温报警阈值(下限)", 24, 90, 100, 12},
    {W::IDC_LOWER, Ctl::Edit, "", 128, 88, 60, 14, zo::CS_FLOAT},
    {W::IDC_LABEL_COMPENSATION, Ctl::Text, "测温补偿", 24, 110, 100, 12},
    {W::IDC_COMPENSATION, Ctl::Edit, "", 128, 108, 60, 14, zo::CS_FLOAT},
    {W::IDC_LABEL_INTERVAL, Ctl::Text, "可视对讲测温时间间隔(秒)", 24, 130, 100, 12},
    {W::IDC_INTERVAL, Ctl::Edit, "", 128, 128, 60, 14, zo::CS_NUMBER},
    {W::IDC_RESTORE, Ctl::OwnerDrawButton, "恢复默认", 250, 236, 70, 18},
};
// clang-format on
const zo::DialogTemplate kTemplate =
    zo::MakeTemplate(W::IDD, "", 332, 260, "MS Shell Dlg", 9, zo::DS_CHILD, kControls);
const zo::ControlSkin kSkins[] = {zo::ColorButtonSkin(W::IDC_RESTORE, kPageButtonFace)};

}  // namespace

// The pointer is kept for the life of the page, and both Show and Save go through it; the entity
// is not copied or freed here.
CTemperatureSettingWnd::CTemperatureSettingWnd(TemperatureSettingEntity* entity, QWidget* parent)
    : CParameterPage(kTemplate, parent), m_entity(entity) {
    SetSkins(kSkins);
}

bool CTemperatureSettingWnd::OnInitDialog() {
    SetFont({IDC_LABEL_MODE}, zo::MakeFont("新宋体", 110));
    SetFont({IDC_MODE_OFF, IDC_MODE_QUICK, IDC_MODE_IDENTITY, IDC_FORBID, IDC_LABEL_UPPER,
             IDC_LABEL_LOWER, IDC_LABEL_COMPENSATION, IDC_LABEL_INTERVAL, IDC_RESTORE},
            zo::MakeFont("新宋体", 90));
    BindCommand(IDC_RESTORE, zo::Notify::Clicked, [this] { RestoreDefaults(); });
    return true;
}

int CTemperatureSettingWnd::Fill() {
    Show(false);
    return 0;
}

// Fills the controls with the defaults and leaves the entity unchanged until Save.
int CTemperatureSettingWnd::RestoreDefaults() {
    Show(true);
    return 0;
}

// The common path of Fill and RestoreDefaults. It reads the entity and writes only controls;
// without an entity the page stays as it is.
void CTemperatureSettingWnd::Show(bool defaults) {
    if (!m_entity) return;
    const TemperatureSettingEntity& e = *m_entity;
    const int mode = defaults ? e.temperatureMode.defaultValue : e.temperatureMode.value;
    // The mode is an offset from the first radio id, so the three ids must stay consecutive: mode
    // 2 gives 1043 + 2 = 1045, the identity check. A mode above 2 has no button, and the selection
    // is left alone.
    if (mode <= 2) CheckRadioButton(IDC_MODE_OFF, IDC_MODE_IDENTITY, IDC_MODE_OFF + mode);
    Check(IDC_FORBID,
          defaults ? e.temperatureForbidSwitch.defaultValue : e.temperatureForbidSwitch.value);
    // Generic, because the items it serves are of different types; each call returns the type of
    // the item's own value, so floats are not forced through an integer.
    auto f = [&](const auto& item) { return defaults ? item.defaultValue : item.value; };
    SetDlgItemFloat(IDC_UPPER, f(e.temperatureUpperLimit), 2);
    SetDlgItemFloat(IDC_LOWER, f(e.temperatureLowerLimit), 2);
    SetDlgItemFloat(IDC_COMPENSATION, f(e.temperatureCompensation), 2);
    SetDlgItemInt(IDC_INTERVAL, f(e.temperatureInterval));
}

// Returns 0 when everything was stored and -1 without an entity or with a compensation outside its
// range. The compensation and the interval are written last, after that check.
int CTemperatureSettingWnd::Save() {
    if (!m_entity) return -1;
    TemperatureSettingEntity& e = *m_entity;
    // With no button checked the mode stays 0, which is measuring switched off. The privacy page
    // differs: it stores a separate value for an empty group.
    std::uint8_t mode = 0;
    for (int i = 0; i < 3; ++i) {
        // Reverses the offset used by Show, so both depend on the same order of the radio ids.
        if (IsDlgButtonChecked(IDC_MODE_OFF + i)) {
            mode = static_cast<std::uint8_t>(i);
            break;
        }
    }
    e.temperatureMode.value = mode;
    e.temperatureForbidSwitch.value = Checked(IDC_FORBID);
    e.temperatureUpperLimit.value = TextFloat(IDC_UPPER);
    e.temperatureLowerLimit.value = TextFloat(IDC_LOWER);
    const float compensation = TextFloat(IDC_COMPENSATION);
    const FloatRangeItem& range = e.temperatureCompensation;
    // Written as a negated "inside the range" test on purpose: a NaN fails every comparison and is
    // therefore refused, whereas testing for below the minimum or above the maximum would let it
    // through. Both ends of the range are accepted.
    if (!(range.min <= compensation && compensation <= range.max)) {
        // Passing MB_OK replaces the default flags of Error, so this box appears without the error
        // icon.
        Error(Format("无效输入,最小值:%.2f; 最大值:%.2f", range.min, range.max), zo::MB_OK);
        return -1;
    }
    e.temperatureCompensation.value = compensation;
    e.temperatureInterval.value = static_cast<std::uint8_t>(TextInt(IDC_INTERVAL));
    return 0;
}
