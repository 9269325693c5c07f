// The access-control page and its two sub-pages.
#include "parameters/pages/entrancecontrolwnd.h"

#include <QStringList>

#include "platform/fonts.h"
#include "platform/uiseam.h"
#include "platform/language.h"

namespace {
using zo::ControlSpec;
using zo::Ctl;
using O = CEntranceControlOutPut;
using I = CEntranceControlInput;
using H = CEntranceControlWnd;

// clang-format off
const ControlSpec kOutputControls[] = {
    {O::IDC_WIEGAND, Ctl::CheckBox, "韦根", 8, 6, 60, 12},
    {O::IDC_LABEL_DIRECTION, Ctl::Text, "方向", 20, 22, 24, 12},
    {O::IDC_LABEL_DIRECTION2, Ctl::Text, "方向", 48, 22, 24, 12},
    {O::IDC_LABEL_OUTPUT, Ctl::Text, "输出", 76, 22, 24, 12},
    {O::IDC_LABEL_MODEL, Ctl::Text, "模式", 110, 22, 24, 12},
    {O::IDC_MODEL, Ctl::ComboDropList, "", 136, 20, 50, 60},
    {O::IDC_HID, Ctl::CheckBox, "HID模式", 194, 22, 60, 12},
    {O::IDC_RESTORE_WIEGAND, Ctl::OwnerDrawButton, "恢复默认", 256, 20, 60, 16},
    {O::IDC_RS485, Ctl::CheckBox, "RS485设置", 8, 44, 80, 12},
    {O::IDC_LABEL_RS485_DEVICE, Ctl::Text, "外接设备", 20, 60, 40, 12},
    {O::IDC_RS485_NKWOD, Ctl::Radio, "NKWOD LWS7002", 64, 60, 80, 12, zo::CS_GROUP},
    {O::IDC_RS485_C2000, Ctl::Radio, "康奈德 C2000 MD22", 148, 60, 100, 12},
    {O::IDC_LABEL_BAUD, Ctl::Text, "波特率", 20, 78, 40, 12},
    {O::IDC_BAUD, Ctl::Edit, "", 64, 76, 60, 14, zo::CS_NUMBER},
    {O::IDC_RESTORE_RS485, Ctl::OwnerDrawButton, "恢复默认", 256, 76, 60, 16},
    {O::IDC_RELAY, Ctl::CheckBox, "继电器输出", 8, 100, 80, 12},
    {O::IDC_LABEL_LOCK, Ctl::Text, "门锁控制", 20, 116, 40, 12},
    {O::IDC_LOCK_OPEN, Ctl::Radio, "常开", 64, 116, 40, 12, zo::CS_GROUP},
    {O::IDC_LOCK_CLOSED, Ctl::Radio, "常闭", 108, 116, 40, 12},
    {O::IDC_LABEL_ACTION_TIME, Ctl::Text, "门禁动作时间", 20, 134, 60, 12},
    {O::IDC_ACTION_TIME, Ctl::Edit, "", 84, 132, 60, 14, zo::CS_NUMBER},
    {O::IDC_RESTORE_RELAY, Ctl::OwnerDrawButton, "恢复默认", 256, 132, 60, 16},
    {O::IDC_AUTO_OPEN, Ctl::CheckBox, "认证核验后自动开门", 8, 156, 120, 12},
    {O::IDC_LABEL_OPEN_TYPE, Ctl::Text, "开门控制方式", 8, 174, 60, 12},
    {O::IDC_OPEN_DIRECT, Ctl::Radio, "比对成功直接开门", 72, 174, 90, 12, zo::CS_GROUP},
    {O::IDC_OPEN_REMOTE, Ctl::Radio, "远程控制开门", 166, 174, 80, 12},
};
const ControlSpec kInputControls[] = {
    {I::IDC_LABEL_IN0, Ctl::Text, "输入INO功能设置", 8, 8, 80, 12},
    {I::IDC_IN0, Ctl::ComboDropList, "", 92, 6, 90, 80},
    {I::IDC_LABEL_IN1, Ctl::Text, "输入INI功能设置", 8, 26, 80, 12},
    {I::IDC_IN1, Ctl::ComboDropList, "", 92, 24, 90, 80},
    {I::IDC_LABEL_LEVEL, Ctl::Text, "门开有效电平", 20, 46, 68, 12},
    {I::IDC_LEVEL_LOW, Ctl::Radio, "低电平(0)", 92, 46, 56, 12, zo::CS_GROUP},
    {I::IDC_LEVEL_HIGH, Ctl::Radio, "高电平(1)", 152, 46, 56, 12},
    {I::IDC_LABEL_TIMEOUT, Ctl::Text, "开门超时时间(单位:s/秒)", 20, 64, 100, 12},
    {I::IDC_TIMEOUT, Ctl::Edit, "", 124, 62, 50, 14, zo::CS_NUMBER},
    {I::IDC_LABEL_CURRENT_LEVEL, Ctl::Text, "当前电平状态:", 20, 82, 68, 12},
    {I::IDC_CURRENT_LEVEL, Ctl::Edit, "", 92, 80, 60, 14, zo::CS_READONLY},
    {I::IDC_LABEL_ALARM, Ctl::Text, "当前警告状态:", 160, 82, 60, 12},
    {I::IDC_ALARM, Ctl::Edit, "", 222, 80, 80, 14, zo::CS_READONLY},
    {I::IDC_DOOR_DETECT, Ctl::CheckBox, "门状态即时检测", 20, 100, 90, 12},
    {I::IDC_RESTORE_DOOR, Ctl::OwnerDrawButton, "恢复默认", 256, 98, 60, 16},
    {I::IDC_LABEL_IC_CARD, Ctl::Text, "IC卡设置", 8, 122, 60, 12},
    {I::IDC_LABEL_ORDER, Ctl::Text, "卡号输出顺序", 20, 140, 60, 12},
    {I::IDC_ORDER, Ctl::ComboDropList, "", 84, 138, 60, 60},
    {I::IDC_LABEL_CARD_RANGE, Ctl::Text, "自定义卡号输出(4字节卡号结束位小于等于4,7字节卡号小于等于7)", 20, 158, 296, 12},
    {I::IDC_CARD_START, Ctl::Edit, "", 20, 174, 40, 14, zo::CS_NUMBER},
    {zo::IDC_STATIC, Ctl::Text, "~", 62, 176, 8, 12, zo::CS_CENTER},
    {I::IDC_CARD_END, Ctl::Edit, "", 72, 174, 40, 14, zo::CS_NUMBER},
    {I::IDC_DISASSEMBLY, Ctl::CheckBox, "防拆检测功能", 8, 196, 90, 12},
};
const ControlSpec kHostControls[] = {
    {H::IDC_TAB, Ctl::Tab, "", 0, 0, 332, 14},
};
// clang-format on
const zo::DialogTemplate kOutputTemplate =
    zo::MakeTemplate(O::IDD, "", 332, 230, "MS Shell Dlg", 9, zo::DS_CHILD, kOutputControls);
const zo::DialogTemplate kInputTemplate =
    zo::MakeTemplate(I::IDD, "", 332, 230, "MS Shell Dlg", 9, zo::DS_CHILD, kInputControls);
const zo::DialogTemplate kHostTemplate =
    zo::MakeTemplate(H::IDD, "", 332, 260, "MS Shell Dlg", 9, zo::DS_CHILD, kHostControls);

const zo::ControlSkin kOutputSkins[] = {
    zo::ColorButtonSkin(O::IDC_RESTORE_WIEGAND, kPageButtonFace),
    zo::ColorButtonSkin(O::IDC_RESTORE_RS485, kPageButtonFace),
    zo::ColorButtonSkin(O::IDC_RESTORE_RELAY, kPageButtonFace),
};
const zo::ControlSkin kInputSkins[] = {zo::ColorButtonSkin(I::IDC_RESTORE_DOOR, kPageButtonFace)};

// min <= value <= max, signed; otherwise the operator is told the range.
bool InRange(QWidget* page, int value, const RangeItem& item) {
    if (item.min <= value && value <= item.max) return true;
    zo::MessageBox(page, Format("无效输入；最小值:%d；最大值:%d", item.min, item.max),
                   zo::Tr("提示"), zo::MB_ICONERROR);
    return false;
}

}  // namespace

