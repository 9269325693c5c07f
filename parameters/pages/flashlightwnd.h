// Page 5 of the configuration window (dialog 170): the white fill light, its period and its
// brightness at work and asleep.
#pragma once

#include "parameters/pages/parameterpage.h"
#include "parameters/panelparams.h"

class CFlashLightWnd : public CParameterPage {
public:
    enum : int {
        IDD = 170,
        IDC_LABEL_PERIOD = 1000,
        IDC_LABEL_BRIGHTNESS = 1001,
        IDC_BRIGHTNESS_NUMBER = 1002,
        IDC_LABEL_SLEEP_BRIGHTNESS = 1003,
        IDC_SLEEP_BRIGHTNESS_NUMBER = 1006,
        IDC_PERIOD_DASH = 1008,
        IDC_LINE_WORK = 1009,
        IDC_LINE_SLEEP = 1010,
        IDC_RESTORE = 1018,
        IDC_LIGHT = 1039,
        IDC_SLEEP_ON = 1040,
        IDC_PERIOD_START = 1044,
        IDC_PERIOD_END = 1045,
        IDC_BRIGHTNESS = 1066,
        IDC_SLEEP_BRIGHTNESS = 1067,
        kBrightnessMax = 255,
    };

    CFlashLightWnd(FlashLightEntity* entity, QWidget* parent = nullptr);

    int Fill() override;
    int RestoreDefaults() override;
    // Never fails.
    int Save() override;

protected:
    bool OnInitDialog() override;

private:
    void Show(bool defaults);
    void ShowSection(bool show);

    FlashLightEntity* m_entity;
};
