// Dialog base of every window of the program: builds its widgets from a control table laid out
// in dialog units, finds controls by id, binds commands and private messages, runs modally
// through the operator seam (uiseam.h) and keeps window timers by id.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QDialog>
#include <QRect>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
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
    Frame,   // static frame: the place a child page is put in (childpage.h)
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
    CS_FLOAT = 1u << 12,  // edit: typed characters limited to a decimal number (CEditEx)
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

// An RGB colour as 0xRRGGBB.
constexpr unsigned Rgb(int r, int g, int b) {
    return (static_cast<unsigned>(r & 0xFF) << 16) | (static_cast<unsigned>(g & 0xFF) << 8) |
           static_cast<unsigned>(b & 0xFF);
}

// Skin of one owner-drawn control of a table, by id: the dialog base builds the skinned
// widget for that id and applies it (ZoDialog::SetSkins).
enum class SkinKind {
    Color,    // ColorButton: rounded face and text colours
    Picture,  // CPicButton: image beside or instead of the caption, background colour
    Slider,   // CustomSlider
};
// Whether a picture button draws its caption.
enum class Caption {
    Shown,         // beside the image
    Hidden,        // image only; the caption still names the button for screen readers
    WithoutImage,  // only while the image could not be read
};

struct ControlSkin {
    int id;
    SkinKind kind;
    unsigned face;         // colour button: face; picture button: background (Rgb)
    unsigned text;         // colour button: caption colour
    int cornerW, cornerH;  // colour button: corner ellipse
    const char* image;     // picture button: path as the program names it, or null
    Caption caption;       // picture button
};

constexpr ControlSkin ColorButtonSkin(int id, unsigned face, unsigned text = Rgb(255, 255, 255),
                                      int cornerW = 20, int cornerH = 20) {
    return ControlSkin{id, SkinKind::Color, face, text, cornerW, cornerH, nullptr, Caption::Shown};
}
constexpr ControlSkin PictureButtonSkin(int id, const char* image, Caption caption = Caption::Shown,
                                        unsigned back = Rgb(192, 192, 192)) {
    return ControlSkin{id, SkinKind::Picture, back, 0, 0, 0, image, caption};
}
constexpr ControlSkin SliderSkin(int id) {
    return ControlSkin{id, SkinKind::Slider, 0, 0, 0, 0, nullptr, Caption::Shown};
}

// Runs for a skin whose image could not be read (the dialog logs it under its own name).
using SkinImageFailure = std::function<void(const ControlSkin&)>;

// Hours and minutes of a period shown in two time pickers ("HH:MM-HH:MM" as text).
struct TimeRange {
    int startHour = 0;
    int startMinute = 0;
    int endHour = 0;
    int endMinute = 0;
    bool operator==(const TimeRange&) const = default;
};
// "HH:MM-HH:MM", zero-padded.
QString FormatTimeRange(const TimeRange& range);
// Reads "H:MM-H:MM" (blanks around the parts allowed; hours 0-23, minutes 0-59). 0, or -1 when
// text is not such a period (range unchanged then).
int ParseTimeRange(const QString& text, TimeRange* range);

