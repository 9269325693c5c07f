// The configuration window and its pages through the real dialogs, the operator's answers
// scripted: each page's refused saves, restore defaults, the show/hide rules, what 下发全部参数
// sends, the device's results, and the custom prompt upload of the audio/video page.
#include <json/json.h>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <cstring>
#include <functional>
#include <map>
#include <string>

#include "inventory/device.h"
#include "link/broadcast.h"
#include "link/replyjson.h"
#include "parameters/deviceparameterwnd.h"
#include "parameters/panelparamsreader.h"
#include "parameters/parameterflow.h"
#include "parameters/parameterhost.h"
#include "paramstestutil.h"
#include "platform/skin.h"
#include "platform/uiseam.h"

using zo::UiSeam;
using W = CDeviceParameterWnd;

namespace {

// This address is both the operator's own and the one the result replies carry in pcServerIp,
// which is how a reply meant for another PC can be told apart.
constexpr char kLocal[] = "10.77.0.1";
constexpr char kMac[] = "02:5A:4F:00:00:01";

// Longer text is cut to fit: a size of 4 turns admin into adm. strncpy adds no terminator when it
// fills the space, so the last byte is set by hand. The size must be at least 1, as size - 1 would
// wrap.
void Copy(char* out, std::size_t size, const char* text) {
    std::strncpy(out, text, size - 1);
    out[size - 1] = 0;
}

// The main window as the parameter editor sees it: one row (0) with the fixture's device, a
// socket that is never opened (a send fails, the datagram stays in the buffer for the test).
class FakeHost : public IParameterHost, public CUploadObs {
public:
    FakeHost() {
        buffer = owner.GetSockBuffer(zolink::kSockBufferSize);
        device.netWorkMacAddress = kMac;
    }
    int GetUserInfor(char* u, std::size_t us, char* p, std::size_t ps, char* a,
                     std::size_t as) override {
        Copy(u, us, "admin");
        Copy(p, ps, "123456");
        Copy(a, as, kLocal);
        return 0;
    }
    int GetLocalAddress(char* a, std::size_t as) override {
        Copy(a, as, kLocal);
        return 0;
    }
    BroadcastSocket& Socket() override { return socket; }
    SockBuffer* Buffer() override { return buffer; }
    SVelmoraDevice* RowDevice(int row) const override {
        // Rows other than 0 have no device. The const_cast is needed because a const method hands
        // out a pointer to modify; the pointer is good for as long as the host lives.
        return row == 0 ? const_cast<SVelmoraDevice*>(&device) : nullptr;
    }
    SVelmoraDevice* FindDeviceByMac(const std::string& mac) const override {
        return mac == device.netWorkMacAddress ? const_cast<SVelmoraDevice*>(&device) : nullptr;
    }
    bool IsLocalAddress(const char* text) const override {
        return text && std::strcmp(text, kLocal) == 0;
    }
    // Any row is accepted, even one without a device, so a test can aim at row 4 and read the text
    // back.
    bool SetStatusByRow(int row, const std::string& text) override {
        status[row] = text;
        return true;
    }
    std::atomic<bool>& TransferEnabled() override { return transfer; }
    QWidget* DialogParent() override { return nullptr; }
    bool UploadFile(const std::string& path, std::uint8_t type,
                    const SVelmoraDevice* to) override {
        // A call is recorded before its outcome is given, so uploads reported as failed count as
        // well.
        uploads.push_back({path, type, to});
        return uploadSucceeds;
    }

    // The JSON of the datagram last built in the buffer.
    Json::Value Sent() const {
        Json::Value root;
        // The JSON starts at byte 7. With 7 bytes or fewer the root stays null, and the
        // subtraction below can't wrap.
        if (buffer->length > 7) {
            ParseJsonObject(std::string_view(reinterpret_cast<const char*>(buffer->data) + 7,
                                             buffer->length - 7),
                            &root);
        }
        return root;
    }

