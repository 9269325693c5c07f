// Dialog base: widgets from a control table, lookup by id, message map, timers, modal runs.
#include "platform/dialog.h"
#include "platform/language.h"
#include "platform/textfit.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QResizeEvent>
#include <QSlider>
#include <QTabBar>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>

#include "platform/accessible.h"
#include "platform/fonts.h"
#include "platform/ipaddress.h"
#include "platform/skin.h"
#include "platform/sysinfo.h"
#include "platform/uiseam.h"

namespace zo {

namespace {

// Builds a dialog's widgets from a control table and lets the program work on them by control id.
// The constructor translates the table's texts, Create turns each row into a widget, wires its
// signals, names it for screen readers and then runs OnInitDialog, and FitCaptions makes room for
// captions at the end. What the operator does reaches the program through OnCommand, which looks
// up the handler bound to an id and a notification. The by-id getters and setters share one id
// map, and a counter, m_quiet, holds back notifications from several controls while the program
// itself changes them.
const char* kIdProperty = "zoControlId";
// Set on a control whose caption is shown translated, not as the table writes it.
const char* kTranslatedProperty = "zoTranslated";

// Dialog base units of a template font: average character width and line height in pixels.
void BaseUnits(int points, int* x, int* y) {
    // Sizes above 9 points scale the 9-point cell of 7 by 15, rounded to the nearest pixel: 11
    // points give (77 + 4) / 9 = 9 wide and (165 + 4) / 9 = 18 high.
    if (points <= 8) {
        *x = 6;
        *y = 13;
    } else if (points == 9) {
        *x = 7;
        *y = 15;
    } else {
        *x = (points * 7 + 4) / 9;
        *y = (points * 15 + 4) / 9;
    }
}

// Caption text without its mnemonic markers ("&Save" reads "Save", "&&" one "&").
QString StripMnemonic(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Skipping the marker and then copying what follows handles both forms: in "&&" the second
        // ampersand is the one copied. A lone ampersand at the very end has nothing after it and
        // stays.
        if (text[i] == QLatin1Char('&') && i + 1 < text.size()) ++i;
        out += text[i];
    }
    return out;
}

bool TakesLabel(Ctl kind) {
    switch (kind) {
        case Ctl::Edit:
        case Ctl::IpAddress:
        case Ctl::ComboDropList:
        case Ctl::ComboDropDown:
        case Ctl::DateTime:
        case Ctl::ListBox:
        case Ctl::Slider:
            return true;
        default:
            return false;
    }
}

bool IsButtonKind(Ctl kind) {
    return kind == Ctl::Button || kind == Ctl::OwnerDrawButton || kind == Ctl::CheckBox ||
           kind == Ctl::Radio;
}

// A static text that can name a control: one with a word in it, not a "~" or "-" between two
// fields.
bool IsNamingLabel(const ControlSpec& l) {
    if (l.kind != Ctl::Text || !l.text) return false;
    const QString text = QString::fromUtf8(l.text);
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetterOrNumber(); });
}

// Row of the label that names row i of the table: the nearest preceding static text on the same
// row to its left, else the previous row when that is a static text. -1 when none.
int LabelRowFor(const ControlSpec* table, std::size_t i) {
    // Three searches in falling order of trust: a label to the left on the same row, the table row
    // just before wherever it lies, and last a label above. The order matters, since a heading
    // above would otherwise win over the field's own label.
    const ControlSpec& c = table[i];
    // A combo box's table height holds its drop-down list; its row is one edit line.
    const bool combo = c.kind == Ctl::ComboDropList || c.kind == Ctl::ComboDropDown;
    const int top = c.y;
    // Capped at 14 units, since a tall drop-down area would overlap the labels of the rows below
    // and could pick one of them.
    const int bottom = c.y + (combo ? qMin(c.cy, 14) : c.cy);
    for (std::size_t j = i; j-- > 0;) {
        const ControlSpec& l = table[j];
        if (!IsNamingLabel(l)) continue;
        // Two rows count as the same when their vertical spans overlap, so a label set a few units
        // lower than its edit still matches. Walking backwards from i makes the label latest in
        // the table win.
        if (l.x < c.x && l.y < bottom && top < l.y + l.cy) return static_cast<int>(j);
    }
    if (i > 0 && IsNamingLabel(table[i - 1])) return static_cast<int>(i - 1);
    // A label right above it, over the same columns (a list under its heading).
    for (std::size_t j = i; j-- > 0;) {
        const ControlSpec& l = table[j];
        if (!IsNamingLabel(l)) continue;
        const int gap = c.y - (l.y + l.cy);
        // The gap may be 0 to 8 units and the columns must overlap. A label at y 10 with height 8
        // names a list at y 20, as the gap is 2; a list at y 30 leaves a gap of 12 and gets no
        // name from it.
        if (gap >= 0 && gap <= 8 && l.x < c.x + c.cx && c.x < l.x + l.cx) return static_cast<int>(j);
    }
    return -1;
}

// A caption of dots alone ("...", "…"): a browse button, which says nothing by itself.
bool IsEllipsisCaption(const char* text) {
    if (!text || !*text) return false;
    const QString t = QString::fromUtf8(text).trimmed();
    return !t.isEmpty() && std::all_of(t.begin(), t.end(), [](QChar c) {
        return c == QLatin1Char('.') || c == QChar(0x2026);
    });
}

// Right wins over centre when a style carries both.
Qt::Alignment TextAlignment(unsigned style) {
    if (style & CS_RIGHT) return Qt::AlignRight | Qt::AlignVCenter;
    if (style & CS_CENTER) return Qt::AlignHCenter | Qt::AlignVCenter;
    return Qt::AlignLeft | Qt::AlignVCenter;
}

}  // namespace

// Keeps its own copy of the table with the shown texts in place of the sources, so the caller's
// table is not changed. Widgets are not made here but in Create, because that calls virtual
// methods a subclass overrides.
ZoDialog::ZoDialog(const DialogTemplate& tpl, QWidget* parent) : QDialog(parent), m_template(tpl) {
    // The table's texts are the Chinese sources; the dialog is built from their shown form, so
    // every window, its controls and its subclasses' own widgets speak the chosen language.
    m_shownTexts.reserve(tpl.controlCount + 1);
    // Slot 0 holds the window caption and slot i + 1 the text of control i. A control without text
    // gets an empty entry as well, which keeps the two lists in step.
    m_shownTexts.push_back(tpl.caption ? Tr(tpl.caption).toUtf8() : QByteArray());
    m_shownControls.assign(tpl.controls, tpl.controls + tpl.controlCount);
    m_translated.assign(tpl.controlCount, false);
    for (ControlSpec& spec : m_shownControls) {
        m_shownTexts.push_back(spec.text && *spec.text ? Tr(spec.text).toUtf8() : QByteArray());
    }
    // m_template points into the byte arrays of m_shownTexts, so those must live unchanged as long
    // as the dialog. The pointers are taken only after the list has been filled.
    if (tpl.caption) m_template.caption = m_shownTexts[0].constData();
    for (std::size_t i = 0; i < m_shownControls.size(); ++i) {
        if (m_shownControls[i].text && *m_shownControls[i].text) {
            // A text counts as translated only when its shown form differs from the source;
            // FitCaptions treats such controls differently.
            m_translated[i] = m_shownTexts[i + 1] != QByteArray(m_shownControls[i].text);
            m_shownControls[i].text = m_shownTexts[i + 1].constData();
        }
    }
    m_template.controls = m_shownControls.data();
    BaseUnits(tpl.fontPoints, &m_baseX, &m_baseY);
    Qt::WindowFlags flags;
    // A page inside another window must be a plain widget; with the dialog flags it would open as
    // a window of its own.
    if (tpl.style & DS_CHILD) {
        flags = Qt::Widget;
    } else {
        flags = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint;
        if (tpl.style & DS_MINIMIZEBOX) flags |= Qt::WindowMinimizeButtonHint;
        if (tpl.style & DS_MAXIMIZEBOX) flags |= Qt::WindowMaximizeButtonHint;
    }
    setWindowFlags(flags);
    setSizeGripEnabled(false);
    if (m_template.caption) setWindowTitle(QString::fromUtf8(m_template.caption));
}

