// Address change: batch flow with its checks, single-device flow, request sending.
#include "operations/address.h"

#include <zolog/zologmacro.h>

#include <QString>
#include <algorithm>
#include <memory>
#include <vector>

#include "inventory/device.h"
#include "operations/addressplan.h"
#include "operations/addresswnd.h"
#include "operations/devicerequest.h"
#include "operations/operationhost.h"
#include "operations/restart.h"
#include "operations/siteplanflow.h"
#include "platform/dialog.h"
#include "platform/language.h"
#include "platform/sysinfo.h"
#include "platform/uiseam.h"

namespace {

// The conflict lines in the interface's language; values go in after the translation.
std::string ShownForm(const char* chineseTemplate) {
    return zo::Tr(chineseTemplate).toStdString();
}

constexpr const char* kBatchFunction = "CVelmora::OnBnClickedButton_Address";

void LogOctets(const char* name, const Ipv4Octets& a) {
    ZOLOG(32, kBatchFunction, "%s:%d:%d:%d:%d", name, a.o1, a.o2, a.o3, a.o4);
}

// The operator's confirmation of a batch that passed its checks: how many devices get what,
// and the conflicts found, if any. True for Yes.
bool ConfirmAddressBatch(IOperationHost& host, const AddressSetting& setting,
                         const std::vector<AddressBatchRow>& rows, const AddressPlan& plan,
                         const std::vector<std::string>& conflicts) {
    const int count = static_cast<int>(rows.size());
    QString text;
    if (setting.dhcp != 0) {
        text = zo::Tr("将把 %1 台设备设置为自动获取地址（DHCP）").arg(count);
    } else if (plan.addresses.empty()) {
        text = zo::Tr("确认修改IP！");
    } else {
        const QString first = QString::fromStdString(plan.addresses.front().Text());
        const QString last = QString::fromStdString(plan.addresses.back().Text());
        text = plan.addresses.size() == 1
                   ? zo::Tr("将把 %1 台设备设置为 %2").arg(count).arg(first)
                   : zo::Tr("将把 %1 台设备设置为 %2 – %3").arg(count).arg(first, last);
        const auto none = [](const Ipv4Octets& a) {
            return a == Ipv4Octets{} ? zo::Tr("无") : QString::fromStdString(a.Text());
        };
        text += QLatin1Char('\n') + zo::Tr("子网掩码 %1，网关 %2")
                                         .arg(QString::fromStdString(setting.mask.Text()),
                                              none(setting.gateway));
        // The address is counted up by the row's place: unticked rows leave theirs unused.
        if (!rows.empty() && rows.back().index - rows.front().index + 1 != rows.size()) {
            text += QLatin1Char('\n') + zo::Tr("地址按设备在列表中的位置递增，未勾选行的地址空出不用");
        }
    }
    if (!conflicts.empty()) {
        text += QStringLiteral("\n\n") +
                zo::Tr("以下地址存在冲突：\n%1\n是否继续修改？")
                    .arg(QString::fromStdString(JoinConflictLines(conflicts)));
    }
    return zo::MessageBox(host.DialogParent(), text, QString::fromUtf8("提示"),
                          zo::MB_YESNO | zo::MB_ICONQUESTION) == zo::IDYES;
}

// The checks of a batch before anything of it is sent, then the confirmation: a row past .255
// or an address or netmask no device can use refuses the whole batch with an error box (no
// answer overrides it); conflicts with other devices are the operator's to confirm with the
// batch. True when the batch may go out.
bool CheckAddressBatch(IOperationHost& host, const char* function, const AddressSetting& setting,
                       const std::vector<AddressBatchRow>& rows) {
    AddressPlan plan;
    if (PlanAddressBatch(setting, rows, &plan) != 0 && plan.firstOverflow < rows.size()) {
        // Nothing of a batch with an invalid address goes out, not even its valid rows.
        ZOLOG(64, function, "address overflow, batch refused");
        zo::MessageBox(host.DialogParent(),
                       QString::fromStdString(
                           AddressOverflowText(setting, rows.at(plan.firstOverflow), ShownForm)),
                       QString::fromUtf8("提示"), zo::MB_ICONERROR);
        return false;
    }
    const std::vector<std::string> forbidden = FindForbiddenAddresses(setting, rows, ShownForm);
    if (!forbidden.empty()) {
        ZOLOG(64, function, "address not usable, batch refused");
        zo::MessageBox(host.DialogParent(),
                       zo::Tr("以下地址设置不能使用，未发送任何修改：\n%1")
                           .arg(QString::fromStdString(JoinConflictLines(forbidden))),
                       QString::fromUtf8("提示"), zo::MB_ICONERROR);
        return false;
    }
    const std::vector<std::string> conflicts =
        FindAddressConflicts(setting, rows, host.DiscoveredDevices(), ShownForm);
    if (!ConfirmAddressBatch(host, setting, rows, plan, conflicts)) {
        ZOLOG(64, function, conflicts.empty() ? "select cancel" : "address conflict cancel");
        return false;
    }
    return true;
}

// Sends the requests of a batch that passed its checks; the last result.
int SendAddressBatch(IOperationHost& host, const char* userName, const char* password,
                     const AddressSetting& setting, const std::vector<AddressBatchRow>& rows) {
    AddressPlan plan;
    PlanAddressBatch(setting, rows, &plan);
    int result = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const AddressBatchRow& row = rows[i];
        result = ResetAddress(host, userName, password, row.device, &setting, row.index);
        if (result == 0) {
            host.NoteAddressChange(row.device->netWorkMacAddress,
                                   AddressChangeOf(setting, i < plan.addresses.size()
                                                           ? plan.addresses[i]
                                                           : Ipv4Octets{}));
        }
    }
    return result;
}