    struct Upload {
        std::string path;
        int type;
        const SVelmoraDevice* device;
    };
    SockBufferOwner owner;
    SockBuffer* buffer = nullptr;
    BroadcastSocket socket;
    SVelmoraDevice device;
    std::map<int, std::string> status;
    std::atomic<bool> transfer{false};
    std::vector<Upload> uploads;
    bool uploadSucceeds = true;
};

// The fixture reply with a ROI height range the algorithm page can save: its minimum of -5
// taken as an unsigned number refuses every height.
std::string Reply() {
    std::string reply = paramstest::Fixture("reply.json");
    const std::string odd = "\"roiHeight\":{\"min\":-5";
    const std::size_t at = reply.find(odd);
    // Taken as a 32-bit unsigned number, -5 would be 4294967291, above every usable height. Text
    // that isn't found leaves the reply as it was.
    if (at != std::string::npos) reply.replace(at, odd.size(), "\"roiHeight\":{\"min\":0");
    return reply;
}

PanelParams Fixture() {
    // Each call parses the reply afresh, so a test can change its own copy and compare it with
    // another untouched one.
    PanelParams p;
    ReadPanelParamsReply(Reply(), &p);
    return p;
}

QString U(const char* text) {
    return QString::fromUtf8(text);
}

bool Hidden(const zo::ZoDialog& page, int id) {
    // isHidden looks at the control's own flag. isVisible would also be false for controls of a
    // page that isn't showing, and many pages here are checked without being brought to the front.
    return page.GetDlgItem(id)->isHidden();
}

// Picks entry index of a drop-down list as the operator does (the page hears of it).
void Pick(zo::ZoDialog& page, int id, int index) {
    QComboBox* box = page.Item<QComboBox>(id);
    box->setCurrentIndex(index);
    // Qt sends activated for the user's choices and not for setCurrentIndex, so without this line
    // slots that wait for it wouldn't run.
    emit box->activated(index);
}

}  // namespace

class ParamsWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this before each test function and before each row of a data-driven one, so the
    // message checks start from none.
    void init() {
        UiSeam::SetScripted(true);
        UiSeam::Reset();
    }
    void refusedSavesKeepEarlierItems();
    void savedValuesAndPagesKeepingEdits();
    void restoreDefaultsStoresNothing();
    void absentItemsAndShowHideRules();
    void compareModesOfTheRange();
    void sendCarriesOnlyWhatWasSaved();
    void resultReplies_data();
    void resultReplies();
    void promptUpload();
};

