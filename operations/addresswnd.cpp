// The address dialog.
#include "operations/addresswnd.h"

#include <QHeaderView>
#include <QTreeWidget>

#include "platform/fonts.h"
#include "platform/ipaddress.h"
#include "platform/skin.h"
#include "platform/uiseam.h"
#include "platform/language.h"

namespace {
using zo::ControlSpec;
using zo::Ctl;
using W = CAddressWnd;

// clang-format off
const ControlSpec kControls[] = {
    {W::IDC_DHCP, Ctl::Radio, "动态", 24, 14, 50, 12, zo::CS_GROUP},
    {W::IDC_STATIC_MODE, Ctl::Radio, "静态", 86, 14, 50, 12},
    {W::IDC_PLAN_MODE, Ctl::Radio, "按计划", 148, 14, 70, 12, zo::CS_HIDDEN},
    {W::IDC_LABEL_START, Ctl::Text, "起始地址:", 18, 42, 56, 12, zo::CS_RIGHT},
    {W::IDC_START, Ctl::IpAddress, "", 80, 40, 120, 15},
    {W::IDC_LABEL_MASK, Ctl::Text, "子网掩码:", 18, 67, 56, 12, zo::CS_RIGHT},
    {W::IDC_MASK, Ctl::IpAddress, "", 80, 65, 120, 15},
    {W::IDC_LABEL_GATEWAY, Ctl::Text, "网关:", 18, 92, 56, 12, zo::CS_RIGHT},
    {W::IDC_GATEWAY, Ctl::IpAddress, "", 80, 90, 120, 15},
    {W::IDC_LABEL_DNS1, Ctl::Text, "主DNS:", 18, 117, 56, 12, zo::CS_RIGHT},
    {W::IDC_DNS1, Ctl::IpAddress, "", 80, 115, 120, 15},
    {W::IDC_LABEL_DNS2, Ctl::Text, "从DNS:", 18, 142, 56, 12, zo::CS_RIGHT},
    {W::IDC_DNS2, Ctl::IpAddress, "", 80, 140, 120, 15},
    {W::IDC_COUNT, Ctl::Text, "", 18, 164, 190, 12},
    // The plan's part, right of the fields: shown (the dialog widened) on "按计划".
    {W::IDC_LABEL_PLAN_FILE, Ctl::Text, "计划文件:", 236, 15, 50, 12, zo::CS_RIGHT | zo::CS_HIDDEN},
    {W::IDC_PLAN_FILE, Ctl::Edit, "", 290, 13, 240, 14, zo::CS_READONLY | zo::CS_HIDDEN},
    {W::IDC_PLAN_BROWSE, Ctl::OwnerDrawButton, "选择文件", 536, 12, 60, 16, zo::CS_HIDDEN},
    {W::IDC_PLAN_ROWS, Ctl::ListView, "", 240, 36, 356, 106, zo::CS_HIDDEN},
    {W::IDC_PLAN_NOTES, Ctl::Edit, "", 240, 146, 356, 52,
     zo::CS_MULTILINE | zo::CS_READONLY | zo::CS_HIDDEN},
    {zo::IDOK, Ctl::OwnerDrawButton, "确认", 48, 182, 60, 16, zo::CS_DEFAULT},
    {zo::IDCANCEL, Ctl::OwnerDrawButton, "取消", 123, 182, 60, 16},
};
// clang-format on
const zo::DialogTemplate kTemplate =
    zo::MakeTemplate(W::IDD, "修改设备IP", 231, 205, "MS Shell Dlg", 9, zo::DS_NONE, kControls);

// The dialog's width without and with the plan's part, in dialog units.
constexpr int kNarrowWidth = 231, kWideWidth = 604, kHeight = 205;

const zo::ControlSkin kSkins[] = {zo::ColorButtonSkin(zo::IDOK, zo::Rgb(1, 189, 209)),
                                  zo::ColorButtonSkin(zo::IDCANCEL, zo::Rgb(186, 181, 184)),
                                  zo::ColorButtonSkin(W::IDC_PLAN_BROWSE, zo::Rgb(1, 189, 209))};

const int kPlanPart[] = {W::IDC_LABEL_PLAN_FILE, W::IDC_PLAN_FILE, W::IDC_PLAN_BROWSE,
                         W::IDC_PLAN_ROWS, W::IDC_PLAN_NOTES};

// The columns of the planned devices.
const char* const kPlanColumns[] = {"标签", "序列号", "MAC地址", "当前地址", "计划地址", "说明"};

const int kAddressIds[] = {W::IDC_START, W::IDC_MASK, W::IDC_GATEWAY, W::IDC_DNS1, W::IDC_DNS2};

void Show(zo::CIpAddressCtrl* ip, const Ipv4Octets& a) {
    if (ip) ip->SetAddress(a.o1, a.o2, a.o3, a.o4);
}

Ipv4Octets Read(const zo::CIpAddressCtrl* ip) {
    Ipv4Octets a;
    std::uint8_t o[4] = {};
    if (ip) ip->GetAddress(o);
    a.o1 = o[0];
    a.o2 = o[1];
    a.o3 = o[2];
    a.o4 = o[3];
    return a;
}

}  // namespace

