// Messages and the folder question of the operations.
#include "operations/operationprompt.h"

#include <zolog/zologmacro.h>

#include <QFile>
#include <QString>
#include <cerrno>

#include "inventory/exportwnd.h"
#include "operations/operationhost.h"
#include "operations/safefilename.h"
#include "platform/dialog.h"
#include "platform/language.h"
#include "platform/uiseam.h"

QString DeviceCountSuffix(int count) {
    return zo::Tr("（%1 台设备）").arg(count);
}

int CheckedDeviceCount(const IOperationHost& host) {
    int count = 0;
    for (const CheckedRow& row : host.CheckedRows()) {
        if (row.device != nullptr) ++count;
    }
    return count;
}

void ShowOperationError(IOperationHost& host, const char* text) {
    zo::MessageBox(host.DialogParent(), QString::fromUtf8(text), QString::fromUtf8("提示"),
                   zo::MB_ICONERROR);
}

int AskForDeviceFolder(IOperationHost& host, const char* caption, const char* logName,
                       std::string* path, int count) {
    QString folder = zo::Tr(caption);
    if (count > 0) folder += DeviceCountSuffix(count);
    CExportWnd dialog(&folder, host.DialogParent());
    if (dialog.DoModal() != zo::IDOK) return 1;
    if (folder.isEmpty()) {
        ShowOperationError(host, "文件保存路径不能为空");
        return -2;
    }
    const std::string chosen = QFile::encodeName(folder).toStdString();
    if (chosen.size() >= kMaxDevicePathBytes) {
        ZOLOG(64, logName, "folder too long: %zu bytes", chosen.size());
        ShowOperationError(host, "文件保存路径过长");
        return ENAMETOOLONG;
    }
    *path = chosen;
    return 0;
}
