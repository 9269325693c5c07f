// CVelmoraApp: start-up of the program. Lets one copy run, shows the main window modally and
// ends when it closes.
#pragma once

#include <QString>
#include <memory>

namespace zo {
class SingleInstance;
}
class CVelmora;

class CVelmoraApp {
public:
    CVelmoraApp();
    ~CVelmoraApp();

    // Demonstration run: press refresh, wait for the answers, save a picture of the window at
    // path and end. Empty: the normal interactive run.
    void SetDemoScreenshot(const QString& path) { m_demoScreenshot = path; }

    // Loads Qt's own translations (standard buttons, file and folder choosers) for language,
    // e.g. "zh_CN", from Qt's translation folder. Kept for the life of the application object;
    // false when none is installed (Qt's texts then stay English).
    static bool InstallQtTranslations(const QString& language);
    // The working folder of a start from the desktop menu: $XDG_DATA_HOME/ZOBatchConfiguration
    // ($HOME/.local/share when XDG_DATA_HOME is unset or not absolute), made (0700) when
    // missing. 0 once it is the current folder, else the errno of the step that failed.
    static QString XdgWorkingFolder();
    static int EnterXdgWorkingFolder();

    // Returns false once the main window has ended (or was never shown), so the program exits.
    // The lock "Vintrel" stays held for the life of this object.
    bool InitInstance();
    // 0 after a normal run, 1 when another copy runs, 2 when the demonstration failed.
    int ExitCode() const { return m_exitCode; }

private:
    void RunDemo(CVelmora& window);

    std::unique_ptr<zo::SingleInstance> m_instance;
    QString m_demoScreenshot;
    int m_exitCode = 0;
};