// The netmask and gateway a batch starts from: those of the PC's interface that holds the
// local address (a LAN's devices usually share them); 255.255.255.0 and none when unknown.
void PrefillFromLocalNetwork(const char* localAddress, AddressSetting* setting) {
    setting->mask = Ipv4Octets{255, 255, 255, 0};
    std::string mask, gateway;
    if (!zo::LocalAddressNetwork(localAddress, &mask, &gateway)) return;
    setting->mask = SplitDottedAddress(mask);
    if (!gateway.empty()) setting->gateway = SplitDottedAddress(gateway);
}

}  // namespace

AddressChangeSent AddressChangeOf(const AddressSetting& setting, const Ipv4Octets& address) {
    AddressChangeSent change;
    change.dhcp = setting.dhcp != 0;
    if (!change.dhcp) {
        change.address = address.Text();
        change.mask = setting.mask.Text();
        change.gateway = setting.gateway.Text();
        change.dns1 = setting.dns1.Text();
        change.dns2 = setting.dns2.Text();
    }
    return change;
}

int ResetAddress(IOperationHost& host, const char* userName, const char* userPassword,
                 const SVelmoraDevice* device, const AddressSetting* setting, unsigned index) {
    ZOLOG_SCOPE(scope, "CVelmora::ResetAddress");
    if (userName == nullptr || userPassword == nullptr || device == nullptr || setting == nullptr) {
        ZOLOG(64, "CVelmora::ResetAddress", "input invalid param");
        scope.SetResult(-1);
        return -1;
    }
    char address[64] = {};
    int result = host.GetLocalAddress(address, sizeof address);
    if (result != 0) {
        zo::MessageBox(host.DialogParent(), QString::fromUtf8("读取PC网络地址错误"),
                       QString::fromUtf8("提示"), zo::MB_ICONERROR);
    } else if (host.Buffer() == nullptr) {
        result = -1;
    } else {
        result =
            BuildAddressRequest(host.Buffer(), OperationIdentity{userName, userPassword, address},
                                *device, *setting, index);
    }
    result = SendDeviceRequest(host, *device, result);
    scope.SetResult(result);
    return result;
}