ZoDialog::~ZoDialog() {
    for (auto& [id, timer] : m_timers) timer->stop();
    // The controls are destroyed after this dialog's part of the object: a signal they send on
    // the way (an edit losing the focus says its editing finished) must not reach it.
    for (QObject* child : findChildren<QObject*>()) QObject::disconnect(child, nullptr, this, nullptr);
}

// Horizontal units are quarters of the base width and vertical ones eighths of the base height.
// The edges are converted, not the size, so neighbours still touch after rounding: with a base
// width of 7, x 5 and width 5 give 8 to 17, and a control at x 10 starts at 17. Converting the
// width alone would give 8 pixels and leave a gap.
QRect ZoDialog::MapDialogRect(const QRect& du) const {
    const int left = du.x() * m_baseX / 4;
    const int top = du.y() * m_baseY / 8;
    const int right = (du.x() + du.width()) * m_baseX / 4;
    const int bottom = (du.y() + du.height()) * m_baseY / 8;
    return QRect(left, top, right - left, bottom - top);
}

// Builds the controls once; later calls return 0 and change nothing. The flag is set before the
// work, so a call of Create from within OnInitDialog does not build a second set.
int ZoDialog::Create() {
    if (m_built) return 0;
    m_built = true;
    InstallAccessibleFactories();
    setFont(MakeFont(m_template.fontFace ? m_template.fontFace : "MS Shell Dlg",
                     m_template.fontPoints * 10));
    const QRect client = MapDialogRect(0, 0, m_template.cx, m_template.cy);
    resize(client.size());
    // A window the operator cannot resize is pinned to the table's size. Child pages are left out
    // because their host sets their geometry.
    if (!(m_template.style & DS_SIZABLE) && !(m_template.style & DS_MAXIMIZEBOX) &&
        !(m_template.style & DS_CHILD)) {
        setFixedSize(client.size());
    }
    bool previousWasRadio = false;
    std::vector<std::pair<std::size_t, QWidget*>> built;
    for (std::size_t i = 0; i < m_template.controlCount; ++i) {
        const ControlSpec& spec = m_template.controls[i];
        const QRect px = MapDialogRect(spec.x, spec.y, spec.cx, spec.cy);
        // Three makers are asked in turn: the subclass, the skin table, then the standard widgets.
        // The first widget wins, and a row for which all three give null is left out of the
        // dialog.
        QWidget* w = CreateControl(spec, this, px);
        if (!w) w = CreateForSkin(FindSkin(m_skins, m_skinCount, spec.id), spec, this);
        if (!w) w = BuildStandard(spec, this, px);
        if (!w) continue;
        built.emplace_back(i, w);
        if (w->parentWidget() != this) w->setParent(this);
        // Every control keeps the template font unless it chose its own, so a font given to the
        // window later does not spread to its controls.
        if (!w->testAttribute(Qt::WA_SetFont)) w->setFont(font());
        const bool isRadio = spec.kind == Ctl::Radio;
        if (auto* radio = isRadio ? dynamic_cast<QAbstractButton*>(w) : nullptr) {
            // A new group starts at a radio that follows another kind of control, at one marked
            // CS_GROUP, and at the first radio of the table. Other radios join the group opened
            // last, so the order of the table's rows decides the groups.
            if (!previousWasRadio || (spec.style & CS_GROUP) || m_radioGroups.empty()) {
                m_radioGroups.emplace_back();
            }
            JoinRadioGroup(radio);
        }
        previousWasRadio = isRadio;
        QRect geometry = px;
        if (spec.kind == Ctl::ComboDropList || spec.kind == Ctl::ComboDropDown) {
            // A combo box's table height includes its drop-down list; the box itself is one
            // edit line high.
            geometry.setHeight(qMin(px.height(), MapDialogRect(0, 0, 0, 14).height()));
        }
        w->setGeometry(geometry);
        w->setProperty(kIdProperty, spec.id);
        if (m_translated[i]) w->setProperty(kTranslatedProperty, true);
        if (auto* b = dynamic_cast<QPushButton*>(w)) {
            b->setAutoDefault(false);
            b->setDefault((spec.style & CS_DEFAULT) != 0);
        }
        if (spec.style & CS_DISABLED) w->setEnabled(false);
        w->setVisible(!(spec.style & CS_HIDDEN));
        m_controls.push_back(w);
        // Static controls share one id and so cannot be looked up by it. For any other id used
        // twice the first control stays in the map, as emplace does not replace an entry.
        if (spec.id != IDC_STATIC) m_byId.emplace(spec.id, w);
        // Wired after the widget has its first text and state, so building it sends no commands to
        // the program.
        WireNotifications(spec, w);
    }
    // Runs after the loop because the images are put on buttons found by their id.
    if (m_skins) LoadSkinImages(m_skins, m_skinCount, m_onSkinImageFail);
    NameAndOrder(built);
    // From here on resize events are passed to OnSize, including those that OnInitDialog causes.
    // Earlier ones would reach a subclass whose controls are not there yet.
    m_initialised = true;
    OnInitDialog();
    // Comes after OnInitDialog, so that captions and positions set there are the ones measured.
    FitCaptions();
    return 0;
}

void ZoDialog::FitCaptions() {
    // A translated caption can be longer than the table's source: the control grows into free
    // room beside it (to the left for right-aligned text), else a label wraps when its height
    // holds the lines and a picture button spreads its caption over the face right of its image
    // (CPicButton::CaptionFitAt); nothing is moved over another control.
    const QRect client(QPoint(0, 0), size());
    // A window that resizes scales its controls but not their fonts: a control grown for a
    // translated caption gets up to a tenth more where that is free, so the window can shrink
    // about as far as with the source texts.
    const bool resizes = (m_template.style & (DS_SIZABLE | DS_MAXIMIZEBOX)) != 0;
    for (QWidget* w : m_controls) {
        const int need = CaptionWidth(w);
        // No need means a control without a caption of its own. One whose caption already fits
        // keeps its geometry.
        if (need <= 0 || CaptionRoom(w) >= need) continue;
        // A translated caption that its control shows whole as it stands (a picture button's
        // spread over the face) keeps the table's size, so a row of buttons stays even.
        const bool translated = w->property(kTranslatedProperty).toBool();
        if (translated && CaptionFits(w)) continue;
        const QRect at = w->geometry();
        auto* label = qobject_cast<QLabel*>(w);
        const bool growLeft = label && (label->alignment() & Qt::AlignRight);
        const auto grownTo = [&](int width) {
            QRect grown = at;
            if (growLeft) {
                // Keeps the right edge in place. QRect::right() is the last pixel inside, hence
                // the + 1: a label from 100 to 149 grown to 60 pixels starts at 149 + 1 - 60 = 90.
                grown.setLeft(at.right() + 1 - width);
            } else {
                grown.setWidth(width);
            }
            return grown;
        };
        const auto isFree = [&](const QRect& grown) {
            // The grown control must stay inside the window, measured at the size it has now.
            if (!client.contains(grown)) return false;
            for (QWidget* other : m_controls) {
                if (other == w) continue;  // hidden ones too: they may be shown later
                const QRect o = other->geometry();
                // A group box or frame around the control is no obstacle, nor is one it lies on.
                if (o.contains(at) || at.contains(o)) continue;
                // The test uses the positions at this moment, so controls grown earlier in the
                // loop already take up their new room; the order of the table decides who gets a
                // shared gap.
                if (o.intersects(grown)) return false;
            }
            return true;
        };
        int width = at.width();
        while (CaptionRoom(w, width) < need && width < client.width()) ++width;
        // The loop above stops at the window's width even when the caption needs more, so width
        // here may still be too small for the whole text.
        bool free = isFree(grownTo(width));
        if (free && resizes && translated) {
            // Tries a tenth more, rounded up, and goes down pixel by pixel to the widest size that
            // is free: for 95 pixels it starts at (1045 + 9) / 10 = 105 and ends at 96. If none is
            // free, the width that just fits stays.
            for (int wide = (width * 11 + 9) / 10; wide > width; --wide) {
                if (isFree(grownTo(wide))) {
                    width = wide;
                    break;
                }
            }
        }
        if (free) {
            w->setGeometry(grownTo(width));
        } else if (label) {
            label->setWordWrap(true);
            // Wrapping is taken back when the wrapped lines would be higher than the label, since
            // the lower lines would then be cut.
            if (label->heightForWidth(at.width()) > at.height()) label->setWordWrap(false);
        }
    }
}

