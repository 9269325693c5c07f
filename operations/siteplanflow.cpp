// The site plan in the window: the address dialog's plan way and the plan check with its report.
#include "operations/siteplanflow.h"

#include <zolog/zologmacro.h>

#include <QFile>
#include <QFileInfo>
#include <algorithm>

#include "inventory/device.h"
#include "operations/address.h"
#include "operations/addressrequest.h"
#include "operations/batchcore.h"
#include "operations/identityrequest.h"
#include "operations/addressplan.h"
#include "operations/operationhost.h"
#include "operations/plancheckwnd.h"
#include "operations/windowbatch.h"
#include "platform/dialog.h"
#include "platform/language.h"
#include "platform/uiseam.h"

namespace {

constexpr const char* kPlanFunction = "CVelmora::OnBnClickedButton_Address";
// A plan is a table of panels: anything larger than this is no plan.
constexpr qint64 kMaxPlanBytes = 16 * 1024 * 1024;

QString Q(const std::string& text) { return QString::fromStdString(text); }

// "SN1000（00:1A:2B:00:00:01）": a device as its label names it.
QString DeviceName(const SVelmoraDevice& d) {
    if (d.deviceId.empty()) return Q(d.netWorkMacAddress);
    return QStringLiteral("%1 (%2)").arg(Q(d.deviceId), Q(d.netWorkMacAddress));
}

// At most `most` items one a line, then how many more.
QString ListLines(const QStringList& items, int most = 12) {
    QStringList shown = items.mid(0, most);
    if (items.size() > most) shown << zo::Tr("……另有 %1 项").arg(items.size() - most);
    return QStringLiteral("  ") + shown.join(QStringLiteral("\n  "));
}

// The planned address of a row as the table shows it.
QString PlannedText(const SitePlanRow& row) {
    if (row.IsDhcp()) return zo::Tr("自动获取（DHCP）");
    if (row.IsStatic()) return Q(row.ip.Text());
    return QStringLiteral("-");
}

bool Names(const SitePlanRow& row, const SVelmoraDevice& d) {
    return (!row.sn.empty() && row.sn == d.deviceId) ||
           (!row.mac.empty() && row.mac == NormalizeMacAddress(d.netWorkMacAddress));
}

}  // namespace

std::string ShownPlanText(const char* chinese) { return zo::Tr(chinese).toStdString(); }

int ReadSitePlanFile(const QString& path, SitePlan* plan, std::vector<SitePlanError>* errors) {
    errors->clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        errors->push_back({0, zo::Tr("无法读取计划文件：%1").arg(file.errorString()).toStdString()});
        return -1;
    }
    if (file.size() > kMaxPlanBytes) {
        errors->push_back({0, zo::Tr("计划文件过大（%1 字节）").arg(file.size()).toStdString()});
        return -1;
    }
    const QByteArray bytes = file.readAll();
    return ReadSitePlan(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                        plan, errors, ShownPlanText);
}

QString SitePlanErrorLines(const std::vector<SitePlanError>& errors) {
    QStringList lines;
    for (const SitePlanError& e : errors) {
        const QString text = Q(e.text);
        lines << (e.line > 0 ? zo::Tr("第%1行：%2").arg(e.line).arg(text) : text);
    }
    return lines.join(QLatin1Char('\n'));
}

// ---------------------------------------------------------------------------------------------
// The address dialog's plan way

CPlanAddressBatch::CPlanAddressBatch(IOperationHost& host,
                                     std::vector<const SVelmoraDevice*> checked)
    : m_host(host), m_checked(std::move(checked)), m_isChecked(m_checked.begin(), m_checked.end()) {}

