// The device settings dialog (150, "设备设置"): the account to use for one device, or the main
// window's password ("使用公用密码"), and the operation to run on it.
#pragma once

#include <QString>
#include <cstdint>

#include "platform/dialog.h"

class CDeviceOpsWnd : public zo::ZoDialog {
public:
    enum : int {
        IDD = 150,
        IDC_HEADING_LOGIN = 1000,
        IDC_LABEL_USER = 1001,
        IDC_LABEL_PASSWORD = 1002,
        IDC_HEADING_OPERATION = 1003,
        IDC_USER = 1004,
        IDC_PASSWORD = 1005,
        IDC_RESTART = 1018,
        IDC_RECOVE = 1019,
        IDC_UPGRADE = 1020,
        IDC_ADDRESS = 1021,
        IDC_CHANGE_PASSWORD = 1022,
        IDC_PARAMETERS = 1024,
        IDC_PUBLIC_PASSWORD = 1039,
    };

    // Caller-owned values that outlive the dialog: userName holds the initial user name on entry;
    // on IDOK userName is not empty, password is the typed one (not empty) or "1" for the main
    // window's password, and operation the command code of the chosen button (2, 1, 4, 3, 5, 9).
    CDeviceOpsWnd(QString* userName, QString* password, std::uint8_t* operation,
                  QWidget* parent = nullptr);

protected:
    bool OnInitDialog() override;
    void OnOK() override {}  // Enter chooses no operation

private:
    void Choose(std::uint8_t operation);

    QString* m_userName;
    QString* m_password;
    std::uint8_t* m_operation;
};
