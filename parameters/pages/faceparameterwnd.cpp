// The algorithm page.
#include "parameters/pages/faceparameterwnd.h"

#include <QDateTime>
#include <QStringList>

#include "platform/fonts.h"
#include "platform/uiseam.h"
#include "platform/language.h"

namespace {
using zo::ControlSpec;
using zo::Ctl;
using W = CFaceParameterWnd;

// clang-format off
const ControlSpec kControls[] = {
    {W::IDC_LIVE, Ctl::CheckBox, "活体检测开关", 12, 10, 100, 12},
    {W::IDC_LABEL_LEVEL, Ctl::Text, "活体检测等级：", 12, 28, 90, 12, zo::CS_RIGHT},
    {W::IDC_LEVEL, Ctl::ComboDropList, "", 106, 26, 80, 60},
    {W::IDC_LABEL_PERIOD, Ctl::Text, "活体检测时间段：", 12, 46, 90, 12, zo::CS_RIGHT},
    {W::IDC_PERIOD_START, Ctl::DateTime, "", 106, 44, 56, 14, zo::CS_TIME},
    {zo::IDC_STATIC, Ctl::Text, "~", 164, 46, 8, 12, zo::CS_CENTER},
    {W::IDC_PERIOD_END, Ctl::DateTime, "", 174, 44, 56, 14, zo::CS_TIME},
    {W::IDC_LABEL_INTERVAL, Ctl::Text, "比对间隔时间：", 12, 64, 90, 12, zo::CS_RIGHT},
    {W::IDC_INTERVAL, Ctl::Edit, "", 106, 62, 80, 14, zo::CS_NUMBER},
    {W::IDC_LABEL_QUALITY, Ctl::Text, "人脸置信度：", 12, 82, 90, 12, zo::CS_RIGHT},
    {W::IDC_QUALITY, Ctl::Edit, "", 106, 80, 80, 14},
    {W::IDC_LABEL_DEFINITION, Ctl::Text, "人脸清晰度：", 12, 100, 90, 12, zo::CS_RIGHT},
    {W::IDC_DEFINITION, Ctl::Edit, "", 106, 98, 80, 14},
    {W::IDC_LABEL_THRESHOLD, Ctl::Text, "人脸识别阈值(1:1)：", 12, 118, 90, 12, zo::CS_RIGHT},
    {W::IDC_THRESHOLD, Ctl::Edit, "", 106, 116, 80, 14},
    {W::IDC_LABEL_THRESHOLD_CARD, Ctl::Text, "人证识别阈值(1:N)：", 12, 136, 90, 12, zo::CS_RIGHT},
    {W::IDC_THRESHOLD_CARD, Ctl::Edit, "", 106, 134, 80, 14},
    {W::IDC_LABEL_MIN_FACE, Ctl::Text, "最小识别人脸：", 12, 154, 90, 12, zo::CS_RIGHT},
    {W::IDC_MIN_FACE, Ctl::Edit, "", 106, 152, 80, 14, zo::CS_NUMBER},
    {W::IDC_MASK, Ctl::CheckBox, "口罩检测开关", 12, 174, 100, 12},
    {W::IDC_NO_MASK_FORBID, Ctl::CheckBox, "必须带口罩通行开关", 120, 174, 110, 12},
    {W::IDC_LABEL_MASK_THRESHOLD, Ctl::Text, "口罩阈值：", 12, 192, 90, 12, zo::CS_RIGHT},
    {W::IDC_MASK_THRESHOLD, Ctl::Edit, "", 106, 190, 80, 14},
    {W::IDC_ROI, Ctl::CheckBox, "ROI识别区域限制", 12, 212, 100, 12},
    {W::IDC_LABEL_ROI_WIDTH, Ctl::Text, "ROI识别宽度：", 12, 230, 90, 12, zo::CS_RIGHT},
    {W::IDC_ROI_WIDTH, Ctl::Edit, "", 106, 228, 80, 14, zo::CS_NUMBER},
    {W::IDC_LABEL_ROI_HEIGHT, Ctl::Text, "ROI识别高度：", 190, 230, 60, 12, zo::CS_RIGHT},
    {W::IDC_ROI_HEIGHT, Ctl::Edit, "", 252, 228, 70, 14, zo::CS_NUMBER},
    {W::IDC_RESTORE, Ctl::OwnerDrawButton, "恢复默认", 250, 8, 70, 18},
};
// clang-format on
const zo::DialogTemplate kTemplate =
    zo::MakeTemplate(W::IDD, "", 332, 260, "MS Shell Dlg", 9, zo::DS_CHILD, kControls);
const zo::ControlSkin kSkins[] = {zo::ColorButtonSkin(W::IDC_RESTORE, zo::Rgb(1, 185, 209))};

// Out of range as the device's tool tested it: both sides taken as unsigned 32-bit numbers, so
// a negative entry is a very large one.
bool OutOfRangeUnsigned(int value, const RangeItem& item) {
    const auto v = static_cast<std::uint32_t>(value);
    return v < static_cast<std::uint32_t>(item.min) || v > static_cast<std::uint32_t>(item.max);
}
bool OutOfRange(float value, const FloatRangeItem& item) {
    return item.min > value || item.max < value;
}

}  // namespace