CAddressWnd::PlanShown CPlanAddressBatch::Load(const QString& path) {
    ZOLOG(32, kPlanFunction, "plan file %s", QFile::encodeName(path).constData());
    CAddressWnd::PlanShown shown;
    m_loaded = false;
    m_path = path;
    m_faults.clear();
    m_plan = SitePlan();
    m_check = SitePlanCheck();
    m_targets.clear();

    SitePlan whole;
    std::vector<SitePlanError> errors;
    if (ReadSitePlanFile(path, &whole, &errors) != 0) {
        ZOLOG(64, kPlanFunction, "plan refused, %zu faults", errors.size());
        m_faults = SitePlanErrorLines(errors);
        shown.notes = zo::Tr("计划文件有错误，不能按它修改：\n%1").arg(m_faults);
        return shown;
    }

    // The rows that name a checked device make the batch; the others are said below. Matched
    // against every device found, so a planned address held by a device outside the batch (or
    // a row whose SN and MAC name two devices) shows.
    const std::vector<const SVelmoraDevice*> found = m_host.DiscoveredDevices();
    QStringList outside;
    for (const SitePlanRow& row : whole.rows) {
        const bool inBatch = std::any_of(m_checked.begin(), m_checked.end(),
                                         [&](const SVelmoraDevice* d) { return Names(row, *d); });
        if (inBatch) {
            m_plan.rows.push_back(row);
            continue;
        }
        const bool seen = std::any_of(found.begin(), found.end(),
                                      [&](const SVelmoraDevice* d) { return Names(row, *d); });
        outside << (seen ? zo::Tr("第%1行 %2（已发现，未勾选）") : zo::Tr("第%1行 %2（未发现）"))
                       .arg(row.line)
                       .arg(Q(row.Name()));
    }
    m_check = CheckSitePlan(m_plan, found, ShownPlanText);

    std::unordered_set<const SVelmoraDevice*> planned;
    for (const PlanRowCheck& r : m_check.rows) {
        if (r.device != nullptr) planned.insert(r.device);
    }
    for (std::size_t i : PlanApplyOrder(m_check)) {
        const PlanRowCheck& r = m_check.rows[i];
        Target t{i, PlannedSetting(*r.row, *r.device), std::string()};
        t.fault = PlannedSettingFault(*r.row, t.setting, ShownPlanText);
        m_targets.push_back(std::move(t));
    }

    std::size_t sendable = 0;
    for (std::size_t i = 0; i < m_check.rows.size(); ++i) {
        const PlanRowCheck& r = m_check.rows[i];
        const SVelmoraDevice* d = r.device;
        const auto target = std::find_if(m_targets.begin(), m_targets.end(),
                                         [&](const Target& t) { return t.row == i; });
        QString what;
        if (r.state == PlanRowState::Mismatch) {
            what = zo::Tr("不修改：%1").arg(Q(r.why));
        } else if (target != m_targets.end() && !target->fault.empty()) {
            what = zo::Tr("不修改：%1").arg(Q(target->fault));
        } else if (target != m_targets.end()) {
            ++sendable;
            what = r.row->IsDhcp() ? zo::Tr("将改为自动获取地址")
                                   : zo::Tr("将修改：%1").arg(Q(PlanChangesText(r.changes, ShownPlanText)));
        } else if (!r.row->SetsAddress()) {
            what = zo::Tr("计划中没有地址，不修改");
        } else {
            what = zo::Tr("已符合计划，不修改");
        }
        shown.rows.push_back({Q(r.row->label), Q(d ? d->deviceId : r.row->sn),
                              Q(d ? d->netWorkMacAddress : r.row->mac),
                              d ? Q(d->netWorkIpAddress) : QStringLiteral("-"),
                              PlannedText(*r.row), what});
    }

    QStringList notInPlan;
    for (const SVelmoraDevice* d : m_checked) {
        if (planned.count(d) == 0) notInPlan << DeviceName(*d);
    }
    QStringList notes;
    notes << zo::Tr("勾选的 %1 台设备中，%2 台在计划中，%3 台将修改")
                 .arg(m_checked.size())
                 .arg(m_check.rows.size())
                 .arg(sendable);
    if (!notInPlan.isEmpty()) {
        notes << zo::Tr("不在计划中的勾选设备（不修改）：%1 台").arg(notInPlan.size())
              << ListLines(notInPlan);
    }
    if (!outside.isEmpty()) {
        notes << zo::Tr("计划中不在勾选设备里的行：%1 行").arg(outside.size()) << ListLines(outside);
    }
    if (!m_check.conflicts.empty()) {
        QStringList conflicts;
        for (const std::string& c : m_check.conflicts) conflicts << Q(c);
        notes << zo::Tr("地址冲突：") << ListLines(conflicts);
    }
    shown.notes = notes.join(QLatin1Char('\n'));
    m_loaded = true;
    ZOLOG(32, kPlanFunction, "plan rows %zu, in the batch %zu, to send %zu", whole.rows.size(),
          m_check.rows.size(), sendable);
    return shown;
}

