// The transfers through the real main window without the network: the upgrade's refusals and
// answers, its row texts against its summary (answers, silence, a device's error, a send that
// fails) and its streams for more devices than one datagram names, export answers of two devices
// interleaved (one with a hostile name), each export outcome in its row and the files it leaves,
// the import dialog's typed path and a file too large, a log download fed piece by piece,
// refused, repeated and unable to write, and a close
// while a download waits.
#include <sys/stat.h>

#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QtTest>
#include <json/json.h>
#include <netinet/in.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <set>

#include "appfixture.h"
#include "inventory/devicefilter.h"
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
    // An item added to an empty combo normally becomes current by itself, so setCurrentIndex(0)
    // may signal no change. Calling the handler directly makes the window take the address either
    // way.
    w.OnCbnSelchangeCombo1();
    w.SetDlgItemText(IDC_EDIT_USER, QStringLiteral("admin"));
    w.SetDlgItemText(IDC_EDIT_PASSWORD, QStringLiteral("123456"));
    for (int i = 0; i < 3; ++i) AppendDevice(w, MakeDevice(i));
    for (int row = 0; row < 3; ++row) w.List()->SetItemCheck(row, true);
    // The checks above are set from code row by row; the handler runs once afterwards, when all
    // three are in place.
    w.OnItemCheck(1, 0);
}

// A failed QVERIFY returns from this helper only: the failure is recorded, but the calling test
// goes on. The bytes are flushed when f closes on return, so the file is complete for the caller.
void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A file that cannot be opened yields a marker text instead of an empty array, so a missing file
// never compares equal to an expected empty one.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The upgrade dialog: path typed, the confirmation answered.
void QueueUpgradeDialog(const QString& path, int answer) {
    // The lambda captures by value because it runs after this function has returned. The answer is
    // queued inside it, just before the OK click, so none is left over for a later question if the
    // dialog never opens.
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

// One datagram of a log download. fileLength is the length of the whole log, not of this piece,
// and isEnd is the string "1" or "0", unlike the numeric isEnd in the upgrade's chunks. Nothing is
// escaped, so pc and name must hold no quotes or backslashes.
std::string Piece(const std::string& pc, int number, const QByteArray& bytes, bool isEnd,
                  long long fileLength, const std::string& name = "device.log") {
    return "{\"pcServerIp\":\"" + pc + "\",\"number\":" + std::to_string(number) +
           ",\"fileName\":\"" + name + "\",\"data\":\"" + bytes.toBase64().toStdString() +
           "\",\"fileLength\":" + std::to_string(fileLength) + ",\"isEnd\":\"" +
           (isEnd ? "1" : "0") + "\"}";
}

// Stands in for the socket under the upgrade: keeps every datagram, refuses one send when asked
// and, once given sends have gone, hands the devices' answers to the window on its own thread.
class ScriptedSender : public IDatagramSender {
public:
    // One reply to be sent back. SendTo compares afterSend with the running number of the send, so
    // a device may have several entries, such as an acceptance after send 0 and an error after
    // send 2.
    struct Answer {
        int afterSend;  // 0: the start request, k: chunk k - 1
        std::string mac;
        int code;
    };
    // Shared between the sender and the test, so the record can still be read when the sender is
    // gone. The mutex guards bodies while sends are under way; sends is atomic and is read without
    // it. The tests read both once the job no longer runs.
    struct Log {
        std::mutex mutex;
        std::vector<std::string> bodies;
        std::atomic<int> sends{0};
    };

    ScriptedSender(CVelmora& w, int failAt, std::vector<Answer> answers, bool answerEnds,
                   std::shared_ptr<Log> log)
        : m_w(w), m_failAt(failAt), m_answers(std::move(answers)), m_answerEnds(answerEnds),
          m_log(std::move(log)) {}

    // Returns 0 for a datagram that went out and an errno value for one that did not. The first 7
    // bytes are skipped, so only the JSON body is recorded; the buffer must therefore hold at
    // least 7 bytes.
    int SendTo(const SockBuffer* buffer, std::uint16_t) override {
        const int index = m_log->sends++;
        // A refused send has already used up its number, but it is neither recorded nor answered.
        // With failAt 3, sends 0 to 2 are in bodies while sends stands at 4. A failAt of -1
        // matches no send.
        if (index == m_failAt) return EMSGSIZE;
        const std::string body(reinterpret_cast<const char*>(buffer->data) + 7, buffer->length - 7);
        {
            std::lock_guard<std::mutex> lock(m_log->mutex);
            m_log->bodies.push_back(body);
        }
        for (const Answer& a : m_answers)
            if (a.afterSend == index) Post(a.mac, a.code);
        // A plain text search, so it relies on the body being written without blanks and with
        // isEnd as a number.
        if (m_answerEnds && body.find("\"isEnd\":1") != std::string::npos) {
            // Every device of the stream holds the package now.
            Json::Value root;
            // The MACs come from the datagram itself, so each stream's answers cover just the
            // devices that stream names.
            Json::Reader().parse(body, root);
            for (const Json::Value& mac : root["netWorkMacAddress"]) Post(mac.asString(), 0);
        }
        return 0;
    }

private:
    // The call is queued to the window's thread, so SendTo returns without waiting for the row to
    // change. The reply is captured by value, as it must outlive this function, and with the
    // window as context Qt drops the call if the window is destroyed first.
    void Post(const std::string& mac, int code) {
        const std::string reply = "{\"pcServerIp\":\"10.77.0.1\",\"errorCode\":" +
                                  std::to_string(code) + ",\"netWorkMacAddress\":\"" + mac + "\"}";
        CVelmora* w = &m_w;
        QMetaObject::invokeMethod(
            w, [w, reply] { w->ParseUpdateAPKCmd(reply.c_str(), 1); }, Qt::QueuedConnection);
    }

    CVelmora& m_w;
    int m_failAt;
    std::vector<Answer> m_answers;
    bool m_answerEnds;
    std::shared_ptr<Log> m_log;
};

// A made-up origin for a fragment. The address is stored as given, without byte order conversion:
// what matters is that two devices get different values, as with Sender(1) and Sender(2).
sockaddr_in Sender(std::uint32_t address) {
    sockaddr_in from{};
    from.sin_addr.s_addr = address;
    from.sin_port = 9090;
    return from;
}

}  // namespace

