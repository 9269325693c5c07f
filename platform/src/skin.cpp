// Painting and input handling of the skinned controls.
#include "platform/skin.h"

#include <QEnterEvent>
#include <QFontMetrics>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QStylePainter>
#include <algorithm>

#include "platform/fonts.h"

namespace zo {

namespace {

const QColor kFrameGrey(192, 192, 192);
const QColor kDisabledText(172, 168, 153);

// The dotted rectangle of a pressed, focused or hovered button, crisp (no antialiasing, which
// would smear a 1-pixel dotted line into grey), in a colour that stands out on the face.
void DrawFocusRect(QPainter& p, const QRect& r, const QColor& color = Qt::black) {
    QPen pen(color, 1, Qt::DotLine);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRect(r.adjusted(0, 0, -1, -1));
    p.restore();
}

// The keyboard focus, apart from hovering: a ring in the system's highlight colour around the
// face, so that Tab shows where it is on any face colour.
void DrawFocusRing(QPainter& p, const QWidget& w, const QRect& r, qreal radius) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(w.palette().color(QPalette::Highlight), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(r).adjusted(1, 1, -1, -1), radius, radius);
    p.restore();
}

// The caption's area beside the image: the right half of the face, from just past the image.
QRect BesideRect(const QRect& face) {
    return QRect(face.left() + face.height() + 10, face.top(), face.width() / 2, face.height());
}

// All the face right of the image, clear of the image and of the rounded frame.
QRect SpreadRect(const QRect& face) {
    return QRect(face.left() + face.height() + 4, face.top() + 1,
                 face.width() - face.height() - 10, face.height() - 2);
}

constexpr int kSpreadFlags = Qt::AlignCenter | Qt::TextWordWrap;

}  // namespace

CPicButton::CPicButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
    setAttribute(Qt::WA_Hover);
    setFont(MakeFont("新宋体", 90));
}

int CPicButton::SetImage(const QString& path) {
    QImage img;
    if (path.isEmpty() || !img.load(path)) {
        m_image = QImage();
        update();
        return -1;
    }
    m_image = img;
    update();
    return 0;
}

void CPicButton::SetImage(const QImage& image) {
    m_image = image;
    update();
}

void CPicButton::SetShowCaption(bool show) {
    m_showCaption = show;
    update();
}

void CPicButton::SetBackColor(const QColor& color) {
    m_back = color;
    update();
}

CPicButton::CaptionFit CPicButton::CaptionFitAt(const QSize& size) const {
    if (!m_showCaption || text().isEmpty()) return CaptionFit::Beside;
    const QFontMetrics metrics(font());
    const int t = metrics.horizontalAdvance(text());
    if (m_image.isNull()) return t + 8 <= size.width() ? CaptionFit::Beside : CaptionFit::Cut;
    // The single line is drawn within its half, which ends at the face's edge at most.
    const QRect beside = BesideRect(QRect(QPoint(0, 0), size));
    if (t <= std::min(beside.width(), size.width() - beside.left())) return CaptionFit::Beside;
    const QRect area = SpreadRect(QRect(QPoint(0, 0), size));
    if (area.width() <= 0 || area.height() <= 0) return CaptionFit::Cut;
    const QRect needed = metrics.boundingRect(area, kSpreadFlags, text());
    const bool twoLinesAtMost = needed.height() <= 2 * metrics.lineSpacing();
    return needed.width() <= area.width() && needed.height() <= area.height() && twoLinesAtMost
               ? CaptionFit::Spread
               : CaptionFit::Cut;
}

void CPicButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const QRect r = rect();

    p.setPen(QPen(kFrameGrey, 1));
    p.setBrush(m_back);
    p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    if (isDown() || hasFocus() || m_hover) DrawFocusRect(p, r.adjusted(4, 4, -4, -4));
    if (hasFocus()) DrawFocusRing(p, *this, r, 10);

    if (!m_image.isNull()) {
        const int side = r.height();
        const int left = m_showCaption ? r.left() : r.left() + (r.width() - side) / 2;
        p.drawImage(QRect(left, r.top(), side, side), m_image);
    }
    if (m_showCaption) {
        QRect textRect = r;
        int flags = Qt::AlignCenter | Qt::TextSingleLine;
        if (!m_image.isNull()) {
            textRect = BesideRect(r);
            if (CaptionFitAt(r.size()) == CaptionFit::Spread) {
                textRect = SpreadRect(r);
                flags = kSpreadFlags;
            }
        }
        p.setFont(font());
        p.setPen(isEnabled() ? QColor(0, 0, 0) : kDisabledText);
        p.drawText(textRect, flags, text());
    }
}

void CPicButton::enterEvent(QEnterEvent* event) {
    m_hover = true;
    update();
    QPushButton::enterEvent(event);
}

void CPicButton::leaveEvent(QEvent* event) {
    m_hover = false;
    update();
    QPushButton::leaveEvent(event);
}

void CPicButton::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second click of a double click is a click of its own.
    mousePressEvent(event);
}

