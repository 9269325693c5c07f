// Entry point of ZOBatchConfiguration.
#include <QApplication>
#include <cstdio>
#include <cstring>

#include "app/velmora.h"
#include "platform/fonts.h"
#include "platform/language.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    // The window's identity for the desktop: the X11 class (WM_CLASS) is the application name,
    // which the desktop entry names as StartupWMClass; Wayland's app id and the desktop-file
    // hint on X11 are the desktop entry's own name. .ci/package checks both on the real window.
    QApplication::setApplicationName(QStringLiteral("ZOBatchConfiguration"));
    QApplication::setDesktopFileName(QStringLiteral("com.zo.ZOBatchConfiguration"));
    zo::InstallFontSubstitutions();
    // One language for the window and for the standard buttons and choosers Qt draws itself:
    // the locale's (English or Chinese), or --lang en|zh.
    bool badLanguage = false;
    const zo::Language language = zo::ChooseLanguage(argc, argv, &badLanguage);
    if (zo::InstallTranslations(language) != 0) {
        std::fprintf(stderr, "%s: the English catalogue is missing; the window stays Chinese\n",
                     argv[0]);
    }
    CVelmoraApp::InstallQtTranslations(zo::QtLocaleName(zo::CurrentLanguage()));

    CVelmoraApp theApp;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--lang") == 0 && i + 1 < argc && !badLanguage) {
            ++i;  // taken by ChooseLanguage
        } else if (std::strncmp(argv[i], "--lang=", 7) == 0 && !badLanguage) {
        } else if (std::strcmp(argv[i], "--demo-screenshot") == 0 && i + 1 < argc) {
            theApp.SetDemoScreenshot(QString::fromLocal8Bit(argv[++i]));
        } else if (std::strcmp(argv[i], "--working-folder-from-xdg") == 0) {
            // Started from the desktop menu: config.json and the day logs go to the user's
            // data folder instead of wherever the menu happens to start programs.
            const int r = CVelmoraApp::EnterXdgWorkingFolder();
            if (r != 0) {
                std::fprintf(stderr, "%s: cannot use %s: %s\n", argv[0],
                             CVelmoraApp::XdgWorkingFolder().toLocal8Bit().constData(),
                             std::strerror(r));
            }
        } else {
            std::fprintf(stderr,
                         "usage: %s [--lang en|zh] [--working-folder-from-xdg] [--demo-screenshot FILE.png]\n",
                         argv[0]);
            return 2;
        }
    }
    theApp.InitInstance();
    return theApp.ExitCode();
}
