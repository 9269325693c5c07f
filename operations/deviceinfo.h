// The details dialog (147, "设备信息"): a read-only view of one device record on a white client
// area. It has no buttons: the close box or Escape ends it.
#pragma once

#include "platform/dialog.h"

struct SVelmoraDevice;

class CDeviceInfo : public zo::ZoDialog {
public:
    enum : int {
        IDD = 147,
        IDC_HEADING_BASIC = 1000,
        IDC_HEADING_NETWORK = 1001,
        IDC_VALUE_NAME = 1060,
        IDC_VALUE_MODEL = 1046,
        IDC_VALUE_SN = 1047,
        IDC_VALUE_SOFT = 1048,
        IDC_VALUE_HARD = 1059,
        IDC_VALUE_ARITHMETIC = 1049,
        IDC_VALUE_MODEL_VERSION = 1050,
        IDC_VALUE_AUTHORIZATION = 1051,
        IDC_VALUE_IP = 1052,
        IDC_VALUE_MASK = 1053,
        IDC_VALUE_GATEWAY = 1054,
        IDC_VALUE_DNS1 = 1055,
        IDC_VALUE_DNS2 = 1056,
        IDC_VALUE_MAC = 1057,
        IDC_VALUE_4G = 1058,
    };

    // device (not owned, may be null: the values stay empty) must outlive the dialog.
    explicit CDeviceInfo(const SVelmoraDevice* device, QWidget* parent = nullptr);

protected:
    bool OnInitDialog() override;

private:
    const SVelmoraDevice* m_device;
};
