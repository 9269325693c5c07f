// The CSV export unit driven through a fake host, without the main window: the folder is asked
// for, the checked rows alone are written.
#include "operations/csvexport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "fakehost.h"
#include "inventory/exportwnd.h"
#include "platform/uiseam.h"

using zo::UiSeam;

class CsvExportTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() {
        UiSeam::SetScripted(true);
        UiSeam::Reset();
    }
    void checkedRowsAreWrittenToTheChosenFolder();
    void cancelWritesNothing();
};

void CsvExportTest::checkedRowsAreWrittenToTheChosenFolder() {
    QTemporaryDir folder;
    FakeOperationHost host;
    host.AddRow("00:1A:2B:00:00:01", true);
    host.AddRow("00:1A:2B:00:00:02", false);
    host.AddRow("00:1A:2B:00:00:03", true);
    UiSeam::QueueDialog([&folder](zo::ZoDialog& d) {
        d.SetDlgItemText(CExportWnd::IDC_EDIT_PATH, folder.path());
        d.ClickDlgItem(zo::IDOK);
        return zo::IDOK;
    });
    QCOMPARE(ExportDevicesCsv(host), 0);
    // The title counts the two checked rows.
    QCOMPARE(UiSeam::ModalCaptions(), QStringList{QString::fromUtf8("导出CSV（2 台设备）")});
    QFile csv(folder.filePath(QStringLiteral("devices.csv")));
    QVERIFY(csv.open(QIODevice::ReadOnly));
    const QByteArray text = csv.readAll();
    QVERIFY(text.contains("00:1A:2B:00:00:01"));
    QVERIFY(!text.contains("00:1A:2B:00:00:02"));
    QVERIFY(text.contains("00:1A:2B:00:00:03"));
}

void CsvExportTest::cancelWritesNothing() {
    QTemporaryDir folder;
    FakeOperationHost host;
    host.AddRow("00:1A:2B:00:00:01", true);
    UiSeam::QueueDialog([](zo::ZoDialog&) { return zo::IDCANCEL; });
    QCOMPARE(ExportDevicesCsv(host), 1);
    QVERIFY(QDir(folder.path()).isEmpty());
}

QTEST_MAIN(CsvExportTest)
#include "csvexport_test.moc"
