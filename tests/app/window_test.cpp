// Window flows of the main window without the network: start-up state, single instance,
// settings, credentials, resizing, result texts, paging, filter, selection and the CSV file (also
// onto a full disk: run under tests/app/fulldisk-run, see ZO_FULL_DIR).
#include <json/json.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>
#include <atomic>
#include <thread>

#include "app/settings.h"
#include "app/velmora.h"
#include "appfixture.h"
#include "inventory/listctrlex.h"
#include "parameters/deviceparameterwnd.h"
#include "parameters/pages/workparameterwnd.h"
#include "parameters/panelparamsreader.h"
#include "platform/text.h"
#include "platform/sysinfo.h"

using zo::UiSeam;

namespace {

const int kBatch[] = {IDC_RECOVE, IDC_RESTART, IDC_ADDRESS, IDC_UPDATEAPK, IDC_PASSWORD,
                      IDC_EXPORT, IDC_TIMING,  IDC_IMPORT,  IDC_CSV};

QStringList DisabledBatch(const CVelmora& w) {
    QStringList out;
    for (int id : kBatch) {
        if (!w.IsDlgItemEnabled(id)) out << QString::number(id);
    }
    return out;
}

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QByteArray("<missing>");
    return f.readAll();
}

}  // namespace

class WindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void startupState();
    void enterAndEscapeDoNothing();
    void secondStartShowsOpened();
    void settingsRoundTrip();
    void settingsFileOfAnyShape_data();
    void settingsFileOfAnyShape();
    void credentialLengths_data();
    void credentialLengths();
    void emptyCredentialsRefused();
    void showPasswordForOneSecond();
    void noLocalAddressRefused();
    void destructionJoinsTheWorkers();
    void resizeScalesEveryControl();
    void resultTexts_data();
    void resultTexts();
    void resultForOtherPcOrGarbageChangesNothing();
    void pagingBeforeAnySearch();
    void pagingThroughTwentyFive();
    void duplicateKeepsFirstNumber();
    void filterAndReset();
    void rowCheckAndSelectAllEnableBatch();
    void checkedCountAcrossPagesAndFilters();
    void headerSortsAndPagesFollow();
    void parameterWindowReadsDeviceText();
    void csvHasExactBytes();
    void csvExportFailure_data();
    void csvExportFailure();
};

void WindowTest::startupState() {
    AppFixture fx;
    CVelmora w;
    w.Create();
    QCOMPARE(w.windowTitle(), QString::fromUtf8("设备批量配置工具_V1.1.1.230518"));
    QCOMPARE(DisabledBatch(w).size(), 9);
    QVERIFY(w.IsDlgItemEnabled(IDC_REFRESH));
    QVERIFY(w.GetDlgItem(IDC_ENCRYPT)->isHidden());
    QVERIFY(w.GetDlgItem(IDC_SEE)->isHidden());
    QCOMPARE(w.GetDlgItemText(IDC_TOTAL), QString::fromUtf8("设备总数:0"));
    QCOMPARE(w.GetDlgItemText(IDC_PAGE), QStringLiteral("0"));
    w.SetDlgItemText(IDC_EDIT_PASSWORD, QStringLiteral("pw"));
    QCOMPARE(w.Item<QLineEdit>(IDC_EDIT_PASSWORD)->displayText(), QStringLiteral("**"));
    // The window has the large font; the controls keep theirs.
    QCOMPARE(w.font(), w.LargeFont());
    QCOMPARE(w.GetDlgItem(IDC_GROUP_LIST)->font(), w.MediumFont());
    QCOMPARE(w.GetDlgItem(IDC_LOCAL_ADDRESS)->font(), w.MediumFont());
    QCOMPARE(w.GetDlgItem(IDC_TOTAL)->font(), w.SmallFont());
    QCOMPARE(w.GetDlgItem(IDC_FILTER_IP)->font(), w.SmallFont());
    QCOMPARE(w.GetDlgItem(IDC_SELECT_ALL)->font().pointSize(), 9);
    QCOMPARE(w.GetDlgItem(IDC_SEARCH)->font().pointSize(), 9);
    // The selector lists the PC's addresses in the system's order; the first is compared with
    // replies.
    const std::vector<std::string> addresses = zo::LocalIPv4Addresses();
    auto* combo = w.Item<QComboBox>(IDC_LOCAL_ADDRESS);
    QCOMPARE(combo->count(), static_cast<int>(addresses.size()));
    if (!addresses.empty()) {
        QCOMPARE(w.localAddress, addresses.front());
        QCOMPARE(combo->currentIndex(), 0);
    }
    QCOMPARE(w.List()->GetColumnCount(), 10);
    QCOMPARE(w.boundAddressIndex, -1);
    QVERIFY(!w.Socket().IsRunning());
}

