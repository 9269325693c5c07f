// The details dialog.
#include "operations/deviceinfo.h"

#include <QLabel>
#include <QPalette>

#include "inventory/device.h"
#include "operations/deviceopsrequest.h"
#include "platform/fonts.h"
#include "platform/language.h"

namespace {
using zo::ControlSpec;
using zo::Ctl;
using W = CDeviceInfo;

constexpr int kLabelX = 14, kLabelW = 74, kValueX = 92, kValueW = 150, kRowH = 12;
#define ZO_INFO_ROW(label, labelText, value, y)                  \
    {label, Ctl::Text, labelText, kLabelX, y, kLabelW, kRowH}, { \
        value, Ctl::Text, "", kValueX, y, kValueW, kRowH         \
    }

// clang-format off
const ControlSpec kControls[] = {
    {W::IDC_HEADING_BASIC, Ctl::Text, "基本信息", 8, 6, 100, 14},
    ZO_INFO_ROW(1002, "设备名称:", W::IDC_VALUE_NAME, 24),
    ZO_INFO_ROW(1003, "设备型号:", W::IDC_VALUE_MODEL, 38),
    ZO_INFO_ROW(1004, "SN号:", W::IDC_VALUE_SN, 52),
    ZO_INFO_ROW(1005, "软件版本:", W::IDC_VALUE_SOFT, 66),
    ZO_INFO_ROW(1016, "硬件版本:", W::IDC_VALUE_HARD, 80),
    ZO_INFO_ROW(1006, "算法版本:", W::IDC_VALUE_ARITHMETIC, 94),
    ZO_INFO_ROW(1007, "算法模型:", W::IDC_VALUE_MODEL_VERSION, 108),
    ZO_INFO_ROW(1008, "授权状态:", W::IDC_VALUE_AUTHORIZATION, 122),
    {W::IDC_HEADING_NETWORK, Ctl::Text, "网络信息", 8, 140, 100, 14},
    ZO_INFO_ROW(1009, "IP地址:", W::IDC_VALUE_IP, 158),
    ZO_INFO_ROW(1010, "子网掩码:", W::IDC_VALUE_MASK, 172),
    ZO_INFO_ROW(1011, "网关:", W::IDC_VALUE_GATEWAY, 186),
    ZO_INFO_ROW(1012, "DNS地址(首选):", W::IDC_VALUE_DNS1, 200),
    ZO_INFO_ROW(1013, "DNS地址(备选):", W::IDC_VALUE_DNS2, 214),
    ZO_INFO_ROW(1014, "MAC地址:", W::IDC_VALUE_MAC, 228),
    ZO_INFO_ROW(1015, "4G卡号:", W::IDC_VALUE_4G, 242),
};
// clang-format on
#undef ZO_INFO_ROW
const zo::DialogTemplate kTemplate =
    zo::MakeTemplate(W::IDD, "设备信息", 250, 262, "MS Shell Dlg", 9, zo::DS_NONE, kControls);
}  // namespace

CDeviceInfo::CDeviceInfo(const SVelmoraDevice* device, QWidget* parent)
    : ZoDialog(kTemplate, parent), m_device(device) {}

bool CDeviceInfo::OnInitDialog() {
    if (parentWidget()) setWindowIcon(parentWidget()->windowIcon());
    // White client area; the texts are drawn black straight on it.
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    p.setColor(QPalette::WindowText, Qt::black);
    setPalette(p);
    setAutoFillBackground(true);
    const QFont heading = zo::MakeFont("新宋体", 120);
    const QFont text = zo::MakeFont("新宋体", 90);
    const ControlSpec* table = Template().controls;
    for (std::size_t i = 0; i < Template().controlCount; ++i) {
        QWidget* w = GetDlgItem(table[i].id);
        if (!w) continue;
        const bool isHeading =
            table[i].id == IDC_HEADING_BASIC || table[i].id == IDC_HEADING_NETWORK;
        w->setFont(isHeading ? heading : text);
        // A value is read as itself; the caption on its left is its label (and description), so
        // a screen reader says what it is without reading the caption in place of the value.
        if (i > 0 && table[i].x == kValueX) {
            QString caption = QString::fromUtf8(table[i - 1].text).trimmed();
            while (caption.endsWith(QLatin1Char(':')) || caption.endsWith(QChar(0xFF1A))) caption.chop(1);
            w->setAccessibleDescription(caption);
            if (auto* label = qobject_cast<QLabel*>(GetDlgItem(table[i - 1].id))) label->setBuddy(w);
        }
    }
    if (m_device) {
        for (const DeviceInfoField& field : DeviceInfoFields(*m_device)) {
            // Fixed texts among the values (the product name, the licence) are shown translated.
            SetDlgItemText(field.controlId, zo::Tr(QString::fromStdString(field.text)));
        }
    }
    return true;
}
