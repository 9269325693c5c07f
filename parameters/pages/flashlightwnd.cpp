// The fill-light page.
#include "parameters/pages/flashlightwnd.h"

#include <QTime>

#include "platform/fonts.h"

namespace {
using zo::ControlSpec;
using zo::Ctl;
using W = CFlashLightWnd;

// clang-format off
const ControlSpec kControls[] = {
    {W::IDC_LIGHT, Ctl::CheckBox, "补光灯(白光)", 12, 10, 100, 12},
    {W::IDC_LABEL_PERIOD, Ctl::Text, "补光灯开启时间段", 24, 30, 80, 12},
    {W::IDC_PERIOD_START, Ctl::DateTime, "", 106, 28, 56, 14, zo::CS_TIME},
    {W::IDC_PERIOD_DASH, Ctl::Text, "-", 164, 30, 8, 12, zo::CS_CENTER},
    {W::IDC_PERIOD_END, Ctl::DateTime, "", 174, 28, 56, 14, zo::CS_TIME},
    {W::IDC_LINE_WORK, Ctl::StaticLine, "", 24, 48, 296, 1},
    {W::IDC_LABEL_BRIGHTNESS, Ctl::Text, "工作时补光灯亮度", 24, 56, 80, 12},
    {W::IDC_BRIGHTNESS, Ctl::Slider, "", 106, 54, 170, 16},
    {W::IDC_BRIGHTNESS_NUMBER, Ctl::Text, "", 280, 56, 30, 12},
    {W::IDC_LINE_SLEEP, Ctl::StaticLine, "", 24, 76, 296, 1},
    {W::IDC_SLEEP_ON, Ctl::CheckBox, "休眠时补光灯常亮", 24, 84, 100, 12},
    {W::IDC_LABEL_SLEEP_BRIGHTNESS, Ctl::Text, "休眠时补光灯亮度", 24, 104, 80, 12},
    {W::IDC_SLEEP_BRIGHTNESS, Ctl::Slider, "", 106, 102, 170, 16},
    {W::IDC_SLEEP_BRIGHTNESS_NUMBER, Ctl::Text, "", 280, 104, 30, 12},
    {W::IDC_RESTORE, Ctl::OwnerDrawButton, "恢复默认", 250, 236, 70, 18},
};
// clang-format on
const zo::DialogTemplate kTemplate =
    zo::MakeTemplate(W::IDD, "", 332, 260, "MS Shell Dlg", 9, zo::DS_CHILD, kControls);
// The colour of the restore button comes from the constant shared by all the pages, so a change
// there recolours this button with the others.
const zo::ControlSkin kSkins[] = {
    zo::SliderSkin(W::IDC_BRIGHTNESS),
    zo::SliderSkin(W::IDC_SLEEP_BRIGHTNESS),
    zo::ColorButtonSkin(W::IDC_RESTORE, kPageButtonFace),
};

}  // namespace

// The page keeps the pointer and copies nothing: Show reads through it and Save writes through it,
// so the entity has to stay alive as long as either can be called. A null pointer is accepted and
// makes both do nothing.
CFlashLightWnd::CFlashLightWnd(FlashLightEntity* entity, QWidget* parent)
    : CParameterPage(kTemplate, parent), m_entity(entity) {
    SetSkins(kSkins);
}

// Prepares the controls once; the values come later through Show. The slider ranges belong here
// because Show depends on them: it sets a position and then reads back what the slider accepted.
bool CFlashLightWnd::OnInitDialog() {
    SetFont({IDC_LIGHT}, zo::MakeFont("新宋体", 110));
    SetFont({IDC_LABEL_PERIOD, IDC_LABEL_BRIGHTNESS, IDC_BRIGHTNESS_NUMBER,
             IDC_LABEL_SLEEP_BRIGHTNESS, IDC_SLEEP_BRIGHTNESS_NUMBER, IDC_SLEEP_ON, IDC_RESTORE},
            zo::MakeFont("新宋体", 90));
    SetRange(IDC_BRIGHTNESS, 0, kBrightnessMax);
    SetRange(IDC_SLEEP_BRIGHTNESS, 0, kBrightnessMax);
    using zo::Notify;
    // A click only shows or hides the dependent controls. The entity does not learn of the new
    // state until Save reads the check box.
    BindCommand(IDC_LIGHT, Notify::Clicked, [this] { ShowSection(IsDlgButtonChecked(IDC_LIGHT)); });
    // The label is refreshed from the slider on each scroll; Show does the same after it moves the
    // slider itself. Both take the number from GetPos, so the label cannot drift from what Save
    // will store.
    BindCommand(IDC_BRIGHTNESS, Notify::Scroll,
                [this] { SetDlgItemInt(IDC_BRIGHTNESS_NUMBER, GetPos(IDC_BRIGHTNESS)); });
    BindCommand(IDC_SLEEP_BRIGHTNESS, Notify::Scroll, [this] {
        SetDlgItemInt(IDC_SLEEP_BRIGHTNESS_NUMBER, GetPos(IDC_SLEEP_BRIGHTNESS));
    });
    BindCommand(IDC_RESTORE, Notify::Clicked, [this] { RestoreDefaults(); });
    return true;
}

