// The four-field IPv4 address entry and its accessible interface.
#include "platform/ipaddress.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QRegularExpression>
#include <QValidator>

#include "platform/language.h"

namespace zo {

namespace {

// Screen readers read the label as the name and the dotted address as the value.
class IpAddressAccessible : public QAccessibleWidget {
public:
    explicit IpAddressAccessible(CIpAddressCtrl* control)
        : QAccessibleWidget(control, QAccessible::EditableText) {}
    QString text(QAccessible::Text t) const override {
        // The control has no text of its own, so the value is built from the four fields when it
        // is asked for. The cast holds because the constructor takes nothing but a CIpAddressCtrl.
        if (t == QAccessible::Value) return static_cast<CIpAddressCtrl*>(widget())->Address();
        return QAccessibleWidget::text(t);
    }
};

// Qt offers this factory objects of other classes too; the null result leaves those to their usual
// accessible interface.
QAccessibleInterface* IpAddressAccessibleFactory(const QString&, QObject* object) {
    if (auto* control = dynamic_cast<CIpAddressCtrl*>(object)) {
        return new IpAddressAccessible(control);
    }
    return nullptr;
}

// The three-digit limit keeps the callers' toInt() from overflowing. Signs, inner blanks and an
// empty piece fail here, so a caller that allows an empty field tests for that first.
bool IsOctetText(const QString& piece) {
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,3}$"));
    return digits.match(piece).hasMatch();
}

// What a field takes: nothing, or one to three digits of a value up to 255. A keystroke that
// would make anything else is refused, so the field never shows a value the address cannot hold.
class OctetValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        if (input.isEmpty()) return Acceptable;
        // After "25" a typed "6" would make 256 and is refused, while "007" passes. No state is
        // Intermediate: each prefix of a valid number is itself valid.
        return IsOctetText(input) && input.toInt() <= 255 ? Acceptable : Invalid;
    }
};

}  // namespace

IpOctetField::IpOctetField(CIpAddressCtrl* owner, int index, QWidget* parent)
    : QLineEdit(parent), m_owner(owner), m_index(index) {
    setFrame(false);
    setAlignment(Qt::AlignCenter);
    setMaxLength(3);
    setValidator(new OctetValidator(this));
    // textEdited reports the operator's edits and not setText(), so filling the fields from code
    // neither moves the caret nor calls FieldEdited().
    QObject::connect(this, &QLineEdit::textEdited, this,
                     [this](const QString&) { m_owner->FieldEdited(m_index); });
}

void IpOctetField::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Paste)) {
        const QString text = QApplication::clipboard()->text();
        // InsertText() turns down text without a dot, such as "192"; the line edit then pastes it
        // into this field alone, under the validator.
        if (!m_owner->InsertText(m_index, text)) QLineEdit::keyPressEvent(event);
        event->accept();
        return;
    }
    const QString typed = event->text();
    const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    // The mark lasts for one key press: it is read and cleared before the key is looked at. With
    // "192." the third digit moves the caret to the next field and the dot is then swallowed
    // there, instead of moving a second time.
    const bool advanced = m_enteredByAdvance;
    m_enteredByAdvance = false;
    if (plain && (typed == QStringLiteral(".") || typed == QStringLiteral(" "))) {
        // The dot the operator types after three digits belongs to the move already made, also
        // when this field shows a value (a pre-filled 0); an empty field keeps the caret.
        if (!advanced && !text().isEmpty() && m_index < 3) m_owner->FocusField(m_index + 1, false);
        event->accept();
        return;
    }
    // One key event can carry several characters. With a dot among them they are spread over the
    // fields, and the event is used up even when InsertText() refuses them.
    if (plain && typed.size() > 1 && typed.contains(QLatin1Char('.'))) {
        m_owner->InsertText(m_index, typed);
        event->accept();
        return;
    }
    // With a selection, Backspace and the arrows must act on the selected text, so the caret
    // leaves the field only when nothing is selected and it stands at the edge.
    const bool noSelection = !hasSelectedText();
    switch (event->key()) {
        case Qt::Key_Backspace:
        case Qt::Key_Left:
            if (noSelection && cursorPosition() == 0 && m_index > 0) {
                m_owner->FocusField(m_index - 1, true);
                event->accept();
                return;
            }
            break;
        case Qt::Key_Right:
            if (noSelection && cursorPosition() == text().size() && m_index < 3) {
                m_owner->FocusField(m_index + 1, false);
                event->accept();
                return;
            }
            break;
        default:
            break;
    }
    QLineEdit::keyPressEvent(event);
}

// A mark left behind would swallow a dot typed on a later visit to this field.
void IpOctetField::focusOutEvent(QFocusEvent* event) {
    m_enteredByAdvance = false;
    QLineEdit::focusOutEvent(event);
}

// A click is the operator's own choice of place, so a dot typed after it counts as a move again.
void IpOctetField::mousePressEvent(QMouseEvent* event) {
    m_enteredByAdvance = false;
    QLineEdit::mousePressEvent(event);
}

void IpOctetField::inputMethodEvent(QInputMethodEvent* event) {
    const QString commit = event->commitString();
    if (commit.contains(QLatin1Char('.'))) {
        // The line edit still gets the event, with nothing to insert, so that it can end its
        // composition before InsertText() writes the committed text to the fields.
        event->setCommitString(QString());
        QLineEdit::inputMethodEvent(event);
        m_owner->InsertText(m_index, commit);
        return;
    }
    QLineEdit::inputMethodEvent(event);
}

