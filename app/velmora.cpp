// Start-up of the program: the single-instance lock, the main window, the demonstration run.
#include "app/velmora.h"

#include <sys/stat.h>
#include <zolog/zologmacro.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLibraryInfo>
#include <QPixmap>
#include <QTimer>
#include <QTranslator>
#include <cerrno>
#include <cstdio>
#include <memory>

#include "app/velmorawin.h"
#include "platform/dialog.h"
#include "platform/sysinfo.h"
#include "platform/uiseam.h"

bool CVelmoraApp::InstallQtTranslations(const QString& language) {
    auto* app = QCoreApplication::instance();
    if (!app) return false;
    // "qt_<language>" gathers the catalogues of Qt's modules (qtbase_<language> and the rest).
    auto* translator = new QTranslator(app);
    if (!translator->load(QStringLiteral("qt_") + language,
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

QString CVelmoraApp::XdgWorkingFolder() {
    QString base = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME"));
    // A relative value is to be ignored, as if unset.
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) {
        const QString home = QString::fromLocal8Bit(qgetenv("HOME"));
        base = (home.isEmpty() ? QDir::homePath() : home) + QStringLiteral("/.local/share");
    }
    return QDir::cleanPath(base + QStringLiteral("/ZOBatchConfiguration"));
}

int CVelmoraApp::EnterXdgWorkingFolder() {
    const QString folder = XdgWorkingFolder();
    // Each missing folder of the chain is made private to the user.
    const QStringList parts = folder.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString path;
    for (const QString& part : parts) {
        path += QLatin1Char('/') + part;
        if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0 && errno != EEXIST) {
            return errno;
        }
    }
    if (!QDir::setCurrent(folder)) return errno ? errno : ENOTDIR;
    return 0;
}

CVelmoraApp::CVelmoraApp() = default;
CVelmoraApp::~CVelmoraApp() = default;

bool CVelmoraApp::InitInstance() {
    m_instance = std::make_unique<zo::SingleInstance>(QStringLiteral("Vintrel"));
    if (m_instance->AlreadyRunning()) {
        m_instance.reset();
        zo::MessageBox(nullptr, QString::fromUtf8("已打开"), QString::fromUtf8("提示"),
                       zo::MB_OK);
        m_exitCode = 1;
        return false;
    }
    // The shell, visual-manager and profile steps of the original platform have no meaning
    // here; the common controls need no initialisation.
    CVelmora window;
    if (!m_demoScreenshot.isEmpty()) {
        RunDemo(window);
    } else {
        window.DoModal();
    }
    return false;
}

void CVelmoraApp::RunDemo(CVelmora& window) {
    window.Create();
    m_exitCode = 2;
    auto* poll = new QTimer(&window);
    auto clock = std::make_shared<QElapsedTimer>();
    auto quiet = std::make_shared<QElapsedTimer>();
    auto lastCount = std::make_shared<std::size_t>(0);
    QTimer::singleShot(500, &window, [&window, clock, quiet, poll] {
        window.ClickDlgItem(IDC_REFRESH);
        clock->start();
        quiet->start();
        poll->start(100);
    });
    QObject::connect(poll, &QTimer::timeout, &window,
                     [this, &window, clock, quiet, poll, lastCount] {
                         const std::size_t count = window.deviceStore.Size();
                         if (count != *lastCount) {
                             *lastCount = count;
                             quiet->restart();
                         }
                         // Done once the answers have stopped for a while, or after a generous
                         // limit.
                         const bool settled = count > 0 && quiet->elapsed() > 1500;
                         if (!settled && clock->elapsed() < 15000) return;
                         poll->stop();
                         const QPixmap picture = window.grab();
                         if (picture.save(m_demoScreenshot, "PNG")) {
                             std::printf("%s\n", m_demoScreenshot.toLocal8Bit().constData());
                             std::fflush(stdout);
                             m_exitCode = count > 0 ? 0 : 2;
                         } else {
                             std::fprintf(stderr, "cannot write %s\n",
                                          m_demoScreenshot.toLocal8Bit().constData());
                         }
                         std::fprintf(stderr, "devices listed: %zu\n", count);
                         window.EndDialog(zo::IDOK);
                     });
    window.DoModal();
}
