// The upgrade dialog (135, "设备升级"): the package file, typed or chosen, confirmed before the
// caller sends it.
#pragma once

#include <QString>

#include "platform/dialog.h"

class CUpdateAPKWnd : public zo::ZoDialog {
public:
    enum : int {
        IDD = 135,
        IDC_LABEL_FILE = 1000,
        IDC_LABEL_VERSION = 1001,
        IDC_EDIT_FILE = 1004,
        IDC_BROWSE = 1018,
    };

    // path (not owned, outlives the dialog) receives the edit's text when DoModal returns IDOK,
    // which it does only once the operator confirmed "确认升级！" (the text may be empty).
    explicit CUpdateAPKWnd(QString* path, QWidget* parent = nullptr);

    // The number of devices to upgrade, named in the confirmation (0: not named).
    void SetDeviceCount(int count) { m_count = count; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    int m_count = 0;
    QString* m_path;
};