bool CPlanAddressBatch::Confirm() {
    QWidget* parent = m_host.DialogParent();
    const QString caption = QString::fromUtf8("提示");
    if (!m_faults.isEmpty()) {
        zo::MessageBox(parent, zo::Tr("计划文件有错误，未发送任何修改：\n%1").arg(m_faults),
                       caption, zo::MB_ICONERROR);
        return false;
    }
    if (!m_loaded) {
        zo::MessageBox(parent, zo::Tr("请选择计划文件"), caption, zo::MB_ICONEXCLAMATION);
        return false;
    }
    std::vector<std::uint32_t> addresses;
    int dhcp = 0;
    QStringList notSent;
    for (const Target& t : m_targets) {
        const SitePlanRow& row = *m_check.rows[t.row].row;
        if (!t.fault.empty()) {
            notSent << zo::Tr("第%1行 %2：%3").arg(row.line).arg(Q(row.Name()), Q(t.fault));
        } else if (t.setting.dhcp != 0) {
            ++dhcp;
        } else {
            addresses.push_back(t.setting.start.Value());
        }
    }
    for (const PlanRowCheck& r : m_check.rows) {
        if (r.state == PlanRowState::Mismatch)
            notSent << zo::Tr("第%1行 %2：%3").arg(r.row->line).arg(Q(r.row->Name()), Q(r.why));
    }
    if (addresses.empty() && dhcp == 0) {
        zo::MessageBox(parent, zo::Tr("勾选的设备中没有需要按计划修改的设备"), caption,
                       zo::MB_ICONINFORMATION);
        return false;
    }
    QStringList text;
    if (!addresses.empty()) {
        std::sort(addresses.begin(), addresses.end());
        const int count = static_cast<int>(addresses.size());
        const QString first = Q(Ipv4Octets::FromValue(addresses.front()).Text());
        const QString last = Q(Ipv4Octets::FromValue(addresses.back()).Text());
        text << (count == 1 ? zo::Tr("将把 %1 台设备设置为 %2").arg(count).arg(first)
                            : zo::Tr("将把 %1 台设备设置为 %2 – %3").arg(count).arg(first, last));
    }
    if (dhcp > 0) text << zo::Tr("将把 %1 台设备设置为自动获取地址（DHCP）").arg(dhcp);
    text << zo::Tr("每台设备按计划文件 %1 中它的一行设置").arg(QFileInfo(m_path).fileName());
    if (!notSent.isEmpty()) text << zo::Tr("以下设备不修改：") << ListLines(notSent);
    if (!m_check.conflicts.empty()) {
        text << QString() << zo::Tr("以下地址存在冲突：\n%1\n是否继续修改？")
                                 .arg(Q(JoinConflictLines(m_check.conflicts)));
    }
    if (zo::MessageBox(parent, text.join(QLatin1Char('\n')), caption,
                       zo::MB_YESNO | zo::MB_ICONQUESTION) != zo::IDYES) {
        ZOLOG(64, kPlanFunction, "plan not confirmed");
        return false;
    }
    return true;
}