CFaceParameterWnd::CFaceParameterWnd(AlgoParamsEntity* entity, QWidget* parent)
    : CParameterPage(kTemplate, parent), m_entity(entity) {
    SetSkins(kSkins);
}

bool CFaceParameterWnd::OnInitDialog() {
    const QFont font = zo::MakeFont("新宋体", 90);
    SetFont({IDC_LABEL_LEVEL, IDC_LABEL_PERIOD, IDC_LABEL_INTERVAL, IDC_LABEL_QUALITY,
             IDC_LABEL_DEFINITION, IDC_LABEL_THRESHOLD, IDC_LABEL_THRESHOLD_CARD,
             IDC_LABEL_MIN_FACE, IDC_LABEL_MASK_THRESHOLD, IDC_LABEL_ROI_WIDTH,
             IDC_LABEL_ROI_HEIGHT, IDC_LIVE, IDC_MASK, IDC_NO_MASK_FORBID, IDC_ROI, IDC_RESTORE},
            font);
    BindCommand(IDC_RESTORE, zo::Notify::Clicked, [this] { RestoreDefaults(); });
    return true;
}

int CFaceParameterWnd::Fill() {
    Show(false);
    return 0;
}

int CFaceParameterWnd::RestoreDefaults() {
    Show(true);
    return 0;
}

void CFaceParameterWnd::Show(bool defaults) {
    if (!m_entity) return;
    const AlgoParamsEntity& e = *m_entity;
    auto sw = [&](const SwitchItem& item) { return defaults ? item.defaultValue : item.value; };
    auto check = [&](int id, const SwitchItem& item) {
        EnableDlgItem(id, item.present);
        if (item.present) Check(id, sw(item));
    };
    auto integer = [&](int id, const RangeItem& item) {
        EnableDlgItem(id, item.present);
        if (item.present) SetDlgItemInt(id, defaults ? item.defaultValue : item.value);
    };
    auto unsignedInt = [&](int id, const RangeItem& item) {
        EnableDlgItem(id, item.present);
        const auto v = static_cast<std::uint32_t>(defaults ? item.defaultValue : item.value);
        if (item.present) SetDlgItemText(id, QString::number(v));
    };
    auto decimal = [&](int id, const FloatRangeItem& item) {
        EnableDlgItem(id, item.present);
        if (item.present) SetDlgItemFloat(id, defaults ? item.defaultValue : item.value, 2);
    };

    check(IDC_LIVE, e.liveStateSwitch);
    EnableDlgItem(IDC_LEVEL, e.currentLiveLevel.present);
    if (e.currentLiveLevel.present) {
        SetChoices(IDC_LEVEL, {zo::Tr("高"), zo::Tr("中"),
                               zo::Tr("低")});
        SelectOrNone(IDC_LEVEL, sw(e.currentLiveLevel));
    }
    EnableDlgItem(IDC_PERIOD_START, e.liveDetectionTime.present);
    EnableDlgItem(IDC_PERIOD_END, e.liveDetectionTime.present);
    if (e.liveDetectionTime.present) {
        const ClockTime& s = e.liveDetectionTime.start;
        const ClockTime& t = e.liveDetectionTime.end;
        SetDlgItemHourMinute(IDC_PERIOD_START, defaults ? s.defaultHour : s.hour,
                             defaults ? s.defaultMinute : s.minute);
        SetDlgItemHourMinute(IDC_PERIOD_END, defaults ? t.defaultHour : t.hour,
                             defaults ? t.defaultMinute : t.minute);
    }
    integer(IDC_INTERVAL, e.compareIntervalTime);
    decimal(IDC_QUALITY, e.faceQualityScore);
    decimal(IDC_DEFINITION, e.faceDefinition);
    decimal(IDC_THRESHOLD, e.threshold);
    decimal(IDC_THRESHOLD_CARD, e.thresholdCard);
    unsignedInt(IDC_MIN_FACE, e.minFaceSize);
    check(IDC_MASK, e.maskSwitch);
    check(IDC_NO_MASK_FORBID, e.noMaskForbidSwtich);
    decimal(IDC_MASK_THRESHOLD, e.maskThreshold);
    check(IDC_ROI, e.roiStateSwitch);
    unsignedInt(IDC_ROI_WIDTH, e.roiWidth);
    unsignedInt(IDC_ROI_HEIGHT, e.roiHeight);
}