// Qt Test runs the private slots in the order declared, and a slot ending in _data supplies the
// rows for its namesake. Each test builds its own AppFixture first and the window after it, so the
// window is destroyed before the fixture and no state is meant to pass between tests.
class TransfersTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void upgradeRefusals_data();
    void upgradeRefusals();
    void upgradeAnswersWithoutAStream();
    void upgradeRowsAgreeWithTheSummary_data();
    void upgradeRowsAgreeWithTheSummary();
    void upgradeOfMoreDevicesThanOneDatagramNames();
    void exportAnswersInterleaved();
    void exportRowsAndFiles_data();
    void exportRowsAndFiles();
    void importDialogAndSize();
    void logDownloadPieceByPiece();
    void logDownloadRefusedRepeatedAndUnwritable();
    void closeWhileADownloadWaits();
};

// The rows follow the order in which the upgrade gives up: account, confirmation, path, file
// contents, start request. The messages show how far it came, since every row after the first has
// the confirmation question in front.
void TransfersTest::upgradeRefusals_data() {
    QTest::addColumn<QString>("user");
    QTest::addColumn<int>("fileSize");  // -1: no path typed
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("rowText");
    // The three checked rows are named in the question.
    const QString confirm = QString::fromUtf8("确认升级！（3 台设备）");
    // The null user replaces the "admin" set by Prepare. The question is missing from the expected
    // messages, so the account is checked before anything is asked.
    QTest::newRow("no account") << QString() << 10 << int(zo::IDYES)
                                << QStringList{QString::fromUtf8("请输入设备用户名")}
                                << QString::fromUtf8("在线");
    QTest::newRow("not confirmed") << "admin" << 10 << int(zo::IDNO) << QStringList{confirm}
                                   << QString::fromUtf8("在线");
    QTest::newRow("no path")
        << "admin" << -1 << int(zo::IDYES)
        << QStringList{confirm, QString::fromUtf8("升级文件不能为空")} << QString::fromUtf8("在线");
    // Unlike the refusals above, an empty file is found only after the upgrade has been confirmed
    // with a path, and it does change the rows.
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
    // With -1 the path stays empty and no file is made; 0 makes a real file without content. The
    // two must lead to different messages.
    if (fileSize >= 0) {
        path = fx.Path(QStringLiteral("package.bin"));
        WriteBytes(path, QByteArray(fileSize, 'p'));
    }
    QueueUpgradeDialog(path, answer);
    QVERIFY(w.ClickDlgItem(IDC_UPDATEAPK));
    QTRY_VERIFY(!w.upgradeJob->Running());
    // Gives calls still queued for the window time to run, so a late message box or row change
    // would show up in the comparisons below.
    QTest::qWait(50);
    QCOMPARE(UiSeam::MessageTexts(), messages);
    QCOMPARE(Column(w, kColumnStatus), QStringList(3, rowText));
    // After any refusal the window has to be usable again: both buttons enabled and no timer left
    // behind.
    QVERIFY(w.IsDlgItemEnabled(IDC_REFRESH));
    QVERIFY(w.IsDlgItemEnabled(IDC_UPDATEAPK));
    QVERIFY(!w.IsTimerRunning(200));
}

