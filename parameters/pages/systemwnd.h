// Page 6 of the configuration window (dialog 172): the scheduled restart, sleep, and the
// firmware's network debugging switch.
#pragma once

#include "parameters/pages/parameterpage.h"
#include "parameters/panelparams.h"

class CSystemWnd : public CParameterPage {
public:
    enum : int {
        IDD = 172,
        IDC_TITLE_RESTART = 1000,
        IDC_TITLE_SLEEP = 1001,
        IDC_LABEL_SLEEP_TIME = 1002,
        IDC_TITLE_FIRMWARE = 1003,
        IDC_SLEEP_TIME = 1004,
        IDC_LABEL_RESTART_TIME = 1006,
        IDC_RESTORE_RESTART = 1018,
        IDC_RESTORE_SLEEP = 1019,
        IDC_RESTORE_FIRMWARE = 1020,
        IDC_RESTART = 1039,
        IDC_FACE_WAKE = 1040,
        IDC_ADB = 1041,
        IDC_RESTART_TIME = 1044,
    };

    // The records of the restart, sleep and ROM entities; not owned.
    CSystemWnd(RestartManagerEntity* restart, SleepManagerEntity* sleep, RomSettingEntity* rom,
               QWidget* parent = nullptr);

    int Fill() override;
    // All three sections at their defaults.
    int RestoreDefaults() override;
    int Save() override;

    void ShowRestart(bool defaults);
    void ShowSleep(bool defaults);
    void ShowFirmware(bool defaults);

protected:
    bool OnInitDialog() override;

private:
    RestartManagerEntity* m_restart;
    SleepManagerEntity* m_sleep;
    RomSettingEntity* m_rom;
};
