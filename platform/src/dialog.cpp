// Dialog base: widgets from a control table, lookup by id, message map, timers, modal runs.
#include "platform/dialog.h"

#include <QAbstractButton>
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

#include "platform/fonts.h"
#include "platform/uiseam.h"

namespace zo {

namespace {

const char* kIdProperty = "zoControlId";

// Dialog base units of a template font: average character width and line height in pixels.
void BaseUnits(int points, int* x, int* y) {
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

Qt::Alignment TextAlignment(unsigned style) {
    if (style & CS_RIGHT) return Qt::AlignRight | Qt::AlignVCenter;
    if (style & CS_CENTER) return Qt::AlignHCenter | Qt::AlignVCenter;
    return Qt::AlignLeft | Qt::AlignVCenter;
}

}  // namespace

ZoDialog::ZoDialog(const DialogTemplate& tpl, QWidget* parent) : QDialog(parent), m_template(tpl) {
    BaseUnits(tpl.fontPoints, &m_baseX, &m_baseY);
    Qt::WindowFlags flags;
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
    if (tpl.caption) setWindowTitle(QString::fromUtf8(tpl.caption));
}

ZoDialog::~ZoDialog() {
    for (auto& [id, timer] : m_timers) timer->stop();
}

QRect ZoDialog::MapDialogRect(const QRect& du) const {
    const int left = du.x() * m_baseX / 4;
    const int top = du.y() * m_baseY / 8;
    const int right = (du.x() + du.width()) * m_baseX / 4;
    const int bottom = (du.y() + du.height()) * m_baseY / 8;
    return QRect(left, top, right - left, bottom - top);
}

int ZoDialog::Create() {
    if (m_built) return 0;
    m_built = true;
    setFont(MakeFont(m_template.fontFace ? m_template.fontFace : "MS Shell Dlg",
                     m_template.fontPoints * 10));
    const QRect client = MapDialogRect(0, 0, m_template.cx, m_template.cy);
    resize(client.size());
    if (!(m_template.style & DS_SIZABLE) && !(m_template.style & DS_MAXIMIZEBOX) &&
        !(m_template.style & DS_CHILD)) {
        setFixedSize(client.size());
    }
    bool previousWasRadio = false;
    for (std::size_t i = 0; i < m_template.controlCount; ++i) {
        const ControlSpec& spec = m_template.controls[i];
        const QRect px = MapDialogRect(spec.x, spec.y, spec.cx, spec.cy);
        QWidget* w = CreateControl(spec, this, px);
        if (!w) w = BuildStandard(spec, this, px);
        if (!w) continue;
        if (w->parentWidget() != this) w->setParent(this);
        // Every control keeps the template font unless it chose its own, so a font given to the
        // window later does not spread to its controls.
        if (!w->testAttribute(Qt::WA_SetFont)) w->setFont(font());
        const bool isRadio = spec.kind == Ctl::Radio;
        if (auto* radio = isRadio ? dynamic_cast<QAbstractButton*>(w) : nullptr) {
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
        if (auto* b = dynamic_cast<QPushButton*>(w)) {
            b->setAutoDefault(false);
            b->setDefault((spec.style & CS_DEFAULT) != 0);
        }
        if (spec.style & CS_DISABLED) w->setEnabled(false);
        w->setVisible(!(spec.style & CS_HIDDEN));
        m_controls.push_back(w);
        if (spec.id != IDC_STATIC) m_byId.emplace(spec.id, w);
        WireNotifications(spec, w);
    }
    m_initialised = true;
    OnInitDialog();
    return 0;
}

QWidget* ZoDialog::CreateControl(const ControlSpec&, QWidget*, const QRect&) {
    return nullptr;
}

QWidget* ZoDialog::BuildStandard(const ControlSpec& spec, QWidget* parent, const QRect&) {
    const QString text = spec.text ? QString::fromUtf8(spec.text) : QString();
    switch (spec.kind) {
        case Ctl::GroupBox: {
            auto* g = new QGroupBox(text, parent);
            // The title sits on the frame's top line, as group boxes of dialogs are drawn.
            g->setStyleSheet(QStringLiteral(
                "QGroupBox { border: 1px solid #c8c8c8; border-radius: 3px; margin-top: 0.55em; }"
                "QGroupBox::title { subcontrol-origin: margin; left: 7px; padding: 0 3px; }"));
            g->setAttribute(Qt::WA_TransparentForMouseEvents);
            return g;
        }
        case Ctl::Text: {
            auto* l = new QLabel(text, parent);
            l->setAlignment(TextAlignment(spec.style));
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
            auto* e = new QLineEdit(text, parent);
            if (spec.style & CS_PASSWORD) SetPasswordChar(e, QLatin1Char('*'));
            if (spec.style & CS_READONLY) e->setReadOnly(true);
            if (spec.style & CS_NUMBER) {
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
            f->setFrameShape(spec.cx <= spec.cy ? QFrame::VLine : QFrame::HLine);
            f->setFrameShadow(QFrame::Sunken);
            return f;
        }
        case Ctl::IpAddress: {
            auto* e = new QLineEdit(text, parent);
            static const QRegularExpression quad(
                QStringLiteral("^((25[0-5]|2[0-4][0-9]|1?[0-9]?[0-9])\\.){0,3}(25[0-5]|2[0-4][0-9]|"
                               "1?[0-9]?[0-9])?$"));
            e->setValidator(new QRegularExpressionValidator(quad, e));
            e->setObjectName(QStringLiteral("ipaddress"));
            return e;
        }
        case Ctl::DateTime: {
            QDateTimeEdit* d = (spec.style & CS_TIME)
                                   ? static_cast<QDateTimeEdit*>(new QTimeEdit(parent))
                                   : new QDateEdit(parent);
            if (!(spec.style & CS_TIME)) d->setCalendarPopup(true);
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
        case Ctl::Custom:
            return nullptr;
    }
    return nullptr;
}

void ZoDialog::WireNotifications(const ControlSpec& spec, QWidget* w) {
    const int id = spec.id;
    if (auto* b = dynamic_cast<QAbstractButton*>(w)) {
        QObject::connect(b, &QAbstractButton::clicked, this, [this, id] {
            if (OnCommand(id, Notify::Clicked)) return;
            if (id == IDOK) OnOK();
            if (id == IDCANCEL) OnCancel();
        });
    } else if (auto* c = dynamic_cast<QComboBox*>(w)) {
        QObject::connect(c, &QComboBox::activated, this,
                         [this, id](int) { OnCommand(id, Notify::SelChange); });
        if (c->isEditable()) {
            QObject::connect(c, &QComboBox::editTextChanged, this,
                             [this, id](const QString&) { OnCommand(id, Notify::EditChange); });
        }
    } else if (auto* e = dynamic_cast<QLineEdit*>(w)) {
        QObject::connect(e, &QLineEdit::textEdited, this,
                         [this, id](const QString&) { OnCommand(id, Notify::EditChange); });
        QObject::connect(e, &QLineEdit::editingFinished, this,
                         [this, id] { OnCommand(id, Notify::KillFocus); });
    } else if (auto* pe = dynamic_cast<QPlainTextEdit*>(w)) {
        QObject::connect(pe, &QPlainTextEdit::textChanged, this,
                         [this, id] { OnCommand(id, Notify::EditChange); });
    } else if (auto* s = dynamic_cast<QSlider*>(w)) {
        QObject::connect(s, &QSlider::valueChanged, this,
                         [this, id](int) { OnCommand(id, Notify::Scroll); });
    } else if (auto* d = dynamic_cast<QDateTimeEdit*>(w)) {
        QObject::connect(d, &QDateTimeEdit::dateTimeChanged, this,
                         [this, id](const QDateTime&) { OnCommand(id, Notify::DateChange); });
    } else if (auto* t = dynamic_cast<QTabBar*>(w)) {
        QObject::connect(t, &QTabBar::currentChanged, this,
                         [this, id](int) { OnCommand(id, Notify::SelChange); });
    } else if (auto* l = dynamic_cast<QListWidget*>(w)) {
        QObject::connect(l, &QListWidget::currentRowChanged, this,
                         [this, id](int) { OnCommand(id, Notify::SelChange); });
    }
}

void ZoDialog::JoinRadioGroup(QAbstractButton* radio) {
    const std::size_t group = m_radioGroups.size() - 1;
    m_radioGroups.back().push_back(radio);
    radio->setCheckable(true);
    radio->setAutoExclusive(false);  // the group is the table's, not the parent's
    // Connected before the command, so a handler sees the group as the click left it.
    QObject::connect(radio, &QAbstractButton::clicked, this, [this, radio, group] {
        for (QAbstractButton* other : m_radioGroups[group]) {
            if (other != radio) other->setChecked(false);
        }
        radio->setChecked(true);
    });
}

int ZoDialog::DoModal() {
    Create();
    m_ending = false;
    m_endCode = IDCANCEL;
    return UiSeam::RunModal(*this);
}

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

QString ZoDialog::GetDlgItemText(int id) const {
    QWidget* w = GetDlgItem(id);
    if (!w) return QString();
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
    if (auto* e = dynamic_cast<QLineEdit*>(w)) {
        e->setText(text);
    } else if (auto* pe = dynamic_cast<QPlainTextEdit*>(w)) {
        pe->setPlainText(text);
    } else if (auto* c = dynamic_cast<QComboBox*>(w)) {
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

void ZoDialog::CheckDlgButton(int id, int state) {
    auto* b = dynamic_cast<QAbstractButton*>(GetDlgItem(id));
    if (!b) return;
    if (auto* c = dynamic_cast<QCheckBox*>(b)) {
        c->setCheckState(state == 2 ? Qt::PartiallyChecked : state ? Qt::Checked : Qt::Unchecked);
        return;
    }
    b->setChecked(state != 0);
}

void ZoDialog::CheckRadioButton(int first, int last, int id) {
    for (const auto& [controlId, w] : m_byId) {
        if (controlId < first || controlId > last) continue;
        if (auto* r = dynamic_cast<QRadioButton*>(w)) r->setChecked(controlId == id);
    }
}

bool ZoDialog::ClickDlgItem(int id) {
    auto* b = dynamic_cast<QAbstractButton*>(GetDlgItem(id));
    if (!b || !b->isEnabled() || b->isHidden()) return false;
    b->click();
    return true;
}

void ZoDialog::BindCommand(int id, Notify code, std::function<void()> handler) {
    m_commands[{id, code}] = std::move(handler);
}

void ZoDialog::BindMessage(unsigned message, MessageHandler handler) {
    m_messages[message] = std::move(handler);
}

bool ZoDialog::OnCommand(int id, Notify code) {
    auto it = m_commands.find({id, code});
    if (it == m_commands.end() || !it->second) return false;
    // Copy: a handler may rebind its own entry.
    auto handler = it->second;
    handler();
    return true;
}

std::intptr_t ZoDialog::SendMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
    auto it = m_messages.find(message);
    if (it == m_messages.end() || !it->second) return 0;
    auto handler = it->second;
    return handler(wParam, lParam);
}

int ZoDialog::SetTimer(int id, int periodMs) {
    if (periodMs < 0) return -1;
    QTimer*& t = m_timers[id];
    if (!t) {
        t = new QTimer(this);
        QObject::connect(t, &QTimer::timeout, this, [this, id] { OnTimer(id); });
    }
    t->start(periodMs);
    return 0;
}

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

void ZoDialog::accept() {
    OnOK();
}

void ZoDialog::reject() {
    OnCancel();
}

void ZoDialog::keyPressEvent(QKeyEvent* event) {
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

void ZoDialog::closeEvent(QCloseEvent* event) {
    event->ignore();
    if (m_inClose) return;
    m_inClose = true;
    OnClose();
    m_inClose = false;
}

void ZoDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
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
        if (hint == SH_LineEdit_PasswordCharacter) return m_char.unicode();
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

private:
    QChar m_char;
};

// One shared style per character, owned by the application so that it outlives every edit.
QStyle* PasswordStyle(QChar ch) {
    static std::map<char16_t, QPointer<PasswordCharStyle>> styles;
    QPointer<PasswordCharStyle>& style = styles[ch.unicode()];
    if (!style) {
        style = new PasswordCharStyle(ch);
        style->setParent(QCoreApplication::instance());
    }
    return style;
}

}  // namespace

void SetPasswordChar(QLineEdit* edit, QChar ch) {
    if (!edit) return;
    if (ch.isNull()) {
        edit->setEchoMode(QLineEdit::Normal);
    } else {
        QStyle* style = PasswordStyle(ch);
        if (edit->style() != style) edit->setStyle(style);
        // Echo mode last: the edit reads its masking character from the style as it changes.
        edit->setEchoMode(QLineEdit::Normal);
        edit->setEchoMode(QLineEdit::Password);
    }
    edit->update();
}

}  // namespace zo