void TransfersTest::upgradeAnswersWithoutAStream() {
    AppFixture fx;
    CVelmora w;
    Prepare(w);
    const std::string mac = w.List()->GetItemData(1)->netWorkMacAddress;
    // This answer differs from the last one below only in pcServerIp, so the address alone decides
    // that it is ignored.
    w.ParseUpdateAPKCmd(("{\"pcServerIp\":\"10.77.0.9\",\"errorCode\":5,\"netWorkMacAddress\":\"" +
                         mac + "\"}").c_str(), 1);
    // Text that does not parse must leave the rows as they are, without a message.
    w.ParseUpdateAPKCmd("not json", 1);
    QCOMPARE(Column(w, kColumnStatus), QStringList(3, QString::fromUtf8("在线")));
    // The PC's own address this time: the device's error reaches its row although no upgrade runs,
    // and no message box appears.
    w.ParseUpdateAPKCmd(("{\"pcServerIp\":\"10.77.0.1\",\"errorCode\":5,\"netWorkMacAddress\":\"" +
                         mac + "\"}").c_str(), 1);
    QCOMPARE(w.List()->GetItemText(1, kColumnStatus), QString::fromUtf8("升级失败"));
    QCOMPARE(UiSeam::MessageTexts(), QStringList());
}

// Rows are given as (row, code) answers; the MACs are the rows' devices.
using RowAnswer = QPair<int, int>;  // row, errorCode
// A type of its own, so that Q_DECLARE_METATYPE gets a single name: the commas in the nested
// template would be read as separate macro arguments.
struct ScriptedAnswers {
    QList<QPair<int, RowAnswer>> list;  // after send k: (row, code)
};
// Needed before the first addColumn or QFETCH with this type, and outside any function.
Q_DECLARE_METATYPE(ScriptedAnswers)

void TransfersTest::upgradeRowsAgreeWithTheSummary_data() {
    // The start request is send 0 and chunk k is send k + 1, so a package of 5 chunks takes sends
    // 0 to 5.
    QTest::addColumn<int>("chunks");
    QTest::addColumn<int>("failAt");  // the send that fails, -1 none
    QTest::addColumn<ScriptedAnswers>("answers");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("messages");  // after the confirmation
    const auto u = [](const char* text) { return QString::fromUtf8(text); };
    // Every device accepts the start request; what follows differs.
    const QList<QPair<int, RowAnswer>> accepted{{0, {0, 0}}, {0, {1, 0}}, {0, {2, 0}}};
    ScriptedAnswers verdicts{accepted};
    // Send 5 carries the last of the 5 chunks. Row 0 then reports success, row 1 error 5, and row
    // 2 stays silent, which gives one of each in the summary.
    verdicts.list << QPair<int, RowAnswer>{5, {0, 0}} << QPair<int, RowAnswer>{5, {1, 5}};
    QTest::newRow("verdicts after the last chunk")
        << 5 << -1 << verdicts << QStringList{u("成功"), u("升级失败"), u("未应答")}
        << QStringList{u("升级结束\n成功:1, 失败:1, 未应答:1")};
    // The code 0 that accepted the start must not be taken for a verdict on the package: with
    // nothing further, all three rows count as unanswered.
    QTest::newRow("all silent after the start")
        << 5 << -1 << ScriptedAnswers{accepted} << QStringList(3, u("未应答"))
        << QStringList{u("升级结束\n成功:0, 失败:0, 未应答:3")};
    ScriptedAnswers midError{accepted};
    // Row 1 fails after send 2, that is after chunk 1. The error ends the stream for the other two
    // as well, and they are counted as stopped, not as failed or unanswered.
    midError.list << QPair<int, RowAnswer>{2, {1, 5}};
    // Long enough that the error is handled well before the end on a loaded machine.
    QTest::newRow("device error mid-stream")
        << 40 << -1 << midError << QStringList{u("已停止"), u("升级失败"), u("已停止")}
        << QStringList{u("升级结束\n成功:0, 失败:1, 未应答:0, 已停止:2")};
    // Send 3 is chunk 2, so the start and two chunks have gone when the error comes. The message
    // about the failed send precedes the summary, and the wait for verdicts leaves no row as
    // unanswered.
    QTest::newRow("chunk not sent")
        << 5 << 3 << ScriptedAnswers{accepted} << QStringList(3, u("发送失败"))
        << QStringList{u("发送升级数据失败"),
                       u("升级结束\n成功:0, 失败:0, 未应答:0, 发送失败:3")};
}

