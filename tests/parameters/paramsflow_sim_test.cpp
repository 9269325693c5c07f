// The whole parameter cycle through the real main window against a simulated panel, in the
// isolated network: open the window from the row button, change one item on each page, send, and
// read the panel's document back; a wrong password; a custom prompt uploaded from the audio page.
#include <json/json.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "../app/appfixture.h"
#include "inventory/listctrlex.h"
#include "link/replyjson.h"
#include "parameters/deviceparameterwnd.h"
#include "simprocess.h"

using zo::UiSeam;
using W = CDeviceParameterWnd;

namespace {

constexpr char kMac[] = "02:5A:00:00:00:2C";

// An unset variable becomes an empty text, since building a std::string from a null pointer is
// undefined.
std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// "entity/item" of every item whose JSON differs between two documents.
std::set<std::string> ChangedItems(const Json::Value& before, const Json::Value& after) {
    std::set<std::string> changed;
    // Walks the members of after, so an item that is new there is compared with null and reported,
    // while one that has disappeared is not.
    for (const std::string& entity : after.getMemberNames()) {
        for (const std::string& item : after[entity].getMemberNames()) {
            // Copies, because the prompt names are removed below and the caller's documents must
            // stay whole.
            Json::Value a = before[entity][item];
            Json::Value b = after[entity][item];
            // Prompt names go back in code page 936, as a Windows PC sends them; the simulator
            // holds those bytes as other characters. The entries themselves must match.
            for (Json::Value* tips : {&a, &b}) {
                if (!tips->isMember("range")) continue;
                for (Json::Value& entry : (*tips)["range"]) {
                    if (entry.isObject()) entry.removeMember("fileName");
                }
                for (const char* member : {"value", "defaultValue"}) {
                    if ((*tips)[member].isObject()) (*tips)[member].removeMember("fileName");
                }
            }
            // Numbers compare by value: 0.6 and 0.60 are the same setting.
            std::ostringstream x, y;
            // JsonCpp prints the parsed values with object members in sorted order, so neither the
            // spelling nor the member order of the source text counts as a change.
            x << a;
            y << b;
            if (x.str() != y.str()) changed.insert(entity + "/" + item);
        }
    }
    return changed;
}

}  // namespace

// Qt Test runs the private slots as tests, with initTestCase first; the helpers sit in an ordinary
// private section so that they are not run. The tests share m_dir, and each StartSim overwrites
// the devices file there.
class ParamsFlowSimTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void changeEveryPageAndSend();
    void wrongPasswordIsShown();

private:
    bool StartSim(panelsim::SimProcess& sim);
    bool Refresh(CVelmora& w);
    bool WaitStatus(CVelmora& w, const QString& text);
    QTemporaryDir m_dir;
};

// A skip here skips the tests that follow as well, so none of them starts a simulator without its
// network namespace.
void ParamsFlowSimTest::initTestCase() {
    if (Env("ZO_NETNS_DEV").empty()) QSKIP("needs the harness's pair topology");
}

bool ParamsFlowSimTest::StartSim(panelsim::SimProcess& sim) {
    // Ranges for the items the simulator's document reports without them, so that the access
    // page can be saved; a platform secret, so that the work page can.
    const std::string file = m_dir.filePath(QStringLiteral("devices.json")).toStdString();
    // The stream is a temporary that is destroyed at the end of this statement, so the file is
    // written and closed before the simulator is started with it.
    std::ofstream(file) << R"({"devices":[{"netWorkMacAddress":")" << kMac << R"(",)"
                        << R"("userName":"admin","userPassword":"123456",)"
                        << R"("netWorkIpAddress":"10.77.1.9","netWorkmask":"255.255.0.0",)"
                        << R"("parameters":{"panelEntranceControlEntity":{)"
                        << R"("rs485DeviceBaundRate":{"min":1200,"max":115200,"value":9600,"defaultValue":9600},)"
                        << R"("icCardNumStartOutput":{"min":0,"max":8,"value":0,"defaultValue":0},)"
                        << R"("icCardNumEndOutput":{"min":0,"max":8,"value":8,"defaultValue":8}},)"
                        << R"("panelWorkModelEntity":{"platform2secret":{"value":"s3","defaultValue":""}}}}]})";
    const std::string record = m_dir.filePath(QStringLiteral("record.jsonl")).toStdString();
    return sim.Start({"--devices", file, "--add-addresses", Env("ZO_DEV_IFACE"), "--record",
                      record},
                     Env("ZO_NETNS_DEV")) == 0;
}

