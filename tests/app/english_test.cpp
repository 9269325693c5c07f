// The interface in English, offscreen: the main window and every dialog show no Chinese text and
// no caption wider than the room its control gives it; the main window is photographed in both
// languages into the test's output folder.
#include <QAbstractItemModel>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QRegularExpression>
#include <QTabBar>
#include <QPushButton>
#include <QScrollBar>
#include <array>
#include <QtTest>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <utility>
#include <vector>

#include "allwindows.h"
#include "appfixture.h"
#include "inventory/exportwnd.h"
#include "operations/addresswnd.h"
#include "operations/deviceinfo.h"
#include "operations/deviceopswnd.h"
#include "operations/importwnd.h"
#include "operations/passwordwnd.h"
#include "operations/plancheckwnd.h"
#include "operations/timingwnd.h"
#include "operations/updateapkwnd.h"
#include "parameters/deviceparameterwnd.h"
#include "parameters/panelparamsreader.h"
#include "platform/dialog.h"
#include "platform/fonts.h"
#include "platform/language.h"
#include "platform/skin.h"
#include "platform/textfit.h"
#include "platform/uiseam.h"

namespace {

bool HasChinese(const QString& text) {
    static const QRegularExpression han(QStringLiteral("[\\x{3400}-\\x{9fff}\\x{f900}-\\x{faff}]"));
    return han.match(text).hasMatch();
}

// Everything a person can read in root, with what is wrong with it: a cut caption always, a
// Chinese text when the interface is to speak English.
QStringList Faults(QWidget* root, bool english = true) {
    QStringList faults;
    auto where = [](const QWidget* w) {
        const QVariant id = w->property("zoControlId");
        return QStringLiteral("%1 #%2 in %3")
            .arg(QString::fromLatin1(w->metaObject()->className()), id.toString(),
                 w->window()->windowTitle());
    };
    auto read = [&](const QWidget* w, const QString& text) {
        if (english && HasChinese(text))
            faults << QStringLiteral("Chinese \"%1\" (%2)").arg(text, where(w));
    };
    read(root, root->windowTitle());
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* w : widgets) {
        // Shown once its page is chosen: every page of a tabbed window counts.
        QWidget* page = w;
        while (page->parentWidget() && !dynamic_cast<zo::ZoDialog*>(page)) page = page->parentWidget();
        if (!w->isVisibleTo(page) && w != page) continue;
        const QString caption = zo::CaptionText(w);
        read(w, caption);
        if (!zo::CaptionFits(w)) {
            faults << QStringLiteral("cut \"%1\": needs %2 px on one line, has %3 at %4x%5 (%6)")
                          .arg(caption)
                          .arg(zo::CaptionWidth(w))
                          .arg(zo::CaptionRoom(w))
                          .arg(w->width())
                          .arg(w->height())
                          .arg(where(w));
        }
        if (auto* l = qobject_cast<QLabel*>(w); l && l->wordWrap() &&
                                                 l->heightForWidth(l->width()) > l->height()) {
            faults << QStringLiteral("wrapped \"%1\" taller than its label (%2)").arg(caption, where(w));
        }
        // Edits and device lists hold the devices' own values; of the lists only the headers
        // and the status texts are the program's.
        if (auto* c = qobject_cast<QComboBox*>(w); c && !c->isEditable()) {
            for (int i = 0; i < c->count(); ++i) read(w, c->itemText(i));
        }
        if (auto* t = qobject_cast<QTabBar*>(w)) {
            for (int i = 0; i < t->count(); ++i) read(w, t->tabText(i));
        }
        if (auto* v = qobject_cast<QAbstractItemView*>(w); v && v->model()) {
            const QAbstractItemModel* m = v->model();
            for (int c = 0; c < m->columnCount(); ++c) read(w, m->headerData(c, Qt::Horizontal).toString());
        }
        if (auto* list = dynamic_cast<CListCtrlEx*>(w)) {
            for (int r = 0; r < list->GetItemCount(); ++r) read(w, list->ShownText(r, kColumnStatus));
        }
    }
    // Words of neighbouring labels on one line must not run together ("DirectionDirection"): a
    // gap of at least a blank and a half between them.
    QList<QLabel*> labels;
    for (QWidget* w : widgets) {
        auto* l = qobject_cast<QLabel*>(w);
        if (l && !l->text().isEmpty() && !l->wordWrap() && (l->alignment() & Qt::AlignLeft) &&
            l->isVisibleTo(l->parentWidget())) {
            labels << l;
        }
    }
    for (QLabel* a : labels) {
        for (QLabel* b : labels) {
            if (a == b || a->parentWidget() != b->parentWidget()) continue;
            const QRect ga = a->geometry(), gb = b->geometry();
            const bool sameLine = ga.top() < gb.bottom() && gb.top() < ga.bottom();
            const int textEnd = ga.left() + zo::CaptionWidth(a);
            if (sameLine && ga.left() < gb.left() && textEnd + 6 > gb.left()) {
                faults << QStringLiteral("\"%1\" runs into \"%2\" (%3)").arg(a->text(), b->text(), where(a));
            }
        }
    }
    return faults;
}

}  // namespace

