// The address dialog.
#include "operations/addresswnd.h"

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
    {W::IDC_DHCP, Ctl::Radio, "动态", 45, 14, 50, 12, zo::CS_GROUP},
    {W::IDC_STATIC_MODE, Ctl::Radio, "静态", 130, 14, 50, 12},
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
    {zo::IDOK, Ctl::OwnerDrawButton, "确认", 48, 182, 60, 16, zo::CS_DEFAULT},
    {zo::IDCANCEL, Ctl::OwnerDrawButton, "取消", 123, 182, 60, 16},
};
// clang-format on
const zo::DialogTemplate kTemplate =
    zo::MakeTemplate(W::IDD, "修改设备IP", 231, 205, "MS Shell Dlg", 9, zo::DS_NONE, kControls);

const zo::ControlSkin kSkins[] = {zo::ColorButtonSkin(zo::IDOK, zo::Rgb(1, 189, 209)),
                                  zo::ColorButtonSkin(zo::IDCANCEL, zo::Rgb(186, 181, 184))};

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
    for (int id : {IDC_DHCP, IDC_STATIC_MODE, IDC_COUNT}) {
        if (QWidget* w = GetDlgItem(id)) w->setFont(large);
    }
    for (int id : {static_cast<int>(IDC_LABEL_START), static_cast<int>(IDC_LABEL_MASK),
                   static_cast<int>(IDC_LABEL_GATEWAY), static_cast<int>(IDC_LABEL_DNS1),
                   static_cast<int>(IDC_LABEL_DNS2), static_cast<int>(zo::IDOK),
                   static_cast<int>(zo::IDCANCEL)}) {
        if (QWidget* w = GetDlgItem(id)) w->setFont(small);
    }
    ShowDefaults();
    SetDlgItemText(IDC_COUNT, zo::Tr("选择设备数量：%1").arg(m_count));
    // Always opens in DHCP mode, whatever the setting holds.
    EnableAddresses(false);
    CheckDlgButton(IDC_DHCP, 1);
    CheckDlgButton(IDC_STATIC_MODE, 0);
    BindCommand(IDC_DHCP, zo::Notify::Clicked, [this] { OnDhcp(); });
    BindCommand(IDC_STATIC_MODE, zo::Notify::Clicked, [this] { OnStatic(); });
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
    EnableAddresses(false);
    CheckDlgButton(IDC_DHCP, 1);
    CheckDlgButton(IDC_STATIC_MODE, 0);
    ShowDefaults();
}

void CAddressWnd::OnStatic() {
    EnableAddresses(true);
    CheckDlgButton(IDC_DHCP, 0);
    CheckDlgButton(IDC_STATIC_MODE, 1);
    const AddressSetting shown = m_setting ? *m_setting : AddressSetting{};
    Show(Item<zo::CIpAddressCtrl>(IDC_START), shown.start);
    Show(Item<zo::CIpAddressCtrl>(IDC_MASK), shown.mask);
    Show(Item<zo::CIpAddressCtrl>(IDC_GATEWAY), shown.gateway);
    Show(Item<zo::CIpAddressCtrl>(IDC_DNS1), shown.dns1);
    Show(Item<zo::CIpAddressCtrl>(IDC_DNS2), shown.dns2);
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
