// The transfers through the real main window without the network: the upgrade's refusals and
// answers, export answers of two devices interleaved (one with a hostile name), the import
// dialog's typed path and a file too large, a log download fed piece by piece, and a close
// while a download waits.
#include <sys/stat.h>

#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QtTest>
#include <netinet/in.h>

#include "appfixture.h"
#include "inventory/exportwnd.h"
#include "link/base64.h"
#include "operations/importwnd.h"
#include "operations/logdownloadflow.h"
#include "operations/upgrade.h"
#include "operations/updateapkwnd.h"

using zo::UiSeam;
using zo::ZoDialog;

namespace {

const char kPc[] = "10.77.0.1";

// A window listing three devices, all checked, with an account and this PC's address.
void Prepare(CVelmora& w) {
    w.Create();
    auto* combo = w.Item<QComboBox>(IDC_LOCAL_ADDRESS);
    combo->clear();
    combo->addItem(QString::fromLatin1(kPc));
    combo->setCurrentIndex(0);
    w.OnCbnSelchangeCombo1();
    w.SetDlgItemText(IDC_EDIT_USER, QStringLiteral("admin"));
    w.SetDlgItemText(IDC_EDIT_PASSWORD, QStringLiteral("123456"));
    for (int i = 0; i < 3; ++i) AppendDevice(w, MakeDevice(i));
    for (int row = 0; row < 3; ++row) w.List()->SetItemCheck(row, true);
    w.OnItemCheck(1, 0);
}

void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The upgrade dialog: path typed, the confirmation answered.
void QueueUpgradeDialog(const QString& path, int answer) {
    UiSeam::QueueDialog([=](ZoDialog& d) {
        d.SetDlgItemText(CUpdateAPKWnd::IDC_EDIT_FILE, path);
        UiSeam::QueueAnswer(answer);
        d.ClickDlgItem(zo::IDOK);
        return zo::IDCANCEL;
    });
}

void QueueFolderDialog(const QString& folder) {
    UiSeam::QueueDialog([=](ZoDialog& d) {
        d.SetDlgItemText(CExportWnd::IDC_EDIT_PATH, folder);
        d.ClickDlgItem(zo::IDOK);
        return zo::IDCANCEL;
    });
}

std::string Piece(const std::string& pc, int number, const QByteArray& bytes, bool isEnd,
                  long long fileLength, const std::string& name = "device.log") {
    return "{\"pcServerIp\":\"" + pc + "\",\"number\":" + std::to_string(number) +
           ",\"fileName\":\"" + name + "\",\"data\":\"" + bytes.toBase64().toStdString() +
           "\",\"fileLength\":" + std::to_string(fileLength) + ",\"isEnd\":\"" +
           (isEnd ? "1" : "0") + "\"}";
}

sockaddr_in Sender(std::uint32_t address) {
    sockaddr_in from{};
    from.sin_addr.s_addr = address;
    from.sin_port = 9090;
    return from;
}

}  // namespace

class TransfersTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void upgradeRefusals_data();
    void upgradeRefusals();
    void upgradeAnswersWithoutAStream();
    void exportAnswersInterleaved();
    void importDialogAndSize();
    void logDownloadPieceByPiece();
    void closeWhileADownloadWaits();
};

void TransfersTest::upgradeRefusals_data() {
    QTest::addColumn<QString>("user");
    QTest::addColumn<int>("fileSize");  // -1: no path typed
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("rowText");
    const QString confirm = QString::fromUtf8("确认升级！");
    QTest::newRow("no account") << QString() << 10 << int(zo::IDYES)
                                << QStringList{QString::fromUtf8("用户名或密码不能为空")}
                                << QString::fromUtf8("在线");
    QTest::newRow("not confirmed") << "admin" << 10 << int(zo::IDNO) << QStringList{confirm}
                                   << QString::fromUtf8("在线");
    QTest::newRow("no path")
        << "admin" << -1 << int(zo::IDYES)
        << QStringList{confirm, QString::fromUtf8("升级文件不能为空")} << QString::fromUtf8("在线");
    QTest::newRow("empty file")
        << "admin" << 0 << int(zo::IDYES)
        << QStringList{confirm, QString::fromUtf8("升级文件为空")} << QString::fromUtf8("错误");
    // The socket is not open here: the start request cannot leave.
    QTest::newRow("start not sent")
        << "admin" << 70000 << int(zo::IDYES)
        << QStringList{confirm, QString::fromUtf8("发送升级请求失败")}
        << QString::fromUtf8("发送失败");
}