// Lays out the named controls as one row from left to right, in the order of ids: each gets at
// least the width of its caption and is pushed right when it comes closer than the gap to the one
// before. With a gap of 6, a control at 10 widened to 70 pixels ends at 80, and a next one at 65
// moves to 86. None is moved left, and unknown ids are skipped.
void ZoDialog::FlowRow(std::initializer_list<int> ids, int gapPixels) {
    std::vector<std::pair<QWidget*, QRect>> placed;
    int right = -1;
    for (int id : ids) {
        QWidget* w = GetDlgItem(id);
        if (!w) continue;
        QRect at = w->geometry();
        at.setWidth(std::max(at.width(), CaptionWidth(w)));
        if (right >= 0 && at.left() < right + gapPixels) at.moveLeft(right + gapPixels);
        right = at.right() + 1;
        placed.emplace_back(w, at);
    }
    // The new places are only collected until here, so a row that would run past the window's edge
    // leaves the controls where they were.
    if (right > width()) return;
    for (const auto& [w, at] : placed) w->setGeometry(at);
}

// Hook for subclasses: a widget returned here is used in place of the skinned or standard one, and
// null leaves the choice to those.
QWidget* ZoDialog::CreateControl(const ControlSpec&, QWidget*, const QRect&) {
    return nullptr;
}

// Makes the plain Qt widget for a row of the table. The parent owns it; id, geometry, font and the
// hidden and disabled states are set by Create afterwards.
QWidget* ZoDialog::BuildStandard(const ControlSpec& spec, QWidget* parent, const QRect&) {
    const QString text = spec.text ? QString::fromUtf8(spec.text) : QString();
    switch (spec.kind) {
        case Ctl::GroupBox: {
            auto* g = new QGroupBox(text, parent);
            // The title sits on the frame's top line, as group boxes of dialogs are drawn.
            g->setStyleSheet(QStringLiteral(
                "QGroupBox { border: 1px solid #c8c8c8; border-radius: 3px; margin-top: 0.55em; }"
                "QGroupBox::title { subcontrol-origin: margin; left: 7px; padding: 0 3px; }"));
            // A group box is a sibling of the controls it surrounds, not their parent, and may lie
            // above them. Letting the mouse through keeps those controls clickable.
            g->setAttribute(Qt::WA_TransparentForMouseEvents);
            return g;
        }
        case Ctl::Text: {
            auto* l = new QLabel(text, parent);
            l->setAlignment(TextAlignment(spec.style));
            // Without this QLabel guesses the format, and a text that looks like markup would be
            // rendered instead of shown as written.
            l->setTextFormat(Qt::PlainText);
            if (spec.style & CS_MULTILINE) l->setWordWrap(true);
            return l;
        }
        case Ctl::Edit: {
            if (spec.style & CS_MULTILINE) {
                auto* e = new QPlainTextEdit(text, parent);
                e->setReadOnly(spec.style & CS_READONLY);
                return e;
            }
            QLineEdit* e = (spec.style & CS_FLOAT) ? new CEditEx(parent) : new QLineEdit(parent);
            e->setText(text);
            if (spec.style & CS_PASSWORD) SetPasswordChar(e, QLatin1Char('*'));
            if (spec.style & CS_READONLY) e->setReadOnly(true);
            if (spec.style & CS_NUMBER) {
                // Stops other characters from being typed or pasted. It does not check what the
                // program puts in with setText, and an empty field is accepted, so readers must
                // still handle that.
                e->setValidator(new QRegularExpressionValidator(
                    QRegularExpression(QStringLiteral("[0-9]*")), e));
            }
            if (spec.style & CS_RIGHT) e->setAlignment(Qt::AlignRight);
            if (spec.style & CS_CENTER) e->setAlignment(Qt::AlignHCenter);
            return e;
        }
        case Ctl::Button:
        case Ctl::OwnerDrawButton:
            return new QPushButton(text, parent);
        case Ctl::CheckBox:
            return new QCheckBox(text, parent);
        case Ctl::Radio:
            return new QRadioButton(text, parent);
        case Ctl::ComboDropList:
        case Ctl::ComboDropDown: {
            auto* c = new QComboBox(parent);
            c->setEditable(spec.kind == Ctl::ComboDropDown);
            return c;
        }
        case Ctl::ListBox:
            return new QListWidget(parent);
        case Ctl::ListView: {
            auto* t = new QTreeWidget(parent);
            t->setRootIsDecorated(false);
            return t;
        }
        case Ctl::StaticLine: {
            auto* f = new QFrame(parent);
            // A line is drawn along its longer side; one as wide as it is high becomes vertical.
            f->setFrameShape(spec.cx <= spec.cy ? QFrame::VLine : QFrame::HLine);
            f->setFrameShadow(QFrame::Sunken);
            return f;
        }
        case Ctl::IpAddress: {
            auto* ip = new CIpAddressCtrl(parent);
            if (!text.isEmpty()) ip->SetAddress(text);
            return ip;
        }
        case Ctl::DateTime: {
            // The cast gives both branches of the conditional the common base type, as QTimeEdit
            // and QDateEdit are unrelated to each other.
            QDateTimeEdit* d = (spec.style & CS_TIME)
                                   ? static_cast<QDateTimeEdit*>(new QTimeEdit(parent))
                                   : new QDateEdit(parent);
            // The short date and the time of a Chinese Windows PC.
            if (spec.style & CS_TIME) {
                d->setDisplayFormat(QStringLiteral("H:mm:ss"));
            } else {
                d->setDisplayFormat(QStringLiteral("yyyy/M/d"));
                d->setCalendarPopup(true);
            }
            d->setDateTime(QDateTime::currentDateTime());
            return d;
        }
        case Ctl::Slider:
            return new QSlider(Qt::Horizontal, parent);
        case Ctl::Tab: {
            auto* t = new QTabBar(parent);
            t->setDrawBase(true);
            return t;
        }
        case Ctl::Progress: {
            auto* p = new QProgressBar(parent);
            p->setTextVisible(false);
            return p;
        }
        case Ctl::Frame: {
            auto* f = new QFrame(parent);
            f->setFrameShape(QFrame::NoFrame);
            return f;
        }
        // A custom control has no standard form: it must come from CreateControl or from a skin,
        // or Create leaves the row out.
        case Ctl::Custom:
            return nullptr;
    }
    return nullptr;
}

