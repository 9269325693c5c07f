// Dialog base of every window of the program: builds its widgets from a control table laid out
// in dialog units, finds controls by id, binds commands and private messages, runs modally
// through the operator seam (uiseam.h) and keeps window timers by id.
#pragma once

#include <QDialog>
#include <QRect>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <utility>
#include <vector>

class QAbstractButton;
class QLineEdit;
class QTimer;

namespace zo {

// Ending codes and message-box answers.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;
// Id of controls that are never looked up (separators, plain labels).
inline constexpr int IDC_STATIC = -1;

// Kinds of control a table can hold.
enum class Ctl {
    GroupBox,
    Text,             // static text; alignment from the style (left by default)
    Edit,             // single-line edit (CS_PASSWORD, CS_READONLY, CS_NUMBER, CS_MULTILINE)
    Button,           // plain push button
    OwnerDrawButton,  // push button painted by its class (CreateControl supplies it)
    CheckBox,         // automatic check box
    Radio,            // automatic radio button; a group starts at CS_GROUP or after a non-radio
    ComboDropList,    // drop-down list, not editable
    ComboDropDown,    // editable combo box
    ListBox,
    ListView,    // report list (CreateControl supplies the program's list class)
    StaticLine,  // etched separator line
    IpAddress,   // dotted IPv4 address field
    DateTime,    // date/time picker (CS_TIME for the time-of-day variant)
    Slider,
    Tab,
    Progress,
    Custom,  // always supplied by CreateControl
};

// Style bits of a table row.
enum : unsigned {
    CS_NONE = 0,
    CS_HIDDEN = 1u << 0,
    CS_DISABLED = 1u << 1,
    CS_PASSWORD = 1u << 2,  // shows "*" for each character
    CS_READONLY = 1u << 3,
    CS_MULTILINE = 1u << 4,
    CS_NUMBER = 1u << 5,
    CS_RIGHT = 1u << 6,    // right-aligned text
    CS_CENTER = 1u << 7,   // centred text
    CS_DEFAULT = 1u << 8,  // default push button (Enter)
    CS_GROUP = 1u << 9,
    CS_VSCROLL = 1u << 10,
    CS_TIME = 1u << 11,
};

// One row of a control table: position and size in dialog units; text in UTF-8.
struct ControlSpec {
    int id;
    Ctl kind;
    const char* text;
    int x, y, cx, cy;
    unsigned style = CS_NONE;
};

// Window style bits of a dialog template.
enum : unsigned {
    DS_NONE = 0,
    DS_MINIMIZEBOX = 1u << 0,
    DS_MAXIMIZEBOX = 1u << 1,
    DS_SIZABLE = 1u << 2,  // sizing border; without it the size is fixed unless maximised
    DS_CHILD = 1u << 3,    // a page inside another window: no frame, no caption
};

// A dialog resource: caption, size in dialog units, font and control table.
struct DialogTemplate {
    int id;
    const char* caption;  // UTF-8
    int cx, cy;
    const char* fontFace;  // e.g. "MS Shell Dlg"; substituted by fonts.h
    int fontPoints;        // whole points, 8 or 9 usually
    unsigned style;
    const ControlSpec* controls;
    std::size_t controlCount;
};

template <std::size_t N>
constexpr DialogTemplate MakeTemplate(int id, const char* caption, int cx, int cy, const char* face,
                                      int points, unsigned style,
                                      const ControlSpec (&controls)[N]) {
    return DialogTemplate{id, caption, cx, cy, face, points, style, controls, N};
}

// Notification codes passed with a command.
enum class Notify {
    Clicked,     // button, check box, radio
    SelChange,   // combo box, list box, tab
    EditChange,  // edit text changed by the operator
    KillFocus,   // edit lost the focus
    Scroll,      // slider moved
    DateChange,  // date/time picker changed
};

// Size notification types.
inline constexpr int SIZE_RESTORED = 0;
inline constexpr int SIZE_MINIMIZED = 1;
inline constexpr int SIZE_MAXIMIZED = 2;

// Handler of a private message: (wParam, lParam) -> result.
using MessageHandler = std::function<std::intptr_t(std::uintptr_t, std::intptr_t)>;

// Not thread-safe: every member runs on the UI thread, except where said otherwise.
class ZoDialog : public QDialog {
public:
    explicit ZoDialog(const DialogTemplate& tpl, QWidget* parent = nullptr);
    ~ZoDialog() override;
    ZoDialog(const ZoDialog&) = delete;
    ZoDialog& operator=(const ZoDialog&) = delete;