void TransfersTest::upgradeRowsAgreeWithTheSummary() {
    QFETCH(int, chunks);
    QFETCH(int, failAt);
    QFETCH(ScriptedAnswers, answers);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, messages);
    AppFixture fx;
    CVelmora w;
    Prepare(w);
    std::vector<ScriptedSender::Answer> script;
    // Row numbers are turned into MACs here, before the upgrade starts, so the sender needs no
    // access to the list while it runs.
    for (const auto& a : answers.list)
        script.push_back({a.first, w.List()->GetItemData(a.second.first)->netWorkMacAddress,
                          a.second.second});
    auto log = std::make_shared<ScriptedSender::Log>();
    // The script is copied into the factory and the log is shared, so the test still holds the
    // record after the job has dropped its sender. With answerEnds false, only scripted answers
    // come back.
    w.upgradeJob->SetSenderFactory([&w, failAt, script, log] {
        return std::make_unique<ScriptedSender>(w, failAt, script, false, log);
    });
    // Silent devices are waited for after the last chunk; a short wait keeps those rows of the
    // test quick.
    w.upgradeJob->SetVerdictWaitMs(300);
    const QString path = fx.Path(QStringLiteral("package.bin"));
    // All chunks but the last are full: for 5 chunks this is 4 * 32768 + 100 = 131172 bytes, the
    // last chunk holding 100.
    WriteBytes(path, QByteArray((chunks - 1) * 32768 + 100, 'p'));
    QueueUpgradeDialog(path, zo::IDYES);
    QVERIFY(w.ClickDlgItem(IDC_UPDATEAPK));
    QTRY_VERIFY_WITH_TIMEOUT(!w.upgradeJob->Running(), 10000);
    QCOMPARE(Column(w, kColumnStatus), rows);
    QCOMPARE(UiSeam::MessageTexts(), QStringList{QString::fromUtf8("确认升级！（3 台设备）")} + messages);
    // A full stream of 40 chunks takes 41 sends, so any smaller count shows that the error cut it
    // short. A failed send also stops the stream, hence the check on failAt.
    if (failAt < 0 && rows.contains(QString::fromUtf8("已停止")))
        QVERIFY2(log->sends < chunks + 1, "the stream went on after the device's error");
    QVERIFY(w.IsDlgItemEnabled(IDC_REFRESH));
    QVERIFY(!w.IsTimerRunning(kUpgradeTimer));
    // The rows keep their outcome: no timer tick comes after it.
    QTest::qWait(100);
    QCOMPARE(Column(w, kColumnStatus), rows);
}

