// The import dialog (141, "配置导入"): the configuration file, taken only from the file chooser.
#pragma once

#include <QString>

#include "platform/dialog.h"

class CImportWnd : public zo::ZoDialog {
public:
    enum : int {
        IDD = 141,
        IDC_LABEL_PATH = 1000,
        IDC_EDIT_PATH = 1004,
        IDC_BROWSE = 1018,
    };

    // path (not owned, outlives the dialog) receives what the file chooser delivered; a path
    // typed into the edit is not taken, so it stays empty unless the operator browsed.
    explicit CImportWnd(QString* path, QWidget* parent = nullptr);

    // The number of devices the import is for, shown in the title (0: not shown).
    void SetDeviceCount(int count) { m_count = count; }

protected:
    bool OnInitDialog() override;

private:
    int m_count = 0;
    QString* m_path;
};