// ---- outputs ----

CEntranceControlOutPut::CEntranceControlOutPut(EntranceControlEntity* entity, QWidget* parent)
    : CParameterPage(kOutputTemplate, parent), m_entity(entity) {
    SetSkins(kOutputSkins);
}

bool CEntranceControlOutPut::OnInitDialog() {
    SetFont({IDC_WIEGAND, IDC_RS485, IDC_RELAY}, zo::MakeFont("新宋体", 110));
    SetFont({IDC_LABEL_DIRECTION, IDC_LABEL_DIRECTION2, IDC_LABEL_OUTPUT, IDC_LABEL_MODEL,
             IDC_HID, IDC_LABEL_RS485_DEVICE, IDC_RS485_NKWOD, IDC_RS485_C2000, IDC_LABEL_BAUD,
             IDC_LABEL_LOCK, IDC_LOCK_OPEN, IDC_LOCK_CLOSED, IDC_LABEL_ACTION_TIME, IDC_AUTO_OPEN,
             IDC_LABEL_OPEN_TYPE, IDC_OPEN_DIRECT, IDC_OPEN_REMOTE, IDC_RESTORE_WIEGAND,
             IDC_RESTORE_RS485, IDC_RESTORE_RELAY},
            zo::MakeFont("新宋体", 90));
    SetChoices(IDC_MODEL, {QStringLiteral("26"), QStringLiteral("34"), QStringLiteral("32")});
    // The Wiegand captions are words of their own in any language: longer translations push the
    // mode choice right instead of running into each other.
    FlowRow({IDC_LABEL_DIRECTION, IDC_LABEL_DIRECTION2, IDC_LABEL_OUTPUT, IDC_LABEL_MODEL, IDC_MODEL,
             IDC_HID},
            MapDialogRect(0, 0, 4, 0).width());
    using zo::Notify;
    BindCommand(IDC_WIEGAND, Notify::Clicked, [this] { ShowWiegand(IsDlgButtonChecked(IDC_WIEGAND)); });
    BindCommand(IDC_RS485, Notify::Clicked, [this] { ShowRs485(IsDlgButtonChecked(IDC_RS485)); });
    BindCommand(IDC_RELAY, Notify::Clicked, [this] { ShowRelay(IsDlgButtonChecked(IDC_RELAY)); });
    BindCommand(IDC_MODEL, Notify::SelChange, [this] { ShowHid(); });
    BindCommand(IDC_RESTORE_WIEGAND, Notify::Clicked, [this] { RestoreWiegand(); });
    BindCommand(IDC_RESTORE_RS485, Notify::Clicked, [this] { RestoreRs485(); });
    BindCommand(IDC_RESTORE_RELAY, Notify::Clicked, [this] { RestoreRelay(); });
    return true;
}

