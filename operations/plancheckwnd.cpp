// The plan check's report.
#include "operations/plancheckwnd.h"

#include <zolog/zologmacro.h>

#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QTreeWidget>
#include <string>
#include <vector>

#include "inventory/device.h"
#include "operations/csvexport.h"
#include "operations/siteplanflow.h"
#include "platform/fonts.h"
#include "platform/language.h"
#include "platform/uiseam.h"

namespace {
using zo::ControlSpec;
using zo::Ctl;
using W = CPlanCheckWnd;

// clang-format off
const ControlSpec kControls[] = {
    {W::IDC_SUMMARY, Ctl::Text, "", 8, 6, 504, 34, zo::CS_MULTILINE},
    {W::IDC_ROWS, Ctl::ListView, "", 8, 42, 504, 180},
    {W::IDC_SAVE, Ctl::OwnerDrawButton, "保存竣工记录", 330, 228, 90, 16},
    {zo::IDOK, Ctl::OwnerDrawButton, "关闭", 430, 228, 80, 16, zo::CS_DEFAULT},
};
// clang-format on
const zo::DialogTemplate kTemplate =
    zo::MakeTemplate(W::IDD, "按计划核对", 520, 250, "MS Shell Dlg", 9, zo::DS_NONE, kControls);

const zo::ControlSkin kSkins[] = {zo::ColorButtonSkin(W::IDC_SAVE, zo::Rgb(1, 189, 209)),
                                  zo::ColorButtonSkin(zo::IDOK, zo::Rgb(186, 181, 184))};

const char* const kColumns[] = {"行", "标签", "序列号", "MAC地址", "当前地址", "状态", "计划将修改"};

QString Q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

CPlanCheckWnd::CPlanCheckWnd(const QString& planPath, const SitePlanCheck& check, QWidget* parent)
    : ZoDialog(kTemplate, parent), m_planPath(planPath), m_check(check) {
    SetSkins(kSkins);
}

bool CPlanCheckWnd::OnInitDialog() {
    if (parentWidget()) setWindowIcon(parentWidget()->windowIcon());
    const QFont font = zo::MakeFont("新宋体", 90);
    for (int id : {static_cast<int>(IDC_SUMMARY), static_cast<int>(IDC_ROWS),
                   static_cast<int>(IDC_SAVE), static_cast<int>(zo::IDOK)}) {
        if (QWidget* w = GetDlgItem(id)) w->setFont(font);
    }
    const SitePlanCheck& c = m_check;
    QStringList summary;
    summary << zo::Tr("计划文件：%1").arg(m_planPath)
            << zo::Tr("计划 %1 行：符合计划 %2，与计划不同 %3，未发现 %4，DHCP未确认 %5，序列号与MAC不符 %6；"
                      "不在计划中的设备 %7 台")
                   .arg(c.rows.size())
                   .arg(c.Count(PlanRowState::AsPlanned))
                   .arg(c.Count(PlanRowState::Differs))
                   .arg(c.Count(PlanRowState::Missing))
                   .arg(c.Count(PlanRowState::DhcpUnconfirmed))
                   .arg(c.Count(PlanRowState::Mismatch))
                   .arg(c.extras.size())
            << (c.Matches() ? zo::Tr("现场与计划一致。") : zo::Tr("现场与计划不一致。"));
    SetDlgItemText(IDC_SUMMARY, summary.join(QLatin1Char('\n')));
    if (QWidget* s = GetDlgItem(IDC_SUMMARY)) s->setAccessibleName(summary.join(QLatin1Char(' ')));

    if (auto* rows = Item<QTreeWidget>(IDC_ROWS)) {
        QStringList header;
        for (const char* column : kColumns) header << zo::Tr(column);
        rows->setHeaderLabels(header);
        rows->setAccessibleName(zo::Tr("核对结果"));
        rows->setSelectionMode(QAbstractItemView::SingleSelection);
        rows->header()->setStretchLastSection(true);
        for (const PlanRowCheck& r : c.rows) {
            const SVelmoraDevice* d = r.device;
            QString changes = Q(PlanChangesText(r.changes, ShownPlanText));
            if (r.state == PlanRowState::Mismatch) changes = Q(r.why);
            auto* item = new QTreeWidgetItem(QStringList{
                QString::number(r.row->line), Q(r.row->label), Q(d ? d->deviceId : r.row->sn),
                Q(d ? d->netWorkMacAddress : r.row->mac),
                d ? Q(d->netWorkIpAddress) : QStringLiteral("-"),
                Q(PlanRowStateText(r.state, ShownPlanText)), changes});
            item->setToolTip(kChanges, changes);  // can be longer than the column
            rows->addTopLevelItem(item);
        }
        for (const SVelmoraDevice* d : c.extras) {
            rows->addTopLevelItem(new QTreeWidgetItem(
                QStringList{QStringLiteral("-"), QString(), Q(d->deviceId), Q(d->netWorkMacAddress),
                            Q(d->netWorkIpAddress), zo::Tr("不在计划中"), QString()}));
        }
        for (int col = 0; col + 1 < rows->columnCount(); ++col) rows->resizeColumnToContents(col);
    }
    BindCommand(IDC_SAVE, zo::Notify::Clicked, [this] { SaveAsBuilt(); });
    return true;
}

int CPlanCheckWnd::SaveAsBuilt() {
    QString path = zo::ChooseSaveFile(this, zo::Tr("保存竣工记录"), zo::Tr("CSV文件 (*.csv)"));
    if (path.isEmpty()) return 1;
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".csv");
    std::vector<std::string> outcomes;
    for (const PlanRowCheck& r : m_check.rows)
        outcomes.push_back(PlanRowStateText(r.state, ShownPlanText));
    const int written =
        WriteAsBuiltFile(QFile::encodeName(path).toStdString(),
                         AsBuiltEntries(m_check, outcomes, zo::Tr("不在计划中").toStdString()));
    if (written != 0) {
        ZOLOG(64, "CPlanCheckWnd::SaveAsBuilt", "as-built record not written, errno %d", written);
        zo::MessageBox(this,
                       zo::Tr("竣工记录写入失败，未保存：\n%1\n%2").arg(path, WriteFailureReason(written)),
                       QString::fromUtf8("提示"), zo::MB_ICONERROR);
        return written;
    }
    ZOLOG(32, "CPlanCheckWnd::SaveAsBuilt", "as-built record written");
    zo::MessageBox(this, zo::Tr("竣工记录已保存：\n%1").arg(path), QString::fromUtf8("提示"),
                   zo::MB_ICONINFORMATION);
    return 0;
}