// Enters the right credentials, clicks refresh and waits up to 10 seconds for a device in row 0.
// It overwrites the password field, so a test that wants another password has to set it
// afterwards.
bool ParamsFlowSimTest::Refresh(CVelmora& w) {
    w.SetDlgItemText(IDC_EDIT_USER, QStringLiteral("admin"));
    w.SetDlgItemText(IDC_EDIT_PASSWORD, QStringLiteral("123456"));
    if (!w.ClickDlgItem(IDC_REFRESH)) return false;
    QElapsedTimer clock;
    clock.start();
    // The rows follow the store at their own pace.
    while (w.RowDevice(0) == nullptr && clock.elapsed() < 10000) QTest::qWait(20);
    return w.RowDevice(0) != nullptr;
}

bool ParamsFlowSimTest::WaitStatus(CVelmora& w, const QString& text) {
    QElapsedTimer clock;
    clock.start();
    // qWait keeps the event loop running between looks. A plain sleep would block the window that
    // has to update the status, and the wait would always time out.
    while (clock.elapsed() < 10000) {
        if (w.List()->GetItemText(0, kColumnStatus) == text) return true;
        QTest::qWait(20);
    }
    // On a timeout, logs the status actually shown and the messages so far, since the caller's
    // QVERIFY reports just a false result.
    qWarning("status %s; messages %s", qPrintable(w.List()->GetItemText(0, kColumnStatus)),
             qPrintable(UiSeam::MessageTexts().join(QLatin1Char('|'))));
    return false;
}