void WindowTest::enterAndEscapeDoNothing() {
    AppFixture fx;
    CVelmora w;
    w.Create();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTest::keyClick(&w, Qt::Key_Escape);
    QTest::keyClick(&w, Qt::Key_Return);
    QTest::keyClick(w.GetDlgItem(IDC_EDIT_USER), Qt::Key_Enter);
    QVERIFY(!w.HasEnded());
    QVERIFY(w.isVisible());
    // Only closing the window ends it.
    w.close();
    QVERIFY(w.HasEnded());
    QCOMPARE(w.ResultCode(), zo::IDCANCEL);
}

void WindowTest::secondStartShowsOpened() {
    AppFixture fx;
    CVelmoraApp first;
    QVERIFY(!first.InitInstance());  // the window ran (scripted: it ends at once)
    QCOMPARE(UiSeam::ModalCaptions().size(), 1);
    QCOMPARE(first.ExitCode(), 0);

    CVelmoraApp second;
    QVERIFY(!second.InitInstance());
    QCOMPARE(UiSeam::MessageTexts(), QStringList{QString::fromUtf8("已打开")});
    QCOMPARE(UiSeam::Messages().back().caption, QString::fromUtf8("提示"));
    QCOMPARE(UiSeam::ModalCaptions().size(), 1);  // no second window
    QCOMPARE(second.ExitCode(), 1);
    // The first copy still holds the lock: a third start is refused as well.
    CVelmoraApp third;
    third.InitInstance();
    QCOMPARE(third.ExitCode(), 1);
}

void WindowTest::settingsRoundTrip() {
    AppFixture fx;
    {
        CVelmora w;
        w.Create();
        QCOMPARE(w.GetDlgItemText(IDC_EDIT_USER), QString());
        w.SetDlgItemText(IDC_EDIT_USER, QString::fromUtf8("张三"));
        w.SetDlgItemText(IDC_EDIT_PASSWORD, QStringLiteral("secret"));
        w.close();
    }
    // Code page 936 bytes of the name, as they are; the password is never written.
    QCOMPARE(ReadAll(fx.Path("config.json")),
             QByteArray("{\n   \"account\" : \"\xD5\xC5\xC8\xFD\"\n}\n"));
    QVERIFY(!QFile::exists(fx.Path("config.json.tmp")));
    {
        CVelmora w;
        w.Create();
        QCOMPARE(w.GetDlgItemText(IDC_EDIT_USER), QString::fromUtf8("张三"));
        QCOMPARE(w.savedAccount, std::string("\xD5\xC5\xC8\xFD"));
        QCOMPARE(w.GetDlgItemText(IDC_EDIT_PASSWORD), QString());
        w.SetDlgItemText(IDC_EDIT_USER, QString());
        w.close();
    }
    // The layout is the styled writer's.
    Json::Value root;
    root["account"] = "";
    QCOMPARE(ReadAll(fx.Path("config.json")),
             QByteArray::fromStdString(Json::StyledWriter().write(root)));
    CVelmora w;
    w.Create();
    QCOMPARE(w.GetDlgItemText(IDC_EDIT_USER), QString());
}

void WindowTest::settingsFileOfAnyShape_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("shown");
    QTest::newRow("ascii with comment")
        << QByteArray("// kept\n{\"account\":\"admin\"}") << "admin";
    QTest::newRow("not json") << QByteArray("account=admin") << "";
    QTest::newRow("array root") << QByteArray("[\"admin\"]") << "";
    QTest::newRow("number") << QByteArray("{\"account\":5}") << "";
    QTest::newRow("object") << QByteArray("{\"account\":{\"a\":1}}") << "";
    QTest::newRow("missing") << QByteArray("{}") << "";
    QTest::newRow("deep nesting") << QByteArray(100000, '[') << "";
}

