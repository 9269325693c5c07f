// The address dialog (131, "修改设备IP"): DHCP, or a static start address with netmask, gateway
// and two DNS servers, for a batch or for one device pre-filled with its current settings; for
// a batch also "按计划", each device the address a site plan file gives it.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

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
        IDC_PLAN_MODE = 1044,
        IDC_LABEL_PLAN_FILE = 1045,
        IDC_PLAN_FILE = 1046,
        IDC_PLAN_BROWSE = 1047,
        IDC_PLAN_ROWS = 1048,
        IDC_PLAN_NOTES = 1049,
    };

    enum class Mode { Dhcp, Static, Plan };

    // What the dialog shows of a plan file: the planned devices among the batch (label, SN,
    // MAC, current address, planned address, what happens to it) and the notes below them
    // (faults with their lines, devices and plan rows left out).
    struct PlanShown {
        std::vector<QStringList> rows;
        QString notes;
    };
    // Reads and checks the plan file at path (chosen by the operator) for the batch.
    using PlanLoader = std::function<PlanShown(const QString& path)>;
    // Run on 确认 in "按计划": the checks and the confirmation. False keeps the dialog open.
    using PlanAcceptCheck = std::function<bool()>;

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
    // Offers "按计划" (a batch only; without a loader the choice is not shown).
    void SetPlanWay(PlanLoader load, PlanAcceptCheck check) {
        m_planLoad = std::move(load);
        m_planCheck = std::move(check);
    }
    // The way chosen; after 确认, the one to send.
    Mode ChosenMode() const;

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    void OnDhcp();
    void OnStatic();
    void OnPlan();
    // The file chooser, then the plan read for the batch and shown.
    void ChoosePlan();
    // The plan's part of the dialog shown (the dialog widens for it) or hidden.
    void ShowPlanPart(bool show);
    void EnableAddresses(bool enable);
    void ShowDefaults();

    AddressSetting Chosen() const;

    int m_count;
    AddressSetting* m_setting;
    AcceptCheck m_check;
    PlanLoader m_planLoad;
    PlanAcceptCheck m_planCheck;
    QString m_planPath;
    bool m_accepted = false;
};