// Each page's first out-of-range item: its message, "保存失败", and the items before it stored.
void ParamsWindowTest::refusedSavesKeepEarlierItems() {
    // One refused save: edit changes controls of the page, message and icon describe the first box
    // shown, and earlierStored looks at the document afterwards. The order of the page's items
    // matters, because the save stores them one by one until one is refused.
    struct Case {
        const char* name;
        int page;
        std::function<void(W&)> edit;
        QString message;
        unsigned icon;
        std::function<bool(const PanelParams&)> earlierStored;
    };
    using F = CFaceParameterWnd;
    const Case cases[] = {
        {"interval below min", 0,
         [](W& w) {
             w.FacePage().CheckDlgButton(F::IDC_LIVE, 0);
             w.FacePage().SetDlgItemText(F::IDC_INTERVAL, QStringLiteral("0"));
         },
         U("比对间隔时间错误; min:1; max:10"), zo::MB_ICONERROR,
         [](const PanelParams& p) {
             // The live switch is stored as 0 although the interval after it is refused, and the
             // interval stays at the 3 it was read with.
             return p.algoParams.liveStateSwitch.value == 0 &&
                    p.algoParams.compareIntervalTime.value == 3;
         }},
        {"negative interval compared unsigned", 0,
         [](W& w) { w.FacePage().SetDlgItemText(F::IDC_INTERVAL, QStringLiteral("-1")); },
         U("比对间隔时间错误; min:1; max:10"), zo::MB_ICONERROR,
         [](const PanelParams& p) { return p.algoParams.compareIntervalTime.value == 3; }},
        {"definition after stored items", 0,
         [](W& w) {
             w.FacePage().SetCurSel(F::IDC_LEVEL, 2);
             // 10 is the maximum itself and is accepted, so the bounds are inclusive.
             w.FacePage().SetDlgItemText(F::IDC_INTERVAL, QStringLiteral("10"));
             w.FacePage().SetDlgItemText(F::IDC_QUALITY, QStringLiteral("0.5"));
             w.FacePage().SetDlgItemText(F::IDC_DEFINITION, QStringLiteral("0.99"));
         },
         U("人脸清晰度错误; min:0.05; max:0.95"), zo::MB_ICONERROR,
         [](const PanelParams& p) {
             return p.algoParams.currentLiveLevel.value == 2 &&
                    p.algoParams.compareIntervalTime.value == 10 &&
                    p.algoParams.faceQualityScore.value == 0.5f &&
                    p.algoParams.faceDefinition.value == 0.5f;
         }},
        {"threshold just above max", 0,
         [](W& w) { w.FacePage().SetDlgItemText(F::IDC_THRESHOLD, QStringLiteral("1.005")); },
         U("人脸识别阈值错误; min:0.00; max:1.00"), zo::MB_ICONERROR,
         [](const PanelParams& p) { return p.algoParams.threshold.value == 0.75f; }},
        {"empty platform address", 1,
         [](W& w) {
             w.WorkPage().SetDlgItemText(CWorkParameterWnd::IDC_KEY, QStringLiteral("newkey"));
             w.WorkPage().SetDlgItemText(CWorkParameterWnd::IDC_HTTP, QString());
         },
         U("输入错误"), zo::MB_OK,
         [](const PanelParams& p) {
             // The key is stored before the empty address is refused; the protocol and the address
             // stay as read.
             return p.workModel.platform2key.value == "newkey" &&
                    p.workModel.transportProtocol == Fixture().workModel.transportProtocol &&
                    p.workModel.platform2http == Fixture().workModel.platform2http;
         }},
        {"door timeout: the inputs first, the outputs unsaved", 3,
         [](W& w) {
             // A change on the output tab that has to stay unsaved: the input tab is saved first
             // and its refusal ends the save.
             w.EntrancePage().Output().CheckDlgButton(CEntranceControlOutPut::IDC_WIEGAND, 0);
             w.EntrancePage().Input().SetCurSel(CEntranceControlInput::IDC_IN0, 1);
             w.EntrancePage().Input().SetDlgItemText(CEntranceControlInput::IDC_TIMEOUT,
                                                     QStringLiteral("256"));
         },
         U("无效输入；最小值:0；最大值:255"), zo::MB_ICONERROR,
         [](const PanelParams& p) {
             return p.entranceControl.inputIN0Setting.value == 1 &&
                    p.entranceControl.weigenSwitch.value == 1;
         }},
        {"baud rate of a device without its range", 3,
         [](W& w) {
             // The card bounds are 0 to 0 in the fixture, so its 2 and 8 would be refused before
             // the baud rate is reached. Zero in both lets the save go on to the 9600.
             w.EntrancePage().Input().SetDlgItemText(CEntranceControlInput::IDC_CARD_START,
                                                     QStringLiteral("0"));
             w.EntrancePage().Input().SetDlgItemText(CEntranceControlInput::IDC_CARD_END,
                                                     QStringLiteral("0"));
         },
         U("无效输入；最小值:0；最大值:0"), zo::MB_ICONERROR,
         [](const PanelParams& p) {
             // IN1 was read as 4 and is stored as 255, the number the privacy page also stores
             // when nothing is selected.
             return p.entranceControl.icCardNumEndOutput.value == 0 &&
                    p.entranceControl.inputIN1Setting.value == 255 &&
                    p.entranceControl.rs485DeviceBaundRate.value == 9600;
         }},
        {"sleep time below min", 6,
         [](W& w) {
             w.SystemPage().CheckDlgButton(CSystemWnd::IDC_RESTART, 0);
             // The box is set to the opposite of what was read, so a ROM setting stored after the
             // refused sleep time would show as a difference.
             w.SystemPage().CheckDlgButton(
                 CSystemWnd::IDC_ADB, Fixture().romSetting.networkAdbSwitch.value ? 0 : 1);
             w.SystemPage().SetDlgItemText(CSystemWnd::IDC_SLEEP_TIME, QStringLiteral("9"));
         },
         U("无效的输入, 最小值:10; 最大值:3600"), zo::MB_ICONERROR,
         [](const PanelParams& p) {
             return p.restartManager.scheduledRestartSwitch.value == 0 &&
                    p.sleepManager.sleepTime.value == 60 &&
                    p.romSetting == Fixture().romSetting;
         }},
        {"compensation above max", 8,
         [](W& w) {
             w.TemperaturePage().SetDlgItemText(CTemperatureSettingWnd::IDC_UPPER,
                                                QStringLiteral("30"));
             w.TemperaturePage().SetDlgItemText(CTemperatureSettingWnd::IDC_LOWER,
                                                QStringLiteral("35"));
             w.TemperaturePage().SetDlgItemText(CTemperatureSettingWnd::IDC_COMPENSATION,
                                                QStringLiteral("2.5"));
         },
         U("无效输入,最小值:-2.00; 最大值:2.00"), zo::MB_OK,
         [](const PanelParams& p) {
             // Both limits are stored as typed, 30 and 35; the compensation of 2.5 is over 2.00,
             // so it keeps its 0.25.
             return p.temperatureSetting.temperatureUpperLimit.value == 30.0f &&
                    p.temperatureSetting.temperatureLowerLimit.value == 35.0f &&
                    p.temperatureSetting.temperatureCompensation.value == 0.25f;
         }},
    };
    for (const Case& c : cases) {
        UiSeam::Reset();
        // The window works on this document through the pointer, so it is declared before the
        // window and outlives it.
        PanelParams params = Fixture();
        W w(&params);
        QCOMPARE(w.Create(), 0);
        // The page's button is clicked first, since the save button acts on the current page.
        QVERIFY(w.ClickDlgItem(W::kPageButtons[static_cast<std::size_t>(c.page)]));
        c.edit(w);
        QVERIFY(w.ClickDlgItem(W::IDC_SAVE));
        const auto& shown = UiSeam::Messages();
        // The count is checked before the two messages are indexed. A failed QVERIFY2 returns from
        // the function, so the cases after it don't run.
        QVERIFY2(shown.size() == 2, c.name);
        QVERIFY2(shown[0].text == c.message, qPrintable(QString::fromUtf8(c.name) + ": " +
                                                        shown[0].text));
        // Masking leaves the icon bits alone; for a plain box that is 0, which is what MB_OK
        // amounts to.
        QVERIFY2((shown[0].flags & zo::MB_ICONERROR) == c.icon, c.name);
        QVERIFY2(shown[1].text == U("保存失败") && shown[1].flags == zo::MB_OK, c.name);
        QVERIFY2(c.earlierStored(params), c.name);
    }
}