void WindowTest::settingsFileOfAnyShape() {
    QFETCH(QByteArray, content);
    QFETCH(QString, shown);
    AppFixture fx;
    QFile f(fx.Path("config.json"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
    f.close();
    CVelmora w;
    w.Create();
    QCOMPARE(w.GetDlgItemText(IDC_EDIT_USER), shown);
}

void WindowTest::credentialLengths_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("result");
    QTest::newRow("127 bytes") << QString(127, QLatin1Char('a')) << 0;
    QTest::newRow("128 bytes") << QString(128, QLatin1Char('a')) << -1;
    // 63 characters of two bytes each in code page 936, and one more byte.
    QTest::newRow("127 bytes of 936") << QString(63, QChar(0x5F20)) + QLatin1Char('a') << 0;
    QTest::newRow("128 bytes of 936") << QString(64, QChar(0x5F20)) << -1;
}

void WindowTest::credentialLengths() {
    QFETCH(QString, name);
    QFETCH(int, result);
    AppFixture fx;
    CVelmora w;
    w.Create();
    w.SetDlgItemText(IDC_EDIT_USER, name);
    w.SetDlgItemText(IDC_EDIT_PASSWORD, QStringLiteral("pw"));
    char user[128];
    QCOMPARE(w.GetEditContent(IDC_EDIT_USER, user, sizeof user), result);
    if (result == 0) QCOMPARE(std::strlen(user), std::size_t{127});

    char password[128];
    char address[64];
    const int r =
        w.GetUserInfor(user, sizeof user, password, sizeof password, address, sizeof address);
    if (w.Item<QComboBox>(IDC_LOCAL_ADDRESS)->count() == 0) {
        QCOMPARE(UiSeam::MessageTexts(), QStringList{QString::fromUtf8("读取IP地址错误")});
        return;
    }
    QCOMPARE(r, result);
    QCOMPARE(UiSeam::MessageTexts(),
             result == 0 ? QStringList() : QStringList{QString::fromUtf8("用户名过长")});
    if (result == 0) {
        QCOMPARE(std::string(password), std::string("pw"));
        QCOMPARE(std::string(address), w.localAddress);
    }
}

void WindowTest::emptyCredentialsRefused() {
    AppFixture fx;
    CVelmora w;
    w.Create();
    if (w.Item<QComboBox>(IDC_LOCAL_ADDRESS)->count() == 0) QSKIP("no local address");
    char user[128], password[128], address[64];
    w.SetDlgItemText(IDC_EDIT_PASSWORD, QStringLiteral("pw"));
    QCOMPARE(w.GetUserInfor(user, 128, password, 128, address, 64), -2);
    w.SetDlgItemText(IDC_EDIT_USER, QStringLiteral("admin"));
    w.SetDlgItemText(IDC_EDIT_PASSWORD, QString());
    QCOMPARE(w.GetUserInfor(user, 128, password, 128, address, 64), -2);
    QCOMPARE(w.GetUserInfor(nullptr, 128, password, 128, address, 64), -1);
    QCOMPARE(UiSeam::MessageTexts(),
             (QStringList{QString::fromUtf8("请输入设备用户名"), QString::fromUtf8("请输入设备密码")}));
}

void WindowTest::showPasswordForOneSecond() {
    AppFixture fx;
    CVelmora w;
    w.Create();
    auto* edit = w.Item<QLineEdit>(IDC_EDIT_PASSWORD);
    w.SetDlgItemText(IDC_EDIT_PASSWORD, QStringLiteral("abc"));
    w.OnBnClickedButton_See();
    QCOMPARE(edit->displayText(), QStringLiteral("abc"));
    QVERIFY(w.IsTimerRunning(kPasswordTimer));
    QTRY_COMPARE_WITH_TIMEOUT(edit->displayText(), QStringLiteral("***"), 3000);
    QVERIFY(!w.IsTimerRunning(kPasswordTimer));
    QVERIFY(!w.ShowPassword());
}

void WindowTest::noLocalAddressRefused() {
    AppFixture fx;
    CVelmora w;
    w.Create();
    w.Item<QComboBox>(IDC_LOCAL_ADDRESS)->clear();  // the PC has no address
    w.SetDlgItemText(IDC_EDIT_USER, QStringLiteral("admin"));
    w.SetDlgItemText(IDC_EDIT_PASSWORD, QStringLiteral("pw"));
    char user[128], password[128], address[64] = "unchanged";
    QCOMPARE(w.GetLocalAddress(address, sizeof address), -1);
    QCOMPARE(std::string(address), std::string("unchanged"));
    QCOMPARE(w.GetUserInfor(user, 128, password, 128, address, 64), -1);
    QCOMPARE(UiSeam::MessageTexts(), QStringList{QString::fromUtf8("读取IP地址错误")});
    // A refresh opens nothing and sends nothing.
    QCOMPARE(w.EnumDevice(), -1);
    QVERIFY(w.ClickDlgItem(IDC_REFRESH));
    QVERIFY(!w.Socket().IsRunning());
}

void WindowTest::destructionJoinsTheWorkers() {
    AppFixture fx;
    std::atomic<bool> upgradeDone{false};
    std::atomic<bool> loggerDone{false};
    {
        CVelmora w;
        w.Create();
        w.transferEnabled = true;
        auto chunks = [&w](std::atomic<bool>* done) {
            while (w.transferEnabled) std::this_thread::sleep_for(std::chrono::milliseconds(2));
            std::this_thread::sleep_for(std::chrono::milliseconds(30));  // the last chunk
            *done = true;
        };
        w.upgradeWorker = std::thread(chunks, &upgradeDone);
        w.loggerWorker = std::thread(chunks, &loggerDone);
        w.close();
        QVERIFY(!w.transferEnabled);
    }
    QVERIFY(upgradeDone);
    QVERIFY(loggerDone);
}

void WindowTest::resizeScalesEveryControl() {
    AppFixture fx;
    CVelmora w;
    w.Create();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QSize before = w.size();
    std::vector<std::pair<QWidget*, QRect>> old;
    for (QWidget* c : w.Controls()) old.emplace_back(c, c->geometry());
    const QSize after(before.width() * 3 / 2, before.height() * 2);
    w.resize(after);
    QTRY_COMPARE(w.size(), after);
    const float fx_ = float(after.width()) / float(before.width());
    const float fy_ = float(after.height()) / float(before.height());
    for (const auto& [c, r] : old) {
        const int left = int(float(r.left()) * fx_);
        const int right = int(float(r.left() + r.width()) * fx_);
        const int top = int(float(r.top()) * fy_);
        const int bottom = int(float(r.top() + r.height()) * fy_);
        QCOMPARE(c->geometry(), QRect(left, top, right - left, bottom - top));
    }
    QVERIFY(w.GetDlgItem(IDC_LIST)->width() > old[0].second.width());
}

void WindowTest::resultTexts_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    const char* texts[] = {"成功",         "用户名错误", "密码错误", "不符合规范",
                           "设备类型错误", "升级失败",   "格式错误", "参数错误"};
    for (int i = 0; i < 8; ++i) {
        QTest::newRow(QByteArray::number(i).constData()) << i << QString::fromUtf8(texts[i]);
    }
    QTest::newRow("9") << 9 << QString();
    QTest::newRow("-1") << -1 << QString();
}