int CPlanAddressBatch::Send(const char* userName, const char* password) {
    if (!m_loaded) return -1;
    std::vector<const SVelmoraDevice*> targets;
    std::vector<AddressSetting> settings;
    std::vector<SitePlanRow> rows;  // copies: the batch outlives this dialog's run
    for (const Target& t : m_targets) {
        if (!t.fault.empty()) continue;
        const PlanRowCheck& r = m_check.rows[t.row];
        ZOLOG(32, kPlanFunction, "plan line %d: %s to %s", r.row->line,
              r.device->netWorkMacAddress.c_str(),
              t.setting.dhcp != 0 ? "dhcp" : t.setting.start.Text().c_str());
        targets.push_back(r.device);
        settings.push_back(t.setting);
        rows.push_back(*r.row);
    }
    if (targets.empty()) return 0;
    // The local address as each single-device request reads it.
    char local[64] = {};
    const int localRead = m_host.GetLocalAddress(local, sizeof local);
    if (localRead != 0) {
        zo::MessageBox(m_host.DialogParent(), QString::fromUtf8("读取PC网络地址错误"),
                       QString::fromUtf8("提示"), zo::MB_ICONERROR);
    }
    const OperationIdentity identity{userName, password, local};
    const bool buffered = m_host.Buffer() != nullptr;
    // Each device its own single-device change, on the batch core: the rows are written from
    // the outcomes, and the silent devices are offered again as any address batch is.
    SBatchOperation batch;
    batch.command = DeviceCommand::ResetAddress;
    batch.build = [identity, settings, localRead, buffered](
                      SockBuffer* buffer, const SVelmoraDevice& device, std::size_t i, int) {
        if (localRead != 0) return localRead;
        if (!buffered) return -1;
        return BuildAddressRequest(buffer, identity, device, settings[i], 0);
    };
    // A search before a repeat and before "no answer": a device found with its planned
    // settings took the change (a DHCP row cannot be seen so, and is asked again).
    batch.repeat.repeat = BatchRepeat::VerifyBySearch;
    batch.repeat.mayActUnanswered = true;
    IOperationHost& host = m_host;
    batch.searchCheck = [&host, rows](const SVelmoraDevice& target, std::size_t i,
                                      const SVelmoraDevice& found) {
        const bool made = i < rows.size() && rows[i].IsStatic() &&
                          DeviceShowsPlan(rows[i], found) && !DeviceShowsPlan(rows[i], target);
        if (made) host.OnAddressConfirmed(target.netWorkMacAddress);
        return made;
    };
    const int result = m_host.Batches().Start(targets, std::move(batch), "CVelmora::ResetAddress");
    if (const CBatchCore* core = m_host.Batches().Running(DeviceCommand::ResetAddress)) {
        for (std::size_t i = 0; i < core->Size() && i < settings.size(); ++i) {
            if (core->State(i).tries == 0) continue;
            m_host.NoteAddressChange(core->Target(i).netWorkMacAddress,
                                     AddressChangeOf(settings[i], settings[i].start));
        }
    }
    return result;
}

// ---------------------------------------------------------------------------------------------
// The plan check

int CheckSitePlanInWindow(IOperationHost& host) {
    ZOLOG_SCOPE(scope, "CVelmora::OnBnClickedButton_PlanCheck");
    QWidget* parent = host.DialogParent();
    const QString caption = QString::fromUtf8("提示");
    const std::vector<const SVelmoraDevice*> found = host.DiscoveredDevices();
    if (found.empty()) {
        zo::MessageBox(parent, zo::Tr("还没有发现设备：请先刷新设备列表，再按计划核对"), caption,
                       zo::MB_ICONEXCLAMATION);
        scope.SetResult(-1);
        return -1;
    }
    const QString path =
        zo::ChooseOpenFile(parent, zo::Tr("选择计划文件"), zo::Tr("CSV文件 (*.csv);;所有文件 (*)"));
    if (path.isEmpty()) {
        scope.SetResult(1);
        return 1;
    }
    SitePlan plan;
    std::vector<SitePlanError> errors;
    if (ReadSitePlanFile(path, &plan, &errors) != 0) {
        ZOLOG(64, "CVelmora::OnBnClickedButton_PlanCheck", "plan refused, %zu faults",
              errors.size());
        zo::MessageBox(parent,
                       zo::Tr("计划文件有错误：%1\n%2").arg(path, SitePlanErrorLines(errors)),
                       caption, zo::MB_ICONERROR);
        scope.SetResult(-1);
        return -1;
    }
    const SitePlanCheck check = CheckSitePlan(plan, found, ShownPlanText);
    ZOLOG(32, "CVelmora::OnBnClickedButton_PlanCheck", "rows %zu, as planned %zu, not in plan %zu",
          check.rows.size(), check.Count(PlanRowState::AsPlanned), check.extras.size());
    CPlanCheckWnd report(path, check, parent);
    report.DoModal();
    scope.SetResult(0);
    return 0;
}
