// The work-mode page.
#include "parameters/pages/workparameterwnd.h"

#include <algorithm>
#include <vector>

#include "parameters/cp936text.h"
#include "platform/fonts.h"
#include "platform/text.h"
#include "platform/uiseam.h"
#include "platform/language.h"

namespace {
using zo::ControlSpec;

// A device's text as the operator reads it. Panels keep what a PC sent them, in code page 936;
// a text that is well-formed UTF-8 (plain ASCII, or a panel that answers in UTF-8) is read as
// UTF-8.
QString DeviceText(const std::string& bytes) {
    // Save compares the edit field with this same conversion to tell an untouched text from a
    // changed one, so what Show puts in a field and what Save tests must keep going through this
    // function.
    return IsUtf8(bytes) ? QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()))
                         : zo::FromAnsi(bytes);
}

using zo::Ctl;
using W = CWorkParameterWnd;

// clang-format off
const ControlSpec kControls[] = {
    {W::IDC_LABEL_MODE, Ctl::Text, "工作模式选择:", 12, 14, 90, 12, zo::CS_RIGHT},
    {W::IDC_MODE, Ctl::ComboDropList, "", 106, 12, 120, 60},
    {W::IDC_LABEL_PROTOCOL, Ctl::Text, "传输协议选择:", 12, 34, 90, 12, zo::CS_RIGHT},
    {W::IDC_PROTOCOL, Ctl::ComboDropList, "", 106, 32, 120, 60},
    {W::IDC_LABEL_KEY, Ctl::Text, "平台地址2-key:", 12, 54, 90, 12, zo::CS_RIGHT},
    {W::IDC_KEY, Ctl::Edit, "", 106, 52, 200, 14},
    {W::IDC_LABEL_SECRET, Ctl::Text, "平台地址2-secret:", 12, 74, 90, 12, zo::CS_RIGHT},
    {W::IDC_SECRET, Ctl::Edit, "", 106, 72, 184, 14, zo::CS_PASSWORD},
    {W::IDC_SEE_SECRET, Ctl::OwnerDrawButton, "查看", 292, 73, 14, 12},
    {W::IDC_LABEL_TCP, Ctl::Text, "平台地址2-tcp地址:", 12, 94, 90, 12, zo::CS_RIGHT},
    {W::IDC_TCP, Ctl::Edit, "", 106, 92, 200, 14},
    {W::IDC_LABEL_HTTP, Ctl::Text, "平台地址2-http地址:", 12, 114, 90, 12, zo::CS_RIGHT},
    {W::IDC_HTTP, Ctl::Edit, "", 106, 112, 200, 14},
    {W::IDC_ACCESS_PASSAGE, Ctl::CheckBox, "Halden平台门禁通行时间控制开关", 12, 136, 200, 12},
    {W::IDC_RESTORE, Ctl::OwnerDrawButton, "恢复默认", 250, 236, 70, 18},
};
// clang-format on
const zo::DialogTemplate kTemplate =
    zo::MakeTemplate(W::IDD, "", 332, 260, "MS Shell Dlg", 9, zo::DS_CHILD, kControls);
const zo::ControlSkin kSkins[] = {
    zo::ColorButtonSkin(W::IDC_RESTORE, kPageButtonFace),
    zo::PictureButtonSkin(W::IDC_SEE_SECRET, ".\\res\\see.png", zo::Caption::Hidden,
                          zo::Rgb(0xF0, 0xF0, 0xF0)),
};

}  // namespace

// The entity is kept as a plain pointer and not deleted here, so it must outlive the page. It may
// be null: Show then does nothing and Save returns -1.
CWorkParameterWnd::CWorkParameterWnd(WorkModelEntity* entity, QWidget* parent)
    : CParameterPage(kTemplate, parent), m_entity(entity) {
    SetSkins(kSkins);
}

bool CWorkParameterWnd::OnInitDialog() {
    SetFont({IDC_LABEL_MODE, IDC_LABEL_PROTOCOL, IDC_LABEL_KEY, IDC_LABEL_SECRET, IDC_LABEL_TCP,
             IDC_LABEL_HTTP, IDC_ACCESS_PASSAGE, IDC_RESTORE},
            zo::MakeFont("新宋体", 90));
    // The platform secret is masked like the operator's password, shown only on request.
    AddPasswordEye(IDC_SEE_SECRET, IDC_SECRET, kSecretTimer, kSecretShowMs);
    // The button changes only the controls. The entity keeps its current values until Save runs,
    // so restored defaults are not yet part of the document.
    BindCommand(IDC_RESTORE, zo::Notify::Clicked, [this] { RestoreDefaults(); });
    return true;
}