void WindowTest::resultTexts() {
    QFETCH(int, code);
    QFETCH(QString, text);
    AppFixture fx;
    CVelmora w;
    w.Create();
    w.localAddress = "10.77.0.1";
    for (int i = 0; i < 3; ++i) AppendDevice(w, MakeDevice(i));
    const std::string body = "{\"pcServerIp\":\"10.77.0.1\",\"errorCode\":" + std::to_string(code) +
                             ",\"netWorkMacAddress\":\"00:1A:2B:00:00:01\"}";
    w.ParseErrorMsg(body.c_str(), 1);
    QCOMPARE(Column(w, kColumnStatus),
             (QStringList{QString::fromUtf8("在线"), text, QString::fromUtf8("在线")}));
}

void WindowTest::resultForOtherPcOrGarbageChangesNothing() {
    AppFixture fx;
    CVelmora w;
    w.Create();
    w.localAddress = "10.77.0.1";
    AppendDevice(w, MakeDevice(0));
    for (const char* body : {"{\"pcServerIp\":\"10.77.0.9\",\"errorCode\":2,\"netWorkMacAddress\":"
                             "\"00:1A:2B:00:00:00\"}",
                             "{\"errorCode\":2,\"netWorkMacAddress\":\"00:1A:2B:00:00:00\"}",
                             "{\"pcServerIp\":\"10.77.0.1\",\"errorCode\":\"x\","
                             "\"netWorkMacAddress\":\"00:1A:2B:00:00:00\"}",
                             "{\"pcServerIp\":\"10.77.0.1\",\"errorCode\":2,\"netWorkMacAddress\":"
                             "\"00:1A:2B:00:00:77\"}",
                             "not json", "[1,2]", ""}) {
        w.ParseErrorMsg(body, 1);
        QCOMPARE(w.List()->GetItemText(0, kColumnStatus), QString::fromUtf8("在线"));
    }
}

void WindowTest::pagingBeforeAnySearch() {
    AppFixture fx;
    CVelmora w;
    w.Create();
    w.OnBnClickedButton_Next();
    w.OnBnClickedButton_Prev();
    QCOMPARE(UiSeam::MessageTexts(),
             (QStringList{QString::fromUtf8("最后一页"), QString::fromUtf8("第一页")}));
    QCOMPARE(UiSeam::Messages()[0].flags, unsigned(zo::MB_ICONEXCLAMATION));
    QCOMPARE(w.currentPage, 0);
}

void WindowTest::pagingThroughTwentyFive() {
    AppFixture fx;
    CVelmora w;
    w.Create();
    w.currentPage = 1;
    for (int i = 0; i < 25; ++i) AppendDevice(w, MakeDevice(i));
    QCOMPARE(w.GetDlgItemText(IDC_TOTAL), QString::fromUtf8("设备总数:25"));
    QCOMPARE(Column(w, kColumnNumber), Numbers(1, 10));

    QVERIFY(w.ClickDlgItem(IDC_NEXT));
    QCOMPARE(w.GetDlgItemText(IDC_PAGE), QStringLiteral("2"));
    QCOMPARE(Column(w, kColumnNumber), Numbers(11, 20));
    QCOMPARE(Column(w, kColumnPort), QStringList(10, QStringLiteral("9090")));
    QVERIFY(w.ClickDlgItem(IDC_NEXT));
    QCOMPARE(w.GetDlgItemText(IDC_PAGE), QStringLiteral("3"));
    QCOMPARE(Column(w, kColumnNumber), Numbers(21, 25));
    QVERIFY(w.ClickDlgItem(IDC_NEXT));
    QCOMPARE(UiSeam::MessageTexts(), QStringList{QString::fromUtf8("最后一页")});
    QCOMPARE(w.GetDlgItemText(IDC_PAGE), QStringLiteral("3"));
    QCOMPARE(w.List()->GetItemCount(), 5);

    QVERIFY(w.ClickDlgItem(IDC_PREV));
    QVERIFY(w.ClickDlgItem(IDC_PREV));
    QCOMPARE(w.GetDlgItemText(IDC_PAGE), QStringLiteral("1"));
    QCOMPARE(Column(w, kColumnNumber), Numbers(1, 10));
    QVERIFY(w.ClickDlgItem(IDC_PREV));
    QCOMPARE(UiSeam::MessageTexts().last(), QString::fromUtf8("第一页"));
}