void CEntranceControlOutPut::ShowWiegand(bool show) {
    ShowIds({IDC_MODEL, IDC_RESTORE_WIEGAND, IDC_LABEL_DIRECTION, IDC_LABEL_DIRECTION2,
             IDC_LABEL_OUTPUT, IDC_LABEL_MODEL},
            show);
    ShowHid();
}

void CEntranceControlOutPut::ShowHid() {
    ShowDlgItem(IDC_HID, IsDlgButtonChecked(IDC_WIEGAND) && GetCurSel(IDC_MODEL) == 0);
}

void CEntranceControlOutPut::ShowRs485(bool show) {
    ShowIds({IDC_RS485_NKWOD, IDC_RS485_C2000, IDC_BAUD, IDC_RESTORE_RS485,
             IDC_LABEL_RS485_DEVICE, IDC_LABEL_BAUD},
            show);
}

void CEntranceControlOutPut::ShowRelay(bool show) {
    ShowIds({IDC_LOCK_OPEN, IDC_LOCK_CLOSED, IDC_ACTION_TIME, IDC_RESTORE_RELAY, IDC_LABEL_LOCK,
             IDC_LABEL_ACTION_TIME},
            show);
}

int CEntranceControlOutPut::Fill() {
    if (!m_entity) return -1;
    const EntranceControlEntity& e = *m_entity;
    Check(IDC_WIEGAND, e.weigenSwitch.value);
    SelectOrNone(IDC_MODEL, e.weigenModel.value);
    Check(IDC_HID, e.weigen26HidSwitch.value);
    ShowWiegand(e.weigenSwitch.value != 0);

    Check(IDC_RS485, e.rs485Switch.value);
    ShowRs485(e.rs485Switch.value != 0);
    CheckRadioButton(IDC_RS485_NKWOD, IDC_RS485_C2000,
                     e.rs485DeviceModel.value == 0 ? IDC_RS485_NKWOD : IDC_RS485_C2000);
    SetDlgItemInt(IDC_BAUD, e.rs485DeviceBaundRate.value);

    Check(IDC_RELAY, e.gpioSwitch.value);
    ShowRelay(e.gpioSwitch.value != 0);
    CheckRadioButton(IDC_LOCK_OPEN, IDC_LOCK_CLOSED,
                     e.gpioDeviceModel.value != 0 ? IDC_LOCK_OPEN : IDC_LOCK_CLOSED);
    SetDlgItemInt(IDC_ACTION_TIME, e.gpioActionTime.value);

    if (e.verficationAutoOpenDoorSwitch.present) {
        Check(IDC_AUTO_OPEN, e.verficationAutoOpenDoorSwitch.value);
    } else {
        EnableDlgItem(IDC_AUTO_OPEN, false);
    }
    CheckRadioButton(IDC_OPEN_DIRECT, IDC_OPEN_REMOTE,
                     e.controlOpenDoorType.value == 0 ? IDC_OPEN_DIRECT : IDC_OPEN_REMOTE);
    return 0;
}

