// Page 3 of the configuration window (dialog 162): the access-control entity on two tabs, the
// outputs (Wiegand, RS485, relay, automatic opening; dialog 164) and the inputs (IN0/IN1, door
// signal, IC card output, tamper detection; dialog 166).
#pragma once

#include "parameters/pages/parameterpage.h"
#include "parameters/panelparams.h"

class CEntranceControlOutPut : public CParameterPage {
public:
    enum : int {
        IDD = 164,
        IDC_LABEL_DIRECTION = 1000,
        IDC_LABEL_MODEL = 1001,
        IDC_LABEL_RS485_DEVICE = 1002,
        IDC_LABEL_LOCK = 1003,
        IDC_LABEL_OPEN_TYPE = 1006,
        IDC_LABEL_ACTION_TIME = 1008,
        IDC_LABEL_BAUD = 1009,
        IDC_LABEL_DIRECTION2 = 1010,
        IDC_LABEL_OUTPUT = 1011,
        IDC_BAUD = 1014,
        IDC_ACTION_TIME = 1016,
        IDC_RESTORE_WIEGAND = 1018,
        IDC_RESTORE_RS485 = 1019,
        IDC_RESTORE_RELAY = 1020,
        IDC_WIEGAND = 1039,
        IDC_HID = 1040,
        IDC_MODEL = 1041,
        IDC_RS485 = 1042,
        IDC_RS485_NKWOD = 1043,
        IDC_RS485_C2000 = 1044,
        IDC_RELAY = 1045,
        IDC_LOCK_OPEN = 1046,
        IDC_LOCK_CLOSED = 1047,
        IDC_AUTO_OPEN = 1048,
        IDC_OPEN_DIRECT = 1065,
        IDC_OPEN_REMOTE = 1066,
    };

    CEntranceControlOutPut(EntranceControlEntity* entity, QWidget* parent = nullptr);

    int Fill() override;
    int Save() override;
    // The section restore buttons: defaults shown, the section's switch and visibility kept.
    void RestoreWiegand();
    void RestoreRs485();
    void RestoreRelay();

protected:
    bool OnInitDialog() override;

private:
    void ShowWiegand(bool show);
    void ShowRs485(bool show);
    void ShowRelay(bool show);
    // "HID模式" belongs to 26-bit Wiegand only.
    void ShowHid();

    EntranceControlEntity* m_entity;
};

class CEntranceControlInput : public CParameterPage {
public:
    enum : int {
        IDD = 166,
        IDC_LABEL_IN0 = 1000,
        IDC_LABEL_IN1 = 1001,
        IDC_LABEL_IC_CARD = 1002,
        IDC_LABEL_ORDER = 1003,
        IDC_CARD_START = 1004,
        IDC_CARD_END = 1005,
        IDC_LABEL_CARD_RANGE = 1006,
        IDC_LABEL_LEVEL = 1007,
        IDC_LABEL_TIMEOUT = 1008,
        IDC_LABEL_CURRENT_LEVEL = 1009,
        IDC_LABEL_ALARM = 1010,
        IDC_TIMEOUT = 1013,
        IDC_CURRENT_LEVEL = 1014,
        IDC_ALARM = 1015,
        IDC_RESTORE_DOOR = 1018,
        IDC_DISASSEMBLY = 1039,
        IDC_DOOR_DETECT = 1040,
        IDC_IN0 = 1041,
        IDC_IN1 = 1042,
        IDC_ORDER = 1043,
        IDC_LEVEL_LOW = 1044,
        IDC_LEVEL_HIGH = 1045,
        // The input function whose door-signal settings the page shows.
        kDoorSignal = 2,
    };

    CEntranceControlInput(EntranceControlEntity* entity, QWidget* parent = nullptr);

    int Fill() override;
    int Save() override;
    // The door-signal section's defaults.
    int RestoreDefaults() override;

protected:
    bool OnInitDialog() override;

private:
    void ShowDoorSignal(bool defaults);
    void UpdateDoorSection();

    EntranceControlEntity* m_entity;
};

class CEntranceControlWnd : public CParameterPage {
public:
    enum : int {
        IDD = 162,
        IDC_TAB = 1064,
    };

    CEntranceControlWnd(EntranceControlEntity* entity, QWidget* parent = nullptr);

    // The input side first; the output side only when that succeeded.
    int Save() override;
    // Tab 0 shows the outputs, any other the inputs.
    void SelectTab(int index);

    CEntranceControlOutPut& Output() { return m_output; }
    CEntranceControlInput& Input() { return m_input; }

protected:
    bool OnInitDialog() override;

private:
    CEntranceControlOutPut m_output;
    CEntranceControlInput m_input;
};
