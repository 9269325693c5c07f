// The time dialog.
#include "operations/timingwnd.h"

#include "operations/operationprompt.h"

#include <QCoreApplication>
#include <QDateTime>

#include "platform/fonts.h"
#include "platform/skin.h"
#include "platform/uiseam.h"
#include "platform/language.h"
#include "platform/textfit.h"

#include <algorithm>

namespace {
using zo::ControlSpec;
using zo::Ctl;
using W = CTimingWnd;

// clang-format off
const ControlSpec kControls[] = {
    {W::IDC_NTP, Ctl::Radio, "NTP校时", 12, 8, 60, 12, zo::CS_GROUP},
    {W::IDC_MANUAL, Ctl::Radio, "人工校时", 80, 8, 60, 12},
    {W::IDC_LABEL_TIME, Ctl::Text, "设置时间:", 8, 29, 42, 12, zo::CS_RIGHT},
    {W::IDC_DATE, Ctl::DateTime, "", 53, 27, 70, 14},
    {W::IDC_TIME, Ctl::DateTime, "", 127, 27, 56, 14, zo::CS_TIME},
    {W::IDC_PC_TIME, Ctl::OwnerDrawButton, "同步PC时间", 188, 27, 56, 14},
    {W::IDC_PLATFORM_TIME, Ctl::CheckBox, "同步平台时间(优先级最高)", 12, 46, 150, 12},
    {zo::IDOK, Ctl::OwnerDrawButton, "确认", 95, 61, 60, 15, zo::CS_DEFAULT},
};
// clang-format on
const zo::DialogTemplate kTemplate =
    zo::MakeTemplate(W::IDD, "设备校时", 251, 79, "MS Shell Dlg", 9, zo::DS_NONE, kControls);

const zo::ControlSkin kSkins[] = {
    zo::ColorButtonSkin(zo::IDOK, zo::Rgb(1, 189, 209)),
    zo::ColorButtonSkin(W::IDC_PC_TIME, zo::Rgb(1, 189, 209)),
};

TimingDateTime FieldsOf(const QDateTime& value) {
    TimingDateTime t;
    t.year = value.date().year();
    t.month = value.date().month();
    t.day = value.date().day();
    t.hour = value.time().hour();
    t.minute = value.time().minute();
    t.second = value.time().second();
    return t;
}
}  // namespace

CTimingWnd::CTimingWnd(TimingSetting* setting, QWidget* parent)
    : ZoDialog(kTemplate, parent), m_setting(setting) {
    SetSkins(kSkins);
}

bool CTimingWnd::OnInitDialog() {
    if (parentWidget()) setWindowIcon(parentWidget()->windowIcon());
    const QFont large = zo::MakeFont("新宋体", 100);
    const QFont small = zo::MakeFont("新宋体", 90);
    for (int id : {IDC_NTP, IDC_MANUAL, IDC_LABEL_TIME, IDC_PLATFORM_TIME}) {
        if (QWidget* w = GetDlgItem(id)) w->setFont(large);
    }
    for (int id : {static_cast<int>(zo::IDOK), static_cast<int>(IDC_PC_TIME)}) {
        if (QWidget* w = GetDlgItem(id)) w->setFont(small);
    }
    // The two pickers share one label: say which half each one is.
    if (QWidget* w = GetDlgItem(IDC_DATE))
        w->setAccessibleName(zo::Tr("设置时间: 日期"));
    if (QWidget* w = GetDlgItem(IDC_TIME))
        w->setAccessibleName(zo::Tr("设置时间: 时间"));
    CheckDlgButton(IDC_NTP, 1);
    CheckDlgButton(IDC_MANUAL, 0);
    SetManual(false);
    BindCommand(IDC_NTP, zo::Notify::Clicked, [this] {
        CheckDlgButton(IDC_MANUAL, 0);
        SetManual(false);
    });
    BindCommand(IDC_MANUAL, zo::Notify::Clicked, [this] {
        CheckDlgButton(IDC_NTP, 0);
        SetManual(true);
    });
    BindCommand(IDC_PC_TIME, zo::Notify::Clicked, [this] { OnPcTime(); });
    // The PC-time button ends at the window's edge: a longer caption (a translation) widens the
    // window for it, with the OK button kept in the middle.
    if (QWidget* pc = GetDlgItem(IDC_PC_TIME)) {
        const int missing = zo::CaptionWidth(pc) - pc->width();
        if (missing > 0) {
            pc->resize(pc->width() + missing, pc->height());
            const int wide =
                std::max(width(), pc->geometry().right() + 1 + MapDialogRect(0, 0, 5, 0).width());
            setFixedSize(wide, height());
            if (QWidget* ok = GetDlgItem(zo::IDOK)) ok->move((wide - ok->width()) / 2, ok->y());
        }
    }
    return true;
}

void CTimingWnd::SetManual(bool manual) {
    for (int id : {IDC_PC_TIME, IDC_DATE, IDC_TIME}) EnableDlgItem(id, manual);
}

void CTimingWnd::OnPcTime() {
    const QDateTime now = QDateTime::currentDateTime();
    SetDlgItemTime(IDC_DATE, now);
    SetDlgItemTime(IDC_TIME, now);
}

void CTimingWnd::OnOK() {
    QString question = zo::Tr("是否同步当前时间");
    if (m_count > 0) question += DeviceCountSuffix(m_count);
    if (zo::MessageBox(this, question, zo::Tr("提示"),
                       zo::MB_YESNO | zo::MB_ICONQUESTION) != zo::IDYES) {
        EndDialog(zo::IDCANCEL);
        return;
    }
    if (m_setting) {
        if (IsDlgButtonChecked(IDC_NTP)) {
            m_setting->ntp = 1;
        } else {
            m_setting->ntp = 0;
            m_setting->date = FieldsOf(GetDlgItemTime(IDC_DATE));
            m_setting->time = FieldsOf(GetDlgItemTime(IDC_TIME));
        }
        m_setting->synPlatformTime = IsDlgButtonChecked(IDC_PLATFORM_TIME) ? 1 : 0;
    }
    EndDialog(zo::IDOK);
}
