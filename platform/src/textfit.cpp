// Caption widths and the room controls give them.
#include "platform/textfit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <algorithm>

#include "platform/skin.h"

namespace zo {

namespace {

int TextAdvance(const QWidget* w, const QString& text) {
    QString plain = text;
    plain.remove(QLatin1Char('&'));
    int widest = 0;
    for (const QString& line : plain.split(QLatin1Char('\n'))) {
        widest = std::max(widest, QFontMetrics(w->font()).horizontalAdvance(line));
    }
    return widest;
}

}  // namespace

QString CaptionText(const QWidget* w) {
    if (auto* l = qobject_cast<const QLabel*>(w)) return l->text();
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) return b->text();
    if (auto* g = qobject_cast<const QGroupBox*>(w)) return g->title();
    return QString();
}

int CaptionWidth(const QWidget* w) {
    const QString text = CaptionText(w);
    if (text.isEmpty()) return 0;
    if (auto* pic = dynamic_cast<const CPicButton*>(w)) {
        if (!pic->ShowsCaption()) return 0;
    }
    if (qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w)) {
        // Indicator, its spacing and the text, as the style lays them out.
        return w->sizeHint().width();
    }
    if (auto* l = qobject_cast<const QLabel*>(w)) {
        if (l->wordWrap()) return 0;  // wraps within its width; height is checked apart
        return TextAdvance(w, text) + 2 * l->margin() + 2 * l->frameWidth();
    }
    if (qobject_cast<const QGroupBox*>(w)) return TextAdvance(w, text) + 16;
    if (auto* color = dynamic_cast<const ColorButton*>(w)) {
        // The caption keeps clear of the rounded ends.
        return TextAdvance(w, text) + std::max(6, color->CornerWidth() / 2);
    }
    return TextAdvance(w, text) + 6;  // push buttons: a little room for the frame
}

int CaptionRoom(const QWidget* w, int width) {
    if (width < 0) width = w->width();
    if (auto* pic = dynamic_cast<const CPicButton*>(w)) {
        if (pic->HasImage()) {
            // The caption is drawn beside the image, in half the face.
            const int h = w->height();
            return std::min(width / 2, width - h - 10);
        }
    }
    return width;
}

bool CaptionFits(const QWidget* w) {
    if (auto* pic = dynamic_cast<const CPicButton*>(w); pic && pic->HasImage()) {
        return pic->CaptionFitAt(pic->size()) != CPicButton::CaptionFit::Cut;
    }
    return CaptionWidth(w) <= CaptionRoom(w);
}

}  // namespace zo