Q_DECLARE_METATYPE(std::function<zo::ZoDialog*()>)

class EnglishTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(zo::InstallTranslations(zo::Language::English) == 0,
                 "the English catalogue is not beside the test");
    }
    void cleanupTestCase() { zo::InstallTranslations(zo::Language::Chinese); }

    // Every window in both languages: no Chinese left in English, no caption cut; each is
    // photographed (every page of the parameter window) at the size it opens at, and at its
    // minimum when it can be made smaller, as <name>-<language>[-minimum].png.
    void dialogs_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("file");
        QTest::addColumn<std::function<zo::ZoDialog*()>>("make");
        for (const auto& [name, make] : AllWindows()) {
            for (zo::Language language : {zo::Language::English, zo::Language::Chinese}) {
                const bool english = language == zo::Language::English;
                QTest::newRow(qPrintable(name + (english ? QStringLiteral(", en") : QStringLiteral(", zh"))))
                    << int(language)
                    << QString(name).replace(QLatin1Char(' '), QLatin1Char('-')).remove(QLatin1Char(','))
                    << make;
            }
        }
    }
    void dialogs() {
        QFETCH(int, language);
        QFETCH(QString, file);
        QFETCH(std::function<zo::ZoDialog*()>, make);
        const bool english = language == int(zo::Language::English);
        QCOMPARE(zo::InstallTranslations(zo::Language(language)), 0);
        AppFixture fixture;
        std::unique_ptr<zo::ZoDialog> dialog(make());
        QVERIFY(dialog->Create() == 0);
        dialog->show();
        QCoreApplication::processEvents();
        const QDir folder(QStringLiteral(ZO_TEST_OUTPUT));
        const QString stem = file + (english ? QStringLiteral("-en") : QStringLiteral("-zh"));
        auto photograph = [&](const QString& name) {
            const QString path = folder.filePath(name + QStringLiteral(".png"));
            QVERIFY2(dialog->grab().save(path), qPrintable(path));
        };
        QStringList faults = Faults(dialog.get(), english);
        if (auto* parameters = dynamic_cast<CDeviceParameterWnd*>(dialog.get())) {
            for (int page = 0; page < CDeviceParameterWnd::kPageCount; ++page) {
                parameters->ShowPage(page);
                QCoreApplication::processEvents();
                photograph(stem + QStringLiteral("-page%1").arg(page + 1));
            }
            parameters->ShowPage(0);
        } else {
            photograph(stem);
        }
        if (dialog->minimumSize() != dialog->size()) {
            dialog->resize(dialog->minimumSize());
            QTRY_COMPARE(dialog->size(), dialog->minimumSize());
            faults << Faults(dialog.get(), english);
            photograph(stem + QStringLiteral("-minimum"));
        }
        QCOMPARE(zo::InstallTranslations(zo::Language::English), 0);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // The checks above find a cut caption: a picture button keeps its caption beside its image
    // while it fits there, else spreads it over the face on one line or two, else it is cut.
    void pictureButtonCaptions_data() {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("fit");
        using Fit = zo::CPicButton::CaptionFit;
        QTest::newRow("short") << QStringLiteral("Sync time") << int(Fit::Beside);
        QTest::newRow("one line") << QStringLiteral("Restore defaults") << int(Fit::Spread);
        QTest::newRow("two lines") << QStringLiteral("Restore all defaults") << int(Fit::Spread);
        QTest::newRow("three lines")
            << QStringLiteral("Restore every default of the panels") << int(Fit::Cut);
        QTest::newRow("one long word")
            << QStringLiteral("Werkseinstellungswiederherstellung") << int(Fit::Cut);
    }
    void pictureButtonCaptions() {
        QFETCH(QString, caption);
        QFETCH(int, fit);
        QWidget window;
        window.resize(400, 100);
        auto* button = new zo::CPicButton(caption, &window);
        QImage image(30, 30, QImage::Format_ARGB32);
        image.fill(Qt::darkCyan);
        button->SetImage(image);
        button->setGeometry(10, 10, 147, 30);  // a batch button at the window's opening size
        window.show();
        QCoreApplication::processEvents();
        QCOMPARE(int(button->CaptionFitAt(button->size())), fit);
        const QStringList faults = Faults(&window);
        QCOMPARE(faults.size(), fit == int(zo::CPicButton::CaptionFit::Cut) ? 1 : 0);
        // Without its image the caption has the whole face.
        button->SetImage(QImage());
        QVERIFY(zo::CaptionFits(button) ==
                (QFontMetrics(button->font()).horizontalAdvance(caption) + 6 <= button->width()));
    }

    // The main window's minimum size is no larger than the size it opens at, and every caption
    // still fits there; the Chinese captions are drawn beside their images as they always were.
    void mainWindowMinimum_data() {
        QTest::addColumn<int>("language");
        QTest::newRow("English") << int(zo::Language::English);
        QTest::newRow("Chinese") << int(zo::Language::Chinese);
    }
    void mainWindowMinimum() {
        QFETCH(int, language);
        const bool english = language == int(zo::Language::English);
        QCOMPARE(zo::InstallTranslations(zo::Language(language)), 0);
        AppFixture fixture;
        CVelmora w;
        w.Create();
        AppendDevice(w, MakeDevice(1));
        w.show();
        QCoreApplication::processEvents();
        const QSize opening = w.size();
        QVERIFY2(w.minimumSize().width() <= opening.width() &&
                     w.minimumSize().height() <= opening.height(),
                 qPrintable(QStringLiteral("minimum %1x%2, opens at %3x%4")
                                .arg(w.minimumSize().width())
                                .arg(w.minimumSize().height())
                                .arg(opening.width())
                                .arg(opening.height())));
        for (const QSize size : {opening, w.minimumSize()}) {
            w.resize(size);
            QTRY_COMPARE(w.size(), size);
            const QStringList faults = Faults(&w, english);
            QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
            // Every column on screen, the status column last among them: no sideways scrolling,
            // and the row buttons' captions whole.
            CListCtrlEx* list = w.List();
            QVERIFY2(list->horizontalHeader()->length() <= list->viewport()->width(),
                     qPrintable(QStringLiteral("columns %1 px in a list of %2")
                                    .arg(list->horizontalHeader()->length())
                                    .arg(list->viewport()->width())));
            QVERIFY(!list->horizontalScrollBar()->isVisible());
            for (int b = 0; b < 5; ++b) {
                const QString caption = zo::Tr(std::array{"设置", "详情", "升级", "参数", "日志"}[b]);
                QVERIFY2(QFontMetrics(zo::MakeFont("新宋体", 90)).horizontalAdvance(caption) <=
                             list->ItemButtonRect(0, b).width(),
                         qPrintable(caption));
            }
            if (english) continue;
            using Fit = zo::CPicButton::CaptionFit;
            // CPicButton has no meta-object of its own: findChildren would hand out every
            // push button as one.
            for (auto* pushButton : w.findChildren<QPushButton*>()) {
                auto* button = dynamic_cast<zo::CPicButton*>(pushButton);
                if (!button) continue;
                QVERIFY2(!button->HasImage() || button->CaptionFitAt(button->size()) == Fit::Beside,
                         qPrintable(button->text()));
            }
        }
        qInfo("minimum size %dx%d", w.minimumSize().width(), w.minimumSize().height());
        QCOMPARE(zo::InstallTranslations(zo::Language::English), 0);
    }

    // The main window in both languages, at the size it opens at and at its minimum, for a
    // person to look at.
    void screenshots() {
        for (zo::Language language : {zo::Language::Chinese, zo::Language::English}) {
            QCOMPARE(zo::InstallTranslations(language), 0);
            AppFixture fixture;
            CVelmora w;
            w.Create();
            for (int i = 1; i <= 4; ++i) AppendDevice(w, MakeDevice(i));
            w.List()->SetItemText(2, kColumnStatus, QString::fromUtf8("密码错误"));
            w.show();
            QCoreApplication::processEvents();
            const QString name = language == zo::Language::English ? QStringLiteral("main-en")
                                                                   : QStringLiteral("main-zh");
            const QDir folder(QStringLiteral(ZO_TEST_OUTPUT));
            for (const QString& file : {folder.filePath(name + QStringLiteral(".png")),
                                        folder.filePath(name + QStringLiteral("-minimum.png"))}) {
                QVERIFY2(w.grab().save(file), qPrintable(file));
                qInfo("screenshot: %s", qPrintable(file));
                w.resize(w.minimumSize());
                QTRY_COMPARE(w.size(), w.minimumSize());
            }
        }
    }

    // The address dialog in static mode as a batch of 30 opens it, its confirmation, and the
    // main window sorted with ticked rows and the count beside the batch buttons, in both
    // languages, for a person to look at.
    void changedDialogScreenshots() {
        const QDir folder(QStringLiteral(ZO_TEST_OUTPUT));
        for (zo::Language language : {zo::Language::Chinese, zo::Language::English}) {
            QCOMPARE(zo::InstallTranslations(language), 0);
            const QString suffix =
                language == zo::Language::English ? QStringLiteral("-en") : QStringLiteral("-zh");
            AppFixture fixture;
            zo::UiSeam::SetScripted(true);
            CVelmora w;
            w.Create();
            auto* combo = w.Item<QComboBox>(IDC_LOCAL_ADDRESS);
            combo->clear();
            combo->addItem(QStringLiteral("10.77.0.1"));
            combo->setCurrentIndex(0);
            w.SetDlgItemText(IDC_EDIT_USER, QStringLiteral("admin"));
            w.SetDlgItemText(IDC_EDIT_PASSWORD, QStringLiteral("123456"));
            for (int i = 1; i <= 30; ++i) {
                AppendDevice(w, MakeDevice(i, "FP-200", "10.77.1." + std::to_string(31 - i)));
            }
            w.currentPage = 1;
            w.show();
            QCoreApplication::processEvents();
            w.OnSortRequested(kColumnIp);
            QVERIFY(w.ClickDlgItem(IDC_CHECK_ALL_DEVICES));
            QCOMPARE(w.GetDlgItemText(IDC_SELECTED_COUNT),
                     zo::Tr("已选 %1 台").arg(30));
            QString grabbed;
            zo::UiSeam::QueueDialog([&](zo::ZoDialog& d) {
                d.ClickDlgItem(CAddressWnd::IDC_STATIC_MODE);
                d.SetDlgItemText(CAddressWnd::IDC_START, QStringLiteral("10.77.2.1"));
                d.SetDlgItemText(CAddressWnd::IDC_GATEWAY, QStringLiteral("10.77.0.254"));
                d.SetDlgItemText(CAddressWnd::IDC_MASK, QStringLiteral("255.255.0.0"));
                d.show();
                QCoreApplication::processEvents();
                const QStringList faults = Faults(&d, language == zo::Language::English);
                if (!faults.isEmpty()) qWarning("%s", qPrintable(faults.join(QLatin1Char('\n'))));
                grabbed = folder.filePath(QStringLiteral("address") + suffix + QStringLiteral(".png"));
                if (!d.grab().save(grabbed)) grabbed.clear();
                d.ClickDlgItem(zo::IDOK);  // the confirmation, answered No
                d.ClickDlgItem(zo::IDCANCEL);
                return zo::IDCANCEL;
            });
            w.OnBnClickedButton_Address();
            QVERIFY2(!grabbed.isEmpty(), "address dialog not photographed");
            qInfo("screenshot: %s", qPrintable(grabbed));
            // The confirmation as the operator's box shows it.
            const zo::ShownMessage asked = zo::UiSeam::Messages().back();
            QMessageBox box(QMessageBox::Question, asked.caption, asked.text);
            box.addButton(zo::Tr("是(&Y)"), QMessageBox::YesRole);
            box.addButton(zo::Tr("否(&N)"), QMessageBox::NoRole);
            box.show();
            QCoreApplication::processEvents();
            const QString confirm =
                folder.filePath(QStringLiteral("address-confirm") + suffix + QStringLiteral(".png"));
            QVERIFY2(box.grab().save(confirm), qPrintable(confirm));
            qInfo("screenshot: %s", qPrintable(confirm));
            // Every device listed in IP order, three rows ticked by their boxes.
            w.OnBnClickedButton_Reset();
            for (int row : {0, 1, 2}) w.List()->SetItemCheck(row, true);
            w.OnItemCheck(1, 0);
            QCoreApplication::processEvents();
            const QString main =
                folder.filePath(QStringLiteral("main-sorted") + suffix + QStringLiteral(".png"));
            QVERIFY2(w.grab().save(main), qPrintable(main));
            qInfo("screenshot: %s", qPrintable(main));
            const QStringList faults = Faults(&w, language == zo::Language::English);
            QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        }
        QCOMPARE(zo::InstallTranslations(zo::Language::English), 0);
    }

    // The address dialog with 按计划 chosen and a plan read, and the report of 按计划核对, in
    // both languages, for a person to look at; no caption cut, no Chinese of the program's own
    // in English (the plan's labels are the site's).
    void planScreenshots() {
        const QDir folder(QStringLiteral(ZO_TEST_OUTPUT));
        for (zo::Language language : {zo::Language::Chinese, zo::Language::English}) {
            const bool english = language == zo::Language::English;
            QCOMPARE(zo::InstallTranslations(language), 0);
            const QString suffix = english ? QStringLiteral("-en") : QStringLiteral("-zh");
            AppFixture fixture;
            CVelmora w;
            w.Create();
            auto* combo = w.Item<QComboBox>(IDC_LOCAL_ADDRESS);
            combo->clear();
            combo->addItem(QStringLiteral("10.77.0.1"));
            combo->setCurrentIndex(0);
            w.SetDlgItemText(IDC_EDIT_USER, QStringLiteral("admin"));
            w.SetDlgItemText(IDC_EDIT_PASSWORD, QStringLiteral("123456"));
            for (int i = 1; i <= 6; ++i) {
                SVelmoraDevice* d = MakeDevice(i, "FP-200", "10.77.1." + std::to_string(i));
                d->netWorkmask = "255.255.0.0";
                d->netWorkGateway = "10.77.0.1";
                d->netWorkDns1 = d->netWorkDns2 = "0.0.0.0";
                AppendDevice(w, d);
            }
            for (int row = 0; row < 5; ++row) w.List()->SetItemCheck(row, true);
            w.OnItemCheck(1, 0);
            w.show();
            QCoreApplication::processEvents();
            const QString plan = fixture.Path("site.csv");
            {
                QFile f(plan);
                QVERIFY(f.open(QIODevice::WriteOnly));
                f.write("\xEF\xBB\xBF\xE5\xAE\x89\xE8\xA3\x85\xE4\xBD\x8D\xE7\xBD\xAE"  // 安装位置
                        ";sn;ip;mask;gateway;dns1;dns2\r\n"
                        "East door;SN1001;10.77.5.10;255.255.0.0;10.77.0.1;10.77.0.53;\r\n"
                        "\xE9\x97\xA8\xE5\x8E\x85 1;SN1002;10.77.5.11;255.255.0.0;10.77.0.1;10.77.0.53;\r\n"
                        "Store room;SN1003;10.77.1.3;255.255.0.0;10.77.0.1;0.0.0.0;0.0.0.0\r\n"
                        "Lift lobby;SN1004;10.77.5.13;255.255.0.0;10.77.0.1;10.77.0.53;\r\n"
                        "Roof;SN1006;10.77.5.16;255.255.0.0;10.77.0.1;10.77.0.53;\r\n"
                        "Garage;PF2412007919;10.77.5.20;255.255.0.0;10.77.0.1;10.77.0.53;\r\n");
            }
            zo::UiSeam::QueuePath(plan);
            QString grabbed;
            QStringList faults;
            zo::UiSeam::QueueDialog([&](zo::ZoDialog& d) {
                d.ClickDlgItem(CAddressWnd::IDC_PLAN_MODE);
                d.show();
                QCoreApplication::processEvents();
                faults = Faults(&d, english);
                grabbed = folder.filePath(QStringLiteral("address-plan") + suffix + QStringLiteral(".png"));
                if (!d.grab().save(grabbed)) grabbed.clear();
                d.ClickDlgItem(zo::IDCANCEL);
                return zo::IDCANCEL;
            });
            w.OnBnClickedButton_Address();
            QVERIFY2(!grabbed.isEmpty(), "address dialog not photographed");
            QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
            qInfo("screenshot: %s", qPrintable(grabbed));

            zo::UiSeam::QueuePath(plan);
            grabbed.clear();
            zo::UiSeam::QueueDialog([&](zo::ZoDialog& d) {
                d.show();
                QCoreApplication::processEvents();
                faults = Faults(&d, english);
                grabbed = folder.filePath(QStringLiteral("plan-check") + suffix + QStringLiteral(".png"));
                if (!d.grab().save(grabbed)) grabbed.clear();
                return zo::IDOK;
            });
            QVERIFY(w.ClickDlgItem(IDC_PLAN_CHECK));
            QVERIFY2(!grabbed.isEmpty(), "plan check not photographed");
            QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
            qInfo("screenshot: %s", qPrintable(grabbed));
            faults = Faults(&w, english);
            QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        }
        QCOMPARE(zo::InstallTranslations(zo::Language::English), 0);
    }
};

QTEST_MAIN(EnglishTest)
#include "english_test.moc"