void ParamsWindowTest::savedValuesAndPagesKeepingEdits() {
    PanelParams params = Fixture();
    const PanelParams before = params;
    W w(&params);
    w.Create();
    CFaceParameterWnd& face = w.FacePage();
    face.SetDlgItemText(CFaceParameterWnd::IDC_INTERVAL, QStringLiteral("10"));
    face.SetDlgItemText(CFaceParameterWnd::IDC_THRESHOLD, QStringLiteral("abc"));
    // Given as hour and minute of the start, then of the end: 22:30 to 06:15. The defaults of
    // 03:04 and 23:24 must survive the save.
    face.SetTimeRange(CFaceParameterWnd::IDC_PERIOD_START, CFaceParameterWnd::IDC_PERIOD_END,
                      {22, 30, 6, 15});
    // Another page and back: the edits are still there, nothing stored yet.
    QVERIFY(w.ClickDlgItem(W::IDC_PAGE_TEMPERATURE));
    QCOMPARE(w.CurrentPage(), 8);
    QVERIFY(face.isHidden() && !w.TemperaturePage().isHidden());
    QCOMPARE(w.Item<zo::ColorButton>(W::IDC_PAGE_TEMPERATURE)->FaceColor(), QColor(0, 122, 217));
    QCOMPARE(w.Item<zo::ColorButton>(W::IDC_PAGE_ALGO)->FaceColor(), QColor(192, 192, 192));
    QCOMPARE(params, before);
    QVERIFY(w.ClickDlgItem(W::IDC_PAGE_ALGO));
    QCOMPARE(face.GetDlgItemText(CFaceParameterWnd::IDC_INTERVAL), QStringLiteral("10"));
    QVERIFY(w.ClickDlgItem(W::IDC_SAVE));
    QCOMPARE(UiSeam::MessageTexts(), QStringList{U("保存成功")});
    const AlgoParamsEntity& a = params.algoParams;
    QCOMPARE(a.compareIntervalTime.value, 10);
    QCOMPARE(a.compareIntervalTime.defaultValue, 4);  // only values are stored
    QCOMPARE(a.compareIntervalTime.min, 1);
    QCOMPARE(a.threshold.value, 0.0f);  // not a number reads 0, inside the range
    QCOMPARE(a.liveDetectionTime.start, paramstest::Clock(22, 30, 3, 4));
    QCOMPARE(a.liveDetectionTime.end, paramstest::Clock(6, 15, 23, 24));
    // Untouched pages save what they show: the document stays as read.
    for (int page : {2, 5, 7}) {
        // Pages 2, 5 and 7 hold the compare mode, the fill light and the privacy items. A save
        // without an edit has to write back the values it loaded.
        w.ShowPage(page);
        QVERIFY(w.ClickDlgItem(W::IDC_SAVE));
    }
    QCOMPARE(params.compareModel, before.compareModel);
    QCOMPARE(params.flashLight, before.flashLight);
    QCOMPARE(params.privacySetting, before.privacySetting);

    // The work page stores protocol 3 where the device lists it or lists no choices.
    const struct {
        std::vector<std::uint8_t> range;
        int stored;
    } protocols[] = {{{0, 1}, 1}, {{1, 3}, 3}, {{}, 3}};
    // The fixture holds protocol 1. A list of 0 and 1 doesn't contain 3, so 1 stays; a list of 1
    // and 3, or an empty one, lets 3 through.
    for (const auto& c : protocols) {
        PanelParams doc = Fixture();
        doc.workModel.transportProtocol.range = c.range;
        W work(&doc);
        work.Create();
        QCOMPARE(work.WorkPage().Save(), 0);
        QCOMPARE(int(doc.workModel.transportProtocol.value), c.stored);
    }
}

