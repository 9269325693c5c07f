// The main window with a few rows and every dialog of the program, for the tests that look at
// all of them (English texts and fits, screenshots, the accessible tree).
#pragma once

#include <QString>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <utility>
#include <vector>

#include "appfixture.h"
#include "inventory/exportwnd.h"
#include "operations/addresswnd.h"
#include "operations/deviceinfo.h"
#include "operations/deviceopswnd.h"
#include "operations/importwnd.h"
#include "operations/passwordwnd.h"
#include "operations/plancheckwnd.h"
#include "operations/timingwnd.h"
#include "operations/updateapkwnd.h"
#include "parameters/deviceparameterwnd.h"
#include "parameters/panelparamsreader.h"
#include "platform/dialog.h"

namespace {

// Offers a table of named factories, so a test can loop over the windows without knowing their
// constructors. Each call returns a new window that the caller owns; apart from the main window,
// the caller still has to run Create(). The data handed to the dialogs lives in function statics,
// so it outlives them and is shared between calls: what one window writes there, a later one can
// find. The parameter reply is read from the ZO_PARAMS_REPLY file once, on first use.
inline PanelParams& Params() {
    static PanelParams params = [] {
        PanelParams p;
        std::ifstream in(ZO_PARAMS_REPLY, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        ReadPanelParamsReply(text.str(), &p);
        return p;
    }();
    return params;
}

using MakeWindow = std::function<zo::ZoDialog*()>;

// The main window with a few rows and every dialog of the program, by name.
inline std::vector<std::pair<QString, MakeWindow>> AllWindows() {
    // The lambdas capture nothing and can name these only because they are static; locals would be
    // gone by the time a factory runs.
    static QString text;
    static AddressSetting address;
    static QString user, password;
    static std::uint8_t operation = 0;
    static TimingSetting timing;
    static SVelmoraDevice device = *std::unique_ptr<SVelmoraDevice>(MakeDevice(3));
    return {
        {QStringLiteral("main window"),
         [] {
             // Created here rather than by the caller, because the rows are added before the
             // window is returned. AppendDevice takes over the records.
             auto* w = new CVelmora;
             w->Create();
             AppendDevice(*w, MakeDevice(1));
             AppendDevice(*w, MakeDevice(2));
             w->List()->SetItemText(1, kColumnStatus, QString::fromUtf8("密码错误"));
             return w;
         }},
        {QStringLiteral("export folder"),
         [] {
             // Set on each call, since the import and upgrade windows share the same string.
             text = QString::fromUtf8("配置导出");
             return new CExportWnd(&text);
         }},
        {QStringLiteral("address"), [] { return new CAddressWnd(3, &address); }},
        {QStringLiteral("device info"), [] { return new CDeviceInfo(&device); }},
        {QStringLiteral("device settings"),
         [] { return new CDeviceOpsWnd(&user, &password, &operation); }},
        {QStringLiteral("import"), [] { return new CImportWnd(&text); }},
        {QStringLiteral("password"), [] { return new CPasswordWnd(&user, &password, 4); }},
        {QStringLiteral("time"), [] { return new CTimingWnd(&timing); }},
        {QStringLiteral("upgrade"), [] { return new CUpdateAPKWnd(&text); }},
        {QStringLiteral("parameters"), [] { return new CDeviceParameterWnd(&Params()); }},
        {QStringLiteral("plan check"),
         [] {
             // One row as planned, one missing, one device outside the plan.
             static SitePlan plan;
             static SitePlanCheck check;
             // Static because CheckSitePlan receives pointers to these records. They are built
             // once, while the plan is read and checked again on each call.
             static const SVelmoraDevice found[] = {*std::unique_ptr<SVelmoraDevice>(MakeDevice(1)),
                                                    *std::unique_ptr<SVelmoraDevice>(MakeDevice(2))};
             // SN1001 is record 1, so "East door" is as planned; SN9999 matches neither record, so
             // "Roof" is missing; record 2, SN1002, appears in no row and is outside the plan.
             ReadSitePlan("label,sn\nEast door,SN1001\nRoof,SN9999\n", &plan, nullptr);
             check = CheckSitePlan(plan, {&found[0], &found[1]});
             return new CPlanCheckWnd(QStringLiteral("site.csv"), check);
         }},
    };
}

}  // namespace