CIpAddressCtrl::CIpAddressCtrl(QWidget* parent) : QFrame(parent) {
    // The static initialiser runs once however many controls are made, so the factory is
    // registered a single time.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(IpAddressAccessibleFactory);
        return true;
    }();
    (void)factoryInstalled;
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 1, 2, 1);
    layout->setSpacing(0);
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            auto* dot = new QLabel(QStringLiteral("."), this);
            dot->setAlignment(Qt::AlignCenter);
            layout->addWidget(dot);
        }
        m_fields[i] = new IpOctetField(this, i, this);
        layout->addWidget(m_fields[i], 1);
    }
    // Focus given to the control as a whole goes to the first field.
    setFocusProxy(m_fields[0]);
    setFocusPolicy(Qt::StrongFocus);
}

// The names are built from the control's accessible name as it is now, so this has to run after
// that name is set and again when it changes.
void CIpAddressCtrl::NameFields() {
    for (int i = 0; i < 4; ++i) {
        m_fields[i]->setAccessibleName(Tr("%1，第 %2 段（共 4 段）").arg(accessibleName()).arg(i + 1));
    }
}

IpOctetField* CIpAddressCtrl::Field(int index) const {
    return index >= 0 && index < 4 ? m_fields[index] : nullptr;
}

QString CIpAddressCtrl::Address() const {
    std::uint8_t o[4];
    GetAddress(o);
    return QStringLiteral("%1.%2.%3.%4").arg(o[0]).arg(o[1]).arg(o[2]).arg(o[3]);
}

int CIpAddressCtrl::GetAddress(std::uint8_t octets[4]) const {
    int filled = 0;
    for (int i = 0; i < 4; ++i) {
        const QString t = m_fields[i]->text();
        octets[i] = static_cast<std::uint8_t>(qBound(0, t.toInt(), 255));
        if (!t.isEmpty()) ++filled;
    }
    return filled;
}

void CIpAddressCtrl::SetAddress(const std::uint8_t octets[4]) {
    for (int i = 0; i < 4; ++i) m_fields[i]->setText(QString::number(octets[i]));
}

void CIpAddressCtrl::SetAddress(std::uint8_t o1, std::uint8_t o2, std::uint8_t o3,
                                std::uint8_t o4) {
    const std::uint8_t o[4] = {o1, o2, o3, o4};
    SetAddress(o);
}

int CIpAddressCtrl::SetAddress(const QString& dotted) {
    const QStringList parts = dotted.trimmed().split(QLatin1Char('.'));
    if (parts.size() != 4) return -1;
    std::uint8_t o[4];
    for (int i = 0; i < 4; ++i) {
        if (!IsOctetText(parts[i]) || parts[i].toInt() > 255) return -1;
        o[i] = static_cast<std::uint8_t>(parts[i].toInt());
    }
    SetAddress(o);
    return 0;
}

void CIpAddressCtrl::ClearAddress() {
    for (IpOctetField* f : m_fields) f->clear();
}

bool CIpAddressCtrl::IsBlank() const {
    for (IpOctetField* f : m_fields) {
        if (!f->text().isEmpty()) return false;
    }
    return true;
}

void CIpAddressCtrl::FocusField(int index, bool atEnd, bool byAdvance) {
    IpOctetField* f = Field(index);
    if (!f) return;
    f->setFocus(Qt::OtherFocusReason);
    // Set on each move, so a move by dot, arrow or paste also clears an older mark.
    f->SetEnteredByAdvance(byAdvance);
    if (atEnd) {
        f->deselect();
        f->end(false);
    } else {
        f->selectAll();
    }
}

// A whole address replaces all four fields wherever the caret is; a shorter dotted piece is laid
// out from the given field on. "168.1" at index 1 fills fields 1 and 2 and puts the caret at the
// end of field 2; "1.2" at index 3 would need a fifth field and is refused.
bool CIpAddressCtrl::InsertText(int index, const QString& text) {
    const QString t = text.trimmed();
    if (SetAddress(t) == 0) {
        FocusField(3, true);
        Changed();
        return true;
    }
    const QStringList parts = t.split(QLatin1Char('.'));
    if (parts.size() < 2 || index + parts.size() > 4) return false;
    // Every piece is checked before the first is written, so a refusal changes nothing. Empty
    // pieces are allowed: "168." at index 1 clears field 2 and leaves the caret there.
    for (const QString& p : parts) {
        if (!p.isEmpty() && (!IsOctetText(p) || p.toInt() > 255)) return false;
    }
    for (int k = 0; k < parts.size(); ++k) m_fields[index + k]->setText(parts[k]);
    FocusField(index + static_cast<int>(parts.size()) - 1, true);
    Changed();
    return true;
}

void CIpAddressCtrl::FieldEdited(int index) {
    IpOctetField* f = m_fields[index];
    // A field full of digits hands the caret on, as the operator types an address straight on.
    if (f->text().size() == 3 && f->cursorPosition() == 3 && index < 3) {
        // The next field's content is selected, so the next digit replaces it, and the field is
        // marked so that a dot typed now is dropped.
        FocusField(index + 1, false, true);
    }
    Changed();
}

// The accessibility event carries Address(), in which fields still empty read as 0.
void CIpAddressCtrl::Changed() {
    QAccessibleValueChangeEvent event(this, Address());
    QAccessible::updateAccessibility(&event);
    if (m_onChange) m_onChange();
}

}  // namespace zo