ColorButton::ColorButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
    setAttribute(Qt::WA_Hover);
}

void ColorButton::SetCorner(int width, int height) {
    m_cornerW = width;
    m_cornerH = height;
    update();
}

void ColorButton::SetFaceColor(const QColor& color) {
    m_face = color;
    update();
}

void ColorButton::SetTextColor(const QColor& color) {
    m_text = color;
    update();
}

void ColorButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRect r = rect();
    p.setPen(QPen(m_face, 2));
    p.setBrush(m_face);
    p.drawRoundedRect(QRectF(r).adjusted(1, 1, -1, -1), m_cornerW / 2.0, m_cornerH / 2.0);
    if (isDown() || hasFocus() || m_hover) {
        DrawFocusRect(p, r.adjusted(4, 4, -4, -4), m_face.lightness() < 160 ? m_text : Qt::black);
    }
    if (hasFocus()) DrawFocusRing(p, *this, r, m_cornerW / 2.0);
    p.setFont(font());
    p.setPen(isEnabled() ? m_text : kDisabledText);
    p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, text());
}

void ColorButton::enterEvent(QEnterEvent* event) {
    m_hover = true;
    update();
    QPushButton::enterEvent(event);
}

void ColorButton::leaveEvent(QEvent* event) {
    m_hover = false;
    update();
    QPushButton::leaveEvent(event);
}

CEditEx::CEditEx(QWidget* parent) : QLineEdit(parent) {}

bool CEditEx::AcceptsChar(QChar c) const {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return true;
    if (u == 8 || u == 16) return true;
    if (u == u'.') return !text().contains(QLatin1Char('.'));
    if (u == u'-') return text().isEmpty() || selectedText() == text();
    return false;
}

// True when typed, the text of one key press or one input-method commit, is a character the
// edit refuses. Control characters (backspace, Enter, ...) are editing keys, not typed text.
bool CEditEx::RefusesTyped(const QString& typed) const {
    if (typed.isEmpty()) return false;
    const char16_t first = typed.at(0).unicode();
    if (typed.size() == 1 && (first < 0x20 || first == 0x7F)) return false;
    return typed.size() != 1 || !AcceptsChar(typed.at(0));
}

void CEditEx::keyPressEvent(QKeyEvent* event) {
    // Only typed characters are filtered; editing keys and shortcuts (paste) pass.
    const bool shortcut = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier);
    if (!shortcut && RefusesTyped(event->text())) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void CEditEx::inputMethodEvent(QInputMethodEvent* event) {
    // Text composed with an input method is typed as well.
    if (RefusesTyped(event->commitString())) {
        event->setCommitString(QString());
    }
    QLineEdit::inputMethodEvent(event);
}

CustomSlider::CustomSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {}

QRect CustomSlider::ChannelRect() const {
    const int thumb = qMax(8, height() / 3);
    const int left = thumb / 2 + 4;
    const int right = qMax(left + 1, width() - thumb / 2 - 4);
    const int mid = height() / 2;
    return QRect(QPoint(left, mid - 2), QPoint(right, mid + 2));
}

QRect CustomSlider::ThumbRect() const {
    const QRect ch = ChannelRect();
    const int thumb = qMax(8, height() / 3);
    const int span = maximum() - minimum();
    const int x =
        span > 0 ? ch.left() + (value() - minimum()) * (ch.width() - 1) / span : ch.left();
    return QRect(x - thumb / 2, 2, thumb, qMax(4, height() - 6));
}

int CustomSlider::PositionForX(int x) const {
    const QRect ch = ChannelRect();
    const int width = ch.right() - ch.left();
    if (width <= 0) return minimum();
    return (maximum() - minimum()) * (x - rect().left() - ch.left()) / width;
}

void CustomSlider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect client = rect();
    p.fillRect(client, QColor(201, 227, 253));
    const QRect ch = ChannelRect();
    const QRect track(QPoint(ch.left(), client.top()), QPoint(ch.right(), client.bottom()));
    const QColor grey(192, 192, 192);
    p.fillRect(track, grey);
    p.setPen(grey);
    p.drawRect(track.adjusted(0, 0, -1, -1));
    QRect thumb = ThumbRect();
    thumb.setBottom(thumb.bottom() * 2);
    const QColor purple(148, 40, 255);
    const QRect done(QPoint(track.left(), track.top()), QPoint(thumb.left(), track.bottom()));
    if (done.width() > 0) {
        p.fillRect(done, purple);
        p.setPen(purple);
        p.drawRect(done.adjusted(0, 0, -1, -1));
    }
    p.setRenderHint(QPainter::Antialiasing, true);
    const QColor light(240, 240, 240);
    p.setPen(light);
    p.setBrush(light);
    p.drawEllipse(thumb);
}

void CustomSlider::mousePressEvent(QMouseEvent* event) {
    QSlider::mousePressEvent(event);
    if (event->button() == Qt::LeftButton) {
        setValue(PositionForX(static_cast<int>(event->position().x())));
    }
}

}  // namespace zo