void ParamsWindowTest::restoreDefaultsStoresNothing() {
    PanelParams params = Fixture();
    const PanelParams before = params;
    W w(&params);
    w.Create();
    using F = CFaceParameterWnd;
    // The restore button fills the controls from the document's default fields: the interval goes
    // from 3 to 4, and the threshold shows 0.8 with two decimals.
    QVERIFY(w.FacePage().ClickDlgItem(F::IDC_RESTORE));
    QCOMPARE(w.FacePage().GetDlgItemText(F::IDC_INTERVAL), QStringLiteral("4"));
    QCOMPARE(w.FacePage().GetDlgItemText(F::IDC_THRESHOLD), QStringLiteral("0.80"));
    QCOMPARE(w.FacePage().IsDlgButtonChecked(F::IDC_LIVE), 0);
    QCOMPARE(w.FacePage().GetTimeRange(F::IDC_PERIOD_START, F::IDC_PERIOD_END),
             (zo::TimeRange{3, 4, 23, 24}));
    QVERIFY(w.ClickDlgItem(W::IDC_PAGE_SYSTEM));
    QVERIFY(w.SystemPage().ClickDlgItem(CSystemWnd::IDC_RESTORE_SLEEP));
    QCOMPARE(w.SystemPage().GetDlgItemText(CSystemWnd::IDC_SLEEP_TIME), QStringLiteral("120"));
    // The restart section keeps the operator's values.
    QCOMPARE(w.SystemPage().IsDlgButtonChecked(CSystemWnd::IDC_RESTART), 1);
    QCOMPARE(params, before);
    // The RS485 restore with RS485 off: defaults shown, switch and section as they were.
    CEntranceControlOutPut& out = w.EntrancePage().Output();
    QVERIFY(out.ClickDlgItem(CEntranceControlOutPut::IDC_RS485));  // switched off
    QVERIFY(out.ClickDlgItem(CEntranceControlOutPut::IDC_RESTORE_RS485) == false);  // hidden
    // A hidden button can't be clicked through ClickDlgItem, so the restore is called directly.
    out.RestoreRs485();
    QCOMPARE(out.GetDlgItemText(CEntranceControlOutPut::IDC_BAUD), QStringLiteral("115200"));
    QCOMPARE(out.IsDlgButtonChecked(CEntranceControlOutPut::IDC_RS485), 0);
    QVERIFY(Hidden(out, CEntranceControlOutPut::IDC_BAUD));
    // Three restores have run by now and the document still equals the copy, so a restore changes
    // what is shown and not what is stored.
    QCOMPARE(params, before);
}

