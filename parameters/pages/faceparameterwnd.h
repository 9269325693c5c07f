// Page 0 of the configuration window (dialog 154): liveness, comparison interval, the quality,
// sharpness and matching thresholds, the smallest face, mask detection and the ROI.
#pragma once

#include "parameters/pages/parameterpage.h"
#include "parameters/panelparams.h"

class CFaceParameterWnd : public CParameterPage {
public:
    enum : int {
        IDD = 154,
        IDC_LABEL_LEVEL = 1000,
        IDC_LABEL_PERIOD = 1001,
        IDC_LABEL_INTERVAL = 1002,
        IDC_LABEL_QUALITY = 1003,
        IDC_INTERVAL = 1004,
        IDC_QUALITY = 1005,
        IDC_DEFINITION = 1006,
        IDC_THRESHOLD = 1007,
        IDC_THRESHOLD_CARD = 1008,
        IDC_MIN_FACE = 1009,
        IDC_MASK_THRESHOLD = 1010,
        IDC_ROI_WIDTH = 1011,
        IDC_ROI_HEIGHT = 1012,
        IDC_RESTORE = 1018,
        IDC_LABEL_DEFINITION = 1021,
        IDC_LABEL_THRESHOLD = 1033,
        IDC_LABEL_THRESHOLD_CARD = 1034,
        IDC_LABEL_MIN_FACE = 1036,
        IDC_LIVE = 1039,
        IDC_MASK = 1040,
        IDC_LEVEL = 1041,
        IDC_NO_MASK_FORBID = 1042,
        IDC_ROI = 1043,
        IDC_PERIOD_START = 1044,
        IDC_PERIOD_END = 1045,
        IDC_LABEL_MASK_THRESHOLD = 1058,
        IDC_LABEL_ROI_WIDTH = 1061,
        IDC_LABEL_ROI_HEIGHT = 1062,
    };

    // entity: edited in place, not owned; outlives the page.
    CFaceParameterWnd(AlgoParamsEntity* entity, QWidget* parent = nullptr);

    int Fill() override;
    int RestoreDefaults() override;
    int Save() override;

protected:
    bool OnInitDialog() override;

private:
    void Show(bool defaults);

    AlgoParamsEntity* m_entity;
};
