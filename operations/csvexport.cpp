// The CSV export flow.
#include "operations/csvexport.h"

#include <zolog/zologmacro.h>

#include <QString>
#include <vector>

#include "inventory/devicecsv.h"
#include "inventory/exportwnd.h"
#include "operations/operationhost.h"
#include "platform/dialog.h"
#include "platform/language.h"

int ExportDevicesCsv(IOperationHost& host) {
    // The button's lines have always carried the configuration export's name.
    ZOLOG_SCOPE_NAMED(scope, "CVelmora::OnBnClickedButton_CSV", "OnBnClickedButton_Export");
    int result = 0;
    QString captionAndFolder = zo::Tr("导出CSV");
    CExportWnd dialog(&captionAndFolder, host.DialogParent());
    if (dialog.DoModal() != zo::IDOK) {
        ZOLOG(64, "CVelmora::OnBnClickedButton_CSV", "export cancel");
        result = 1;
    } else {
        std::vector<const SVelmoraDevice*> devices;
        for (const CheckedRow& row : host.CheckedRows()) {
            if (row.device) devices.push_back(row.device);
        }
        // The file's folder is a file-system path: UTF-8 here, not the code page of its content.
        result = WriteDeviceCsv(captionAndFolder.toStdString(), devices);
    }
    return result;
}
