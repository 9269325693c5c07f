// The export folder dialog: caption from the caller, typed or browsed folder, refusal when empty.
#include "inventory/exportwnd.h"

#include <platform/uiseam.h>

#include <QLineEdit>
#include <QTest>

using zo::UiSeam;

// Plays the user of a modal folder dialog from code: a test queues a callback, DoModal runs it on
// the open dialog, and the test then checks the result code and the recorded messages. One QString
// carries the caption in and, after IDOK, the folder out. The seam's queues and records are
// static, so they are reset before each test.
class ExportWndTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() {
        UiSeam::SetScripted(true);
        UiSeam::Reset();
    }

    void typedFolderIsReturnedOnOk() {
        QString captionAndFolder = QStringLiteral("导出CSV");
        UiSeam::QueueDialog([](zo::ZoDialog& d) {
            d.SetDlgItemText(CExportWnd::IDC_EDIT_PATH, QStringLiteral("/srv/导出"));
            d.ClickDlgItem(zo::IDOK);
            // The callback returns IDCANCEL while the test expects IDOK, so the result must come
            // from the click on OK.
            return zo::IDCANCEL;
        });
        CExportWnd dialog(&captionAndFolder);
        QCOMPARE(dialog.DoModal(), zo::IDOK);
        QCOMPARE(captionAndFolder, QStringLiteral("/srv/导出"));
        QCOMPARE(UiSeam::ModalCaptions(), QStringList{QStringLiteral("导出CSV")});
        QVERIFY(UiSeam::Messages().empty());
    }

    void emptyFolderIsRefusedAndTheDialogStaysOpen() {
        QString captionAndFolder = QStringLiteral("日志下载");
        bool stayedOpen = false;
        UiSeam::QueueDialog([&stayedOpen](zo::ZoDialog& d) {
            // The edit is still empty here: the text passed in serves as the caption and is not
            // taken as a folder.
            d.ClickDlgItem(zo::IDOK);
            // Read inside the callback, because after DoModal the dialog has ended in either case.
            stayedOpen = !d.HasEnded();
            // Browsing fills the edit; the folder chooser gets the browse title.
            UiSeam::QueuePath(QStringLiteral("/home/op/logs"));
            d.ClickDlgItem(CExportWnd::IDC_BROWSE);
            d.ClickDlgItem(zo::IDOK);
            return zo::IDCANCEL;
        });
        CExportWnd dialog(&captionAndFolder);
        QCOMPARE(dialog.DoModal(), zo::IDOK);
        QVERIFY(stayedOpen);
        QCOMPARE(UiSeam::MessageTexts(), QStringList{QStringLiteral("请输入选择文件保存路径")});
        QCOMPARE(UiSeam::Messages()[0].caption, QStringLiteral("提示"));
        // The mask keeps only bits 4 to 7, the icon, so the choice of buttons does not matter.
        QCOMPARE(UiSeam::Messages()[0].flags & 0xF0u, unsigned(zo::MB_ICONERROR));
        QCOMPARE(captionAndFolder, QStringLiteral("/home/op/logs"));
    }

    void cancelledBrowseKeepsTheTypedFolder() {
        QString captionAndFolder = QStringLiteral("配置导出");
        UiSeam::QueueDialog([](zo::ZoDialog& d) {
            d.SetDlgItemText(CExportWnd::IDC_EDIT_PATH, QStringLiteral("C:\\exports"));
            d.ClickDlgItem(CExportWnd::IDC_BROWSE);  // no path queued: the chooser is cancelled
            // No click ends this dialog, so the returned value becomes the result of DoModal: a
            // changed edit gives IDABORT and fails the comparison below.
            return d.GetDlgItemText(CExportWnd::IDC_EDIT_PATH) == QStringLiteral("C:\\exports")
                       ? zo::IDCANCEL
                       : zo::IDABORT;
        });
        CExportWnd dialog(&captionAndFolder);
        QCOMPARE(dialog.DoModal(), zo::IDCANCEL);
        QCOMPARE(captionAndFolder, QStringLiteral("配置导出"));  // untouched without IDOK
    }
};

QTEST_MAIN(ExportWndTest)
#include "exportwnd_test.moc"