CAddressWnd::CAddressWnd(int count, AddressSetting* setting, QWidget* parent)
    : ZoDialog(kTemplate, parent), m_count(count), m_setting(setting) {
    SetSkins(kSkins);
}

bool CAddressWnd::OnInitDialog() {
    if (parentWidget()) setWindowIcon(parentWidget()->windowIcon());
    const QFont large = zo::MakeFont("新宋体", 110);
    const QFont small = zo::MakeFont("新宋体", 90);
    for (int id : {IDC_DHCP, IDC_STATIC_MODE, IDC_PLAN_MODE, IDC_COUNT}) {
        if (QWidget* w = GetDlgItem(id)) w->setFont(large);
    }
    for (int id : {static_cast<int>(IDC_LABEL_START), static_cast<int>(IDC_LABEL_MASK),
                   static_cast<int>(IDC_LABEL_GATEWAY), static_cast<int>(IDC_LABEL_DNS1),
                   static_cast<int>(IDC_LABEL_DNS2), static_cast<int>(zo::IDOK),
                   static_cast<int>(zo::IDCANCEL), static_cast<int>(IDC_LABEL_PLAN_FILE),
                   static_cast<int>(IDC_PLAN_FILE), static_cast<int>(IDC_PLAN_BROWSE),
                   static_cast<int>(IDC_PLAN_ROWS), static_cast<int>(IDC_PLAN_NOTES)}) {
        if (QWidget* w = GetDlgItem(id)) w->setFont(small);
    }
    if (auto* rows = Item<QTreeWidget>(IDC_PLAN_ROWS)) {
        QStringList header;
        for (const char* column : kPlanColumns) header << zo::Tr(column);
        rows->setHeaderLabels(header);
        rows->setAccessibleName(zo::Tr("计划中的设备"));
        rows->setSelectionMode(QAbstractItemView::NoSelection);
        rows->header()->setStretchLastSection(true);
    }
    if (QWidget* notes = GetDlgItem(IDC_PLAN_NOTES)) notes->setAccessibleName(zo::Tr("计划说明"));
    if (QWidget* file = GetDlgItem(IDC_PLAN_FILE)) file->setAccessibleName(zo::Tr("计划文件:"));
    ShowDlgItem(IDC_PLAN_MODE, static_cast<bool>(m_planLoad));
    ShowDefaults();
    SetDlgItemText(IDC_COUNT, zo::Tr("选择设备数量：%1").arg(m_count));
    // Always opens in DHCP mode, whatever the setting holds.
    EnableAddresses(false);
    CheckDlgButton(IDC_DHCP, 1);
    CheckDlgButton(IDC_STATIC_MODE, 0);
    BindCommand(IDC_DHCP, zo::Notify::Clicked, [this] { OnDhcp(); });
    BindCommand(IDC_STATIC_MODE, zo::Notify::Clicked, [this] { OnStatic(); });
    BindCommand(IDC_PLAN_MODE, zo::Notify::Clicked, [this] { OnPlan(); });
    BindCommand(IDC_PLAN_BROWSE, zo::Notify::Clicked, [this] { ChoosePlan(); });
    return true;
}

void CAddressWnd::ShowDefaults() {
    for (int id : kAddressIds) Show(Item<zo::CIpAddressCtrl>(id), Ipv4Octets{});
    Show(Item<zo::CIpAddressCtrl>(IDC_MASK), Ipv4Octets{255, 255, 255, 0});
}

void CAddressWnd::EnableAddresses(bool enable) {
    for (int id : kAddressIds) EnableDlgItem(id, enable);
}

void CAddressWnd::OnDhcp() {
    ShowPlanPart(false);
    EnableAddresses(false);
    CheckDlgButton(IDC_DHCP, 1);
    CheckDlgButton(IDC_STATIC_MODE, 0);
    CheckDlgButton(IDC_PLAN_MODE, 0);
    ShowDefaults();
}

