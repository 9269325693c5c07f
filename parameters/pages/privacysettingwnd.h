// Page 7 of the configuration window (dialog 174): how the panel shows a person's name and
// photo after a pass.
#pragma once

#include "parameters/pages/parameterpage.h"
#include "parameters/panelparams.h"

class CPrivacySettingWnd : public CParameterPage {
public:
    enum : int {
        IDD = 174,
        IDC_LABEL_NAME = 1000,
        IDC_LABEL_PICTURE = 1001,
        IDC_RESTORE = 1018,
        IDC_NAME_PRIVATE = 1042,
        IDC_NAME_FULL = 1043,
        IDC_NAME_HIDDEN = 1044,
        IDC_PICTURE_LIBRARY = 1045,
        IDC_PICTURE_CAPTURE = 1046,
        IDC_PICTURE_HIDDEN = 1047,
        // Stored for a group without a selected radio.
        kNoChoice = 255,
    };

    CPrivacySettingWnd(PrivacySettingEntity* entity, QWidget* parent = nullptr);

    int Fill() override;
    int RestoreDefaults() override;
    // Never fails.
    int Save() override;

protected:
    bool OnInitDialog() override;

private:
    void Show(bool defaults);

    PrivacySettingEntity* m_entity;
};