void TransfersTest::upgradeRefusals() {
    QFETCH(QString, user);
    QFETCH(int, fileSize);
    QFETCH(int, answer);
    QFETCH(QStringList, messages);
    QFETCH(QString, rowText);
    AppFixture fx;
    CVelmora w;
    Prepare(w);
    w.SetDlgItemText(IDC_EDIT_USER, user);
    QString path;
    if (fileSize >= 0) {
        path = fx.Path(QStringLiteral("package.bin"));
        WriteBytes(path, QByteArray(fileSize, 'p'));
    }
    QueueUpgradeDialog(path, answer);
    QVERIFY(w.ClickDlgItem(IDC_UPDATEAPK));
    QTRY_VERIFY(!w.upgradeJob->Running());
    QTest::qWait(50);
    QCOMPARE(UiSeam::MessageTexts(), messages);
    QCOMPARE(Column(w, kColumnStatus), QStringList(3, rowText));
    QVERIFY(w.IsDlgItemEnabled(IDC_REFRESH));
    QVERIFY(w.IsDlgItemEnabled(IDC_UPDATEAPK));
    QVERIFY(!w.IsTimerRunning(200));
}

void TransfersTest::upgradeAnswersWithoutAStream() {
    AppFixture fx;
    CVelmora w;
    Prepare(w);
    const std::string mac = w.List()->GetItemData(1)->netWorkMacAddress;
    w.ParseUpdateAPKCmd(("{\"pcServerIp\":\"10.77.0.9\",\"errorCode\":5,\"netWorkMacAddress\":\"" +
                         mac + "\"}").c_str(), 1);
    w.ParseUpdateAPKCmd("not json", 1);
    QCOMPARE(Column(w, kColumnStatus), QStringList(3, QString::fromUtf8("在线")));
    w.ParseUpdateAPKCmd(("{\"pcServerIp\":\"10.77.0.1\",\"errorCode\":5,\"netWorkMacAddress\":\"" +
                         mac + "\"}").c_str(), 1);
    QCOMPARE(w.List()->GetItemText(1, kColumnStatus), QString::fromUtf8("升级失败"));
    QCOMPARE(UiSeam::MessageTexts(), QStringList());
}

void TransfersTest::exportAnswersInterleaved() {
    AppFixture fx;
    CVelmora w;
    Prepare(w);
    // The second device names itself so that its file would land above the folder.
    w.List()->GetItemData(1)->deviceModel = "../../up";
    w.List()->GetItemData(1)->deviceId = "a/b\\c";
    const QString folder = fx.Path(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(folder));
    QueueFolderDialog(folder);
    QVERIFY(w.ClickDlgItem(IDC_EXPORT));
    QCOMPARE(w.exportFolder, folder.toStdString());
    QVERIFY(w.IsDlgItemEnabled(IDC_EXPORT));

    std::string answers[2];
    for (int k = 0; k < 2; ++k) {
        const SVelmoraDevice* d = w.List()->GetItemData(k);
        answers[k] = "{\"pcServerIp\":\"10.77.0.1\",\"netWorkMacAddress\":\"" +
                     d->netWorkMacAddress +
                     "\",\"WorkModelEntity\":{\"platform2secret\":{\"value\":\"hush" +
                     std::to_string(k) + "\",\"defaultValue\":\"\"}},\"n\":" +
                     std::to_string(k) + "}";
    }
    // Three fragments each, the two devices taking turns.
    for (int part = 0; part < 3; ++part) {
        for (int k = 0; k < 2; ++k) {
            const std::size_t third = answers[k].size() / 3;
            const std::string piece = part < 2 ? answers[k].substr(part * third, third)
                                               : answers[k].substr(2 * third);
            w.ParseExportConfigCmd(piece.c_str(), part == 2, Sender(k + 1));
        }
    }
    const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    QVERIFY2(files.size() == 2, qPrintable(files.join(QLatin1Char(' '))));
    QVERIFY(files.contains(QStringLiteral("FP-200_SN1000.json")));
    QVERIFY(files.contains(QString::fromUtf8(".._.._up_a_b_c.json")));
    QVERIFY(!QFile::exists(fx.Path(QStringLiteral("up_a_b_c.json"))));
    for (int k = 0; k < 2; ++k) {
        const QString file = folder + (k == 0 ? QStringLiteral("/FP-200_SN1000.json")
                                              : QString::fromUtf8("/.._.._up_a_b_c.json"));
        QCOMPARE(ReadAll(file).toStdString(),
                 "{" + answers[k].substr(answers[k].find(',') + 1));
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(file).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, 0600u);
    }
}