void CAddressWnd::OnStatic() {
    ShowPlanPart(false);
    EnableAddresses(true);
    CheckDlgButton(IDC_DHCP, 0);
    CheckDlgButton(IDC_STATIC_MODE, 1);
    CheckDlgButton(IDC_PLAN_MODE, 0);
    const AddressSetting shown = m_setting ? *m_setting : AddressSetting{};
    Show(Item<zo::CIpAddressCtrl>(IDC_START), shown.start);
    Show(Item<zo::CIpAddressCtrl>(IDC_MASK), shown.mask);
    Show(Item<zo::CIpAddressCtrl>(IDC_GATEWAY), shown.gateway);
    Show(Item<zo::CIpAddressCtrl>(IDC_DNS1), shown.dns1);
    Show(Item<zo::CIpAddressCtrl>(IDC_DNS2), shown.dns2);
}

void CAddressWnd::OnPlan() {
    if (!m_planLoad) return;
    // Each device takes the plan's own settings: the fields are not used.
    EnableAddresses(false);
    CheckDlgButton(IDC_DHCP, 0);
    CheckDlgButton(IDC_STATIC_MODE, 0);
    CheckDlgButton(IDC_PLAN_MODE, 1);
    ShowDefaults();
    ShowPlanPart(true);
    // The first time, the plan is asked for at once.
    if (m_planPath.isEmpty()) ChoosePlan();
}

void CAddressWnd::ShowPlanPart(bool show) {
    for (int id : kPlanPart) ShowDlgItem(id, show);
    setFixedSize(MapDialogRect(0, 0, show ? kWideWidth : kNarrowWidth, kHeight).size());
    if (show && m_planPath.isEmpty()) {
        SetDlgItemText(IDC_PLAN_NOTES, zo::Tr("请选择计划文件（CSV：每台设备的序列号或MAC地址与它的地址）"));
    }
}

void CAddressWnd::ChoosePlan() {
    if (!m_planLoad) return;
    const QString path =
        zo::ChooseOpenFile(this, zo::Tr("选择计划文件"), zo::Tr("CSV文件 (*.csv);;所有文件 (*)"));
    if (path.isEmpty()) return;
    m_planPath = path;
    SetDlgItemText(IDC_PLAN_FILE, path);
    const PlanShown shown = m_planLoad(path);
    if (auto* rows = Item<QTreeWidget>(IDC_PLAN_ROWS)) {
        rows->clear();
        for (const QStringList& row : shown.rows) {
            auto* item = new QTreeWidgetItem(row);
            // The changes can be longer than the column.
            if (!row.isEmpty()) item->setToolTip(row.size() - 1, row.back());
            rows->addTopLevelItem(item);
        }
        for (int c = 0; c + 1 < rows->columnCount(); ++c) rows->resizeColumnToContents(c);
    }
    SetDlgItemText(IDC_PLAN_NOTES, shown.notes);
}

CAddressWnd::Mode CAddressWnd::ChosenMode() const {
    if (IsDlgButtonChecked(IDC_PLAN_MODE)) return Mode::Plan;
    return IsDlgButtonChecked(IDC_DHCP) ? Mode::Dhcp : Mode::Static;
}

AddressSetting CAddressWnd::Chosen() const {
    AddressSetting chosen = m_setting ? *m_setting : AddressSetting{};
    if (IsDlgButtonChecked(IDC_DHCP)) {
        chosen.dhcp = 1;
    } else {
        chosen.dhcp = 0;
        chosen.start = Read(Item<zo::CIpAddressCtrl>(IDC_START));
        chosen.mask = Read(Item<zo::CIpAddressCtrl>(IDC_MASK));
        chosen.gateway = Read(Item<zo::CIpAddressCtrl>(IDC_GATEWAY));
        chosen.dns1 = Read(Item<zo::CIpAddressCtrl>(IDC_DNS1));
        chosen.dns2 = Read(Item<zo::CIpAddressCtrl>(IDC_DNS2));
    }
    return chosen;
}

void CAddressWnd::OnOK() {
    if (ChosenMode() == Mode::Plan) {
        // The plan's checks and the confirmation; the setting is not the plan's way.
        if (!m_planCheck || !m_planCheck()) return;
        m_accepted = true;
        EndDialog(zo::IDOK);
        return;
    }
    const AddressSetting chosen = Chosen();
    if (m_check) {
        // Refused or not confirmed: the operator corrects the fields or cancels.
        if (!m_check(chosen)) return;
    } else if (zo::MessageBox(this, zo::Tr("确认修改IP！"), zo::Tr("提示"),
                              zo::MB_YESNO | zo::MB_ICONQUESTION) != zo::IDYES) {
        return;
    }
    if (m_setting) *m_setting = chosen;
    m_accepted = true;
    EndDialog(zo::IDOK);
}