// Connects the one signal set that fits the widget's class, so a widget from CreateControl is
// wired by what it is and not by the kind in its table row. A class none of the branches knows
// sends no commands. The id is captured by value, since the table row is not needed later.
void ZoDialog::WireNotifications(const ControlSpec& spec, QWidget* w) {
    const int id = spec.id;
    if (auto* ip = dynamic_cast<CIpAddressCtrl*>(w)) {
        ip->SetChangeHandler([this, id] { OnCommand(id, Notify::EditChange); });
    } else if (auto* b = dynamic_cast<QAbstractButton*>(w)) {
        QObject::connect(b, &QAbstractButton::clicked, this, [this, id] {
            // A bound handler replaces the default action completely. Only when none is bound do
            // IDOK and IDCANCEL fall through to OnOK and OnCancel.
            if (OnCommand(id, Notify::Clicked)) return;
            if (id == IDOK) OnOK();
            if (id == IDCANCEL) OnCancel();
        });
    } else if (auto* c = dynamic_cast<QComboBox*>(w)) {
        // This signal comes only when the operator picks an entry, so SetCurSel on a combo box
        // does not run the handler.
        QObject::connect(c, &QComboBox::activated, this,
                         [this, id](int) { OnCommand(id, Notify::SelChange); });
        if (c->isEditable()) {
            QObject::connect(c, &QComboBox::editTextChanged, this,
                             [this, id](const QString&) { OnCommand(id, Notify::EditChange); });
        }
    } else if (auto* e = dynamic_cast<QLineEdit*>(w)) {
        // textEdited is silent for setText, so a handler may write the field through
        // SetDlgItemText without being called again.
        QObject::connect(e, &QLineEdit::textEdited, this,
                         [this, id](const QString&) { OnCommand(id, Notify::EditChange); });
        // Sent when the edit loses the focus and also when Enter is pressed in it, so the handler
        // can run while the focus is still there.
        QObject::connect(e, &QLineEdit::editingFinished, this,
                         [this, id] { OnCommand(id, Notify::KillFocus); });
    } else if (auto* pe = dynamic_cast<QPlainTextEdit*>(w)) {
        // Unlike the single-line edit, this reports the program's own changes too; a handler that
        // sets the text of its own control calls itself again.
        QObject::connect(pe, &QPlainTextEdit::textChanged, this,
                         [this, id] { OnCommand(id, Notify::EditChange); });
    } else if (auto* s = dynamic_cast<QSlider*>(w)) {
        // Sent for SetPos as well as for the operator's moves, whenever the value really changes.
        QObject::connect(s, &QSlider::valueChanged, this,
                         [this, id](int) { OnCommand(id, Notify::Scroll); });
    } else if (auto* d = dynamic_cast<QDateTimeEdit*>(w)) {
        QObject::connect(d, &QDateTimeEdit::dateTimeChanged, this, [this, id](const QDateTime&) {
            // These widgets have one signal for both the operator's and the program's changes, so
            // the setters raise m_quiet around their own.
            if (!m_quiet) OnCommand(id, Notify::DateChange);
        });
    } else if (auto* t = dynamic_cast<QTabBar*>(w)) {
        QObject::connect(t, &QTabBar::currentChanged, this, [this, id](int) {
            if (!m_quiet) OnCommand(id, Notify::SelChange);
        });
    } else if (auto* l = dynamic_cast<QListWidget*>(w)) {
        QObject::connect(l, &QListWidget::currentRowChanged, this, [this, id](int) {
            if (!m_quiet) OnCommand(id, Notify::SelChange);
        });
    }
}

namespace {

// A radio group of a table, as a dialog manager keeps it: one Tab stop (the checked radio, or
// the first one that can take the focus), the arrow keys move to the next or previous radio of
// the group, round at the ends, and check it as a click would. The buttons also join a
// QButtonGroup, so that they stay radio buttons to Qt and to screen readers; it is not exclusive:
// the program sets single radios, as the dialog manager lets it.
class RadioGroupKeys : public QObject {
public:
    explicit RadioGroupKeys(QWidget* dialog) : QObject(dialog), m_group(new QButtonGroup(this)) {
        // Qt does not let the checked button of an exclusive group be unchecked by hand. Switching
        // that off lets CheckDlgButton and JoinRadioGroup set each radio separately.
        m_group->setExclusive(false);
    }

    void Add(QAbstractButton* radio) {
        m_buttons.push_back(radio);
        m_group->addButton(radio);
        radio->installEventFilter(this);
        QObject::connect(radio, &QAbstractButton::toggled, this, [this] { UpdateTabStop(); });
        UpdateTabStop();
    }