int CFaceParameterWnd::Save() {
    if (!m_entity) return -1;
    AlgoParamsEntity& e = *m_entity;
    auto integer = [&](int id, RangeItem& item, const char* message) {
        if (!item.present) return true;
        const int v = TextInt(id);
        if (OutOfRangeUnsigned(v, item)) {
            Error(Format(message, item.min, item.max));
            return false;
        }
        item.value = v;
        return true;
    };
    auto decimal = [&](int id, FloatRangeItem& item, const char* message) {
        if (!item.present) return true;
        const float v = TextFloat(id);
        if (OutOfRange(v, item)) {
            Error(Format(message, item.min, item.max));
            return false;
        }
        item.value = v;
        return true;
    };
    auto check = [&](int id, SwitchItem& item) {
        if (item.present) item.value = Checked(id);
    };

    check(IDC_LIVE, e.liveStateSwitch);
    if (e.currentLiveLevel.present) {
        e.currentLiveLevel.value = static_cast<std::uint8_t>(GetCurSel(IDC_LEVEL));
    }
    if (!integer(IDC_INTERVAL, e.compareIntervalTime, "比对间隔时间错误; min:%d; max:%d") ||
        !decimal(IDC_QUALITY, e.faceQualityScore, "人脸置信度错误; min:%.2f; max:%.2f") ||
        !decimal(IDC_DEFINITION, e.faceDefinition, "人脸清晰度错误; min:%.2f; max:%.2f") ||
        !decimal(IDC_THRESHOLD, e.threshold, "人脸识别阈值错误; min:%.2f; max:%.2f") ||
        !decimal(IDC_THRESHOLD_CARD, e.thresholdCard, "人证识别阈值错误; min:%.2f; max:%.2f") ||
        !integer(IDC_MIN_FACE, e.minFaceSize, "最小识别人脸错误; min:%d; max:%d")) {
        return -1;
    }
    check(IDC_MASK, e.maskSwitch);
    check(IDC_NO_MASK_FORBID, e.noMaskForbidSwtich);
    if (!decimal(IDC_MASK_THRESHOLD, e.maskThreshold, "口罩阈值错误; min:%.2f; max:%.2f")) return -1;
    check(IDC_ROI, e.roiStateSwitch);
    if (!integer(IDC_ROI_WIDTH, e.roiWidth, "ROI识别宽度错误; min:%d; max:%d") ||
        !integer(IDC_ROI_HEIGHT, e.roiHeight, "ROI识别高度错误; min:%d; max:%d")) {
        return -1;
    }
    if (e.liveDetectionTime.present) {
        const QTime end = GetDlgItemTime(IDC_PERIOD_END).time();
        const QTime start = GetDlgItemTime(IDC_PERIOD_START).time();
        e.liveDetectionTime.end.hour = static_cast<std::uint8_t>(end.hour());
        e.liveDetectionTime.end.minute = static_cast<std::uint8_t>(end.minute());
        e.liveDetectionTime.start.hour = static_cast<std::uint8_t>(start.hour());
        e.liveDetectionTime.start.minute = static_cast<std::uint8_t>(start.minute());
    }
    return 0;
}
