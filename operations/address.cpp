// Address change: batch flow with its checks, single-device flow, request sending.
#include "operations/address.h"

#include <zolog/zologmacro.h>

#include <QString>
#include <vector>

#include "inventory/device.h"
#include "operations/addressplan.h"
#include "operations/addresswnd.h"
#include "operations/batchpolicy.h"
#include "operations/devicerequest.h"
#include "operations/operationhost.h"
#include "operations/windowbatch.h"
#include "platform/dialog.h"
#include "platform/language.h"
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

// True when the operator may go on: no conflict, or Yes to the list of them.
bool AcceptConflicts(IOperationHost& host, const std::vector<std::string>& conflicts) {
    if (conflicts.empty()) return true;
    const QString text = zo::Tr("以下地址存在冲突：\n%1\n是否继续修改？")
                             .arg(QString::fromStdString(JoinConflictLines(conflicts)));
    return zo::MessageBox(host.DialogParent(), text, QString::fromUtf8("提示"),
                          zo::MB_YESNO | zo::MB_ICONQUESTION) == zo::IDYES;
}

// The checks of a static batch before anything of it is sent: a row past .255 or an address or
// netmask no device can use refuses the whole batch with an error box (no answer overrides it);
// conflicts with other devices are the operator's to confirm. True when the batch may go out.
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
    if (!AcceptConflicts(
            host, FindAddressConflicts(setting, rows, host.DiscoveredDevices(), ShownForm))) {
        ZOLOG(64, function, "address conflict cancel");
        return false;
    }
    return true;
}

}  // namespace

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
    char userName[128] = {};
    char password[128] = {};
    char address[64] = {};
    AddressSetting setting;
    std::vector<AddressBatchRow> rows;
    result = host.GetUserInfor(userName, sizeof userName, password, sizeof password, address,
                               sizeof address);
    if (result == 0) {
        const std::vector<CheckedRow> checked = host.CheckedRows();
        CAddressWnd dialog(static_cast<std::uint8_t>(checked.size()), &setting,
                           host.DialogParent());
        if (dialog.DoModal() != zo::IDOK) {
            ZOLOG(64, kBatchFunction, "select cancel");
            result = 1;
        } else {
            ZOLOG(32, kBatchFunction, "DHCP:%d", setting.dhcp);
            LogOctets("begin", setting.start);
            LogOctets("mask", setting.mask);
            LogOctets("gateway", setting.gateway);
            LogOctets("dns1", setting.dns1);
            LogOctets("dns2", setting.dns2);
            for (const CheckedRow& row : checked) {
                if (row.device == nullptr) {
                    ZOLOG(64, kBatchFunction, "%d row device error", row.row);
                    continue;
                }
                // The row's place on the page, not its rank among the checked ones.
                rows.push_back(AddressBatchRow{static_cast<unsigned>(row.row), row.device});
            }
        }
    }
    if (result == 0 && !CheckAddressBatch(host, kBatchFunction, setting, rows)) result = 1;
    if (result == 0) {
        host.EnableControls(false);
        // The local address as each request of the single-device path reads it.
        char local[64] = {};
        const int localRead = host.GetLocalAddress(local, sizeof local);
        if (localRead != 0) {
            zo::MessageBox(host.DialogParent(), QString::fromUtf8("读取PC网络地址错误"),
                           QString::fromUtf8("提示"), zo::MB_ICONERROR);
        }
        std::vector<const SVelmoraDevice*> targets;
        for (const AddressBatchRow& row : rows) targets.push_back(row.device);
        const OperationIdentity identity{userName, password, local};
        const bool buffered = host.Buffer() != nullptr;
        SBatchOperation batch;
        batch.command = DeviceCommand::ResetAddress;
        batch.build = [identity, setting, rows, localRead, buffered](
                          SockBuffer* buffer, const SVelmoraDevice& device, std::size_t i, int) {
            if (localRead != 0) return localRead;
            if (!buffered) return -1;
            return BuildAddressRequest(buffer, identity, device, setting, rows[i].index);
        };
        AddressPlan plan;
        PlanAddressBatch(setting, rows, &plan);
        SetAddressRepeat(&batch, setting, plan.addresses);
        result = host.Batches().Start(targets, std::move(batch), "CVelmora::ResetAddress");
    }
    host.EnableControls(true);
    ZOLOG(32, kBatchFunction, "OnBnClickedButton_ModifyIP after, ERROR:%d", result);
    return result;
}

int ChangeDeviceAddress(IOperationHost& host, const char* userName, const char* userPassword,
                        const SVelmoraDevice& device) {
    AddressSetting setting = AddressSettingOfDevice(device);
    CAddressWnd dialog(1, &setting, host.DialogParent());
    if (dialog.DoModal() != zo::IDOK) return 1;
    if (!CheckAddressBatch(host, "CVelmora::ResetAddress", setting, {AddressBatchRow{0, &device}}))
        return 1;
    return ResetAddress(host, userName, userPassword, &device, &setting, 0);
}

void ParseResetAddrReply(IOperationHost& host, const char* body, int) {
    HandleResultReply(host, "ParseResetAddrCmd", nullptr, DeviceCommand::ResetAddress, body);
}
