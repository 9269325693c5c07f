// Page 1 of the configuration window (dialog 156): standalone or networked work, the transport
// protocol, the platform's key, secret and addresses, and its access-time switch.
#pragma once

#include "parameters/pages/parameterpage.h"
#include "parameters/panelparams.h"

class CWorkParameterWnd : public CParameterPage {
public:
    enum : int {
        IDD = 156,
        IDC_LABEL_MODE = 1000,
        IDC_LABEL_PROTOCOL = 1001,
        IDC_LABEL_KEY = 1002,
        IDC_LABEL_SECRET = 1003,
        IDC_KEY = 1004,
        IDC_SECRET = 1005,
        IDC_LABEL_TCP = 1006,
        IDC_TCP = 1007,
        IDC_LABEL_HTTP = 1008,
        IDC_HTTP = 1009,
        IDC_SEE_SECRET = 1010,  // shows the secret for a moment
        IDC_RESTORE = 1018,
        IDC_ACCESS_PASSAGE = 1039,
        IDC_MODE = 1041,
        IDC_PROTOCOL = 1042,
        kSecretTimer = 1,
        kSecretShowMs = 1000,
        // The code of the only protocol offered.
        kProtocolCode = 3,
    };

    CWorkParameterWnd(WorkModelEntity* entity, QWidget* parent = nullptr);

    int Fill() override;
    int RestoreDefaults() override;
    int Save() override;

protected:
    bool OnInitDialog() override;

private:
    void Show(bool defaults);

    WorkModelEntity* m_entity;
};
