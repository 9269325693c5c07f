// The folder dialog of the exports (device list CSV, configuration export, log download): the
// caller's caption, a folder typed or browsed, refused while empty.
#pragma once

#include <platform/dialog.h>

#include <QString>

class CExportWnd : public zo::ZoDialog {
public:
    enum : int {
        IDD = 145,
        IDC_LABEL_PATH = 1001,
        IDC_EDIT_PATH = 1005,
        IDC_BROWSE = 1018,
    };

    // captionAndFolder holds the caption on entry and, when DoModal returns IDOK, the chosen
    // folder (never empty then). It must outlive the dialog.
    explicit CExportWnd(QString* captionAndFolder, QWidget* parent = nullptr);

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    void OnBrowse();

    QString* m_captionAndFolder;
};