void ParamsFlowSimTest::changeEveryPageAndSend() {
    // Declared first and so destroyed last, after the window and the simulator.
    AppFixture fx;
    panelsim::SimProcess sim;
    QVERIFY(StartSim(sim));
    // The state before any window exists, kept as the baseline that the panel's final document is
    // compared with.
    QVERIFY(sim.Snapshot() == 0);
    Json::Value before;
    QCOMPARE(sim.ReadState(before), 0);

    // A 70000-byte prompt: two whole chunks and a short one.
    const QString wav = m_dir.filePath(QStringLiteral("提示音.wav"));
    QByteArray bytes(70000, '\0');
    // Varied content, so that a lost, repeated or swapped chunk changes the hash. The largest
    // product, 69999 * 7919, is about 554 million and fits in an int.
    for (int i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 7919) >> 3);
    {
        // The inner block closes the file, which flushes it, before the hash is compared or the
        // upload reads it.
        QFile f(wav);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    const QByteArray sha = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();

    CVelmora w;
    w.Create();
    QVERIFY(Refresh(w));
    bool scripted = false;
    QStringList problems;
    // Has to be queued before the message that opens the dialog is sent. The lambda works on
    // scripted, problems and wav by reference, so they must outlive it; scripted shows later that
    // it ran at all.
    UiSeam::QueueDialog([&](zo::ZoDialog& d) {
        scripted = true;
        // The cast to a reference throws if some other dialog opened, so the script cannot go on
        // with the wrong window.
        auto& p = dynamic_cast<W&>(d);
        // Shows a page, clears the recorded messages and clicks save, so the list compared
        // afterwards holds this save's messages alone. Anything but the single success text goes
        // into problems; a QVERIFY here would leave just the lambda, not the test.
        auto save = [&](int page) {
            p.ShowPage(page);
            UiSeam::Reset();
            p.ClickDlgItem(W::IDC_SAVE);
            if (UiSeam::MessageTexts() != QStringList{QString::fromUtf8("保存成功")}) {
                problems << QStringLiteral("page %1: %2").arg(page).arg(UiSeam::MessageTexts().join('|'));
            }
        };
        p.FacePage().SetDlgItemText(CFaceParameterWnd::IDC_INTERVAL, QStringLiteral("5"));
        save(0);
        p.WorkPage().SetDlgItemText(CWorkParameterWnd::IDC_TCP, QStringLiteral("10.0.0.9:9000"));
        save(1);
        p.ComparePage().CheckDlgButton(CompareParameterWnd::IDC_QRCODE, 1);
        save(2);
        p.EntrancePage().Input().CheckDlgButton(CEntranceControlInput::IDC_DISASSEMBLY, 1);
        save(3);
        CVideoAudioWnd& va = p.VideoAudioPage();
        va.CheckDlgButton(CVideoAudioWnd::IDC_INTERCOM, 1);
        // The path has to be waiting before the click, because the upload button asks for a file
        // at once. The upload comes before the save so that the new prompt is part of what the
        // page stores.
        UiSeam::QueuePath(wav);
        va.ClickDlgItem(CVideoAudioWnd::IDC_UPLOAD_SUCCESS);
        save(4);
        // The one box that is cleared instead of ticked, so a change to 0 is covered too.
        p.FlashLightPage().CheckDlgButton(CFlashLightWnd::IDC_SLEEP_ON, 0);
        save(5);
        p.SystemPage().CheckDlgButton(CSystemWnd::IDC_ADB, 1);
        save(6);
        // Takes the first and last button of the group and then the one to select, which here is
        // also the last of the group.
        p.PrivacyPage().CheckRadioButton(CPrivacySettingWnd::IDC_PICTURE_LIBRARY,
                                         CPrivacySettingWnd::IDC_PICTURE_HIDDEN,
                                         CPrivacySettingWnd::IDC_PICTURE_HIDDEN);
        save(7);
        p.TemperaturePage().SetDlgItemText(CTemperatureSettingWnd::IDC_INTERVAL,
                                           QStringLiteral("5"));
        save(8);
        // Answers the question that the send click raises; it must be queued before the click.
        UiSeam::QueueAnswer(zo::IDYES);
        p.ClickDlgItem(W::IDC_SEND);
        return 0;
    });
    // Starts the cycle for the row, as its button does: the document is read, the queued script
    // works the dialog, and the changes are sent. The final status is awaited before scripted and
    // problems are checked.
    w.SendMessage(kMsgItemDeviceThreshold, 0, 0);
    QVERIFY(WaitStatus(w, QString::fromUtf8("参数修改成功")));
    QVERIFY(scripted);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));

    QCOMPARE(sim.Snapshot(), 0);
    Json::Value after;
    QCOMPARE(sim.ReadState(after), 0);
    const Json::Value& device = after["devices"][0];
    // The upload adds its prompt to the list.
    const std::set<std::string> expected{
        "panelAlgoParamsEntity/compareIntervalTime",
        "panelWorkModelEntity/platform2tcp",
        "panelCompareModelEntity/qrcodeSwitch",
        "panelEntranceControlEntity/disassemSwitch",
        "panelVideoAudioEntity/videoIntercomSwitch",
        "panelVideoAudioEntity/audioVolumeSuccessTips",
        "panelFlashLightEntity/flashLightSleepSwitch",
        "panelRomSettingEntity/networkAdbSwitch",
        "panelPrivacySettingEntity/showPassPicture",
        "panelTemperatureSettingEntity/temperatureInterval",
    };
    // The two sets must be equal. A missing entry means an edit did not reach the panel; an extra
    // one means the send altered a setting nobody touched. Nine pages give ten entries, because
    // the audio page changes both its switch and its prompt.
    const std::set<std::string> changed =
        ChangedItems(before["devices"][0]["parameters"], device["parameters"]);
    QStringList got;
    for (const auto& c : changed) got << QString::fromStdString(c);
    QVERIFY2(changed == expected, qPrintable(got.join(' ')));
    QCOMPARE(device["parameters"]["panelAlgoParamsEntity"]["compareIntervalTime"]["value"].asInt(), 5);
    // Nine page saves, but one write on the panel: the saves collect in the window and the send
    // passes them on together.
    QCOMPARE(device["parameterWrites"].asInt(), 1);
    const Json::Value& tips = device["parameters"]["panelVideoAudioEntity"]["audioVolumeSuccessTips"];
    // The uploaded prompt is appended, and its index is its position in the list: in a list of
    // four it would be 3.
    const Json::Value& added = tips["range"][tips["range"].size() - 1];
    QCOMPARE(added["type"].asInt(), 1);
    QCOMPARE(added["index"].asUInt(), tips["range"].size() - 1);

    // The file arrived whole: its hash, in chunks 0, 1, 2 with isEnd 0, 0, 1.
    QCOMPARE(device["audio"].size(), 1u);
    const Json::Value& audio = device["audio"][0];
    QCOMPARE(audio["state"].asString(), std::string("complete"));
    QCOMPARE(audio["size"].asInt(), 70000);
    // The file's own name (in code page 936), never the folder it came from.
    const std::string name = audio["fileName"].asString();
    // The length is checked first, so that size - 4 cannot wrap and the name has something before
    // its extension.
    QVERIFY(name.size() > 4 && name.compare(name.size() - 4, 4, ".wav") == 0);
    QVERIFY(name.find('/') == std::string::npos);
    QCOMPARE(audio["type"].asInt(), 0);
    QCOMPARE(QByteArray::fromStdString(audio["sha256"].asString()), sha);
    // Each recorded line is a JSON object whose body is itself JSON held as text, hence two
    // parses. Lines that do not parse, and bodies without audioData, are passed over, which leaves
    // the upload's chunks in the order they were recorded.
    std::ifstream record(m_dir.filePath(QStringLiteral("record.jsonl")).toStdString());
    QStringList chunks;
    for (std::string line; std::getline(record, line);) {
        Json::Value entry, body;
        if (!ParseJsonObject(line, &entry)) continue;
        if (!ParseJsonObject(entry["body"].asString(), &body) || !body.isMember("audioData")) continue;
        // Number and end flag joined as text, so one list comparison checks count, order and the
        // flag: the last of the three chunks, 2:1, is the one that ends the file.
        chunks << QStringLiteral("%1:%2").arg(body["number"].asInt()).arg(body["isEnd"].asInt());
    }
    QCOMPARE(chunks, (QStringList{"0:0", "1:0", "2:1"}));
    QVERIFY(!w.TransferEnabled());
}

void ParamsFlowSimTest::wrongPasswordIsShown() {
    AppFixture fx;
    panelsim::SimProcess sim;
    QVERIFY(StartSim(sim));
    CVelmora w;
    w.Create();
    QVERIFY(Refresh(w));
    // Set after Refresh, which put the right password in. The device is therefore already listed,
    // and it is the parameter read that gets refused.
    w.SetDlgItemText(IDC_EDIT_PASSWORD, QStringLiteral("wrong"));
    w.SendMessage(kMsgItemDeviceThreshold, 0, 0);
    QVERIFY(WaitStatus(w, QString::fromUtf8("密码错误")));
    QVERIFY(UiSeam::MessageTexts().contains(QString::fromUtf8("密码错误")));
    // No modal window may have opened: with the read refused there is no document to edit, so the
    // error message is all the user gets.
    QVERIFY(UiSeam::ModalCaptions().isEmpty());
}

QTEST_MAIN(ParamsFlowSimTest)
#include "paramsflow_sim_test.moc"