// Checks the split from what was sent: the recorded bodies are replayed in order, and each stream
// must have carried the whole package to its own share of the devices.
void TransfersTest::upgradeOfMoreDevicesThanOneDatagramNames() {
    AppFixture fx;
    CVelmora w;
    Prepare(w);
    // 1 100 rows: one stream of 1 087 and one of 13 for a 100 000-byte package.
    std::vector<std::unique_ptr<SVelmoraDevice>> devices;
    std::vector<DeviceRowSpec> specs;
    for (int i = 0; i < 1100; ++i) {
        // The vector owns the devices; the row specs only point at them. A growing vector moves
        // the unique_ptrs but not the devices, so the pointers stay valid.
        devices.emplace_back(MakeDevice(i));
        specs.push_back({devices.back().get(), i + 1, true});
    }
    w.List()->SetDeviceRows(specs);
    for (int row = 0; row < 1100; ++row) w.List()->SetItemCheck(row, true);
    w.OnItemCheck(0, 0);
    auto log = std::make_shared<ScriptedSender::Log>();
    // No scripted answers: the sender itself reports success for every MAC named in a datagram
    // that carries the end mark.
    w.upgradeJob->SetSenderFactory(
        [&w, log] { return std::make_unique<ScriptedSender>(w, -1, std::vector<ScriptedSender::Answer>{}, true, log); });
    const QString path = fx.Path(QStringLiteral("package.bin"));
    QByteArray bytes(100000, '\0');
    // The i / 7 term makes the chunks differ. i * 131 alone repeats every 256 bytes, and 32768 is
    // a multiple of 256, so without it every full chunk would be the same and a swapped or
    // repeated one would go unnoticed.
    for (int i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 131 + i / 7) & 0xFF);
    WriteBytes(path, bytes);
    QueueUpgradeDialog(path, zo::IDYES);
    QVERIFY(w.ClickDlgItem(IDC_UPDATEAPK));
    // The split is already settled when the click returns, before the job is waited for.
    QCOMPARE(w.upgradeJob->StreamCount(), 2);
    QTRY_VERIFY_WITH_TIMEOUT(!w.upgradeJob->Running(), 20000);

    // Each stream: a start request, then the whole package, every datagram within 65 507 bytes.
    std::vector<int> macsPerStream;
    QByteArray received;
    std::set<std::string> named;
    for (const std::string& body : log->bodies) {
        // 65507 is the largest UDP payload over IPv4: 65535 less 20 bytes of IP header and 8 of
        // UDP header. The 7 bytes cut off in SendTo are added back.
        QVERIFY2(body.size() + 7 <= 65507, qPrintable(QString::number(body.size())));
        Json::Value root;
        QVERIFY(Json::Reader().parse(body, root));
        // Only chunks carry a number, so a body without one is a start request and opens the next
        // stream.
        if (!root.isMember("number")) {
            // At the first start nothing may have been received; at the second the first stream
            // must be complete. This also proves that the streams run one after the other and do
            // not mix.
            QCOMPARE(received, macsPerStream.empty() ? QByteArray() : bytes);
            received.clear();
            macsPerStream.push_back(static_cast<int>(root["netWorkMacAddress"].size()));
            for (const Json::Value& mac : root["netWorkMacAddress"]) named.insert(mac.asString());
            continue;
        }
        received += QByteArray::fromBase64(QByteArray::fromStdString(root["data"].asString()));
    }
    // No start request follows the last stream, so its package is compared here.
    QCOMPARE(received, bytes);
    QCOMPARE(macsPerStream, (std::vector<int>{1087, 13}));
    // The streams name 1087 + 13 = 1100 devices in total; 1100 distinct MACs in the set mean that
    // none was named twice.
    QCOMPARE(named.size(), std::size_t{1100});
    QCOMPARE(Column(w, kColumnStatus), QStringList(1100, QString::fromUtf8("成功")));
    // One summary covers both streams, as the last message.
    QCOMPARE(UiSeam::MessageTexts().last(), QString::fromUtf8("升级结束\n成功:1100, 失败:0, 未应答:0"));
    QVERIFY(w.upgradeJob->Progress() >= 100.0f);
}

// Two answers arrive in alternating fragments and must be put together separately, by sender. The
// test also checks the file names, the stored text and the files' permissions.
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
        // pcServerIp comes first on purpose of the comparison below: the stored file must be the
        // answer without that field.
        answers[k] = "{\"pcServerIp\":\"10.77.0.1\",\"netWorkMacAddress\":\"" +
                     d->netWorkMacAddress +
                     "\",\"WorkModelEntity\":{\"platform2secret\":{\"value\":\"hush" +
                     std::to_string(k) + "\",\"defaultValue\":\"\"}},\"n\":" +
                     std::to_string(k) + "}";
    }
    // Three fragments each, the two devices taking turns.
    for (int part = 0; part < 3; ++part) {
        for (int k = 0; k < 2; ++k) {
            // The division rounds down and the last fragment takes the rest: 200 characters make
            // 66, 66 and 68.
            const std::size_t third = answers[k].size() / 3;
            const std::string piece = part < 2 ? answers[k].substr(part * third, third)
                                               : answers[k].substr(2 * third);
            // Only the third fragment is marked as the last. Until then each device's text has to
            // be kept under its own address, or the two would run into each other.
            w.ParseExportConfigCmd(piece.c_str(), part == 2, Sender(k + 1));
        }
    }
    // Hidden files are listed too, because the second name begins with a dot and would otherwise
    // be left out on Unix.
    const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    QVERIFY2(files.size() == 2, qPrintable(files.join(QLatin1Char(' '))));
    QVERIFY(files.contains(QStringLiteral("FP-200_SN1000.json")));
    // Each slash and backslash becomes an underscore while the dots stay: "../../up" gives
    // ".._.._up", "a/b\c" gives "a_b_c", and an underscore joins them.
    QVERIFY(files.contains(QString::fromUtf8(".._.._up_a_b_c.json")));
    QVERIFY(!QFile::exists(fx.Path(QStringLiteral("up_a_b_c.json"))));
    for (int k = 0; k < 2; ++k) {
        const QString file = folder + (k == 0 ? QStringLiteral("/FP-200_SN1000.json")
                                              : QString::fromUtf8("/.._.._up_a_b_c.json"));
        // Everything up to the first comma, the pcServerIp field, is cut and the brace put back;
        // the rest must match byte for byte.
        QCOMPARE(ReadAll(file).toStdString(),
                 "{" + answers[k].substr(answers[k].find(',') + 1));
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(file).constData(), &info), 0);
        // Only the owner may read or write the file, since an exported configuration can hold
        // secrets such as the platform2secret value here.
        QCOMPARE(info.st_mode & 0777, 0600u);
    }
}

