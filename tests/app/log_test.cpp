// The main window's log: its set-up and first line, the credential and reply dispatch lines,
// and that a password never reaches the log or the settings file.
#include <zolog/zolog.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QtTest>
#include <memory>

#include "appfixture.h"

namespace {

// Every log file of the working folder, in name order, once the window is gone and has ended
// its use of the log library (so the file is complete).
QByteArray FinishLog(std::unique_ptr<CVelmora>& window) {
    window.reset();
    LogExit();  // the window's LogInit: at a count of 0 every queued line is written
    QByteArray all;
    const QDir here(QDir::currentPath());
    for (const QString& name : here.entryList({QStringLiteral("*.log")}, QDir::Files, QDir::Name)) {
        QFile f(here.filePath(name));
        if (f.open(QIODevice::ReadOnly)) all += f.readAll();
    }
    return all;
}

QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

class LogTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void versionLineComesFirst();
    void credentialLinesWithoutThePassword();
    void dispatchLines();
};

void LogTest::versionLineComesFirst() {
    AppFixture fx;
    auto w = std::make_unique<CVelmora>();
    w->Create();
    const QString name = QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + ".log";
    const QByteArray log = FinishLog(w);
    QVERIFY2(QFile::exists(fx.Path(name)), qPrintable(name));
    const QList<QByteArray> lines = log.split('\n');
    QVERIFY(lines.size() > 2);
    QVERIFY2(lines[0].endsWith("VERSION:V1.1.1.230712A\r"), lines[0].constData());
    QVERIFY2(lines[0].contains("[I]"), lines[0].constData());
    QVERIFY(log.contains("GetLocalIp before"));
    QVERIFY(log.contains("GetLocalIp after"));
}

void LogTest::credentialLinesWithoutThePassword() {
    AppFixture fx;
    auto w = std::make_unique<CVelmora>();
    w->Create();
    if (w->Item<QComboBox>(IDC_LOCAL_ADDRESS)->count() == 0) QSKIP("no local address");
    const QString secret = QStringLiteral("Pw#7fQ2x");
    w->SetDlgItemText(IDC_EDIT_PASSWORD, secret);
    char user[128], password[128], address[64];
    w->SetDlgItemText(IDC_EDIT_USER, QString(128, QLatin1Char('u')));
    QCOMPARE(w->GetUserInfor(user, 128, password, 128, address, 64), -1);
    w->SetDlgItemText(IDC_EDIT_USER, QStringLiteral("admin"));
    QCOMPARE(w->GetUserInfor(user, 128, password, 128, address, 64), 0);
    QCOMPARE(QString::fromLatin1(password), secret);
    w->OnBnClickedButton_See();  // shown in clear on the screen only
    w->close();
    const QByteArray log = FinishLog(w);
    for (const char* line :
         {"input buffer < 128", "GetEditContent after, ERROR:-1", "GetEditContent fail, ERROR:-1",
          "GetUserInfor after\xEF\xBC\x8C ERROR:-1", "GetUserInfor after\xEF\xBC\x8C ERROR:0",
          "GetEditContent after, ERROR:0"}) {
        QVERIFY2(log.contains(line), line);
    }
    QVERIFY(!log.contains(secret.toLatin1()));
    QVERIFY(!ReadFile(fx.Path("config.json")).contains(secret.toLatin1()));
    QCOMPARE(ReadFile(fx.Path("config.json")), QByteArray("{\n   \"account\" : \"admin\"\n}\n"));
}

void LogTest::dispatchLines() {
    AppFixture fx;
    auto w = std::make_unique<CVelmora>();
    w->Create();
    // The socket is not open: the receive fails with the system's error.
    QCOMPARE(w->OnSocketMessage(0, 0), std::intptr_t{0});
    w->ParseRecoveCmd("{\"errorCode\":0}", 1);
    w->ParseReStartCmd("not json", 1);
    const QByteArray log = FinishLog(w);
    for (const char* line :
         {"OnSocketMessage before", "RecvFrom fail", "OnSocketMessage after, ERROR:9",
          "ParseRecoveCmd before\n{\"errorCode\":0}", "ParseRecoveryDevice after",
          "ParseReStartCmd before\nnot json", "parse msg fail", "ParseReStartCmd after"}) {
        QVERIFY2(log.contains(line), line);
    }
}

QTEST_MAIN(LogTest)
#include "log_test.moc"
