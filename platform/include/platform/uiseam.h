// The one seam through which every message box, modal dialog and file or folder chooser of the
// program passes: production shows the real windows; a test switches it to scripted mode,
// queues the operator's answers and reads what was shown.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QWidget;

namespace zo {

class ZoDialog;

// Message-box buttons and icons (combine one of each).
enum : unsigned {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_YESNO = 0x4,
    MB_ICONERROR = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONEXCLAMATION = 0x30,
    MB_ICONINFORMATION = 0x40,
};

// Shows text with caption ("提示" unless given) and returns the answer: IDOK, IDCANCEL,
// IDYES or IDNO.
int MessageBox(QWidget* parent, const QString& text, const QString& caption = QString(),
               unsigned flags = MB_OK);

// A folder chooser; an empty string when the operator cancelled.
QString BrowseForFolder(QWidget* parent, const QString& title, const QString& start = QString());
// File choosers; filter as Qt spells it ("Packages (*.apk)"). Empty when cancelled.
QString ChooseOpenFile(QWidget* parent, const QString& title, const QString& filter = QString());
QString ChooseSaveFile(QWidget* parent, const QString& title, const QString& filter = QString());

// Opens a file or folder with the desktop's program for it (a text viewer, a file manager).
// True when the request was handed on; scripted, it is recorded (UiSeam::OpenedPaths) instead.
bool OpenWithDesktop(const QString& path);

// What a message box showed.
struct ShownMessage {
    QString text;
    QString caption;
    unsigned flags;
};

// A scripted modal run: receives the dialog after OnInitDialog and plays the operator (set
// controls, ClickDlgItem). If the dialog was ended during the script its code is the result;
// otherwise the script's return value is.
using DialogScript = std::function<int(ZoDialog&)>;

// Test control of the seam. Not thread-safe: UI thread only.
class UiSeam {
public:
    // Scripted mode: nothing is shown and nothing blocks. Unanswered message boxes give IDOK for
    // an OK box, IDCANCEL for OK/Cancel and IDNO for Yes/No; unscripted dialogs end IDCANCEL;
    // unscripted choosers give an empty string.
    static void SetScripted(bool scripted);
    static bool IsScripted();

    static void QueueAnswer(int answer);           // next message box
    static void QueueDialog(DialogScript script);  // next DoModal
    static void QueuePath(const QString& path);    // next folder or file chooser

    static const std::vector<ShownMessage>& Messages();
    static QStringList ModalCaptions();  // window titles of the dialogs run, in order
    static QStringList MessageTexts();
    static QStringList OpenedPaths();  // what OpenWithDesktop was asked to open, in order
    // Forgets queued answers and everything logged.
    static void Reset();

    // Called by ZoDialog::DoModal.
    static int RunModal(ZoDialog& dialog);
};

}  // namespace zo