// The number at the start of text as C's atof reads it, in any locale ("1.5x" is 1.5); 0 with
// *ok false when text does not start with a number.
double ReadFloat(const QString& text, bool* ok = nullptr);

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

    // --- Skins ---
    // Skins by control id: for those ids the base builds a ColorButton, CPicButton or
    // CustomSlider (unless CreateControl supplies the widget), applies the colours, and loads
    // the images once every control exists, before OnInitDialog; onImageFail runs for each
    // image that could not be read. Call before Create (in the constructor); the table must
    // outlive the dialog.
    template <std::size_t N>
    void SetSkins(const ControlSkin (&skins)[N], SkinImageFailure onImageFail = nullptr) {
        SetSkins(skins, N, std::move(onImageFail));
    }
    void SetSkins(const ControlSkin* skins, std::size_t count, SkinImageFailure onImageFail);

    // --- Password "eye" ---
    // A click on button eyeId shows edit editId in clear; after periodMs timer timerId masks it
    // with '*' again and stops. A click while it shows changes nothing. The eye's command and
    // the timer belong to the helper (the timer does not reach OnTimer).
    void AddPasswordEye(int eyeId, int editId, int timerId, int periodMs = 1000);
    bool IsPasswordShown(int editId) const;

    // --- Lists: combo boxes, list boxes and tab controls ---
    // Appends text; its index, or -1 when id is no list.
    int AddString(int id, const QString& text);
    // Removes entry index; the number left, or -1 when there is no such entry.
    int DeleteString(int id, int index);
    void ResetContent(int id);
    // Replaces the entries of a combo box or list box with choices.
    void SetChoices(int id, const QStringList& choices);
    int GetCount(int id) const;
    QString GetItemText(int id, int index) const;
    // Selected index, -1 for none.
    int GetCurSel(int id) const;
    // Selects index (-1: none) without sending the selection command, as a program's own
    // change is no operator's; index, or -1 when it does not exist.
    int SetCurSel(int id, int index);
    // Inserts a tab titled text at index (at the end when index is out of range); its index.
    int InsertTab(int id, int index, const QString& text);

    // --- Sliders and progress bars ---
    void SetRange(int id, int min, int max);
    void SetPos(int id, int pos);
    int GetPos(int id) const;
    // Slider tick marks every freq positions (0: none).
    void SetTicFreq(int id, int freq);

    // --- Date and time pickers ---
    // Set without sending the change command. An invalid value leaves the picker as it is.
    void SetDlgItemTime(int id, const QDateTime& value);
    QDateTime GetDlgItemTime(int id) const;
    // Today's date with hour and minute, seconds 0.
    void SetDlgItemHourMinute(int id, int hour, int minute);
    // The period of two time pickers.
    void SetTimeRange(int startId, int endId, const TimeRange& range);
    TimeRange GetTimeRange(int startId, int endId) const;

    // --- Decimal number edits ---
    // The value with decimals places ("%.2f" for 2).
    void SetDlgItemFloat(int id, double value, int decimals = 2);
    // ReadFloat of the control's text.
    double GetDlgItemFloat(int id, bool* ok = nullptr) const;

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

    // Skinned widget of spec when skins hold its id (colours applied, no image yet), else null.
    // For a CreateControl that supplies the rest of its widgets itself.
    template <std::size_t N>
    static QWidget* CreateSkinned(const ControlSkin (&skins)[N], const ControlSpec& spec,
                                  QWidget* parent) {
        return CreateForSkin(FindSkin(skins, N, spec.id), spec, parent);
    }
    // The widget of one skin (null for none), colours applied.
    static QWidget* CreateForSkin(const ControlSkin* skin, const ControlSpec& spec,
                                  QWidget* parent);
    static const ControlSkin* FindSkin(const ControlSkin* skins, std::size_t count, int id);
    // Loads the images of the picture buttons of skins in table order; onImageFail runs for
    // each one that could not be read. Returns the number of failures.
    template <std::size_t N>
    int LoadSkinImages(const ControlSkin (&skins)[N], const SkinImageFailure& onImageFail) {
        return LoadSkinImages(skins, N, onImageFail);
    }
    int LoadSkinImages(const ControlSkin* skins, std::size_t count,
                       const SkinImageFailure& onImageFail);

    // QDialog plumbing routed to the virtuals above.
    void accept() override;
    void reject() override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

    // Grows or wraps controls whose caption would be cut. Create runs it after OnInitDialog; a
    // dialog whose sizes follow from its fitted captions may run it first itself, as a second run
    // changes nothing.
    void FitCaptions();
    // Lays the controls ids (one row, left to right) out anew for their captions: each label or
    // button as wide as its caption needs at least, each control at least gapPixels right of the
    // one before, none moved left. Nothing moves when the row would pass the window's edge.
    void FlowRow(std::initializer_list<int> ids, int gapPixels);

private:
    QWidget* BuildStandard(const ControlSpec& spec, QWidget* parent, const QRect& pixels);
    void WireNotifications(const ControlSpec& spec, QWidget* widget);
    void JoinRadioGroup(QAbstractButton* radio);
    // Accessible names from the table's labels and captions, and the tab order of the table.
    void NameAndOrder(const std::vector<std::pair<std::size_t, QWidget*>>& built);
    void TimerFired(int id);

    struct PasswordEye {
        int editId;
        int timerId;
        int periodMs;
        bool shown;
    };

    DialogTemplate m_template;  // caption and texts in the interface's language (language.h)
    std::vector<ControlSpec> m_shownControls;
    std::vector<bool> m_translated;  // by table row: its text is shown in another form
    std::vector<QByteArray> m_shownTexts;  // UTF-8 behind m_template's caption and texts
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
    const ControlSkin* m_skins = nullptr;
    std::size_t m_skinCount = 0;
    SkinImageFailure m_onSkinImageFail;
    std::map<int, PasswordEye> m_eyes;  // by eye button id
    int m_quiet = 0;                    // > 0 while the program changes a selection itself
    // Radio groups of the table: an operator's click checks its radio and clears the rest of
    // its group; CheckDlgButton sets one radio only, as the dialog manager does.
    std::vector<std::vector<QAbstractButton*>> m_radioGroups;
    std::vector<QObject*> m_radioKeys;  // by group: its Tab stop and arrow keys (children of this)
};

// Sets the character an edit shows for each character of its text, as a password edit does;
// a null character shows the text in clear.
void SetPasswordChar(QLineEdit* edit, QChar ch);

}  // namespace zo