void WindowTest::duplicateKeepsFirstNumber() {
    AppFixture fx;
    CVelmora w;
    w.Create();
    AppendDevice(w, MakeDevice(0));
    AppendDevice(w, MakeDevice(1));
    SVelmoraDevice* again = MakeDevice(0);
    again->deviceId = "changed";
    AppendDevice(w, again);
    AppendDevice(w, MakeDevice(2));
    QCOMPARE(w.deviceStore.Size(), std::size_t{3});
    QCOMPARE(Column(w, kColumnNumber), Numbers(1, 3));
    QCOMPARE(Column(w, kColumnSerial), (QStringList{"SN1000", "SN1001", "SN1002"}));
    QCOMPARE(w.GetDlgItemText(IDC_TOTAL), QString::fromUtf8("设备总数:3"));
    w.OnAppendDevice(nullptr);  // no record: logged
    QCOMPARE(w.deviceStore.Size(), std::size_t{3});
}

void WindowTest::filterAndReset() {
    AppFixture fx;
    CVelmora w;
    w.Create();
    w.currentPage = 1;
    // 14 devices in 192.168.1.x (7 of model A), 6 elsewhere.
    for (int i = 0; i < 20; ++i) {
        const std::string ip =
            i < 14 ? "192.168.1." + std::to_string(100 + i) : "10.1.192.168" + std::to_string(i);
        AppendDevice(w, MakeDevice(i, i % 2 ? "A-100" : "B-200", ip));
    }
    w.SetDlgItemText(IDC_FILTER_IP, QStringLiteral("192.168.1"));
    QVERIFY(w.ClickDlgItem(IDC_SEARCH));
    QCOMPARE(Column(w, kColumnNumber), Numbers(1, 14));
    QCOMPARE(Column(w, kColumnPort), QStringList(14, QString()));
    QCOMPARE(Column(w, kColumnStatus), QStringList(14, QString::fromUtf8("在线")));

    w.SetDlgItemText(IDC_FILTER_MODEL, QStringLiteral("A-1"));
    QVERIFY(w.ClickDlgItem(IDC_SEARCH));
    QCOMPARE(Column(w, kColumnSerial),
             (QStringList{"SN1001", "SN1003", "SN1005", "SN1007", "SN1009", "SN1011", "SN1013"}));
    QCOMPARE(Column(w, kColumnNumber), Numbers(1, 7));
    QCOMPARE(w.currentPage, 1);  // the filter leaves the page alone

    w.SetDlgItemText(IDC_FILTER_MODEL, QStringLiteral("a-1"));  // case matters
    QVERIFY(w.ClickDlgItem(IDC_SEARCH));
    QCOMPARE(w.List()->GetItemCount(), 0);

    QVERIFY(w.ClickDlgItem(IDC_RESET));
    QCOMPARE(Column(w, kColumnNumber), Numbers(1, 20));
    QCOMPARE(w.GetDlgItemText(IDC_FILTER_IP), QString());
    QCOMPARE(w.GetDlgItemText(IDC_FILTER_MODEL), QString());

    QVERIFY(w.ClickDlgItem(IDC_SEARCH));
    QCOMPARE(UiSeam::MessageTexts(), QStringList{QString::fromUtf8("请输入搜索内容")});
    QCOMPARE(w.List()->GetItemCount(), 20);
}

void WindowTest::rowCheckAndSelectAllEnableBatch() {
    AppFixture fx;
    CVelmora w;
    w.Create();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Select-all on an empty list changes nothing.
    w.CheckDlgButton(IDC_SELECT_ALL, 1);
    w.OnBnClickedCheck_Select();
    QCOMPARE(DisabledBatch(w).size(), 9);
    w.CheckDlgButton(IDC_SELECT_ALL, 0);

    for (int i = 0; i < 3; ++i) AppendDevice(w, MakeDevice(i));
    CListCtrlEx* list = w.List();
    auto clickCheck = [&](int row) {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->ItemCheckRect(row).center());
    };
    clickCheck(1);
    QVERIFY(list->GetItemCheck(1));
    QCOMPARE(DisabledBatch(w), QStringList());
    clickCheck(2);
    clickCheck(1);
    QCOMPARE(DisabledBatch(w), QStringList());  // row 2 still checked
    clickCheck(2);
    QCOMPARE(DisabledBatch(w).size(), 9);

    QVERIFY(w.ClickDlgItem(IDC_SELECT_ALL));
    QVERIFY(list->GetItemCheck(0) && list->GetItemCheck(1) && list->GetItemCheck(2));
    QCOMPARE(DisabledBatch(w), QStringList());
    QVERIFY(w.ClickDlgItem(IDC_SELECT_ALL));
    QVERIFY(!list->AnyItemChecked());
    QCOMPARE(DisabledBatch(w).size(), 9);

    // Around an operation the controls go off and come back with the batch buttons only when
    // a row is checked.
    w.EnableControls(false);
    QVERIFY(!w.IsDlgItemEnabled(IDC_REFRESH));
    QVERIFY(!w.IsDlgItemEnabled(IDC_LIST));
    w.EnableControls(true);
    QVERIFY(w.IsDlgItemEnabled(IDC_REFRESH));
    QCOMPARE(DisabledBatch(w).size(), 9);
    clickCheck(0);
    w.EnableControls(false);
    w.EnableControls(true);
    QCOMPARE(DisabledBatch(w), QStringList());
}