void TransfersTest::exportRowsAndFiles_data() {
    QTest::addColumn<QStringList>("ids");       // the three devices' deviceId
    QTest::addColumn<QStringList>("answers");   // ok, refused, bare: what each device answers
    QTest::addColumn<QStringList>("obstacles"); // folders made in the way beforehand
    QTest::addColumn<QStringList>("rowTexts");
    QTest::addColumn<QStringList>("files");
    const QString ok = QString::fromUtf8("成功");
    const QStringList plainIds{"SN1000", "SN1001", "SN1002"};
    const QStringList allOk{"ok", "ok", "ok"};
    QTest::newRow("written") << plainIds << allOk << QStringList()
                             << QStringList{ok, ok, ok}
                             << QStringList{"FP-200_SN1000.json", "FP-200_SN1001.json",
                                            "FP-200_SN1002.json"};
    // Error 2 is shown as a wrong password and leaves no file; the other two devices are not
    // affected.
    QTest::newRow("refused") << plainIds << QStringList{"ok", "refused", "ok"} << QStringList()
                             << QStringList{ok, QString::fromUtf8("密码错误"), ok}
                             << QStringList{"FP-200_SN1000.json", "FP-200_SN1002.json"};
    // An errorCode of 0 is not enough: an answer without any configuration counts as a failed
    // export.
    QTest::newRow("no configuration")
        << plainIds << QStringList{"bare", "ok", "ok"} << QStringList()
        << QStringList{QString::fromUtf8("导出失败"), ok, ok}
        << QStringList{"FP-200_SN1001.json", "FP-200_SN1002.json"};
    // "s/x" and "s_x" both become s_x and would share one file name. Both files then get the
    // device's MAC added, not just the second one, while the third keeps its plain name.
    QTest::newRow("names that meet")
        << QStringList{"s/x", "s_x", "SN1002"} << allOk << QStringList()
        << QStringList{ok, ok, ok}
        << QStringList{"FP-200_SN1002.json", "FP-200_s_x_00:1A:2B:00:00:00.json",
                       "FP-200_s_x_00:1A:2B:00:00:01.json"};
    // Nothing was refreshed: the socket is closed and every send fails. The rows say so until
    // an answer (here fed by hand) says otherwise.
    QTest::newRow("not sent") << plainIds << QStringList{"ok", "ok", "none"} << QStringList()
                              << QStringList{ok, ok, QString::fromUtf8("发送失败")}
                              << QStringList{"FP-200_SN1000.json", "FP-200_SN1001.json"};
    // A folder already bears the third file's name. It is still there afterwards, so the name
    // stays in the expected listing although no file was written.
    QTest::newRow("cannot be written")
        << plainIds << allOk << QStringList{"FP-200_SN1002.json"}
        << QStringList{ok, ok, QString::fromUtf8("写入失败")}
        << QStringList{"FP-200_SN1000.json", "FP-200_SN1001.json", "FP-200_SN1002.json"};
}

