// The address dialog (131, "修改设备IP"): DHCP, or a static start address with netmask, gateway
// and two DNS servers, for a batch or for one device pre-filled with its current settings.
#pragma once

#include <cstdint>
#include <functional>

#include "operations/addressrequest.h"
#include "platform/dialog.h"

class CAddressWnd : public zo::ZoDialog {
public:
    enum : int {
        IDD = 131,
        IDC_LABEL_START = 1001,
        IDC_LABEL_MASK = 1002,
        IDC_LABEL_GATEWAY = 1003,
        IDC_LABEL_DNS1 = 1004,
        IDC_LABEL_DNS2 = 1005,
        IDC_START = 1007,
        IDC_MASK = 1008,
        IDC_GATEWAY = 1009,
        IDC_DNS1 = 1010,
        IDC_DNS2 = 1011,
        IDC_COUNT = 1012,
        IDC_DHCP = 1042,
        IDC_STATIC_MODE = 1043,
    };

    // setting (not owned, outlives the dialog) is shown when "静态" is chosen and, once the
    // operator confirmed (Accepted()), holds the choice: dhcp 1 with the addresses untouched, or
    // dhcp 0 and the five addresses as typed.
    CAddressWnd(int count, AddressSetting* setting, QWidget* parent = nullptr);

    // Run on 确认 with what the dialog holds, before anything is kept: the checks of the batch
    // and the operator's confirmation. False keeps the dialog open for a correction. Without
    // one, 确认 asks "确认修改IP！".
    using AcceptCheck = std::function<bool(const AddressSetting& chosen)>;
    void SetAcceptCheck(AcceptCheck check) { m_check = std::move(check); }
    // True once 确认 went through (the setting holds the choice); false after 取消 or a close.
    bool Accepted() const { return m_accepted; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    void OnDhcp();
    void OnStatic();
    void EnableAddresses(bool enable);
    void ShowDefaults();

    AddressSetting Chosen() const;

    int m_count;
    AddressSetting* m_setting;
    AcceptCheck m_check;
    bool m_accepted = false;
};