void WindowTest::csvHasExactBytes() {
    AppFixture fx;
    CVelmora w;
    w.Create();
    w.currentPage = 1;
    for (int i = 0; i < 12; ++i) AppendDevice(w, MakeDevice(i, "FP-200"));
    // A filter view numbers its rows from 1; the file keeps the numbers of discovery.
    w.SetDlgItemText(IDC_FILTER_SN, QStringLiteral("SN100"));  // SN1000..SN1009
    w.OnBnClickedButton_Search();
    w.SetDlgItemText(IDC_FILTER_SN, QStringLiteral("SN1011"));
    w.OnBnClickedButton_Search();
    QCOMPARE(Column(w, kColumnNumber), QStringList{"1"});
    w.OnBnClickedButton_Reset();
    CListCtrlEx* list = w.List();
    list->SetItemCheck(3, true);
    list->SetItemCheck(11, true);

    const QString folder = fx.Path("out");
    QVERIFY(QDir().mkpath(folder));
    UiSeam::QueueDialog([&](zo::ZoDialog& d) {
        d.SetDlgItemText(1005, folder);
        d.ClickDlgItem(zo::IDOK);
        return zo::IDCANCEL;
    });
    w.OnBnClickedButton_CSV();
    QCOMPARE(UiSeam::ModalCaptions().last(), QString::fromUtf8("导出CSV（2 台设备）"));
    QCOMPARE(ReadAll(folder + "/devices.csv"),
             QByteArray("No,Device ID,Device Model,Software Version,MAC,Address,PORT\r\n"
                        "4,SN1003,FP-200,V2.3.3,00:1A:2B:00:00:03,192.168.1.13,9090\r\n"
                        "12,SN1011,FP-200,V2.3.11,00:1A:2B:00:00:0B,192.168.1.21,9090\r\n"));

    // A second export replaces the file; a cancelled one leaves it alone.
    list->SetItemCheck(3, false);
    UiSeam::QueueDialog([&](zo::ZoDialog& d) {
        d.SetDlgItemText(1005, folder);
        d.ClickDlgItem(zo::IDOK);
        return zo::IDCANCEL;
    });
    w.OnBnClickedButton_CSV();
    const QByteArray second =
        "No,Device ID,Device Model,Software Version,MAC,Address,PORT\r\n"
        "12,SN1011,FP-200,V2.3.11,00:1A:2B:00:00:0B,192.168.1.21,9090\r\n";
    QCOMPARE(ReadAll(folder + "/devices.csv"), second);
    UiSeam::QueueDialog([](zo::ZoDialog&) { return zo::IDCANCEL; });
    list->SetItemCheck(3, true);
    w.OnBnClickedButton_CSV();
    QCOMPARE(ReadAll(folder + "/devices.csv"), second);
}

void WindowTest::csvExportFailure_data() {
    QTest::addColumn<QString>("where");  // "full", "full, earlier file" or "missing"
    QTest::addColumn<QString>("reason");
    QTest::newRow("disk full") << "full" << QString::fromUtf8("磁盘空间不足");
    QTest::newRow("disk full, an earlier export there")
        << "full, earlier file" << QString::fromUtf8("磁盘空间不足");
    QTest::newRow("folder missing") << "missing" << QString::fromUtf8("文件夹不存在");
}