void TransfersTest::exportRowsAndFiles() {
    QFETCH(QStringList, ids);
    QFETCH(QStringList, answers);
    QFETCH(QStringList, obstacles);
    QFETCH(QStringList, rowTexts);
    QFETCH(QStringList, files);
    AppFixture fx;
    CVelmora w;
    Prepare(w);
    for (int k = 0; k < 3; ++k) w.List()->GetItemData(k)->deviceId = ids[k].toStdString();
    const QString folder = fx.Path(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(folder));
    for (const QString& name : obstacles) QVERIFY(QDir(folder).mkdir(name));
    QueueFolderDialog(folder);
    QVERIFY(w.ClickDlgItem(IDC_EXPORT));
    for (int k = 0; k < 3; ++k) {
        if (answers[k] == QLatin1String("none")) continue;
        const std::string mac = w.List()->GetItemData(k)->netWorkMacAddress;
        // The object is left open here; each kind of answer below adds its own last field and the
        // closing brace.
        const std::string head = "{\"pcServerIp\":\"10.77.0.1\",\"netWorkMacAddress\":\"" + mac + "\"";
        const std::string answer =
            answers[k] == QLatin1String("refused") ? head + ",\"errorCode\":2}"
            : answers[k] == QLatin1String("bare")  ? head + ",\"errorCode\":0}"
                                                   : head + ",\"panelRomSettingEntity\":{\"k\":" +
                                                         std::to_string(k) + "}}";
        w.ParseExportConfigCmd(answer.c_str(), 1, Sender(k + 1));
    }
    // Compared without waiting: the rows must be up to date as soon as the last answer has been
    // parsed.
    QCOMPARE(Column(w, kColumnStatus), rowTexts);
    // Folders and hidden entries are included, so a temporary file left behind by a failed write
    // would show up as well.
    QStringList left = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    left.sort();
    files.sort();
    QCOMPARE(left, files);
    // Each file holds its own device's answer.
    for (int k = 0; k < 3; ++k) {
        const std::string mac = w.List()->GetItemData(k)->netWorkMacAddress;
        for (const QString& name : files) {
            const QFileInfo info(folder + QLatin1Char('/') + name);
            // The obstacle folder is in the list but has no content to compare.
            if (!info.isFile()) continue;
            const QByteArray text = ReadAll(info.filePath());
            // The MAC tells whose answer a file holds, and the k written into that answer must
            // belong to the same device. This catches contents that were swapped between files
            // with correct names.
            if (text.contains(QByteArray::fromStdString(mac)))
                QVERIFY2(text.contains(QByteArray("{\"k\":") + QByteArray::number(k)),
                         qPrintable(name));
        }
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
    // UiSeam::Reset above drops the earlier message, so the next comparison sees only what this
    // second import says.
    const QString big = fx.Path(QStringLiteral("big.json"));
    // 70000 characters plus 8 for the JSON around them make 70008 bytes, above the 65507 a UDP
    // datagram can carry.
    WriteBytes(big, "{\"a\":\"" + QByteArray(70000, 'x') + "\"}");
    // The queued path answers the file chooser that the browse button opens, so it must be in
    // place before the click.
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
    // The folder dialog opens while SendMessage is being handled, so its script has to be queued
    // first.
    QueueFolderDialog(folder);
    w.SendMessage(kMsgItemDownloadLogger, 2, 0);
    QCOMPARE(w.List()->GetItemText(2, kColumnStatus), QString::fromUtf8("等待中..."));
    QVERIFY(!w.IsDlgItemEnabled(IDC_REFRESH));
    QVERIFY(w.logJob->Running());

    QByteArray whole;
    // The i / 251 term shifts the pattern along the file, so pieces written at the wrong place or
    // in the wrong order change the hash.
    for (int i = 0; i < 100000; ++i) whole.append(static_cast<char>((i * 37 + i / 251) & 0xFF));
    // The sizes add up to the fileLength of 100000, and the shown percentage is the running total
    // over it: 30000, 60000, 90000, 100000.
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
        // The row is updated some time after the piece is handed in. Waiting here before the next
        // piece makes every step visible instead of only the last.
        QTRY_COMPARE(w.List()->GetItemText(2, kColumnStatus), QString::fromUtf8(shown[k]));
    }
    QTRY_VERIFY(!w.logJob->Running());
    QVERIFY(w.IsDlgItemEnabled(IDC_REFRESH));
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("panel.log")});
    // Comparing hashes keeps a failure readable, where comparing the arrays would print raw bytes.
    QCOMPARE(QCryptographicHash::hash(ReadAll(folder + QStringLiteral("/panel.log")),
                                      QCryptographicHash::Sha256),
             QCryptographicHash::hash(whole, QCryptographicHash::Sha256));
}

