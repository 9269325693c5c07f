// Shared plumbing of the parameter pages.
#include "parameters/pages/parameterpage.h"

#include <QByteArray>
#include <QWidget>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdlib>

#include "platform/uiseam.h"
#include "platform/language.h"

// An id without a widget is skipped, so a list may name a control that the dialog lacks.
void CParameterPage::SetFont(std::initializer_list<int> ids, const QFont& font) {
    for (int id : ids) {
        if (QWidget* w = GetDlgItem(id)) w->setFont(font);
    }
}

void CParameterPage::ShowIds(std::initializer_list<int> ids, bool show) {
    for (int id : ids) ShowDlgItem(id, show);
}

void CParameterPage::EnableIds(std::initializer_list<int> ids, bool enable) {
    for (int id : ids) EnableDlgItem(id, enable);
}

void CParameterPage::Error(const QString& text, unsigned flags) {
    zo::MessageBox(this, text, zo::Tr("提示"), flags);
}

// Parses into a long long first, so that values outside int can still be seen and clamped:
// "3000000000" gives INT_MAX instead of wrapping to a negative number. "12abc" gives 12, and an
// empty text gives 0, so a caller that must tell empty from zero has to look at the text itself.
int CParameterPage::TextInt(int id) const {
    const QByteArray text = GetDlgItemText(id).toUtf8();
    errno = 0;
    const long long v = std::strtoll(text.constData(), nullptr, 10);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}


float CParameterPage::TextFloat(int id) const {
    return static_cast<float>(zo::ReadFloat(GetDlgItemText(id)));
}

std::uint8_t CParameterPage::Checked(int id) const {
    return IsDlgButtonChecked(id) ? 1 : 0;
}

void CParameterPage::Check(int id, unsigned value) {
    CheckDlgButton(id, value != 0 ? 1 : 0);
}

// A negative result means that the list refused the index; the second call then clears the
// selection explicitly, so no earlier choice remains showing.
void CParameterPage::SelectOrNone(int id, int index) {
    if (SetCurSel(id, index) < 0) SetCurSel(id, -1);
}

// The format is translated before the arguments are applied. A translation must therefore keep the
// same conversions in the same order, which the compiler's format check cannot verify because it
// sees only the source text.
QString Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const QString text = QString::vasprintf(zo::Tr(format).toUtf8().constData(), args);
    va_end(args);
    return text;
}
