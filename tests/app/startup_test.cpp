// What the operator meets at start-up: the single-instance lock wherever its folder has to live,
// and a working folder that cannot keep the settings or the log.
#include <sys/stat.h>
#include <unistd.h>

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
};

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
    const QString log = QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + ".log";
    QTest::newRow("log") << log << QString::fromUtf8("日志文件");
}

void StartupTest::unwritableWorkingFolderIsReportedOnce() {
    QFETCH(QString, blocked);
    QFETCH(QString, named);
    AppFixture fx;
    if (!blocked.isEmpty()) QVERIFY(QDir().mkdir(fx.Path(blocked)));
    CVelmora w;
    w.Create();
    const QStringList shown = UiSeam::MessageTexts();
    if (named.isEmpty()) {
        QVERIFY2(shown.isEmpty(), qPrintable(shown.join('|')));
        return;
    }
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown[0].contains(named), qPrintable(shown[0]));
    QCOMPARE(UiSeam::Messages()[0].flags, unsigned{zo::MB_ICONERROR});
}

QTEST_MAIN(StartupTest)
#include "startup_test.moc"