// Covers every control except the light's own check box and the restore button, which must stay
// reachable while the light is off. A control added to the section has to be listed here too, or
// it stays visible when the rest is hidden.
void CFlashLightWnd::ShowSection(bool show) {
    ShowIds({IDC_LABEL_PERIOD, IDC_PERIOD_START, IDC_PERIOD_END, IDC_PERIOD_DASH,
             IDC_LABEL_BRIGHTNESS, IDC_BRIGHTNESS_NUMBER, IDC_BRIGHTNESS, IDC_LINE_WORK,
             IDC_SLEEP_ON, IDC_LINE_SLEEP, IDC_LABEL_SLEEP_BRIGHTNESS,
             IDC_SLEEP_BRIGHTNESS_NUMBER, IDC_SLEEP_BRIGHTNESS},
            show);
}

int CFlashLightWnd::Fill() {
    Show(false);
    return 0;
}

// Puts the defaults into the controls only. The entity keeps its current values until Save, so a
// restore that is not saved changes nothing in it.
int CFlashLightWnd::RestoreDefaults() {
    Show(true);
    return 0;
}

// Serves both Fill and RestoreDefaults, so the two cannot differ in which controls they set. The
// flag only selects which half of each item, current or default, is shown.
void CFlashLightWnd::Show(bool defaults) {
    if (!m_entity) return;
    const FlashLightEntity& e = *m_entity;
    // Two pickers are needed because switches and ranges are different item types; the choice they
    // make is the same.
    auto v = [&](const SwitchItem& item) { return defaults ? item.defaultValue : item.value; };
    auto r = [&](const RangeItem& item) { return defaults ? item.defaultValue : item.value; };
    Check(IDC_LIGHT, v(e.flashLightSwitch));
    // Sets the visibility from the same value as the check box, as the click handler does when the
    // operator toggles it.
    ShowSection(v(e.flashLightSwitch) != 0);
    const ClockTime& s = e.flashLightOpenPeriod.start;
    const ClockTime& t = e.flashLightOpenPeriod.end;
    // Hour and minute carry separate defaults, so the flag is applied to each of them.
    SetDlgItemHourMinute(IDC_PERIOD_START, defaults ? s.defaultHour : s.hour,
                         defaults ? s.defaultMinute : s.minute);
    SetDlgItemHourMinute(IDC_PERIOD_END, defaults ? t.defaultHour : t.hour,
                         defaults ? t.defaultMinute : t.minute);
    // A brightness beyond the slider shows (and saves) the slider's end.
    SetPos(IDC_BRIGHTNESS, r(e.flashLightBrightness));
    // The number is read back from the slider instead of taken from the entity. A stored 300 would
    // put the slider at its end, 255, and the label then says 255 as well.
    SetDlgItemInt(IDC_BRIGHTNESS_NUMBER, GetPos(IDC_BRIGHTNESS));
    Check(IDC_SLEEP_ON, v(e.flashLightSleepSwitch));
    SetPos(IDC_SLEEP_BRIGHTNESS, r(e.flashLightSleepBrightness));
    SetDlgItemInt(IDC_SLEEP_BRIGHTNESS_NUMBER, GetPos(IDC_SLEEP_BRIGHTNESS));
}

// Writes the current values and leaves the defaults alone, so a later restore still finds them.
// The hidden controls are read too: switching the light off does not discard its period or
// brightness. Without an entity there is nothing to store, which counts as success here.
int CFlashLightWnd::Save() {
    if (!m_entity) return 0;
    FlashLightEntity& e = *m_entity;
    e.flashLightSwitch.value = Checked(IDC_LIGHT);
    const QTime start = GetDlgItemTime(IDC_PERIOD_START).time();
    const QTime end = GetDlgItemTime(IDC_PERIOD_END).time();
    // Hours run to 23 and minutes to 59 in a valid QTime, so both fit in eight bits. Seconds are
    // not kept.
    e.flashLightOpenPeriod.start.hour = static_cast<std::uint8_t>(start.hour());
    e.flashLightOpenPeriod.start.minute = static_cast<std::uint8_t>(start.minute());
    e.flashLightOpenPeriod.end.hour = static_cast<std::uint8_t>(end.hour());
    e.flashLightOpenPeriod.end.minute = static_cast<std::uint8_t>(end.minute());
    e.flashLightBrightness.value = GetPos(IDC_BRIGHTNESS);
    e.flashLightSleepSwitch.value = Checked(IDC_SLEEP_ON);
    e.flashLightSleepBrightness.value = GetPos(IDC_SLEEP_BRIGHTNESS);
    return 0;
}