    // Gives Tab focus to at most one radio of the group and click focus to the rest. A checked
    // radio that is disabled or hidden is passed over, so the group stays reachable by keyboard
    // while one of its radios is usable.
    void UpdateTabStop() {
        QAbstractButton* stop = nullptr;
        for (QAbstractButton* b : m_buttons) {
            if (b->isChecked() && Reachable(b)) {
                stop = b;
                break;
            }
        }
        for (QAbstractButton* b : m_buttons) {
            if (!stop && Reachable(b)) stop = b;
        }
        for (QAbstractButton* b : m_buttons) {
            const Qt::FocusPolicy policy = b == stop ? Qt::StrongFocus : Qt::ClickFocus;
            if (b->focusPolicy() != policy) b->setFocusPolicy(policy);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            // Enabling, disabling, showing or hiding a radio can make the present Tab stop
            // unusable or offer a better one, so it is chosen anew.
            case QEvent::EnabledChange:
            case QEvent::ShowToParent:
            case QEvent::HideToParent:
                UpdateTabStop();
                break;
            case QEvent::KeyPress: {
                auto* key = static_cast<QKeyEvent*>(event);
                int step = 0;
                if (key->key() == Qt::Key_Down || key->key() == Qt::Key_Right) step = 1;
                if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Left) step = -1;
                // Arrow keys of the numeric keypad carry KeypadModifier and count as plain ones.
                // With Ctrl, Shift or Alt the key goes on to the radio itself.
                if (step == 0 || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) break;
                Move(static_cast<QAbstractButton*>(watched), step);
                // The key is used up even when no other radio could take the focus; otherwise Qt's
                // own arrow handling would move the focus a second time.
                return true;
            }
            default:
                break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    static bool Reachable(const QAbstractButton* b) {
        // isHidden asks for the radio's own state, not that of its window, so the Tab stop can be
        // chosen while the dialog is not shown yet.
        return b->isEnabled() && !b->isHidden();
    }

    void Move(QAbstractButton* from, int step) {
        const auto at = std::find(m_buttons.begin(), m_buttons.end(), from);
        if (at == m_buttons.end()) return;
        const int n = static_cast<int>(m_buttons.size());
        int i = static_cast<int>(at - m_buttons.begin());
        // Looks at the n - 1 other radios at most once each, so a group with no other usable radio
        // ends the loop without a move.
        for (int tries = 1; tries < n; ++tries) {
            // Adding n keeps the value from going negative: in a group of 3, a step of -1 from
            // index 0 gives (0 - 1 + 3) % 3 = 2, the last radio.
            i = (i + step + n) % n;
            QAbstractButton* next = m_buttons[static_cast<std::size_t>(i)];
            if (!Reachable(next)) continue;
            next->setFocus(step > 0 ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            // click() runs the dialog's command as the mouse would. A radio that is already
            // checked only gets the focus, so its command is not sent again.
            if (!next->isChecked()) next->click();
            return;
        }
    }

    QButtonGroup* m_group;
    std::vector<QAbstractButton*> m_buttons;
};

}  // namespace

// Puts a radio into the group Create opened last; Create must have added a group before the first
// call. The group is captured by its number, as the list of groups may still grow and move its
// elements.
void ZoDialog::JoinRadioGroup(QAbstractButton* radio) {
    const std::size_t group = m_radioGroups.size() - 1;
    m_radioGroups.back().push_back(radio);
    // A radio row may be drawn by another kind of button, made by a skin or a subclass, which
    // cannot be checked unless told so.
    radio->setCheckable(true);
    while (m_radioKeys.size() < m_radioGroups.size()) m_radioKeys.push_back(new RadioGroupKeys(this));
    // Connected before the command, so a handler sees the group as the click left it.
    QObject::connect(radio, &QAbstractButton::clicked, this, [this, radio, group] {
        for (QAbstractButton* other : m_radioGroups[group]) {
            if (other != radio) other->setChecked(false);
        }
        // A click on a radio that was already checked toggles it off, because the group is not
        // exclusive. This turns it on again.
        radio->setChecked(true);
    });
    static_cast<RadioGroupKeys*>(m_radioKeys.back())->Add(radio);
}

// Runs the dialog and returns its code. Create builds only the first time, so a second run finds
// the controls with the contents the first one left. The code starts as IDCANCEL, the answer of a
// dialog that nobody ended.
int ZoDialog::DoModal() {
    Create();
    m_ending = false;
    m_endCode = IDCANCEL;
    return UiSeam::RunModal(*this);
}

// Code and flag are set before done(), so anything that runs during the closing already sees
// HasEnded() true. done() does not pass through accept() or reject(), hence OnOK and OnCancel may
// call this without a loop.
void ZoDialog::EndDialog(int code) {
    m_endCode = code;
    m_ending = true;
    done(code);
}

bool ZoDialog::HasEnded() const {
    return m_ending;
}

QWidget* ZoDialog::GetDlgItem(int id) const {
    auto it = m_byId.find(id);
    return it == m_byId.end() ? nullptr : it->second;
}

// Reads the text by the widget's class; an unknown id gives an empty string. Widgets of no listed
// class keep their text in the window title, which is also where SetDlgItemText puts it.
QString ZoDialog::GetDlgItemText(int id) const {
    QWidget* w = GetDlgItem(id);
    if (!w) return QString();
    if (auto* ip = dynamic_cast<CIpAddressCtrl*>(w)) return ip->Address();
    if (auto* e = dynamic_cast<QLineEdit*>(w)) return e->text();
    if (auto* pe = dynamic_cast<QPlainTextEdit*>(w)) return pe->toPlainText();
    if (auto* c = dynamic_cast<QComboBox*>(w)) return c->currentText();
    if (auto* b = dynamic_cast<QAbstractButton*>(w)) return b->text();
    if (auto* l = dynamic_cast<QLabel*>(w)) return l->text();
    if (auto* g = dynamic_cast<QGroupBox*>(w)) return g->title();
    if (auto* d = dynamic_cast<QDateTimeEdit*>(w)) return d->text();
    return w->windowTitle();
}

void ZoDialog::SetDlgItemText(int id, const QString& text) {
    QWidget* w = GetDlgItem(id);
    if (!w) return;
    if (auto* ip = dynamic_cast<CIpAddressCtrl*>(w)) {
        ip->SetAddress(text);
    } else if (auto* e = dynamic_cast<QLineEdit*>(w)) {
        e->setText(text);
    } else if (auto* pe = dynamic_cast<QPlainTextEdit*>(w)) {
        pe->setPlainText(text);
    } else if (auto* c = dynamic_cast<QComboBox*>(w)) {
        // The text of a plain drop-down list cannot be set this way and the call does nothing; its
        // entry is chosen with SetCurSel.
        if (c->isEditable()) c->setEditText(text);
    } else if (auto* b = dynamic_cast<QAbstractButton*>(w)) {
        b->setText(text);
    } else if (auto* l = dynamic_cast<QLabel*>(w)) {
        l->setText(text);
    } else if (auto* g = dynamic_cast<QGroupBox*>(w)) {
        g->setTitle(text);
    } else {
        w->setWindowTitle(text);
    }
}

void ZoDialog::SetDlgItemInt(int id, int value) {
    SetDlgItemText(id, QString::number(value));
}

// The whole text apart from blanks around it must be a decimal integer: " 12 " gives 12, while
// "12a", an empty field and a number too large for int give 0 with *ok false. Pass ok where a real
// 0 must be told from a failed read.
int ZoDialog::GetDlgItemInt(int id, bool* ok) const {
    bool parsed = false;
    const int value = GetDlgItemText(id).trimmed().toInt(&parsed, 10);
    if (ok) *ok = parsed;
    return parsed ? value : 0;
}

void ZoDialog::EnableDlgItem(int id, bool enable) {
    if (QWidget* w = GetDlgItem(id)) w->setEnabled(enable);
}

bool ZoDialog::IsDlgItemEnabled(int id) const {
    QWidget* w = GetDlgItem(id);
    return w && w->isEnabled();
}

void ZoDialog::ShowDlgItem(int id, bool show) {
    if (QWidget* w = GetDlgItem(id)) w->setVisible(show);
}

// Returns 0 for unchecked, 1 for checked and 2 for a check box in its third state; an id that is
// no button gives 0.
int ZoDialog::IsDlgButtonChecked(int id) const {
    auto* b = dynamic_cast<QAbstractButton*>(GetDlgItem(id));
    if (!b) return 0;
    if (auto* c = dynamic_cast<QCheckBox*>(b)) {
        switch (c->checkState()) {
            case Qt::Checked:
                return 1;
            case Qt::PartiallyChecked:
                return 2;
            default:
                return 0;
        }
    }
    return b->isChecked() ? 1 : 0;
}

// Sets the state without a click, so no Clicked command is sent and the other radios of a group
// keep theirs. Use CheckRadioButton to switch a group.
void ZoDialog::CheckDlgButton(int id, int state) {
    auto* b = dynamic_cast<QAbstractButton*>(GetDlgItem(id));
    if (!b) return;
    if (auto* c = dynamic_cast<QCheckBox*>(b)) {
        c->setCheckState(state == 2 ? Qt::PartiallyChecked : state ? Qt::Checked : Qt::Unchecked);
        return;
    }
    b->setChecked(state != 0);
}

// Checks id and clears the other radio buttons from first to last. The ids are compared as
// numbers, so a group must use a run of ids with no foreign radio in between; an id outside the
// run leaves all its radios unchecked.
void ZoDialog::CheckRadioButton(int first, int last, int id) {
    for (const auto& [controlId, w] : m_byId) {
        if (controlId < first || controlId > last) continue;
        if (auto* r = dynamic_cast<QRadioButton*>(w)) r->setChecked(controlId == id);
    }
}

bool ZoDialog::ClickDlgItem(int id) {
    auto* b = dynamic_cast<QAbstractButton*>(GetDlgItem(id));
    // Refuses what an operator could not click. Only the button's own hidden state counts, so this
    // also works while the window itself is not on the screen.
    if (!b || !b->isEnabled() || b->isHidden()) return false;
    b->click();
    return true;
}

// One handler per id and notification: a later call replaces the earlier one. An empty handler
// counts as none, so IDOK and IDCANCEL then fall back to their defaults.
void ZoDialog::BindCommand(int id, Notify code, std::function<void()> handler) {
    m_commands[{id, code}] = std::move(handler);
}

void ZoDialog::BindMessage(unsigned message, MessageHandler handler) {
    m_messages[message] = std::move(handler);
}

// The result tells the caller whether a handler took the command, which is what decides if OnOK or
// OnCancel still runs.
bool ZoDialog::OnCommand(int id, Notify code) {
    auto it = m_commands.find({id, code});
    if (it == m_commands.end() || !it->second) return false;
    // Copy: a handler may rebind its own entry.
    auto handler = it->second;
    handler();
    return true;
}

// Calls the handler directly, on the caller's thread, and returns its result. 0 is also the answer
// when no handler is bound.
std::intptr_t ZoDialog::SendMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
    auto it = m_messages.find(message);
    if (it == m_messages.end() || !it->second) return 0;
    auto handler = it->second;
    return handler(wParam, lParam);
}

// Starts a repeating timer, or restarts the one with this id at the new period. It keeps firing
// until KillTimer; a negative period is refused with -1 and leaves a running timer alone.
int ZoDialog::SetTimer(int id, int periodMs) {
    if (periodMs < 0) return -1;
    QTimer*& t = m_timers[id];
    if (!t) {
        t = new QTimer(this);
        QObject::connect(t, &QTimer::timeout, this, [this, id] { TimerFired(id); });
    }
    t->start(periodMs);
    return 0;
}

// Stops the timer but keeps its object for the next SetTimer. An unknown or already stopped timer
// gives -1.
int ZoDialog::KillTimer(int id) {
    auto it = m_timers.find(id);
    if (it == m_timers.end() || !it->second->isActive()) return -1;
    it->second->stop();
    return 0;
}

bool ZoDialog::IsTimerRunning(int id) const {
    auto it = m_timers.find(id);
    return it != m_timers.end() && it->second->isActive();
}

// Timers that belong to a password eye are handled here and do not reach OnTimer, so their ids
// must not be used for anything else in the dialog.
void ZoDialog::TimerFired(int id) {
    for (auto& [eyeId, eye] : m_eyes) {
        if (eye.timerId != id) continue;
        eye.shown = false;
        // The timer repeats by nature; stopping it at the first tick makes the password hide once
        // per click.
        KillTimer(id);
        SetPasswordChar(Item<QLineEdit>(eye.editId), QLatin1Char('*'));
        return;
    }
    OnTimer(id);
}

// ---------------------------------------------------------------------------------------------
// Skins

void ZoDialog::SetSkins(const ControlSkin* skins, std::size_t count, SkinImageFailure onImageFail) {
    // Keeps a pointer to the table, not a copy, so the table must stay alive, and this must be
    // called before Create, which reads it.
    m_skins = skins;
    m_skinCount = skins ? count : 0;
    m_onSkinImageFail = std::move(onImageFail);
}

// Returns the first entry with this id, or null when there is none or no table is set.
const ControlSkin* ZoDialog::FindSkin(const ControlSkin* skins, std::size_t count, int id) {
    for (std::size_t i = 0; skins && i < count; ++i) {
        if (skins[i].id == id) return &skins[i];
    }
    return nullptr;
}

QWidget* ZoDialog::CreateForSkin(const ControlSkin* skin, const ControlSpec& spec,
                                 QWidget* parent) {
    if (!skin) return nullptr;
    const QString text = spec.text ? QString::fromUtf8(spec.text) : QString();
    switch (skin->kind) {
        case SkinKind::Color: {
            auto* b = new ColorButton(text, parent);
            b->SetCorner(skin->cornerW, skin->cornerH);
            b->SetFaceColor(QColor::fromRgb(skin->face));
            b->SetTextColor(QColor::fromRgb(skin->text));
            return b;
        }
        case SkinKind::Picture: {
            auto* b = new CPicButton(text, parent);
            b->SetBackColor(QColor::fromRgb(skin->face));
            // Without an image to read, a caption kept for that case shows at once.
            b->SetShowCaption(skin->caption == Caption::Shown ||
                              (skin->caption == Caption::WithoutImage && !skin->image));
            return b;
        }
        case SkinKind::Slider:
            return new CustomSlider(parent);
    }
    return nullptr;
}

// Loads the images of the picture buttons and returns how many failed. Entries without an image,
// and those whose control is missing or is no picture button, are skipped and not counted as
// failures.
int ZoDialog::LoadSkinImages(const ControlSkin* skins, std::size_t count,
                             const SkinImageFailure& onImageFail) {
    int failed = 0;
    for (std::size_t i = 0; skins && i < count; ++i) {
        const ControlSkin& skin = skins[i];
        if (skin.kind != SkinKind::Picture || !skin.image) continue;
        auto* b = Item<CPicButton>(skin.id);
        if (!b) continue;
        if (b->SetImage(ResourcePath(QString::fromUtf8(skin.image))) == 0) {
            // Now that the picture is there the caption kept for the other case goes away; further
            // down a failed load brings it back, so the button is not left blank.
            if (skin.caption == Caption::WithoutImage) b->SetShowCaption(false);
            continue;
        }
        ++failed;
        if (skin.caption == Caption::WithoutImage) b->SetShowCaption(true);
        if (onImageFail) onImageFail(skin);
    }
    return failed;
}

// ---------------------------------------------------------------------------------------------
// Accessible names and tab order

void ZoDialog::NameAndOrder(const std::vector<std::pair<std::size_t, QWidget*>>& built) {
    // Finds a widget by its table row. The row number is needed because rows that gave no widget
    // are absent from the built list, so positions in it do not match the table.
    std::map<std::size_t, QWidget*> byRow(built.begin(), built.end());
    const auto labelText = [this](int row) {
        return row < 0 ? QString()
                       : StripMnemonic(QString::fromUtf8(m_template.controls[row].text)).trimmed();
    };
    QWidget* previous = nullptr;
    for (const auto& [index, w] : built) {
        const ControlSpec& spec = m_template.controls[index];
        // A name given by CreateControl or by the widget itself is kept.
        if (w->accessibleName().isEmpty()) {
            QString name;
            if (TakesLabel(spec.kind)) {
                const int row = LabelRowFor(m_template.controls, index);
                name = labelText(row);
                // The label points at what it names: screen readers relate the two.
                auto found = row >= 0 ? byRow.find(static_cast<std::size_t>(row)) : byRow.end();
                if (auto* label = found != byRow.end() ? qobject_cast<QLabel*>(found->second) : nullptr) {
                    label->setBuddy(w);
                }
            } else if (IsButtonKind(spec.kind) && IsEllipsisCaption(spec.text)) {
                // A browse button beside an edit: named for what it does, described by the
                // edit's label.
                name = Tr("浏览");
                if (index > 0) {
                    // The row before the browse button is taken for its edit, and the label search
                    // starts from there. A first row has nothing before it and gets no
                    // description.
                    w->setAccessibleDescription(labelText(LabelRowFor(m_template.controls, index - 1)));
                }
            } else if (IsButtonKind(spec.kind) && spec.text) {
                // An image-only button is named by its caption all the same.
                name = StripMnemonic(QString::fromUtf8(spec.text)).trimmed();
            }
            if (!name.isEmpty()) w->setAccessibleName(name);
        }
        // Must follow setAccessibleName, as the names of the four fields are formed from the
        // control's own name.
        if (auto* ip = dynamic_cast<CIpAddressCtrl*>(w)) ip->NameFields();
        // Tab order is reading order: the table's (a radio that is not its group's Tab stop now
        // may become it, so it takes its place too).
        if (w->focusPolicy() != Qt::NoFocus) {
            // Links each focusable widget to the one before it, which gives one chain through the
            // whole table.
            if (previous) QWidget::setTabOrder(previous, w);
            previous = w;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Password eye

void ZoDialog::AddPasswordEye(int eyeId, int editId, int timerId, int periodMs) {
    // Makes the button eyeId show the password in editId for periodMs and then mask it again. It
    // uses the button's Clicked command, so a later BindCommand for the same button would replace
    // it.
    m_eyes[eyeId] = PasswordEye{editId, timerId, periodMs, false};
    BindCommand(eyeId, Notify::Clicked, [this, eyeId] {
        auto it = m_eyes.find(eyeId);
        // A click while the password is shown is ignored and does not prolong it: with 3000 ms,
        // clicks at 0 and 2000 still mask it at 3000.
        if (it == m_eyes.end() || it->second.shown) return;
        it->second.shown = true;
        SetPasswordChar(Item<QLineEdit>(it->second.editId), QChar());
        SetTimer(it->second.timerId, it->second.periodMs);
    });
}

bool ZoDialog::IsPasswordShown(int editId) const {
    for (const auto& [eyeId, eye] : m_eyes) {
        if (eye.editId == editId && eye.shown) return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Lists

int ZoDialog::AddString(int id, const QString& text) {
    // Appends an entry to a combo box, list or tab bar and returns its index; other controls and
    // unknown ids give -1.
    QWidget* w = GetDlgItem(id);
    if (auto* c = dynamic_cast<QComboBox*>(w)) {
        c->addItem(text);
        return c->count() - 1;
    }
    if (auto* l = dynamic_cast<QListWidget*>(w)) {
        l->addItem(text);
        return l->count() - 1;
    }
    if (auto* t = dynamic_cast<QTabBar*>(w)) {
        // A tab bar makes its first tab current by itself and reports that as a change, which must
        // not reach the program as the operator's choice.
        ++m_quiet;
        const int index = t->addTab(text);
        --m_quiet;
        return index;
    }
    return -1;
}

// Returns the number of entries left, or -1 for an index out of range. A control that holds no
// entries has a count of 0, so it ends in -1 as well.
int ZoDialog::DeleteString(int id, int index) {
    QWidget* w = GetDlgItem(id);
    if (index < 0 || index >= GetCount(id)) return -1;
    ++m_quiet;
    if (auto* c = dynamic_cast<QComboBox*>(w)) c->removeItem(index);
    // takeItem hands the item over to the caller, who must delete it.
    if (auto* l = dynamic_cast<QListWidget*>(w)) delete l->takeItem(index);
    if (auto* t = dynamic_cast<QTabBar*>(w)) t->removeTab(index);
    --m_quiet;
    return GetCount(id);
}

void ZoDialog::ResetContent(int id) {
    QWidget* w = GetDlgItem(id);
    // m_quiet is a counter, not a flag, so a quiet call made inside another one does not switch
    // notifications back on too early.
    ++m_quiet;
    if (auto* c = dynamic_cast<QComboBox*>(w)) c->clear();
    if (auto* l = dynamic_cast<QListWidget*>(w)) l->clear();
    if (auto* t = dynamic_cast<QTabBar*>(w)) {
        while (t->count() > 0) t->removeTab(t->count() - 1);
    }
    --m_quiet;
}

void ZoDialog::SetChoices(int id, const QStringList& choices) {
    ResetContent(id);
    for (const QString& c : choices) AddString(id, c);
}

int ZoDialog::GetCount(int id) const {
    QWidget* w = GetDlgItem(id);
    if (auto* c = dynamic_cast<QComboBox*>(w)) return c->count();
    if (auto* l = dynamic_cast<QListWidget*>(w)) return l->count();
    if (auto* t = dynamic_cast<QTabBar*>(w)) return t->count();
    return 0;
}

QString ZoDialog::GetItemText(int id, int index) const {
    QWidget* w = GetDlgItem(id);
    if (auto* c = dynamic_cast<QComboBox*>(w)) return c->itemText(index);
    if (auto* l = dynamic_cast<QListWidget*>(w)) {
        QListWidgetItem* item = l->item(index);
        // An index out of range gives no item, and so an empty text.
        return item ? item->text() : QString();
    }
    if (auto* t = dynamic_cast<QTabBar*>(w)) return t->tabText(index);
    return QString();
}

int ZoDialog::GetCurSel(int id) const {
    QWidget* w = GetDlgItem(id);
    if (auto* c = dynamic_cast<QComboBox*>(w)) return c->currentIndex();
    if (auto* l = dynamic_cast<QListWidget*>(w)) {
        // A list can have a current row that is not selected, for example one that only holds the
        // focus. That counts as no selection.
        return l->currentItem() && l->currentItem()->isSelected() ? l->currentRow() : -1;
    }
    if (auto* t = dynamic_cast<QTabBar*>(w)) return t->currentIndex();
    return -1;
}

// Selects an entry without telling the program. Index -1 clears the selection of combo boxes and
// lists and is then also the return value, the same as for an index out of range. A tab bar
// ignores -1 and keeps its tab.
int ZoDialog::SetCurSel(int id, int index) {
    QWidget* w = GetDlgItem(id);
    if (index < -1 || index >= GetCount(id)) return -1;
    ++m_quiet;
    if (auto* c = dynamic_cast<QComboBox*>(w)) c->setCurrentIndex(index);
    if (auto* l = dynamic_cast<QListWidget*>(w)) {
        if (index < 0) {
            l->clearSelection();
            l->setCurrentRow(-1);
        } else {
            l->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
        }
    }
    if (auto* t = dynamic_cast<QTabBar*>(w)) {
        if (index >= 0) t->setCurrentIndex(index);
    }
    --m_quiet;
    return index;
}

int ZoDialog::InsertTab(int id, int index, const QString& text) {
    auto* t = Item<QTabBar>(id);
    if (!t) return -1;
    ++m_quiet;
    // The result is the place the tab really got: Qt appends it when index is out of range.
    const int at = t->insertTab(index, text);
    --m_quiet;
    return at;
}

// ---------------------------------------------------------------------------------------------
// Sliders and progress bars

void ZoDialog::SetRange(int id, int min, int max) {
    QWidget* w = GetDlgItem(id);
    // Set the range before the position, since SetPos is limited to the range in force at that
    // time.
    if (auto* s = dynamic_cast<QAbstractSlider*>(w)) s->setRange(min, max);
    if (auto* p = dynamic_cast<QProgressBar*>(w)) p->setRange(min, max);
}

void ZoDialog::SetPos(int id, int pos) {
    QWidget* w = GetDlgItem(id);
    if (auto* s = dynamic_cast<QAbstractSlider*>(w)) s->setValue(pos);
    // A progress bar ignores a value outside its range and would stay where it was, so the value
    // is limited first: 120 in a range of 0 to 100 shows as 100. Sliders limit it by themselves.
    if (auto* p = dynamic_cast<QProgressBar*>(w))
        p->setValue(qBound(p->minimum(), pos, p->maximum()));
}

int ZoDialog::GetPos(int id) const {
    QWidget* w = GetDlgItem(id);
    if (auto* s = dynamic_cast<QAbstractSlider*>(w)) return s->value();
    if (auto* p = dynamic_cast<QProgressBar*>(w)) return p->value();
    return 0;
}

void ZoDialog::SetTicFreq(int id, int freq) {
    auto* s = Item<QSlider>(id);
    if (!s) return;
    // A frequency of 0 or less removes the tick marks.
    s->setTickInterval(qMax(0, freq));
    s->setTickPosition(freq > 0 ? QSlider::TicksBelow : QSlider::NoTicks);
}

// ---------------------------------------------------------------------------------------------
// Date and time pickers

void ZoDialog::SetDlgItemTime(int id, const QDateTime& value) {
    auto* d = Item<QDateTimeEdit>(id);
    // An invalid time leaves the picker as it is.
    if (!d || !value.isValid()) return;
    ++m_quiet;
    d->setDateTime(value);
    --m_quiet;
}

QDateTime ZoDialog::GetDlgItemTime(int id) const {
    auto* d = Item<QDateTimeEdit>(id);
    return d ? d->dateTime() : QDateTime();
}

void ZoDialog::SetDlgItemHourMinute(int id, int hour, int minute) {
    // The picker needs a whole date and time, so today's date is added. An hour of 24 makes no
    // valid QTime, and QDateTime then takes midnight, so it shows as 0:00:00.
    SetDlgItemTime(id, QDateTime(QDate::currentDate(), QTime(hour, minute, 0)));
}

void ZoDialog::SetTimeRange(int startId, int endId, const TimeRange& range) {
    SetDlgItemHourMinute(startId, range.startHour, range.startMinute);
    SetDlgItemHourMinute(endId, range.endHour, range.endMinute);
}

TimeRange ZoDialog::GetTimeRange(int startId, int endId) const {
    const QTime start = GetDlgItemTime(startId).time();
    const QTime end = GetDlgItemTime(endId).time();
    // A missing picker yields an invalid time, whose hour and minute read as -1.
    return TimeRange{start.hour(), start.minute(), end.hour(), end.minute()};
}

// ---------------------------------------------------------------------------------------------
// Decimal number edits

void ZoDialog::SetDlgItemFloat(int id, double value, int decimals) {
    // The number of decimals is held between 0 and 17; 1.5 with 2 decimals is written as "1.50".
    SetDlgItemText(id, QString::asprintf("%.*f", qBound(0, decimals, 17), value));
}

double ZoDialog::GetDlgItemFloat(int id, bool* ok) const {
    return ReadFloat(GetDlgItemText(id), ok);
}

// Writes two digits for each part, so 8:05 to 17:30 becomes "08:05-17:30", a form that
// ParseTimeRange reads back.
QString FormatTimeRange(const TimeRange& r) {
    return QString::asprintf("%02d:%02d-%02d:%02d", r.startHour, r.startMinute, r.endHour,
                             r.endMinute);
}

// Reads two times joined by a minus sign, with blanks allowed around each part. Hours may have one
// digit but minutes need two: "8:05 - 17:30" is accepted, "8:5-17:30" is not. On -1 *range is
// untouched.
int ParseTimeRange(const QString& text, TimeRange* range) {
    static const QRegularExpression form(QStringLiteral(
        "^\\s*([0-9]{1,2})\\s*:\\s*([0-9]{2})\\s*-\\s*([0-9]{1,2})\\s*:\\s*([0-9]{2})\\s*$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!range || !m.hasMatch()) return -1;
    const TimeRange r{m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(),
                      m.captured(4).toInt()};
    // The pattern lets through any two digits, so the limits are checked here; "24:00" is refused.
    // An end before the start is accepted, and the caller must decide what it means.
    if (r.startHour > 23 || r.endHour > 23 || r.startMinute > 59 || r.endMinute > 59) return -1;
    *range = r;
    return 0;
}

// Reads the number at the start of the text and ignores what follows: "12.5 mm" gives 12.5 and
// "1e" gives 1, while ".5" and "5." are numbers too. Without a number, or with one too large such
// as "1e999", the result is 0 and *ok is false.
double ReadFloat(const QString& text, bool* ok) {
    static const QRegularExpression number(
        QStringLiteral("^\\s*[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)([eE][+-]?[0-9]+)?"));
    const QRegularExpressionMatch m = number.match(text);
    bool parsed = false;
    double value = 0;
    if (m.hasMatch()) value = m.captured(0).trimmed().toDouble(&parsed);
    if (ok) *ok = parsed;
    return parsed ? value : 0;
}

// Qt's own ways to accept or reject a dialog are led to OnOK and OnCancel, so a subclass has one
// place for each decision. Nothing here closes the window; that is the work of EndDialog.
void ZoDialog::accept() {
    OnOK();
}

void ZoDialog::reject() {
    OnCancel();
}

void ZoDialog::keyPressEvent(QKeyEvent* event) {
    // The Enter key of the numeric keypad carries KeypadModifier and must count as plain Enter.
    if (event->modifiers() == Qt::NoModifier || (event->modifiers() & Qt::KeypadModifier)) {
        switch (event->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                // As a dialog manager does: Enter is the command of button IDOK.
                if (!OnCommand(IDOK, Notify::Clicked)) OnOK();
                event->accept();
                return;
            case Qt::Key_Escape:
                if (!OnCommand(IDCANCEL, Notify::Clicked)) OnCancel();
                event->accept();
                return;
            default:
                break;
        }
    }
    QDialog::keyPressEvent(event);
}

// The event is refused, so the window does not close by itself: OnClose decides and must end the
// dialog if it is to go. A further close event that arrives while OnClose still runs is dropped.
void ZoDialog::closeEvent(QCloseEvent* event) {
    event->ignore();
    if (m_inClose) return;
    m_inClose = true;
    OnClose();
    m_inClose = false;
}

void ZoDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // Resizes during the building are not reported, because a subclass would move controls that do
    // not exist yet.
    if (!m_initialised) return;
    int type = SIZE_RESTORED;
    if (windowState() & Qt::WindowMinimized)
        type = SIZE_MINIMIZED;
    else if (windowState() & Qt::WindowMaximized)
        type = SIZE_MAXIMIZED;
    OnSize(type, event->size().width(), event->size().height());
}

void ZoDialog::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && m_initialised &&
        (windowState() & Qt::WindowMinimized)) {
        // Minimising need not bring a resize event, so it is reported from the change of state,
        // with a size of 0 by 0.
        OnSize(SIZE_MINIMIZED, 0, 0);
    }
}

namespace {

// A style that masks password edits with its own character, over the application's style.
class PasswordCharStyle : public QProxyStyle {
public:
    explicit PasswordCharStyle(QChar ch) : m_char(ch) {}
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        // Answers just this one question itself; everything else goes to the application's style,
        // so the edit looks like the others.
        if (hint == SH_LineEdit_PasswordCharacter) return m_char.unicode();
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

private:
    QChar m_char;
};

// One shared style per character, owned by the application so that it outlives every edit.
QStyle* PasswordStyle(QChar ch) {
    static std::map<char16_t, QPointer<PasswordCharStyle>> styles;
    // The guarded pointer turns null when the application has deleted its style, and the next call
    // then makes a new one. Sharing is possible because the style holds nothing but the character.
    QPointer<PasswordCharStyle>& style = styles[ch.unicode()];
    if (!style) {
        style = new PasswordCharStyle(ch);
        // setStyle does not take ownership of a style, so it needs this owner.
        style->setParent(QCoreApplication::instance());
    }
    return style;
}

}  // namespace

// Masks the edit with ch, or shows its text when ch is null. A null edit is ignored, which lets
// the password eye pass on a lookup that found nothing.
void SetPasswordChar(QLineEdit* edit, QChar ch) {
    if (!edit) return;
    if (ch.isNull()) {
        edit->setEchoMode(QLineEdit::Normal);
    } else {
        QStyle* style = PasswordStyle(ch);
        if (edit->style() != style) edit->setStyle(style);
        // Echo mode last: the edit reads its masking character from the style as it changes.
        edit->setEchoMode(QLineEdit::Normal);
        // The switch to Normal just before makes this a real change even for an edit that is
        // masked already; setting the same mode again would have no effect.
        edit->setEchoMode(QLineEdit::Password);
    }
    edit->update();
}

}  // namespace zo
