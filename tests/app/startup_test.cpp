// What the operator meets at start-up: the single-instance lock wherever its folder has to live,
// and a working folder that cannot keep the settings or the log.
#include <sys/stat.h>
#include <unistd.h>

#include <zolog/zolog.h>

#include <QtTest>

#include "appfixture.h"
#include "platform/sysinfo.h"

using zo::UiSeam;

class StartupTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void lockHoldsWhenTheSharedFolderWasPlanted();
    void unwritableWorkingFolderIsReportedOnce_data();
    void unwritableWorkingFolderIsReportedOnce();
    void unwritableWorkingFolderOffersTheDataFolder_data();
    void unwritableWorkingFolderOffersTheDataFolder();
};

namespace {

QString TodaysLog() {
    return QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".log");
}

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// XDG_DATA_HOME pointed at a folder of the test's own for its lifetime, so that the data folder
// the window offers is never the real one.
class DataHome {
public:
    DataHome() : m_saved(qgetenv("XDG_DATA_HOME")) {
        qputenv("XDG_DATA_HOME", m_dir.path().toLocal8Bit());
    }
    ~DataHome() {
        if (m_saved.isNull()) {
            qunsetenv("XDG_DATA_HOME");
        } else {
            qputenv("XDG_DATA_HOME", m_saved);
        }
    }
    QString Folder() const { return m_dir.path() + QStringLiteral("/ZOBatchConfiguration"); }

private:
    QTemporaryDir m_dir;
    QByteArray m_saved;
};

// Made before a window: gives back the window's use of the log library once the window is gone,
// so the next window may set its own log file.
struct LogClient {
    ~LogClient() { LogExit(); }
};

}  // namespace

void StartupTest::lockHoldsWhenTheSharedFolderWasPlanted() {
    QTemporaryDir tmp, home, elsewhere;
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray tmpdir = qgetenv("TMPDIR");
    const QByteArray homeDir = qgetenv("HOME");
    qunsetenv("XDG_RUNTIME_DIR");
    qunsetenv("XDG_CACHE_HOME");
    qputenv("TMPDIR", tmp.path().toLocal8Bit());
    qputenv("HOME", home.path().toLocal8Bit());
    // Somebody else was first in the shared temporary folder: the name is a link to a folder of
    // theirs.
    const QString planted = tmp.path() + QStringLiteral("/zo-") + QString::number(getuid());
    QVERIFY(QFile::link(elsewhere.path(), planted));
    {
        zo::SingleInstance first(QStringLiteral("Vintrel"));
        QVERIFY(!first.AlreadyRunning());
        QVERIFY2(!first.Path().startsWith(planted) && !first.Path().startsWith(elsewhere.path()),
                 qPrintable(first.Path()));
        zo::SingleInstance second(QStringLiteral("Vintrel"));
        QVERIFY2(second.AlreadyRunning(), qPrintable(second.Path()));
    }
    QVERIFY(QDir(elsewhere.path()).isEmpty());
    qputenv("XDG_RUNTIME_DIR", runtime);
    qputenv("TMPDIR", tmpdir);
    qputenv("HOME", homeDir);
}

void StartupTest::unwritableWorkingFolderIsReportedOnce_data() {
    QTest::addColumn<QString>("blocked");  // made a folder, so nobody (root included) writes it
    QTest::addColumn<QString>("named");    // what the message names ("" = no message)
    QTest::newRow("writable") << QString() << QString();
    QTest::newRow("settings") << QStringLiteral("config.json") << QStringLiteral("config.json");
    QTest::newRow("log") << TodaysLog() << QString::fromUtf8("日志文件");
}

void StartupTest::unwritableWorkingFolderIsReportedOnce() {
    QFETCH(QString, blocked);
    QFETCH(QString, named);
    DataHome data;
    AppFixture fx;
    if (!blocked.isEmpty()) QVERIFY(QDir().mkdir(fx.Path(blocked)));
    const QString before = QDir::currentPath();
    LogClient logClient;
    CVelmora w;
    w.Create();
    const QStringList shown = UiSeam::MessageTexts();
    if (named.isEmpty()) {
        QVERIFY2(shown.isEmpty(), qPrintable(shown.join('|')));
        return;
    }
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown[0].contains(named), qPrintable(shown[0]));
    // The warning offers the data folder; declined (the scripted default), the window stays.
    QVERIFY2(shown[0].contains(data.Folder()), qPrintable(shown[0]));
    QCOMPARE(UiSeam::Messages()[0].flags, unsigned{zo::MB_YESNO | zo::MB_ICONQUESTION});
    QCOMPARE(QDir::currentPath(), before);
    QVERIFY(!QFileInfo::exists(data.Folder()));
}

