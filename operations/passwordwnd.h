// The password dialog (133, "修改密码"): old password, new password and its confirmation, each
// with an eye button that shows it for a second.
#pragma once

#include <QString>

#include "platform/dialog.h"

class CPasswordWnd : public zo::ZoDialog {
public:
    enum : int {
        IDD = 133,
        IDC_LABEL_OLD = 1000,
        IDC_LABEL_NEW = 1001,
        IDC_LABEL_CONFIRM = 1002,
        IDC_COUNT = 1003,
        IDC_OLD = 1004,
        IDC_NEW = 1005,
        IDC_CONFIRM = 1006,
        IDC_SEE_OLD = 1018,
        IDC_SEE_NEW = 1019,
        IDC_SEE_CONFIRM = 1020,
        // Timers that mask the edits again.
        kTimerOld = 1,
        kTimerNew = 2,
        kTimerConfirm = 3,
        kShowMs = 1000,
    };

    // oldPassword and newPassword (not owned, outlive the dialog) receive the texts when DoModal
    // returns IDOK: the new password confirmed and different from the old one (either may be
    // empty). A refused check keeps the dialog open with the texts as typed.
    CPasswordWnd(QString* oldPassword, QString* newPassword, int count, QWidget* parent = nullptr);

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    QString* m_oldPassword;
    QString* m_newPassword;
    int m_count;
};
