// Page 8 of the configuration window (dialog 176): the temperature mode, the alarm limits and
// ban, the compensation and the intercom measuring interval.
#pragma once

#include "parameters/pages/parameterpage.h"
#include "parameters/panelparams.h"

class CTemperatureSettingWnd : public CParameterPage {
public:
    enum : int {
        IDD = 176,
        IDC_LABEL_MODE = 1000,
        IDC_LABEL_UPPER = 1001,
        IDC_LABEL_LOWER = 1002,
        IDC_LABEL_COMPENSATION = 1003,
        IDC_UPPER = 1004,
        IDC_LOWER = 1005,
        IDC_LABEL_INTERVAL = 1007,
        IDC_INTERVAL = 1008,
        IDC_COMPENSATION = 1013,
        IDC_RESTORE = 1018,
        IDC_FORBID = 1042,
        IDC_MODE_OFF = 1043,
        IDC_MODE_QUICK = 1044,
        IDC_MODE_IDENTITY = 1045,
    };

    CTemperatureSettingWnd(TemperatureSettingEntity* entity, QWidget* parent = nullptr);

    int Fill() override;
    int RestoreDefaults() override;
    int Save() override;

protected:
    bool OnInitDialog() override;

private:
    void Show(bool defaults);

    TemperatureSettingEntity* m_entity;
};