void StartupTest::unwritableWorkingFolderOffersTheDataFolder_data() {
    // Started from a shell in a folder that keeps neither the settings nor the log.
    QTest::addColumn<QString>("start");  // "shell": a folder of its own; "data": the data folder
    QTest::addColumn<bool>("dataUsable");  // false: a file stands in the data folder's place
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("moved");
    QTest::newRow("accepted") << "shell" << true << int{zo::IDYES} << true;
    QTest::newRow("declined") << "shell" << true << int{zo::IDNO} << false;
    QTest::newRow("data folder unusable") << "shell" << false << int{zo::IDYES} << false;
    // Nothing better to offer from the data folder itself: the warning alone.
    QTest::newRow("in the data folder") << "data" << true << int{zo::IDYES} << false;
}

void StartupTest::unwritableWorkingFolderOffersTheDataFolder() {
    QFETCH(QString, start);
    QFETCH(bool, dataUsable);
    QFETCH(int, answer);
    QFETCH(bool, moved);
    DataHome data;
    AppFixture fx;
    QString startFolder = fx.Path(QStringLiteral("shell"));
    if (start == QStringLiteral("data")) startFolder = data.Folder();
    QVERIFY(QDir().mkpath(startFolder));
    // Folders in the files' places: not even root writes them.
    QVERIFY(QDir(startFolder).mkdir(QStringLiteral("config.json")));
    QVERIFY(QDir(startFolder).mkdir(TodaysLog()));
    QVERIFY(QDir::setCurrent(startFolder));
    if (!dataUsable) {
        QFile blocker(data.Folder());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    } else if (start == QStringLiteral("shell")) {
        // The operator's account, kept there by an earlier start from the menu.
        QVERIFY(QDir().mkpath(data.Folder()));
        QFile settings(data.Folder() + QStringLiteral("/config.json"));
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write("{\n   \"account\" : \"installer\"\n}\n");
    }
    UiSeam::QueueAnswer(answer);
    {
        LogClient logClient;
        CVelmora w;
        w.Create();
        const auto& shown = UiSeam::Messages();
        QVERIFY(!shown.empty());
        QVERIFY2(shown[0].text.contains(startFolder), qPrintable(shown[0].text));
        const bool offered = start == QStringLiteral("shell");
        if (offered) QVERIFY2(shown[0].text.contains(data.Folder()), qPrintable(shown[0].text));
        QCOMPARE(shown[0].flags,
                 offered ? unsigned{zo::MB_YESNO | zo::MB_ICONQUESTION} : unsigned{zo::MB_ICONERROR});
        QCOMPARE(QDir::currentPath(), moved ? data.Folder() : startFolder);
        if (!dataUsable) {
            // Said why, once more, and nothing else.
            QCOMPARE(shown.size(), std::size_t{2});
            QVERIFY2(shown[1].text.contains(data.Folder()), qPrintable(shown[1].text));
            QCOMPARE(shown[1].flags, unsigned{zo::MB_ICONERROR});
        } else {
            QCOMPARE(shown.size(), std::size_t{1});
        }
        if (!moved) return;
        // Working there as a start from the menu would: the saved account, the day's log.
        QCOMPARE(w.GetDlgItemText(IDC_EDIT_USER), QStringLiteral("installer"));
        const QString log = data.Folder() + QLatin1Char('/') + TodaysLog();
        QTRY_VERIFY2(ReadAll(log).contains("VERSION:"), qPrintable(log));
        QTRY_VERIFY(ReadAll(log).contains(QFile::encodeName(data.Folder())));
        w.SetDlgItemText(IDC_EDIT_USER, QStringLiteral("changed"));
        w.close();
    }
    QVERIFY(ReadAll(data.Folder() + QStringLiteral("/config.json")).contains("\"changed\""));
}

QTEST_MAIN(StartupTest)
#include "startup_test.moc"
