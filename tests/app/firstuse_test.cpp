// What a first-time operator meets without the network: batch buttons that follow the rows
// shown, captions that fit down to the window's smallest size, Qt's own texts in Chinese and
// the working folder of a start from the desktop menu.
#include <sys/stat.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QtTest>

#include "app/velmora.h"
#include "appfixture.h"
#include "inventory/listctrlex.h"
#include "platform/skin.h"

namespace {

const int kBatch[] = {IDC_RECOVE, IDC_RESTART, IDC_ADDRESS, IDC_UPDATEAPK, IDC_PASSWORD,
                      IDC_EXPORT, IDC_TIMING,  IDC_IMPORT,  IDC_CSV};

int EnabledBatch(const CVelmora& w) {
    int n = 0;
    for (int id : kBatch) n += w.IsDlgItemEnabled(id) ? 1 : 0;
    return n;
}

// Where a caption is drawn, as the skinned buttons paint it (picture buttons: centred in half
// the width, right of the square image).
QRect CaptionRect(const QAbstractButton& button) {
    const QRect r = button.rect();
    const int textWidth = button.fontMetrics().horizontalAdvance(button.text());
    QRect area = r;
    auto* picture = dynamic_cast<const zo::CPicButton*>(&button);
    if (picture && picture->HasImage()) {
        area = QRect(r.left() + r.height() + 10, r.top(), r.width() / 2, r.height());
    }
    return QRect(area.center().x() - textWidth / 2, r.top(), textWidth, r.height());
}

}  // namespace

class FirstUseTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void batchButtonsFollowTheRowsShown();
    void captionsFitAtTheSmallestSize();
    void qtDialogsSpeakChinese();
    void menuStartUsesTheDataFolder();
};

void FirstUseTest::batchButtonsFollowTheRowsShown() {
    AppFixture fx;
    CVelmora w;
    w.Create();
    for (int i = 0; i < 25; ++i) AppendDevice(w, MakeDevice(i, i % 2 ? "FP-200" : "FP-300"));
    w.currentPage = 1;
    // Every rebuild of the rows after 全选: paging both ways, the filter, the reset.
    const std::vector<std::pair<const char*, std::function<void()>>> rebuilds{
        {"next", [&] { w.ClickDlgItem(IDC_NEXT); }},
        {"prev", [&] { w.ClickDlgItem(IDC_PREV); }},
        {"filter",
         [&] {
             w.SetDlgItemText(IDC_FILTER_MODEL, QStringLiteral("FP-300"));
             w.ClickDlgItem(IDC_SEARCH);
         }},
        {"reset", [&] { w.ClickDlgItem(IDC_RESET); }},
    };
    for (const auto& [name, rebuild] : rebuilds) {
        w.CheckDlgButton(IDC_SELECT_ALL, 0);
        QVERIFY(w.ClickDlgItem(IDC_SELECT_ALL));
        QVERIFY2(EnabledBatch(w) == 9, name);
        rebuild();
        QVERIFY2(w.List()->GetItemCount() > 0, name);
        QVERIFY2(!w.List()->AnyItemChecked(), name);
        QVERIFY2(EnabledBatch(w) == 0, name);
        // A row ticked on the new rows brings them back.
        w.List()->SetItemCheck(0, true);
        w.OnItemCheck(1, 0);
        QVERIFY2(EnabledBatch(w) == 9, name);
    }
}

void FirstUseTest::captionsFitAtTheSmallestSize() {
    AppFixture fx;
    CVelmora w;
    w.Create();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const auto captionsFit = [&w](const char* where) {
        int checked = 0;
        for (QAbstractButton* button : w.findChildren<QAbstractButton*>()) {
            if (!button->isVisible() || button->text().isEmpty()) continue;
            auto* picture = dynamic_cast<zo::CPicButton*>(button);
            if (picture && !picture->ShowsCaption()) continue;
            ++checked;
            const QString what = QStringLiteral("%1 at %2: %3")
                                     .arg(QString::fromUtf8(where), button->text())
                                     .arg(button->width());
            if (qobject_cast<QCheckBox*>(button)) {
                QVERIFY2(button->sizeHint().width() <= button->width(), qPrintable(what));
                continue;
            }
            const QRect caption = CaptionRect(*button);
            QVERIFY2(button->rect().contains(caption.adjusted(0, 1, 0, -1)), qPrintable(what));
            if (picture && picture->HasImage()) {
                QVERIFY2(caption.left() >= button->height(), qPrintable(what));
            }
        }
        QVERIFY(checked >= 12);
    };
    // A laptop's small window: the window stops at its minimum, where every caption fits.
    w.resize(1000, 540);
    QTRY_VERIFY(w.width() >= 1000 && w.height() >= 540);
    captionsFit("1000x540");
    w.resize(w.minimumSize());
    QTRY_COMPARE(w.size(), w.minimumSize());
    captionsFit("minimum");
}

void FirstUseTest::qtDialogsSpeakChinese() {
    QVERIFY(CVelmoraApp::InstallQtTranslations(QStringLiteral("zh_CN")));
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QCOMPARE(box.button(QDialogButtonBox::Cancel)->text(), QString::fromUtf8("取消"));
    QVERIFY(!CVelmoraApp::InstallQtTranslations(QStringLiteral("xx_XX")));
}

void FirstUseTest::menuStartUsesTheDataFolder() {
    QTemporaryDir home;
    const QString previous = QDir::currentPath();
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    const QByteArray homeDir = qgetenv("HOME");
    qputenv("HOME", home.path().toLocal8Bit());
    struct Case {
        const char* name;
        QByteArray xdg;  // XDG_DATA_HOME; a relative value counts as unset
        QString expected;
    };
    const Case cases[] = {
        {"unset", QByteArray(), home.path() + "/.local/share/ZOBatchConfiguration"},
        {"relative", QByteArray("rel/data"), home.path() + "/.local/share/ZOBatchConfiguration"},
        {"set", (home.path() + "/data").toLocal8Bit(), home.path() + "/data/ZOBatchConfiguration"},
    };
    for (const Case& c : cases) {
        if (c.xdg.isNull()) {
            qunsetenv("XDG_DATA_HOME");
        } else {
            qputenv("XDG_DATA_HOME", c.xdg);
        }
        QCOMPARE(CVelmoraApp::XdgWorkingFolder(), c.expected);
        QCOMPARE(CVelmoraApp::EnterXdgWorkingFolder(), 0);
        QCOMPARE(QDir::currentPath(), c.expected);
        // Made private; entered again when it exists.
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(c.expected).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, 0700u);
        QCOMPARE(CVelmoraApp::EnterXdgWorkingFolder(), 0);
    }
    // A file in the folder's place: refused with its reason, the working folder unchanged.
    QDir::setCurrent(previous);
    qputenv("XDG_DATA_HOME", (home.path() + "/file").toLocal8Bit());
    QFile blocker(home.path() + "/file");
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QCOMPARE(CVelmoraApp::EnterXdgWorkingFolder(), ENOTDIR);
    QCOMPARE(QDir::currentPath(), previous);
    qputenv("HOME", homeDir);
    if (dataHome.isNull()) {
        qunsetenv("XDG_DATA_HOME");
    } else {
        qputenv("XDG_DATA_HOME", dataHome);
    }
}

QTEST_MAIN(FirstUseTest)
#include "firstuse_test.moc"