// Returns 0 even without an entity; only Save reports that case.
int CWorkParameterWnd::Fill() {
    Show(false);
    return 0;
}

int CWorkParameterWnd::RestoreDefaults() {
    Show(true);
    return 0;
}

// Shared by Fill (current values) and RestoreDefaults (defaults). An item the device did not
// report has its control disabled and its content left as it is, matching Save, which skips such
// items.
void CWorkParameterWnd::Show(bool defaults) {
    if (!m_entity) return;
    const WorkModelEntity& e = *m_entity;
    EnableDlgItem(IDC_MODE, e.workModel.present);
    if (e.workModel.present) {
        SetChoices(IDC_MODE, {zo::Tr("单机模式"), zo::Tr("联网模式")});
        // The list index is the stored value itself: 0 is the first entry, 1 the second. Save
        // writes the index back, so the order of the two names must not change.
        SelectOrNone(IDC_MODE, defaults ? e.workModel.defaultValue : e.workModel.value);
    }
    EnableDlgItem(IDC_PROTOCOL, e.transportProtocol.present);
    if (e.transportProtocol.present) {
        SetChoices(IDC_PROTOCOL, {zo::Tr("ZOOS2.0协议")});
        // The single entry is selected whatever protocol value or default the device reported, so
        // `defaults` plays no part here.
        SetCurSel(IDC_PROTOCOL, 0);
    }
    auto text = [&](int id, const TextItem& item) {
        EnableDlgItem(id, item.present);
        if (item.present) {
            SetDlgItemText(id, DeviceText(defaults ? item.defaultValue : item.value));
        }
    };
    text(IDC_KEY, e.platform2key);
    text(IDC_SECRET, e.platform2secret);
    // The button that reveals the secret follows the secret's own presence, since its field is
    // disabled without it.
    EnableDlgItem(IDC_SEE_SECRET, e.platform2secret.present);
    text(IDC_TCP, e.platform2tcp);
    text(IDC_HTTP, e.platform2http);
    EnableDlgItem(IDC_ACCESS_PASSAGE, e.accessPassageSwitch.present);
    if (e.accessPassageSwitch.present) {
        Check(IDC_ACCESS_PASSAGE,
              defaults ? e.accessPassageSwitch.defaultValue : e.accessPassageSwitch.value);
    }
}

// Returns 0 when all present items were taken over, -1 without an entity or when a text is
// refused. Items are stored one after another, so after a refused text the ones handled before it
// already hold their new values.
int CWorkParameterWnd::Save() {
    if (!m_entity) return -1;
    WorkModelEntity& e = *m_entity;
    if (e.workModel.present) e.workModel.value = static_cast<std::uint8_t>(GetCurSel(IDC_MODE));
    // The one protocol offered, unless the device lists its choices without it: a value outside
    // them makes the device refuse the whole set.
    const std::vector<std::uint8_t>& choices = e.transportProtocol.range;
    // With an empty list or one such as {1, 3} the value becomes 3; with {1, 2} the device's own
    // value stays.
    if (e.transportProtocol.present &&
        (choices.empty() ||
         std::find(choices.begin(), choices.end(), kProtocolCode) != choices.end())) {
        e.transportProtocol.value = kProtocolCode;
    }
    // Gives true for an absent item, so that it does not stop the others from being saved.
    auto text = [&](int id, TextItem& item) {
        if (!item.present) return true;
        const QString typed = GetDlgItemText(id);
        // Untouched, the device's own bytes go back as they came.
        if (!item.value.empty() && typed == DeviceText(item.value)) return true;
        std::string narrow = zo::ToAnsi(typed);
        // Converting back and comparing finds characters that were replaced on the way. Clearing
        // the text then sends it through the refusal for empty input below.
        if (zo::FromAnsi(narrow) != typed) {
            // A character the code page lacks would reach the device as '?'.
            Error(zo::Tr("读取设置错误"));
            narrow.clear();
        }
        // A present text may not be empty, even when the device itself reported it empty.
        if (narrow.empty()) {
            Error(zo::Tr("输入错误"), zo::MB_OK);
            return false;
        }
        item.value = narrow;
        return true;
    };
    // The chain stops at the first refused text, so later fields are neither checked nor stored.
    if (!text(IDC_KEY, e.platform2key) || !text(IDC_SECRET, e.platform2secret) ||
        !text(IDC_TCP, e.platform2tcp) || !text(IDC_HTTP, e.platform2http)) {
        return -1;
    }
    if (e.accessPassageSwitch.present) e.accessPassageSwitch.value = Checked(IDC_ACCESS_PASSAGE);
    return 0;
}
