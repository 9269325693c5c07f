// The system maintenance page.
#include "parameters/pages/systemwnd.h"

#include <QTime>

#include "platform/fonts.h"
#include "platform/uiseam.h"

namespace {
using zo::ControlSpec;
using zo::Ctl;
using W = CSystemWnd;

// clang-format off
const ControlSpec kControls[] = {
    {W::IDC_TITLE_RESTART, Ctl::Text, "定时重启", 12, 10, 80, 12},
    {W::IDC_RESTART, Ctl::CheckBox, "定时重启", 24, 28, 80, 12},
    {W::IDC_LABEL_RESTART_TIME, Ctl::Text, "每天重启时间", 110, 28, 60, 12},
    {W::IDC_RESTART_TIME, Ctl::DateTime, "", 172, 26, 56, 14, zo::CS_TIME},
    {W::IDC_RESTORE_RESTART, Ctl::OwnerDrawButton, "恢复默认", 250, 24, 70, 18},
    {W::IDC_TITLE_SLEEP, Ctl::Text, "休眠设置", 12, 56, 80, 12},
    {W::IDC_FACE_WAKE, Ctl::CheckBox, "人脸唤醒", 24, 74, 80, 12},
    {W::IDC_LABEL_SLEEP_TIME, Ctl::Text, "休眠时间(范围为10-300s)", 24, 92, 110, 12},
    {W::IDC_SLEEP_TIME, Ctl::Edit, "", 136, 90, 60, 14, zo::CS_NUMBER},
    {W::IDC_RESTORE_SLEEP, Ctl::OwnerDrawButton, "恢复默认", 250, 88, 70, 18},
    {W::IDC_TITLE_FIRMWARE, Ctl::Text, "固件设置", 12, 120, 80, 12},
    {W::IDC_ADB, Ctl::CheckBox, "允许网络ADB调试", 24, 138, 100, 12},
    {W::IDC_RESTORE_FIRMWARE, Ctl::OwnerDrawButton, "恢复默认", 250, 134, 70, 18},
};
// clang-format on
const zo::DialogTemplate kTemplate =
    zo::MakeTemplate(W::IDD, "", 332, 260, "MS Shell Dlg", 9, zo::DS_CHILD, kControls);
const zo::ControlSkin kSkins[] = {
    zo::ColorButtonSkin(W::IDC_RESTORE_RESTART, kPageButtonFace),
    zo::ColorButtonSkin(W::IDC_RESTORE_SLEEP, kPageButtonFace),
    zo::ColorButtonSkin(W::IDC_RESTORE_FIRMWARE, kPageButtonFace),
};

}  // namespace

// The three records are independent and borrowed. Each Show function checks just the one it needs,
// so a page with a missing record can still display the others, while Save requires all three.
CSystemWnd::CSystemWnd(RestartManagerEntity* restart, SleepManagerEntity* sleep,
                       RomSettingEntity* rom, QWidget* parent)
    : CParameterPage(kTemplate, parent), m_restart(restart), m_sleep(sleep), m_rom(rom) {
    SetSkins(kSkins);
}

bool CSystemWnd::OnInitDialog() {
    SetFont({IDC_TITLE_RESTART, IDC_TITLE_SLEEP, IDC_TITLE_FIRMWARE}, zo::MakeFont("新宋体", 110));
    SetFont({IDC_RESTART, IDC_LABEL_RESTART_TIME, IDC_FACE_WAKE, IDC_LABEL_SLEEP_TIME, IDC_ADB,
             IDC_RESTORE_RESTART, IDC_RESTORE_SLEEP, IDC_RESTORE_FIRMWARE},
            zo::MakeFont("新宋体", 90));
    using zo::Notify;
    // Keeps the time and its label visible only while the restart is ticked. Nothing is stored
    // here; Save reads the box later.
    BindCommand(IDC_RESTART, Notify::Clicked, [this] {
        const bool on = IsDlgButtonChecked(IDC_RESTART);
        ShowIds({IDC_LABEL_RESTART_TIME, IDC_RESTART_TIME}, on);
    });
    // Each button resets its own section and leaves edits in the other two alone, unlike
    // RestoreDefaults, which resets all three.
    BindCommand(IDC_RESTORE_RESTART, Notify::Clicked, [this] { ShowRestart(true); });
    BindCommand(IDC_RESTORE_SLEEP, Notify::Clicked, [this] { ShowSleep(true); });
    BindCommand(IDC_RESTORE_FIRMWARE, Notify::Clicked, [this] { ShowFirmware(true); });
    return true;
}

