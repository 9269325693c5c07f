// Page 2 of the configuration window (dialog 158): the verification mode among those the device
// offers, and the server, multi-person and QR code switches.
#pragma once

#include <cstdint>
#include <vector>

#include "parameters/pages/parameterpage.h"
#include "parameters/panelparams.h"

class CompareParameterWnd : public CParameterPage {
public:
    enum : int {
        IDD = 158,
        IDC_LABEL_MODE = 1000,
        IDC_RESTORE = 1018,
        IDC_SERVER = 1039,
        IDC_MULTI_PERSON = 1040,
        IDC_MODE = 1041,
        IDC_QRCODE = 1042,
    };

    CompareParameterWnd(CompareModelEntity* entity, QWidget* parent = nullptr);

    int Fill() override;
    int RestoreDefaults() override;
    // Never fails.
    int Save() override;

protected:
    bool OnInitDialog() override;

private:
    void Show(bool defaults);

    CompareModelEntity* m_entity;
    std::vector<std::uint8_t> m_codes;  // the code of each entry of the mode list
};