void TransfersTest::importDialogAndSize() {
    AppFixture fx;
    CVelmora w;
    Prepare(w);
    // Typed, not browsed: taken as no file.
    const QString small = fx.Path(QStringLiteral("small.json"));
    WriteBytes(small, "{\"a\":1}");
    UiSeam::QueueDialog([=](ZoDialog& d) {
        d.SetDlgItemText(CImportWnd::IDC_EDIT_PATH, small);
        d.ClickDlgItem(zo::IDOK);
        return zo::IDCANCEL;
    });
    QVERIFY(w.ClickDlgItem(IDC_IMPORT));
    QCOMPARE(UiSeam::MessageTexts(), QStringList{QString::fromUtf8("文件不能为空")});

    // Browsed, but larger than one datagram takes: refused before anything is sent.
    UiSeam::Reset();
    const QString big = fx.Path(QStringLiteral("big.json"));
    WriteBytes(big, "{\"a\":\"" + QByteArray(70000, 'x') + "\"}");
    UiSeam::QueuePath(big);
    UiSeam::QueueDialog([](ZoDialog& d) {
        d.ClickDlgItem(CImportWnd::IDC_BROWSE);
        d.ClickDlgItem(zo::IDOK);
        return zo::IDCANCEL;
    });
    QVERIFY(w.ClickDlgItem(IDC_IMPORT));
    QCOMPARE(UiSeam::MessageTexts(), QStringList{QString::fromUtf8("配置文件过大")});
    QVERIFY(w.IsDlgItemEnabled(IDC_IMPORT));
}

void TransfersTest::logDownloadPieceByPiece() {
    AppFixture fx;
    CVelmora w;
    Prepare(w);
    const QString folder = fx.Path(QStringLiteral("logs"));
    QVERIFY(QDir().mkpath(folder));
    QueueFolderDialog(folder);
    w.SendMessage(kMsgItemDownloadLogger, 2, 0);
    QCOMPARE(w.List()->GetItemText(2, kColumnStatus), QString::fromUtf8("等待中..."));
    QVERIFY(!w.IsDlgItemEnabled(IDC_REFRESH));
    QVERIFY(w.logJob->Running());

    QByteArray whole;
    for (int i = 0; i < 100000; ++i) whole.append(static_cast<char>((i * 37 + i / 251) & 0xFF));
    const int sizes[] = {30000, 30000, 30000, 10000};
    const char* const shown[] = {"下载:30.00", "下载:60.00", "下载:90.00", "下载:100.00"};
    int offset = 0;
    for (int k = 0; k < 4; ++k) {
        // Another PC's piece in between changes nothing.
        w.ParseDownloadLogger(Piece("10.77.0.9", 99, QByteArray(5, 'z'), true, 5).c_str(), 1);
        // A later piece naming another file still goes into the first one.
        w.ParseDownloadLogger(Piece(kPc, k, whole.mid(offset, sizes[k]), k == 3, 100000,
                                    k == 0 ? "panel.log" : "other.log")
                                  .c_str(),
                              1);
        offset += sizes[k];
        QTRY_COMPARE(w.List()->GetItemText(2, kColumnStatus), QString::fromUtf8(shown[k]));
    }
    QTRY_VERIFY(!w.logJob->Running());
    QVERIFY(w.IsDlgItemEnabled(IDC_REFRESH));
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("panel.log")});
    QCOMPARE(QCryptographicHash::hash(ReadAll(folder + QStringLiteral("/panel.log")),
                                      QCryptographicHash::Sha256),
             QCryptographicHash::hash(whole, QCryptographicHash::Sha256));
}

void TransfersTest::closeWhileADownloadWaits() {
    AppFixture fx;
    QElapsedTimer clock;
    {
        CVelmora w;
        Prepare(w);
        QueueFolderDialog(fx.Path(QString()));
        w.SendMessage(kMsgItemDownloadLogger, 0, 0);
        QVERIFY(w.logJob->Running());
        QTest::qWait(50);
        clock.start();
        w.close();
    }
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    QTest::qWait(50);  // no post of the worker reaches a window that is gone
}

QTEST_MAIN(TransfersTest)
#include "transfers_test.moc"
