// The operator seam: real message boxes, dialogs and choosers, or scripted answers for tests.
#include "platform/uiseam.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>
#include <deque>

#include "platform/dialog.h"
#include "platform/language.h"

namespace zo {

namespace {

// One state for the whole process. Answers, dialogs and paths are queues that scripted calls
// consume from the front; shown, modalCaptions and opened are records that tests read back.
// Nothing here is locked.
struct SeamState {
    bool scripted = false;
    std::deque<int> answers;
    std::deque<DialogScript> dialogs;
    std::deque<QString> paths;
    std::vector<ShownMessage> shown;
    QStringList modalCaptions;
    QStringList opened;
};

SeamState& State() {
    static SeamState state;
    return state;
}

QString DefaultCaption(const QString& caption) {
    // Only a null caption takes the default. An empty but non-null one is passed on as given.
    return caption.isNull() ? Tr("提示") : Tr(caption);
}

int DefaultAnswer(unsigned flags) {
    // The low four bits select the button set, so icon bits in flags do not disturb the match.
    // Without a queued answer a question is declined rather than accepted.
    switch (flags & 0xF) {
        case MB_YESNO:
            return IDNO;
        case MB_OKCANCEL:
            return IDCANCEL;
        default:
            return IDOK;
    }
}

QString TakePath() {
    SeamState& s = State();
    // An empty queue acts like a cancelled chooser, since the Qt file dialogs also return a null
    // string on cancel.
    if (s.paths.empty()) return QString();
    QString p = s.paths.front();
    s.paths.pop_front();
    return p;
}

}  // namespace

int MessageBox(QWidget* parent, const QString& text, const QString& caption, unsigned flags) {
    SeamState& s = State();
    // Fixed texts arrive here as their Chinese sources and are shown translated; formatted ones
    // were translated before their values went in.
    const QString title = DefaultCaption(caption);
    const QString shownText = Tr(text);
    // Recorded before the mode is checked, so real boxes are listed as well as scripted ones.
    s.shown.push_back({shownText, title, flags});
    if (s.scripted) {
        if (s.answers.empty()) return DefaultAnswer(flags);
        const int a = s.answers.front();
        s.answers.pop_front();
        return a;
    }
    QMessageBox box(parent);
    box.setWindowTitle(title);
    box.setText(shownText);
    // The icon sits in the next four bits, apart from the button set. An unknown value leaves the
    // box without an icon.
    switch (flags & 0xF0) {
        case MB_ICONERROR:
            box.setIcon(QMessageBox::Critical);
            break;
        case MB_ICONQUESTION:
            box.setIcon(QMessageBox::Question);
            break;
        case MB_ICONEXCLAMATION:
            box.setIcon(QMessageBox::Warning);
            break;
        case MB_ICONINFORMATION:
            box.setIcon(QMessageBox::Information);
            break;
        default:
            break;
    }
    // Buttons left null show below which set was built, so the answer can be worked out without
    // reading flags again.
    QPushButton* yes = nullptr;
    QPushButton* no = nullptr;
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    switch (flags & 0xF) {
        case MB_YESNO:
            yes = box.addButton(Tr("是(&Y)"), QMessageBox::YesRole);
            no = box.addButton(Tr("否(&N)"), QMessageBox::NoRole);
            box.setDefaultButton(yes);
            break;
        case MB_OKCANCEL:
            ok = box.addButton(Tr("确定"), QMessageBox::AcceptRole);
            cancel = box.addButton(Tr("取消"), QMessageBox::RejectRole);
            box.setDefaultButton(ok);
            break;
        default:
            ok = box.addButton(Tr("确定"), QMessageBox::AcceptRole);
            box.setDefaultButton(ok);
            break;
    }
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    if (yes && clicked == yes) return IDYES;
    // In a yes/no box, anything but a click on Yes counts as No, closing the window included.
    if (no) return IDNO;
    if (cancel && clicked != ok) return IDCANCEL;
    return IDOK;
}

QString BrowseForFolder(QWidget* parent, const QString& title, const QString& start) {
    // In scripted mode the title and start folder are ignored and the next queued path is the
    // answer. The three choosers share that queue, so paths must be queued in the order the
    // choosers open.
    if (State().scripted) return TakePath();
    return QFileDialog::getExistingDirectory(parent, Tr(title), start);
}

QString ChooseOpenFile(QWidget* parent, const QString& title, const QString& filter) {
    if (State().scripted) return TakePath();
    return QFileDialog::getOpenFileName(parent, Tr(title), QString(), Tr(filter));
}

QString ChooseSaveFile(QWidget* parent, const QString& title, const QString& filter) {
    if (State().scripted) return TakePath();
    return QFileDialog::getSaveFileName(parent, Tr(title), QString(), Tr(filter));
}

// Switches the mode only; queued answers and records stay until Reset.
void UiSeam::SetScripted(bool scripted) {
    State().scripted = scripted;
}
bool UiSeam::IsScripted() {
    return State().scripted;
}
void UiSeam::QueueAnswer(int answer) {
    State().answers.push_back(answer);
}
void UiSeam::QueueDialog(DialogScript script) {
    State().dialogs.push_back(std::move(script));
}
void UiSeam::QueuePath(const QString& path) {
    State().paths.push_back(path);
}
// A reference to the live list: a later MessageBox call can move its elements and Reset empties
// it, so copy what must last.
const std::vector<ShownMessage>& UiSeam::Messages() {
    return State().shown;
}
bool OpenWithDesktop(const QString& path) {
    SeamState& s = State();
    if (s.scripted) {
        // Scripted mode only notes the path and reports success; nothing is launched.
        s.opened << path;
        return true;
    }
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

QStringList UiSeam::OpenedPaths() {
    return State().opened;
}

QStringList UiSeam::ModalCaptions() {
    return State().modalCaptions;
}

QStringList UiSeam::MessageTexts() {
    QStringList out;
    for (const ShownMessage& m : State().shown) out << m.text;
    return out;
}

// Clears queues and records but leaves the scripted mode as it was.
void UiSeam::Reset() {
    SeamState& s = State();
    s.answers.clear();
    s.dialogs.clear();
    s.paths.clear();
    s.shown.clear();
    s.opened.clear();
    s.modalCaptions.clear();
}

int UiSeam::RunModal(ZoDialog& dialog) {
    SeamState& s = State();
    // Noted in both modes and before the dialog runs, so an outer dialog is listed ahead of those
    // it opens.
    s.modalCaptions << dialog.windowTitle();
    if (!s.scripted) {
        dialog.exec();
        // A dialog that closes without having ended by its own means counts as cancelled.
        return dialog.HasEnded() ? dialog.ResultCode() : IDCANCEL;
    }
    if (s.dialogs.empty()) return IDCANCEL;
    // The script leaves the queue before it runs, so if it opens another modal dialog, that one
    // takes the next entry and not this one again.
    DialogScript script = std::move(s.dialogs.front());
    s.dialogs.pop_front();
    const int returned = script ? script(dialog) : IDCANCEL;
    // A result the dialog set itself wins over the script's return value, which serves only when
    // the dialog has not ended.
    return dialog.HasEnded() ? dialog.ResultCode() : returned;
}

}  // namespace zo
