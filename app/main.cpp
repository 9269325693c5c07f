// Entry point of ZOBatchConfiguration.
#include <QApplication>
#include <cstdio>
#include <cstring>

#include "app/velmora.h"
#include "platform/fonts.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ZOBatchConfiguration"));
    zo::InstallFontSubstitutions();

    CVelmoraApp theApp;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--demo-screenshot") == 0 && i + 1 < argc) {
            theApp.SetDemoScreenshot(QString::fromLocal8Bit(argv[++i]));
        } else {
            std::fprintf(stderr, "usage: %s [--demo-screenshot FILE.png]\n", argv[0]);
            return 2;
        }
    }
    theApp.InitInstance();
    return theApp.ExitCode();
}