void ParamsWindowTest::absentItemsAndShowHideRules() {
    PanelParams params = Fixture();
    // Items are marked absent before the window is created, since creation fills the controls.
    params.algoParams.liveDetectionTime.present = false;
    params.algoParams.currentLiveLevel.present = false;
    params.restartManager.scheduledRestartSwitch.value = 2;
    W w(&params);
    w.Create();
    using F = CFaceParameterWnd;
    QVERIFY(!w.FacePage().IsDlgItemEnabled(F::IDC_PERIOD_START));
    QVERIFY(!w.FacePage().IsDlgItemEnabled(F::IDC_PERIOD_END));
    QCOMPARE(w.FacePage().GetCount(F::IDC_LEVEL), 0);
    QVERIFY(w.FacePage().IsDlgItemEnabled(F::IDC_INTERVAL));

    // Wiegand on, model "32": no HID; "26" shows it; the switch hides the section.
    using O = CEntranceControlOutPut;
    CEntranceControlOutPut& out = w.EntrancePage().Output();
    QVERIFY(!Hidden(out, O::IDC_MODEL) && Hidden(out, O::IDC_HID));
    Pick(out, O::IDC_MODEL, 0);
    QVERIFY(!Hidden(out, O::IDC_HID));
    Pick(out, O::IDC_MODEL, 1);
    QVERIFY(Hidden(out, O::IDC_HID));
    // The fixture has Wiegand on, so this click turns it off; the RS485 section has its own switch
    // and stays.
    QVERIFY(out.ClickDlgItem(O::IDC_WIEGAND));
    QVERIFY(Hidden(out, O::IDC_MODEL) && Hidden(out, O::IDC_RESTORE_WIEGAND));
    QVERIFY(!Hidden(out, O::IDC_BAUD));
    QVERIFY(out.ClickDlgItem(O::IDC_RS485));
    QVERIFY(Hidden(out, O::IDC_BAUD) && Hidden(out, O::IDC_RS485_NKWOD));

    // The door-signal section follows IN0 and IN1.
    using I = CEntranceControlInput;
    CEntranceControlInput& in = w.EntrancePage().Input();
    // The fixture's IN0 is 3 and IN1 is 4. Entry 2 of IN1 is enough to show the section while IN0
    // stays as it was, and entry 3 hides it again.
    QVERIFY(Hidden(in, I::IDC_TIMEOUT));
    Pick(in, I::IDC_IN1, 2);
    QVERIFY(!Hidden(in, I::IDC_TIMEOUT) && !Hidden(in, I::IDC_RESTORE_DOOR));
    Pick(in, I::IDC_IN1, 3);
    QVERIFY(Hidden(in, I::IDC_TIMEOUT));
    w.EntrancePage().SelectTab(1);
    QVERIFY(out.isHidden() && !in.isHidden());

    // Voice broadcast shows the prompts; the passage ban stays disabled.
    using V = CVideoAudioWnd;
    CVideoAudioWnd& va = w.VideoAudioPage();
    QVERIFY(!Hidden(va, V::IDC_SUCCESS_LIST));
    QVERIFY(!va.IsDlgItemEnabled(V::IDC_FORBID));
    QVERIFY(va.ClickDlgItem(V::IDC_BROADCAST));
    QVERIFY(Hidden(va, V::IDC_SUCCESS_LIST) && Hidden(va, V::IDC_UPLOAD_FAIL));
    va.SetPos(V::IDC_VOLUME, 12);
    QCOMPARE(va.GetDlgItemText(V::IDC_VOLUME_NUMBER), QStringLiteral("12"));

    // The fill light's section, and its slider number past the device's max.
    using L = CFlashLightWnd;
    CFlashLightWnd& light = w.FlashLightPage();
    QVERIFY(!Hidden(light, L::IDC_BRIGHTNESS));
    light.SetPos(L::IDC_BRIGHTNESS, 200);
    QCOMPARE(light.GetDlgItemText(L::IDC_BRIGHTNESS_NUMBER), QStringLiteral("200"));
    QVERIFY(light.ClickDlgItem(L::IDC_LIGHT));
    QVERIFY(Hidden(light, L::IDC_BRIGHTNESS) && Hidden(light, L::IDC_PERIOD_START));
    QCOMPARE(light.Save(), 0);
    // The section's values are saved with the light off too: the position of 200 is stored
    // although its controls are hidden.
    QCOMPARE(params.flashLight.flashLightBrightness.value, 200);

    // A restart switch of 2 hides the time; checking the box shows it.
    CSystemWnd& sys = w.SystemPage();
    QVERIFY(Hidden(sys, CSystemWnd::IDC_RESTART_TIME));
    QVERIFY(sys.ClickDlgItem(CSystemWnd::IDC_RESTART));  // the box was ticked: now cleared
    QVERIFY(Hidden(sys, CSystemWnd::IDC_RESTART_TIME));
    QVERIFY(sys.ClickDlgItem(CSystemWnd::IDC_RESTART));
    QVERIFY(!Hidden(sys, CSystemWnd::IDC_RESTART_TIME) && !Hidden(sys, CSystemWnd::IDC_LABEL_RESTART_TIME));

    // Saving the algorithm page leaves absent items absent.
    QCOMPARE(w.FacePage().Save(), 0);
    QVERIFY(!params.algoParams.liveDetectionTime.present);

    // The platform secret is masked.
    auto* secret = w.WorkPage().Item<QLineEdit>(CWorkParameterWnd::IDC_SECRET);
    QCOMPARE(secret->echoMode(), QLineEdit::Password);

    // No privacy radio selected: 255 for both.
    CPrivacySettingWnd& privacy = w.PrivacyPage();
    // The loop relies on the radio buttons' ids being consecutive from the first to the last.
    for (int id = CPrivacySettingWnd::IDC_NAME_PRIVATE; id <= CPrivacySettingWnd::IDC_PICTURE_HIDDEN;
         ++id) {
        privacy.CheckDlgButton(id, 0);
    }
    QCOMPARE(privacy.Save(), 0);
    QCOMPARE(params.privacySetting.showPersonName.value, 255);
    QCOMPARE(params.privacySetting.showPassPicture.value, 255);
}

void ParamsWindowTest::compareModesOfTheRange() {
    PanelParams params = Fixture();  // range 0, 4, 11 with value 4
    W w(&params);
    w.Create();
    using C = CompareParameterWnd;
    C& page = w.ComparePage();
    QCOMPARE(page.GetCount(C::IDC_MODE), 3);
    QCOMPARE(page.GetItemText(C::IDC_MODE, 2), U("人脸＋身份证访客模式"));
    QCOMPARE(page.GetCurSel(C::IDC_MODE), 1);
    // Entry 2 stores the code 11 and not the number 2.
    page.SetCurSel(C::IDC_MODE, 2);
    QCOMPARE(page.Save(), 0);
    QCOMPARE(params.compareModel.compareModel.value, 11);

    // A value outside the list selects the first entry; a code without a name shows its number.
    params.compareModel.compareModel.value = 7;
    params.compareModel.compareModel.range = {5, 12};
    W other(&params);
    other.Create();
    C& second = other.ComparePage();
    QCOMPARE(second.GetCurSel(C::IDC_MODE), 0);
    QCOMPARE(second.GetItemText(C::IDC_MODE, 1), QStringLiteral("12"));
    QCOMPARE(second.Save(), 0);
    QCOMPARE(params.compareModel.compareModel.value, 5);
}

