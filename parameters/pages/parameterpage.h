// Shared plumbing of the parameter pages: fonts for groups of controls, showing and hiding
// sections, message boxes, and reading numbers from edits the way the devices' own tool did.
#pragma once

#include <QFont>
#include <QString>
#include <cstdint>
#include <initializer_list>

#include "platform/childpage.h"

// The colour of every restore button of the pages.
inline constexpr unsigned kPageButtonFace = zo::Rgb(1, 189, 209);

// UI thread only.
class CParameterPage : public zo::ZoChildPage {
public:
    using ZoChildPage::ZoChildPage;

protected:
    void SetFont(std::initializer_list<int> ids, const QFont& font);
    void ShowIds(std::initializer_list<int> ids, bool show);
    void EnableIds(std::initializer_list<int> ids, bool enable);
    // Error box captioned "提示" (icon: MB_ICONERROR unless flags say otherwise).
    void Error(const QString& text, unsigned flags = 0x10);
    // The control's text read as atoi reads it: optional blanks and sign, leading digits; 0
    // when there are none; clamped to the int range.
    int TextInt(int id) const;
    // The control's text read as atof reads it, taken as a float.
    float TextFloat(int id) const;
    // 0 or 1 from a check box.
    std::uint8_t Checked(int id) const;
    void Check(int id, unsigned value);
    // Selects entry index of a list, or none when there is no such entry (a device value beyond
    // the choices is not shown as some other choice).
    void SelectOrNone(int id, int index);
};

// printf-style UTF-8 format into a QString.
QString Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