// Shows the current or the default restart settings without changing the record. With no record
// the section keeps whatever it shows.
void CSystemWnd::ShowRestart(bool defaults) {
    if (!m_restart) return;
    const RestartManagerEntity& e = *m_restart;
    const std::uint8_t on =
        defaults ? e.scheduledRestartSwitch.defaultValue : e.scheduledRestartSwitch.value;
    Check(IDC_RESTART, on);
    const ClockTime& t = e.scheduledRestartTime;
    // The default time consists of its own hour and minute fields, so both are picked by the flag.
    SetDlgItemHourMinute(IDC_RESTART_TIME, defaults ? t.defaultHour : t.hour,
                         defaults ? t.defaultMinute : t.minute);
    ShowIds({IDC_LABEL_RESTART_TIME, IDC_RESTART_TIME}, on == 1);
}

// The sleep time is displayed as the record holds it, without a range check; the limits are
// applied when Save reads the edit.
void CSystemWnd::ShowSleep(bool defaults) {
    if (!m_sleep) return;
    const SleepManagerEntity& e = *m_sleep;
    Check(IDC_FACE_WAKE, defaults ? e.sleepWakeUpMode.defaultValue : e.sleepWakeUpMode.value);
    SetDlgItemInt(IDC_SLEEP_TIME, defaults ? e.sleepTime.defaultValue : e.sleepTime.value);
}

void CSystemWnd::ShowFirmware(bool defaults) {
    if (!m_rom) return;
    Check(IDC_ADB,
          defaults ? m_rom->networkAdbSwitch.defaultValue : m_rom->networkAdbSwitch.value);
}

// Loads the current values of the sections. The order does not matter, since each function touches
// only its own controls and record.
int CSystemWnd::Fill() {
    ShowRestart(false);
    ShowSleep(false);
    ShowFirmware(false);
    return 0;
}

// Changes the controls only; the records take the defaults once Save succeeds.
int CSystemWnd::RestoreDefaults() {
    ShowRestart(true);
    ShowSleep(true);
    ShowFirmware(true);
    return 0;
}

// Moves the controls into the three records and returns 0, or -1 when a record is absent or the
// sleep time is refused. The caller has to test the result, because the sleep time and the
// debugging switch are written only after the range check has passed.
int CSystemWnd::Save() {
    // Tested before the first write, so a missing record leaves the other two untouched.
    if (!m_restart || !m_sleep || !m_rom) return -1;
    m_restart->scheduledRestartSwitch.value = Checked(IDC_RESTART);
    // Only the hour and minute are taken; a valid QTime keeps them within 23 and 59, so the
    // narrowing loses nothing.
    const QTime time = GetDlgItemTime(IDC_RESTART_TIME).time();
    m_restart->scheduledRestartTime.hour = static_cast<std::uint8_t>(time.hour());
    m_restart->scheduledRestartTime.minute = static_cast<std::uint8_t>(time.minute());
    m_sleep->sleepWakeUpMode.value = Checked(IDC_FACE_WAKE);
    const int sleepTime = TextInt(IDC_SLEEP_TIME);
    const RangeItem& range = m_sleep->sleepTime;
    // The limits come from the record, not from the range printed in the label, so the two have to
    // be kept in step. Both ends are allowed: with limits of 10 and 300, 10 and 300 pass while 9
    // and 301 are refused. An empty edit reads as 0 and is refused whenever the minimum is above
    // 0.
    if (sleepTime < range.min || sleepTime > range.max) {
        // The message quotes the same limits the test used, so the operator sees the range that
        // really applies.
        Error(Format("无效的输入, 最小值:%d; 最大值:%d", range.min, range.max));
        return -1;
    }
    m_sleep->sleepTime.value = sleepTime;
    m_rom->networkAdbSwitch.value = Checked(IDC_ADB);
    return 0;
}