void TransfersTest::logDownloadRefusedRepeatedAndUnwritable() {
    AppFixture fx;
    CVelmora w;
    Prepare(w);
    const QString folder = fx.Path(QStringLiteral("logs"));
    QVERIFY(QDir().mkpath(folder));
    const std::string mac = w.List()->GetItemData(2)->netWorkMacAddress;
    // Used for each of the downloads below. A failed QVERIFY leaves only the lambda, and the
    // previous job must have ended before the next start, which is why each part waits for Running
    // to turn false.
    auto start = [&] {
        QueueFolderDialog(folder);
        w.SendMessage(kMsgItemDownloadLogger, 2, 0);
        QVERIFY(w.logJob->Running());
    };
    // Lists folders and hidden entries too, so partial or temporary files cannot go unseen.
    auto files = [&] {
        return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    };

    // The device refuses the account: told at once, not waited out.
    start();
    w.ParseDownloadLogger(("{\"pcServerIp\":\"10.77.0.1\",\"errorCode\":2,\"netWorkMacAddress\":\"" +
                           mac + "\"}").c_str(),
                          1);
    // The refusal names the device by its MAC, and its text must reach the row while the window's
    // event loop runs.
    QTRY_COMPARE(w.List()->GetItemText(2, kColumnStatus), QString::fromUtf8("密码错误"));
    QTRY_VERIFY(!w.logJob->Running());
    QVERIFY(w.IsDlgItemEnabled(IDC_REFRESH));
    QCOMPARE(files(), QStringList());

    // Twice the whole log: the second replaces the first.
    for (char fill : {'a', 'b'}) {
        start();
        const QByteArray whole(50000, fill);
        // The two pieces hold 30000 and 20000 bytes and are fed back to back, without waiting for
        // the row in between.
        w.ParseDownloadLogger(Piece(kPc, 0, whole.left(30000), false, 50000).c_str(), 1);
        w.ParseDownloadLogger(Piece(kPc, 1, whole.mid(30000), true, 50000).c_str(), 1);
        QTRY_VERIFY(!w.logJob->Running());
        QCOMPARE(w.List()->GetItemText(2, kColumnStatus), QString::fromUtf8("下载:100.00"));
        // Exactly one file after each round: the second download neither takes a new name nor
        // leaves the first beside it.
        QCOMPARE(files(), QStringList{QStringLiteral("device.log")});
        QCOMPARE(ReadAll(folder + QStringLiteral("/device.log")), whole);
    }

    // A folder in the way of the name: the row says so, and no piece of the log is left.
    QVERIFY(QFile::remove(folder + QStringLiteral("/device.log")));
    // The file of the last round has to go first, since mkdir fails when the name is taken.
    QVERIFY(QDir(folder).mkdir(QStringLiteral("device.log")));
    start();
    // One piece is the whole log, 100 of 100 bytes with the end mark, so the error comes from
    // storing the file and not from missing data.
    w.ParseDownloadLogger(Piece(kPc, 0, QByteArray(100, 'c'), true, 100).c_str(), 1);
    QTRY_COMPARE(w.List()->GetItemText(2, kColumnStatus), QString::fromUtf8("写入失败"));
    QTRY_VERIFY(!w.logJob->Running());
    QCOMPARE(files(), QStringList{QStringLiteral("device.log")});
    // The folder itself must survive the failed write; it is the one entry left in the listing
    // above.
    QVERIFY(QFileInfo(folder + QStringLiteral("/device.log")).isDir());
}

void TransfersTest::closeWhileADownloadWaits() {
    AppFixture fx;
    // Declared outside the block, so the time measured includes the window's destructor and not
    // just close().
    QElapsedTimer clock;
    {
        CVelmora w;
        Prepare(w);
        QueueFolderDialog(fx.Path(QString()));
        w.SendMessage(kMsgItemDownloadLogger, 0, 0);
        QVERIFY(w.logJob->Running());
        // No piece is ever fed. The pause lets the worker get as far as waiting for one before the
        // window closes.
        QTest::qWait(50);
        clock.start();
        w.close();
    }
    // A close that sat out the wait for a device would take longer than this limit, so the worker
    // has to be woken and ended promptly.
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    QTest::qWait(50);  // no post of the worker reaches a window that is gone
}

// Supplies main() with the application object that the widgets need. The moc file is included
// below because the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_MAIN(TransfersTest)
#include "transfers_test.moc"