void CEntranceControlOutPut::RestoreWiegand() {
    if (!m_entity) return;
    SelectOrNone(IDC_MODEL, m_entity->weigenModel.defaultValue);
    Check(IDC_HID, m_entity->weigen26HidSwitch.defaultValue);
    ShowHid();
}

void CEntranceControlOutPut::RestoreRs485() {
    if (!m_entity) return;
    CheckRadioButton(IDC_RS485_NKWOD, IDC_RS485_C2000,
                     m_entity->rs485DeviceModel.defaultValue == 0 ? IDC_RS485_NKWOD
                                                                  : IDC_RS485_C2000);
    SetDlgItemInt(IDC_BAUD, m_entity->rs485DeviceBaundRate.defaultValue);
}

void CEntranceControlOutPut::RestoreRelay() {
    if (!m_entity) return;
    CheckRadioButton(IDC_LOCK_OPEN, IDC_LOCK_CLOSED,
                     m_entity->gpioDeviceModel.defaultValue != 0 ? IDC_LOCK_OPEN : IDC_LOCK_CLOSED);
    SetDlgItemInt(IDC_ACTION_TIME, m_entity->gpioActionTime.defaultValue);
}

int CEntranceControlOutPut::Save() {
    if (!m_entity) return -1;
    EntranceControlEntity& e = *m_entity;
    e.weigenSwitch.value = Checked(IDC_WIEGAND);
    e.weigenModel.value = static_cast<std::uint8_t>(GetCurSel(IDC_MODEL));
    e.weigen26HidSwitch.value = Checked(IDC_HID);
    e.rs485Switch.value = Checked(IDC_RS485);
    e.rs485DeviceModel.value = IsDlgButtonChecked(IDC_RS485_NKWOD) ? 0 : 1;
    const int baud = TextInt(IDC_BAUD);
    if (!InRange(this, baud, e.rs485DeviceBaundRate)) return -1;
    e.rs485DeviceBaundRate.value = baud;
    e.gpioSwitch.value = Checked(IDC_RELAY);
    e.gpioDeviceModel.value = IsDlgButtonChecked(IDC_LOCK_OPEN) ? 1 : 0;
    const int action = TextInt(IDC_ACTION_TIME);
    if (!InRange(this, action, e.gpioActionTime)) return -1;
    e.gpioActionTime.value = action;
    e.verficationAutoOpenDoorSwitch.value = Checked(IDC_AUTO_OPEN);
    e.controlOpenDoorType.value = IsDlgButtonChecked(IDC_OPEN_DIRECT) ? 0 : 1;
    return 0;
}