int ChangeCheckedAddresses(IOperationHost& host) {
    // The entry and the closing lines have carried different names from the start.
    ZOLOG(32, kBatchFunction, "OnBnClickedButton_ModifyAddr before");
    int result = 0;
    std::unique_ptr<CPlanAddressBatch> plan;  // "按计划" chosen: the plan's batch
    char userName[128] = {};
    char password[128] = {};
    char address[64] = {};
    AddressSetting setting;
    std::vector<AddressBatchRow> rows;
    std::vector<const SVelmoraDevice*> devices;
    result = host.GetUserInfor(userName, sizeof userName, password, sizeof password, address,
                               sizeof address);
    if (result == 0) {
        const std::vector<CheckedRow> checked = host.CheckedRows();
        for (const CheckedRow& row : checked) {
            if (row.device == nullptr) {
                ZOLOG(64, kBatchFunction, "%d row device error", row.row);
                continue;
            }
            // The row's place in the list, not its rank among the checked ones.
            rows.push_back(AddressBatchRow{static_cast<unsigned>(row.row), row.device});
            devices.push_back(row.device);
        }
        PrefillFromLocalNetwork(address, &setting);
        plan = std::make_unique<CPlanAddressBatch>(host, devices);
        CAddressWnd dialog(static_cast<int>(checked.size()),
                           &setting, host.DialogParent());
        // "按计划": each device the address a plan file gives it.
        dialog.SetPlanWay([&](const QString& path) { return plan->Load(path); },
                          [&] { return plan->Confirm(); });
        // The checks and the confirmation run on 确认, so a refused batch is corrected in place.
        dialog.SetAcceptCheck([&](const AddressSetting& chosen) {
            return CheckAddressBatch(host, kBatchFunction, chosen, rows);
        });
        if (dialog.DoModal() != zo::IDOK || !dialog.Accepted()) {
            ZOLOG(64, kBatchFunction, "select cancel");
            result = 1;
        } else if (dialog.ChosenMode() == CAddressWnd::Mode::Plan) {
            ZOLOG(32, kBatchFunction, "by plan");
        } else {
            plan.reset();
            ZOLOG(32, kBatchFunction, "DHCP:%d", setting.dhcp);
            LogOctets("begin", setting.start);
            LogOctets("mask", setting.mask);
            LogOctets("gateway", setting.gateway);
            LogOctets("dns1", setting.dns1);
            LogOctets("dns2", setting.dns2);
        }
    }
    if (result == 0) {
        host.EnableControls(false);
        result = plan ? plan->Send(userName, password)
                      : SendAddressBatch(host, userName, password, setting, rows);
    }
    host.EnableControls(true);
    ZOLOG(32, kBatchFunction, "OnBnClickedButton_ModifyIP after, ERROR:%d", result);
    return result;
}

int ChangeDeviceAddress(IOperationHost& host, const char* userName, const char* userPassword,
                        const SVelmoraDevice& device) {
    AddressSetting setting = AddressSettingOfDevice(device);
    const std::vector<AddressBatchRow> rows{AddressBatchRow{0, &device}};
    CAddressWnd dialog(1, &setting, host.DialogParent());
    dialog.SetAcceptCheck([&](const AddressSetting& chosen) {
        return CheckAddressBatch(host, "CVelmora::ResetAddress", chosen, rows);
    });
    if (dialog.DoModal() != zo::IDOK || !dialog.Accepted()) return 1;
    return SendAddressBatch(host, userName, userPassword, setting, rows);
}

void ParseResetAddrReply(IOperationHost& host, const char* body, int) {
    HandleResultReply(host, "ParseResetAddrCmd", nullptr, DeviceCommand::ResetAddress, body);
    host.OnAddressReply(body);
}
