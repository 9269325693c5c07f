// Dotted IPv4 address entry of four octet fields, as the address dialogs use it: digits only,
// 0 to 255 per field (a digit that would pass 255 is refused), "." or a third digit moves on to
// the next field (a "." right after such an automatic move is swallowed, so typing the dots of
// an address never skips a field), and a whole dotted address typed or pasted into a field fills
// all four.
#pragma once

#include <QFrame>
#include <QLineEdit>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>

namespace zo {

class CIpAddressCtrl;

// One octet field of CIpAddressCtrl.
class IpOctetField : public QLineEdit {
public:
    IpOctetField(CIpAddressCtrl* owner, int index, QWidget* parent);

    // The caret came here because the field before filled up: the next "." is swallowed.
    void SetEnteredByAdvance(bool advanced) { m_enteredByAdvance = advanced; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    CIpAddressCtrl* m_owner;
    int m_index;
    bool m_enteredByAdvance = false;
};

// UI thread only. Its accessible name is the label it is given (setAccessibleName); its
// accessible value text is the dotted address.
class CIpAddressCtrl : public QFrame {
public:
    explicit CIpAddressCtrl(QWidget* parent = nullptr);

    // Dotted text of the four fields ("192.168.1.10"); a blank field reads as 0.
    QString Address() const;
    // The four octets (a blank field gives 0); returns the number of fields that are not blank.
    int GetAddress(std::uint8_t octets[4]) const;
    void SetAddress(const std::uint8_t octets[4]);
    void SetAddress(std::uint8_t o1, std::uint8_t o2, std::uint8_t o3, std::uint8_t o4);
    // Fills the four fields from dotted text of four numbers 0 to 255 (blanks around it
    // allowed). 0, or -1 when the text is not such an address; the fields are kept then.
    int SetAddress(const QString& dotted);
    void ClearAddress();
    bool IsBlank() const;

    IpOctetField* Field(int index) const;
    // Names the four fields after this control's accessible name and their place ("Gateway,
    // octet 2 of 4"); for a name given after the control was made, call it again.
    void NameFields();
    // Runs after every change the operator makes (typing, pasting, deleting).
    void SetChangeHandler(std::function<void()> handler) { m_onChange = std::move(handler); }

    // Called by the fields. byAdvance: the field before has just filled up.
    void FocusField(int index, bool atEnd, bool byAdvance = false);
    // Text typed or pasted into field index that is more than one octet: a whole address fills
    // all four fields, "a.b" (octets 0 to 255) fills from field index on; anything else is
    // refused.
    bool InsertText(int index, const QString& text);
    void FieldEdited(int index);

private:
    void Changed();

    std::array<IpOctetField*, 4> m_fields{};
    std::function<void()> m_onChange;
};

}  // namespace zo