// ---- inputs ----

CEntranceControlInput::CEntranceControlInput(EntranceControlEntity* entity, QWidget* parent)
    : CParameterPage(kInputTemplate, parent), m_entity(entity) {
    SetSkins(kInputSkins);
}

bool CEntranceControlInput::OnInitDialog() {
    SetFont({IDC_LABEL_IC_CARD}, zo::MakeFont("新宋体", 120));
    SetFont({IDC_LABEL_IN0, IDC_LABEL_IN1, IDC_LABEL_ORDER, IDC_LABEL_CARD_RANGE, IDC_LABEL_LEVEL,
             IDC_LABEL_TIMEOUT, IDC_LABEL_CURRENT_LEVEL, IDC_LABEL_ALARM, IDC_LEVEL_LOW,
             IDC_LEVEL_HIGH, IDC_DOOR_DETECT, IDC_DISASSEMBLY, IDC_RESTORE_DOOR},
            zo::MakeFont("新宋体", 90));
    // The two ends of the custom range share the caption above them.
    if (QWidget* start = GetDlgItem(IDC_CARD_START)) start->setAccessibleName(zo::Tr("自定义卡号输出起始位"));
    if (QWidget* end = GetDlgItem(IDC_CARD_END)) end->setAccessibleName(zo::Tr("自定义卡号输出结束位"));
    BindCommand(IDC_IN0, zo::Notify::SelChange, [this] { UpdateDoorSection(); });
    BindCommand(IDC_IN1, zo::Notify::SelChange, [this] { UpdateDoorSection(); });
    BindCommand(IDC_RESTORE_DOOR, zo::Notify::Clicked, [this] { RestoreDefaults(); });
    return true;
}

void CEntranceControlInput::UpdateDoorSection() {
    const bool show = GetCurSel(IDC_IN0) == kDoorSignal || GetCurSel(IDC_IN1) == kDoorSignal;
    ShowIds({IDC_RESTORE_DOOR, IDC_LEVEL_LOW, IDC_LEVEL_HIGH, IDC_TIMEOUT, IDC_CURRENT_LEVEL,
             IDC_ALARM, IDC_DOOR_DETECT, IDC_LABEL_LEVEL, IDC_LABEL_TIMEOUT,
             IDC_LABEL_CURRENT_LEVEL, IDC_LABEL_ALARM},
            show);
}

void CEntranceControlInput::ShowDoorSignal(bool defaults) {
    const EntranceControlEntity& e = *m_entity;
    auto v = [&](const SwitchItem& item) { return defaults ? item.defaultValue : item.value; };
    CheckRadioButton(IDC_LEVEL_LOW, IDC_LEVEL_HIGH,
                     v(e.openDoorElectricalLevel) == 0 ? IDC_LEVEL_LOW : IDC_LEVEL_HIGH);
    SetDlgItemInt(IDC_TIMEOUT,
                  defaults ? e.openDoorTimeout.defaultValue : e.openDoorTimeout.value);
    SetDlgItemText(IDC_CURRENT_LEVEL, zo::Tr(v(e.currentElectricalLevel) == 0
                                                            ? "低电平"
                                                            : "高电平"));
    SetDlgItemText(IDC_ALARM, zo::Tr(v(e.currentAlarmStatus) == 0 ? "正常状态"
                                                                              : "门开超时告警"));
    Check(IDC_DOOR_DETECT, v(e.doorStatusDetectSwitch));
}