// Saved edits go out, unsaved ones do not; No keeps the window; a second reply meanwhile is
// dropped.
void ParamsWindowTest::sendCarriesOnlyWhatWasSaved() {
    FakeHost host;
    const std::string reply = Reply();
    host.parameterFlow.thresholdRow = 0;
    int runs = 0;
    // The script runs in place of the modal dialog, inside the HandleParamsReply call below. It
    // holds host, reply and runs by reference, and they outlive that call.
    UiSeam::QueueDialog([&](zo::ZoDialog& d) {
        ++runs;
        auto& w = dynamic_cast<W&>(d);
        w.FacePage().SetDlgItemText(CFaceParameterWnd::IDC_INTERVAL, QStringLiteral("7"));
        w.ClickDlgItem(W::IDC_SAVE);
        w.ClickDlgItem(W::IDC_PAGE_WORK);
        w.WorkPage().SetDlgItemText(CWorkParameterWnd::IDC_KEY, QStringLiteral("unsaved"));
        // Meanwhile the device answers again: not a second window.
        HandleParamsReply(host, &host, reply.c_str(), 1);
        // The answer is queued before the click, because the box is answered while the click is
        // being handled.
        UiSeam::QueueAnswer(zo::IDNO);
        w.ClickDlgItem(W::IDC_SEND);
        // An ended window at this point means that No closed it; leaving here keeps the send
        // question at one, and the message check below fails.
        if (w.HasEnded()) return -1;
        UiSeam::QueueAnswer(zo::IDYES);
        w.ClickDlgItem(W::IDC_SEND);
        return 0;
    });
    HandleParamsReply(host, &host, reply.c_str(), 1);
    // Still 1 although two replies came in: the one handled inside the script opened nothing.
    QCOMPARE(runs, 1);
    QCOMPARE(UiSeam::ModalCaptions(), QStringList{U("参数配置")});
    QCOMPARE(UiSeam::MessageTexts(),
             (QStringList{U("保存成功"), U("下发全部参数，设备自动重启APP生效"),
                          U("下发全部参数，设备自动重启APP生效")}));
    const Json::Value sent = host.Sent();
    QCOMPARE(sent["deviceRequestParams"].asInt(), 1);
    QCOMPARE(sent["netWorkMacAddress"].asString(), std::string(kMac));
    QCOMPARE(sent["userPassword"].asString(), std::string("123456"));
    // The 7 was saved before the send. The key typed afterwards was not, so the fixture's key goes
    // out.
    QCOMPARE(sent["panelAlgoParamsEntity"]["compareIntervalTime"]["value"].asInt(), 7);
    QCOMPARE(sent["panelWorkModelEntity"]["platform2key"]["value"].asString(),
             std::string("k7Qm2xV9"));
    // Adding 0 promotes the eight-bit value to int, since QCOMPARE wants both sides to have one
    // type.
    QCOMPARE(sent["panelWorkModelEntity"]["transportProtocol"]["value"].asInt(),
             Fixture().workModel.transportProtocol.value + 0);
    QCOMPARE(host.status[0], std::string("发送失败"));  // the test's socket is not open
    // Replies are dropped while the window is open, so the flag has to be down again for the next
    // one below.
    QVERIFY(!host.parameterFlow.windowOpen);

    // Closed without sending: nothing is built.
    host.buffer->length = 0;
    UiSeam::QueueDialog([](zo::ZoDialog&) { return zo::IDCANCEL; });
    HandleParamsReply(host, &host, reply.c_str(), 1);
    QCOMPARE(host.buffer->length, 0u);
}

void ParamsWindowTest::resultReplies_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("status");
    const QString pc = QStringLiteral("{\"pcServerIp\":\"10.77.0.1\",\"netWorkMacAddress\":\"x\",");
    // Success is reported by the status text alone, without a box, so the message column is empty.
    QTest::newRow("success") << pc + "\"errorCode\":0}" << QString() << U("参数修改成功");
    QTest::newRow("password") << pc + "\"errorCode\":2}" << U("密码错误") << U("密码错误");
    QTest::newRow("user") << pc + "\"errorCode\":257}" << U("用户名错误") << U("用户名错误");
    QTest::newRow("format") << pc + "\"errorCode\":\"6\"}" << U("格式不对") << U("格式不对");
    QTest::newRow("parameter") << pc + "\"errorCode\":7}" << U("参数错误") << U("参数错误");
    QTest::newRow("unknown code") << pc + "\"errorCode\":3}" << QString() << QString();
    // The address isn't the host's own, so error code 2 brings neither a message nor a status
    // here.
    QTest::newRow("another PC")
        << QStringLiteral("{\"pcServerIp\":\"10.77.0.9\",\"errorCode\":2}") << QString()
        << QString();
    QTest::newRow("not JSON") << QStringLiteral("{\"pcServerIp\":") << QString() << QString();
}

