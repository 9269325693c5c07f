// The report of "按计划核对" (dialog 143): per plan row the device found or missing, its
// current address, its state and what the plan would change, then the devices found that the
// plan does not name; the as-built record saved from it.
#pragma once

#include <QString>

#include "operations/siteplan.h"
#include "platform/dialog.h"

class CPlanCheckWnd : public zo::ZoDialog {
public:
    enum : int {
        IDD = 143,
        IDC_SUMMARY = 1001,
        IDC_ROWS = 1002,
        IDC_SAVE = 1003,
    };
    // The columns of IDC_ROWS.
    enum Column : int { kLine, kLabel, kSn, kMac, kIp, kState, kChanges, kColumnCount };

    // check (and the plan and devices it points into) outlives the dialog.
    CPlanCheckWnd(const QString& planPath, const SitePlanCheck& check, QWidget* parent = nullptr);

    // The file chooser, then the as-built record written there and the outcome said. 0 when
    // written, 1 when cancelled, else the errno.
    int SaveAsBuilt();

protected:
    bool OnInitDialog() override;

private:
    QString m_planPath;
    const SitePlanCheck& m_check;
};
