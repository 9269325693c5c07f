// The CSV export flow.
#include "operations/csvexport.h"

#include <zolog/zologmacro.h>

#include <QFile>
#include <QString>
#include <cerrno>
#include <cstring>
#include <vector>

#include "inventory/devicecsv.h"
#include "inventory/exportwnd.h"
#include "operations/operationhost.h"
#include "operations/operationprompt.h"
#include "platform/dialog.h"
#include "platform/language.h"
#include "platform/uiseam.h"

QString WriteFailureReason(int error) {
    switch (error) {
        case ENOSPC:
        case EDQUOT:
            return zo::Tr("磁盘空间不足");
        case EACCES:
        case EPERM:
        case EROFS:
            return zo::Tr("没有写入权限");
        case ENOENT:
        case ENOTDIR:
            return zo::Tr("文件夹不存在");
        default:
            return zo::Tr("系统错误%1（%2）")
                .arg(error)
                .arg(QString::fromLocal8Bit(std::strerror(error)));
    }
}

int ExportDevicesCsv(IOperationHost& host) {
    // The button's lines have always carried the configuration export's name.
    ZOLOG_SCOPE_NAMED(scope, "CVelmora::OnBnClickedButton_CSV", "OnBnClickedButton_Export");
    int result = 0;
    QString captionAndFolder = zo::Tr("导出CSV") + DeviceCountSuffix(CheckedDeviceCount(host));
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
        const std::string folder = captionAndFolder.toStdString();
        result = WriteDeviceCsv(folder, devices);
        if (result != 0) {
            // The writer has removed what it could not complete: no file is there to mistake
            // for the export.
            zo::MessageBox(
                host.DialogParent(),
                zo::Tr("CSV文件写入失败，未保存：\n%1\n%2")
                    .arg(QFile::decodeName(DeviceCsvPath(folder).c_str()), WriteFailureReason(result)),
                QString::fromUtf8("提示"), zo::MB_ICONERROR);
        }
    }
    return result;
}
