// Shared set-up of the window tests: a private working folder (config.json, the log) and
// runtime folder (the single-instance lock), the operator seam scripted, and device records
// made to order.
#pragma once

#include <QDir>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <string>

#include "app/velmorawin.h"
#include "inventory/device.h"
#include "inventory/listctrlex.h"
#include "platform/uiseam.h"

class AppFixture {
public:
    AppFixture() {
        m_previous = QDir::currentPath();
        QDir::setCurrent(m_dir.path());
        qputenv("XDG_RUNTIME_DIR", m_dir.path().toLocal8Bit());
        zo::UiSeam::SetScripted(true);
        zo::UiSeam::Reset();
    }
    ~AppFixture() {
        zo::UiSeam::Reset();
        QDir::setCurrent(m_previous);
    }
    QString Path(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    QString m_previous;
};

// A record as a search answer would give it.
inline SVelmoraDevice* MakeDevice(int index, const std::string& model = "FP-200",
                                  const std::string& ip = std::string()) {
    auto* d = new SVelmoraDevice;
    char mac[32];
    std::snprintf(mac, sizeof mac, "00:1A:2B:00:%02X:%02X", index / 256, index % 256);
    d->netWorkMacAddress = mac;
    d->deviceId = "SN" + std::to_string(1000 + index);
    d->deviceModel = model;
    d->softVersion = "V2.3." + std::to_string(index);
    d->netWorkIpAddress = ip.empty() ? "192.168.1." + std::to_string(10 + index) : ip;
    return d;
}

// Hands a record to the window the way the search reply handler does.
inline void AppendDevice(CVelmora& w, SVelmoraDevice* d) {
    {
        ZOSmartLock lock(&w.deviceStoreMutex);
        d->number = w.deviceStore.NextNumber();
    }
    w.OnAppendDevice(std::unique_ptr<SVelmoraDevice>(d));
}

// The texts of one column, row by row.
inline QStringList Column(const CVelmora& w, int column) {
    QStringList out;
    for (int row = 0; row < w.List()->GetItemCount(); ++row) {
        out << w.List()->GetItemText(row, column);
    }
    return out;
}

inline QStringList Numbers(int from, int to) {
    QStringList out;
    for (int i = from; i <= to; ++i) out << QString::number(i);
    return out;
}
