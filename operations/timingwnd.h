// The time dialog (139, "设备校时"): NTP or a picked date and time (the PC's clock at a press of
// "同步PC时间"), and whether the devices prefer their platform's time.
#pragma once

#include "operations/timingrequest.h"
#include "platform/dialog.h"

class CTimingWnd : public zo::ZoDialog {
public:
    enum : int {
        IDD = 139,
        IDC_LABEL_TIME = 1008,
        IDC_PC_TIME = 1018,
        IDC_PLATFORM_TIME = 1039,
        IDC_NTP = 1042,
        IDC_MANUAL = 1043,
        IDC_DATE = 1044,
        IDC_TIME = 1054,
    };

    // setting (not owned, outlives the dialog) is filled when DoModal returns IDOK.
    explicit CTimingWnd(TimingSetting* setting, QWidget* parent = nullptr);

    // The number of devices to synchronise, named in the confirmation (0: not named).
    void SetDeviceCount(int count) { m_count = count; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    int m_count = 0;
    void SetManual(bool manual);
    void OnPcTime();

    TimingSetting* m_setting;
};