int CEntranceControlInput::Fill() {
    if (!m_entity) return -1;
    const EntranceControlEntity& e = *m_entity;
    const QStringList functions{zo::Tr("不开启"), zo::Tr("安全报警"),
                                zo::Tr("开门信号检测"), zo::Tr("开门按钮")};
    SetChoices(IDC_IN0, functions);
    SetChoices(IDC_IN1, functions);
    SelectOrNone(IDC_IN0, e.inputIN0Setting.present ? e.inputIN0Setting.value : 0);
    SelectOrNone(IDC_IN1, e.inputIN1Setting.present ? e.inputIN1Setting.value : 0);
    UpdateDoorSection();
    ShowDoorSignal(false);
    SetChoices(IDC_ORDER, {zo::Tr("正向"), zo::Tr("反向")});
    SelectOrNone(IDC_ORDER, e.icCardOutputOrder.value);
    SetDlgItemInt(IDC_CARD_START, e.icCardNumStartOutput.value);
    SetDlgItemInt(IDC_CARD_END, e.icCardNumEndOutput.value);
    Check(IDC_DISASSEMBLY, e.disassemSwitch.value);
    return 0;
}

int CEntranceControlInput::RestoreDefaults() {
    if (!m_entity) return -1;
    ShowDoorSignal(true);
    return 0;
}

int CEntranceControlInput::Save() {
    if (!m_entity) return -1;
    EntranceControlEntity& e = *m_entity;
    e.inputIN0Setting.value = static_cast<std::uint8_t>(GetCurSel(IDC_IN0));
    e.inputIN1Setting.value = static_cast<std::uint8_t>(GetCurSel(IDC_IN1));
    e.openDoorElectricalLevel.value = IsDlgButtonChecked(IDC_LEVEL_LOW) ? 0 : 1;
    const int timeout = TextInt(IDC_TIMEOUT);
    if (!InRange(this, timeout, e.openDoorTimeout)) return -1;
    e.openDoorTimeout.value = timeout;
    e.doorStatusDetectSwitch.value = Checked(IDC_DOOR_DETECT);
    e.icCardOutputOrder.value = static_cast<std::uint8_t>(GetCurSel(IDC_ORDER));
    const int start = TextInt(IDC_CARD_START);
    if (!InRange(this, start, e.icCardNumStartOutput)) return -1;
    e.icCardNumStartOutput.value = start;
    const int end = TextInt(IDC_CARD_END);
    if (!InRange(this, end, e.icCardNumEndOutput)) return -1;
    e.icCardNumEndOutput.value = end;
    e.disassemSwitch.value = Checked(IDC_DISASSEMBLY);
    return 0;
}

// ---- the tab host ----

CEntranceControlWnd::CEntranceControlWnd(EntranceControlEntity* entity, QWidget* parent)
    : CParameterPage(kHostTemplate, parent), m_output(entity), m_input(entity) {}

bool CEntranceControlWnd::OnInitDialog() {
    if (QWidget* tab = GetDlgItem(IDC_TAB)) tab->setFont(zo::MakeFont("新宋体", 150));
    const QString pad(16, QLatin1Char(' '));
    InsertTab(IDC_TAB, 0, zo::Tr("输出") + pad);
    InsertTab(IDC_TAB, 1, zo::Tr("输入") + pad);
    // Both sub-pages sit below the tabs, 25 units down.
    const QRect place = MapDialogRect(0, 25, Template().cx, Template().cy - 25);
    m_output.CreateIn(this, place);
    m_input.CreateIn(this, place);
    m_output.setVisible(true);
    BindCommand(IDC_TAB, zo::Notify::SelChange, [this] { SelectTab(GetCurSel(IDC_TAB)); });
    return true;
}

void CEntranceControlWnd::SelectTab(int index) {
    if (GetCurSel(IDC_TAB) != index) SetCurSel(IDC_TAB, index);
    m_output.setVisible(index == 0);
    m_input.setVisible(index != 0);
}

int CEntranceControlWnd::Save() {
    const int input = m_input.Save();
    if (input != 0) return input;
    return m_output.Save();
}