// An export that cannot be written says so in an error box naming the file and the cause, and
// leaves no file of its own: neither an empty nor a cut devices.csv; an earlier export stays.
void WindowTest::csvExportFailure() {
    QFETCH(QString, where);
    QFETCH(QString, reason);
    AppFixture fx;
    QString folder = fx.Path("missing");
    const QByteArray earlier = "No,Device ID,Device Model,Software Version,MAC,Address,PORT\r\n";
    if (where.startsWith(QLatin1String("full"))) {
        folder = qEnvironmentVariable("ZO_FULL_DIR");
        if (folder.isEmpty()) QSKIP("needs a full disk: run under tests/app/fulldisk-run");
        QFile::remove(folder + "/devices.csv");
        if (where.endsWith(QLatin1String("earlier file"))) {
            // Room for the earlier file, then full again.
            QFile::remove(folder + "/fill");
            QFile old(folder + "/devices.csv");
            QVERIFY(old.open(QIODevice::WriteOnly) && old.write(earlier) == earlier.size());
            old.close();
            QFile fill(folder + "/fill");
            QVERIFY(fill.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
            const QByteArray block(4096, '\0');
            while (fill.write(block) == block.size()) {
            }
        }
    }
    CVelmora w;
    w.Create();
    for (int i = 0; i < 3; ++i) AppendDevice(w, MakeDevice(i));
    w.List()->SetItemCheck(0, true);
    w.List()->SetItemCheck(2, true);
    UiSeam::QueueDialog([&](zo::ZoDialog& d) {
        d.SetDlgItemText(1005, folder);
        d.ClickDlgItem(zo::IDOK);
        return zo::IDCANCEL;
    });
    w.OnBnClickedButton_CSV();

    QCOMPARE(UiSeam::Messages().size(), size_t(1));
    const zo::ShownMessage& shown = UiSeam::Messages().back();
    QCOMPARE(
        shown.text,
        QString::fromUtf8("CSV文件写入失败，未保存：\n%1/devices.csv\n%2").arg(folder, reason));
    QCOMPARE(shown.caption, QString::fromUtf8("提示"));
    QCOMPARE(shown.flags, unsigned(zo::MB_ICONERROR));
    QStringList left =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    left.removeAll(QStringLiteral("fill"));
    if (where.endsWith(QLatin1String("earlier file"))) {
        QCOMPARE(left, QStringList{"devices.csv"});
        QCOMPARE(ReadAll(folder + "/devices.csv"), earlier);
    } else {
        QCOMPARE(left, QStringList());
    }
}

// The count beside the batch buttons and 全选 follow the rows on screen through pages, filters
// and the one-step ticks of every device or every match.
void WindowTest::checkedCountAcrossPagesAndFilters() {
    AppFixture fx;
    CVelmora w;
    w.Create();
    for (int i = 0; i < 25; ++i) AppendDevice(w, MakeDevice(i, i % 5 == 0 ? "FP-300" : "FP-200"));
    CListCtrlEx* list = w.List();
    auto shown = [&] {
        return std::make_pair(w.GetDlgItemText(IDC_SELECTED_COUNT),
                              w.IsDlgButtonChecked(IDC_SELECT_ALL) != 0);
    };
    auto is = [](int count, bool all) {
        return std::make_pair(QString::fromUtf8("已选 %1 台").arg(count), all);
    };
    QCOMPARE(shown(), is(0, false));
    for (int row : {0, 3, 7}) list->SetItemCheck(row, true);
    QCOMPARE(shown(), is(3, false));
    QVERIFY(w.ClickDlgItem(IDC_SELECT_ALL));  // the page only
    QCOMPARE(shown(), is(10, true));
    // The next page's rows are new: nothing ticked, and 全选 says so.
    w.OnBnClickedButton_Next();
    QCOMPARE(shown(), is(0, false));
    QVERIFY(w.ClickDlgItem(IDC_SELECT_ALL));
    list->SetItemCheck(4, false);
    QCOMPARE(shown(), is(9, false));
    QCOMPARE(DisabledBatch(w), QStringList());

    // Every device the filter finds, on one list, ticked.
    w.SetDlgItemText(IDC_FILTER_MODEL, QStringLiteral("FP-300"));
    QVERIFY(w.ClickDlgItem(IDC_CHECK_FILTERED));
    QCOMPARE(list->GetItemCount(), 5);
    QCOMPARE(shown(), is(5, true));
    // A device answering now joins the short list unticked.
    AppendDevice(w, MakeDevice(40, "FP-300"));
    QCOMPARE(shown(), is(5, false));

    // Every device of the store: the filter is emptied.
    QVERIFY(w.ClickDlgItem(IDC_CHECK_ALL_DEVICES));
    QCOMPARE(list->GetItemCount(), 26);
    QCOMPARE(shown(), is(26, true));
    QCOMPARE(w.GetDlgItemText(IDC_FILTER_MODEL), QString());
    QCOMPARE(Column(w, kColumnNumber), Numbers(1, 26));

    // The filter step with an empty filter asks for one and changes nothing.
    QVERIFY(w.ClickDlgItem(IDC_CHECK_FILTERED));
    QCOMPARE(UiSeam::MessageTexts().back(), QString::fromUtf8("请输入搜索内容"));
    QCOMPARE(shown(), is(26, true));
    // A refresh empties the list: nothing ticked.
    UiSeam::QueueAnswer(zo::IDYES);
    w.OnBnClickedButton_Refresh();
    QCOMPARE(shown(), is(0, false));
}

// A click on a header sorts by that column, a second click reverses; the pages are parts of the
// sorted store (no device on two pages), and sorting keeps each row's tick and status.
void WindowTest::headerSortsAndPagesFollow() {
    AppFixture fx;
    CVelmora w;
    w.Create();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Versions that sort wrong as plain text: V2.3.9 before V2.3.10.
    const int order[] = {9, 10, 2, 11, 1, 0, 8, 3, 7, 4, 12, 6, 5};
    for (int i : order) AppendDevice(w, MakeDevice(i));
    w.currentPage = 1;  // as a search leaves it
    CListCtrlEx* list = w.List();
    QHeaderView* header = list->horizontalHeader();
    auto click = [&](int column) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 10, header->height() / 2));
    };
    auto versions = [](int from, int to, bool descending) {
        QStringList out;
        for (int i = from; i <= to; ++i) out << QStringLiteral("V2.3.%1").arg(descending ? 12 - i : i);
        return out;
    };
    list->SetItemCheck(0, true);  // V2.3.9
    list->SetItemText(0, kColumnStatus, QString::fromUtf8("成功"));
    click(kColumnSoftVersion);
    QCOMPARE(Column(w, kColumnSoftVersion), versions(0, 9, false));
    // The ticked device is still ticked and keeps its result where it went.
    QCOMPARE(list->GetCheckedDevices().size(), std::size_t{1});
    QCOMPARE(list->GetCheckedDevices()[0]->softVersion, std::string("V2.3.9"));
    QCOMPARE(list->GetItemText(9, kColumnStatus), QString::fromUtf8("成功"));
    w.OnBnClickedButton_Next();
    QCOMPARE(Column(w, kColumnSoftVersion), versions(10, 12, false));
    click(kColumnSoftVersion);
    QCOMPARE(Column(w, kColumnSoftVersion), versions(10, 12, true));
    w.OnBnClickedButton_Prev();
    QCOMPARE(Column(w, kColumnSoftVersion), versions(0, 9, true));
    // The page shows its devices' discovery numbers; the list of all renumbers in its order.
    QCOMPARE(list->GetItemText(0, kColumnNumber), QStringLiteral("11"));  // V2.3.12 came 11th
    w.OnBnClickedButton_Reset();
    QCOMPARE(Column(w, kColumnSoftVersion), versions(0, 12, true));
    QCOMPARE(Column(w, kColumnNumber), Numbers(1, 13));
    // Columns without an order (port, actions, status) ignore clicks.
    click(kColumnStatus);
    QCOMPARE(w.ListSort().key, DeviceSortKey::Version);
    // IP addresses by their numbers, not their text.
    list->GetItemData(0)->netWorkIpAddress = "10.0.0.100";
    list->GetItemData(1)->netWorkIpAddress = "10.0.0.9";
    click(kColumnIp);
    QCOMPARE(list->GetItemData(0)->netWorkIpAddress, std::string("10.0.0.9"));
    QCOMPARE(list->GetItemData(12)->netWorkIpAddress, std::string("192.168.1.20"));
}

