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