    // Builds the controls and runs OnInitDialog, once; later calls do nothing. 0 on success.
    int Create();
    // Create(), then runs modally through the seam; returns the code given to EndDialog
    // (IDCANCEL when the window was closed otherwise).
    int DoModal();
    // Ends a modal run (or hides a created window) with code. Safe to call more than once.
    void EndDialog(int code);
    int ResultCode() const { return m_endCode; }
    // True once EndDialog ran since the last DoModal began.
    bool HasEnded() const;
    bool IsInitialised() const { return m_initialised; }
    const DialogTemplate& Template() const { return m_template; }

    // Control lookup. Null for an unknown id or before Create().
    QWidget* GetDlgItem(int id) const;
    template <class T>
    T* Item(int id) const {
        return dynamic_cast<T*>(GetDlgItem(id));
    }
    // Every control built from the table, in table order (ids -1 included).
    const std::vector<QWidget*>& Controls() const { return m_controls; }

    // Text and state of controls, as the framework offers them for any kind.
    QString GetDlgItemText(int id) const;
    void SetDlgItemText(int id, const QString& text);
    void SetDlgItemInt(int id, int value);
    // The control's text read as a decimal integer (leading and trailing blanks allowed);
    // 0 with *ok false when it is not one or does not fit.
    int GetDlgItemInt(int id, bool* ok = nullptr) const;
    void EnableDlgItem(int id, bool enable);
    bool IsDlgItemEnabled(int id) const;
    void ShowDlgItem(int id, bool show);
    int IsDlgButtonChecked(int id) const;  // 0 or 1 (2 for a partly checked box)
    void CheckDlgButton(int id, int state);
    // Checks radio id and clears every other radio whose id lies in [first, last].
    void CheckRadioButton(int first, int last, int id);
    // Presses a button as the operator would: nothing happens when it is disabled or hidden.
    // Returns true when the click was delivered.
    bool ClickDlgItem(int id);

    // Pixels of a rectangle given in this dialog's units.
    QRect MapDialogRect(const QRect& dialogUnits) const;
    QRect MapDialogRect(int x, int y, int cx, int cy) const {
        return MapDialogRect(QRect(x, y, cx, cy));
    }

    // Command and message binding (the dialog's message map).
    void BindCommand(int id, Notify code, std::function<void()> handler);
    void BindMessage(unsigned message, MessageHandler handler);
    // Runs the command handler bound to (id, code); false when none is bound.
    bool OnCommand(int id, Notify code);
    // Synchronous call of the handler bound to message, on the calling (UI) thread. 0 when none.
    std::intptr_t SendMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam);

    // Window timers by id: a repeating timer that calls OnTimer(id). Starting an id that runs
    // restarts it with the new period. 0 on success.
    int SetTimer(int id, int periodMs);
    int KillTimer(int id);
    bool IsTimerRunning(int id) const;

protected:
    // Supplies the widget for a table row, or null for the standard widget of its kind.
    // pixels is the row's rectangle already converted.
    virtual QWidget* CreateControl(const ControlSpec& spec, QWidget* parent, const QRect& pixels);
    // After the controls exist; the return value is kept for the caller's information.
    virtual bool OnInitDialog() { return true; }
    virtual void OnOK() { EndDialog(IDOK); }          // Enter, default button
    virtual void OnCancel() { EndDialog(IDCANCEL); }  // Esc
    virtual void OnClose() { OnCancel(); }            // the frame's close box
    virtual void OnSize(int type, int cx, int cy) {}
    virtual void OnTimer(int id) {}

    // QDialog plumbing routed to the virtuals above.
    void accept() override;
    void reject() override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QWidget* BuildStandard(const ControlSpec& spec, QWidget* parent, const QRect& pixels);
    void WireNotifications(const ControlSpec& spec, QWidget* widget);
    void JoinRadioGroup(QAbstractButton* radio);

    DialogTemplate m_template;
    bool m_built = false;
    bool m_initialised = false;
    bool m_ending = false;
    bool m_inClose = false;
    int m_endCode = IDCANCEL;
    int m_baseX = 7;  // dialog base units of the template font
    int m_baseY = 15;
    std::vector<QWidget*> m_controls;
    std::map<int, QWidget*> m_byId;
    std::map<std::pair<int, Notify>, std::function<void()>> m_commands;
    std::map<unsigned, MessageHandler> m_messages;
    std::map<int, QTimer*> m_timers;
    // Radio groups of the table: an operator's click checks its radio and clears the rest of
    // its group; CheckDlgButton sets one radio only, as the dialog manager does.
    std::vector<std::vector<QAbstractButton*>> m_radioGroups;
};

// Sets the character an edit shows for each character of its text, as a password edit does;
// a null character shows the text in clear.
void SetPasswordChar(QLineEdit* edit, QChar ch);

}  // namespace zo