// Texts a device keeps in code page 936 show as the Chinese they are; left alone they go back
// byte for byte, and typed ones are sent in code page 936.
void WindowTest::parameterWindowReadsDeviceText() {
    AppFixture fx;
    const std::string gbk = zo::ToAnsi(QString::fromUtf8("门禁平台"));
    QCOMPARE(gbk.size(), std::size_t{8});
    const std::string reply =
        "{\"panelWorkModelEntity\":{\"platform2key\":{\"value\":\"" + gbk +
        "\",\"defaultValue\":\"key0\"},\"platform2secret\":{\"value\":\"s\"},"
        "\"platform2tcp\":{\"value\":\"\xE5\xB9\xB3\xE5\x8F\xB0:9000\"},"
        "\"platform2http\":{\"value\":\"http://h\"}}}";
    PanelParams params;
    QCOMPARE(ReadPanelParamsReply(reply, &params), 0);
    QCOMPARE(params.workModel.platform2key.value, gbk);
    CDeviceParameterWnd window(&params);
    QCOMPARE(window.Create(), 0);
    CWorkParameterWnd& page = window.WorkPage();
    QCOMPARE(page.GetDlgItemText(CWorkParameterWnd::IDC_KEY), QString::fromUtf8("门禁平台"));
    // A panel that answers UTF-8 is read as UTF-8.
    QCOMPARE(page.GetDlgItemText(CWorkParameterWnd::IDC_TCP), QString::fromUtf8("平台:9000"));
    page.SetDlgItemText(CWorkParameterWnd::IDC_HTTP, QString::fromUtf8("http://平台"));
    QCOMPARE(page.Save(), 0);
    QCOMPARE(params.workModel.platform2key.value, gbk);
    QCOMPARE(params.workModel.platform2tcp.value, std::string("\xE5\xB9\xB3\xE5\x8F\xB0:9000"));
    QCOMPARE(params.workModel.platform2http.value, "http://" + gbk.substr(4));
}

QTEST_MAIN(WindowTest)
#include "window_test.moc"