void ParamsWindowTest::resultReplies() {
    QFETCH(QString, body);
    QFETCH(QString, message);
    QFETCH(QString, status);
    FakeHost host;
    // The status goes to the row noted here and not to the row of the device, which is 0.
    host.parameterFlow.thresholdRow = 4;
    // The QByteArray from toUtf8 lives until the end of this statement, so the pointer is good for
    // the whole call.
    HandleParamsReply(host, &host, body.toUtf8().constData(), 1);
    QCOMPARE(UiSeam::MessageTexts(), message.isEmpty() ? QStringList() : QStringList{message});
    if (!message.isEmpty()) QCOMPARE(UiSeam::Messages()[0].flags, unsigned(zo::MB_ICONERROR));
    QCOMPARE(QString::fromStdString(host.status[4]), status);
    QVERIFY(UiSeam::ModalCaptions().isEmpty());
}

void ParamsWindowTest::promptUpload() {
    FakeHost host;
    PanelParams params = Fixture();
    // The count is taken now, because the upload appends to this same list; the fixture has 3
    // entries.
    const std::size_t entries = params.videoAudio.audioVolumeSuccessTips.range.size();
    W w(&params);
    w.SetUpload(&host, &host.device);
    w.Create();
    using V = CVideoAudioWnd;
    CVideoAudioWnd& page = w.VideoAudioPage();
    const int noted = page.GetCurSel(V::IDC_SUCCESS_LIST);

    UiSeam::QueuePath(QStringLiteral("/home/op/语音/welcome.mp3"));
    QVERIFY(page.ClickDlgItem(V::IDC_UPLOAD_SUCCESS));
    QCOMPARE(host.uploads.size(), std::size_t(1));
    QCOMPARE(host.uploads[0].path, std::string("/home/op/语音/welcome.mp3"));
    QCOMPARE(host.uploads[0].type, 0);
    QCOMPARE(host.uploads[0].device, &host.device);
    const TipsItem& tips = params.videoAudio.audioVolumeSuccessTips;
    QCOMPARE(tips.range.size(), entries + 1);
    // The new entry takes the old count as its index, here 3, and its name has lost both folder
    // and extension. The list box shows the path without the extension.
    QCOMPARE(tips.range.back(), paramstest::Volume(static_cast<int>(entries), 1, "welcome"));
    QCOMPARE(page.GetItemText(V::IDC_SUCCESS_LIST, static_cast<int>(entries)),
             U("/home/op/语音/welcome"));
    QCOMPARE(page.GetCurSel(V::IDC_SUCCESS_LIST), noted);

    // Refused before any upload: the extension is case-sensitive; ".mp3" in a folder passes.
    UiSeam::QueuePath(QStringLiteral("/tmp/BELL.WAV"));
    QVERIFY(page.ClickDlgItem(V::IDC_UPLOAD_FAIL));
    QCOMPARE(UiSeam::MessageTexts().last(), U("无效的音频文件"));
    // Still one: the file was turned down before the host was asked.
    QCOMPARE(host.uploads.size(), std::size_t(1));
    host.uploadSucceeds = false;
    // The folder's name holds .mp3, so the path reaches the host, which then reports a failure.
    // The attempt is counted, but no prompt is added.
    UiSeam::QueuePath(QStringLiteral("/tmp/a.mp3/bell.bin"));
    QVERIFY(page.ClickDlgItem(V::IDC_UPLOAD_FAIL));
    QCOMPARE(host.uploads.size(), std::size_t(2));
    QCOMPARE(host.uploads[1].type, 1);
    QCOMPARE(UiSeam::MessageTexts().last(), U("上传音频文件失败"));
    QCOMPARE(params.videoAudio.audioVolumeFailTips.range.size(),
             Fixture().videoAudio.audioVolumeFailTips.range.size());

    // The operator's choice of prompt is what the save stores, and the timer keeps it.
    const TipsItem& fail = params.videoAudio.audioVolumeFailTips;
    QCOMPARE(fail.value.index, 2);
    page.Item<QListWidget>(V::IDC_FAIL_LIST)->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
    // qWait keeps the event loop running, so a timer of the page can fire and would show if it put
    // the old selection back.
    QTest::qWait(250);
    QCOMPARE(page.GetCurSel(V::IDC_FAIL_LIST), 0);
    QCOMPARE(page.Save(), 0);
    // The value becomes the chosen entry as a whole, with index 0 in place of 2.
    QCOMPARE(fail.value, fail.range[0]);
}

// The class with Q_OBJECT is defined in this source file, so the generated moc code is included
// after it.
QTEST_MAIN(ParamsWindowTest)
#include "paramswindow_test.moc"
