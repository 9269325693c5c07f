// The program's skinned controls: a picture button, a coloured button, a numeric edit and a
// painted slider. Every dialog of the program attaches them through ZoDialog::CreateControl.
#pragma once

#include <QColor>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QString>

namespace zo {

// Owner-drawn push button with a PNG image beside (or instead of) its caption.
class CPicButton : public QPushButton {
public:
    // Where the caption of a button with an image goes, from the best form to the worst.
    // Beside: centred in the half of the face right of the image, as the button has always
    // drawn it (the half cuts what is wider). Spread: a caption too long for that uses all the
    // face right of the image, on one line or wrapped onto two. Cut: neither holds it.
    enum class CaptionFit { Beside, Spread, Cut };

    explicit CPicButton(const QString& text = QString(), QWidget* parent = nullptr);

    // Loads the image from a file; a missing or unreadable file leaves the button without one.
    // 0 on success, -1 when the file could not be read.
    int SetImage(const QString& path);
    void SetImage(const QImage& image);
    void SetShowCaption(bool show);
    void SetBackColor(const QColor& color);

    bool HasImage() const { return !m_image.isNull(); }
    bool IsHovering() const { return m_hover; }
    bool ShowsCaption() const { return m_showCaption; }
    // The form the caption takes when the button is size large (Beside for a button that shows
    // no caption; without an image, Beside when the caption fits the face, else Cut).
    CaptionFit CaptionFitAt(const QSize& size) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    bool m_hover = false;
    bool m_showCaption = true;
    QImage m_image;
    QColor m_back{192, 192, 192};
};

// Owner-drawn push button with a coloured rounded face.
class ColorButton : public QPushButton {
public:
    explicit ColorButton(const QString& text = QString(), QWidget* parent = nullptr);

    void SetCorner(int width, int height);
    void SetFaceColor(const QColor& color);
    void SetTextColor(const QColor& color);
    QColor FaceColor() const { return m_face; }
    int CornerWidth() const { return m_cornerW; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    int m_cornerW = 20;
    int m_cornerH = 20;
    QColor m_face{1, 185, 209};
    QColor m_text{255, 255, 255};
    bool m_hover = false;
};

// Edit that accepts typed digits, one decimal point, and a leading minus sign. Pasted text is
// not filtered.
class CEditEx : public QLineEdit {
public:
    explicit CEditEx(QWidget* parent = nullptr);
    // Whether a typed character would be accepted in the current text and selection.
    bool AcceptsChar(QChar c) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    bool RefusesTyped(const QString& typed) const;
};

// Horizontal slider painted by the program; a click anywhere jumps the thumb there.
class CustomSlider : public QSlider {
public:
    explicit CustomSlider(QWidget* parent = nullptr);

    // Position a click at x (widget coordinates) jumps to.
    int PositionForX(int x) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QRect ChannelRect() const;
    QRect ThumbRect() const;
};

}  // namespace zo
