// Pages built inside a frame of their host.
#include "platform/childpage.h"

#include <QEvent>
#include <QKeyEvent>

namespace zo {

namespace {

DialogTemplate AsPage(DialogTemplate tpl) {
    tpl.style |= DS_CHILD;
    return tpl;
}

}  // namespace

ZoChildPage::ZoChildPage(const DialogTemplate& tpl, QWidget* parent)
    : ZoDialog(AsPage(tpl), parent) {}

int ZoChildPage::CreateInFrame(ZoDialog& host, int frameId) {
    QWidget* frame = host.GetDlgItem(frameId);
    if (!frame) return -1;
    m_frame = frame;
    // A sibling of the frame above it, so it follows the frame's geometry in the host.
    const int r = CreateIn(frame->parentWidget(), frame->geometry());
    frame->installEventFilter(this);
    return r;
}

int ZoChildPage::CreateIn(QWidget* parent, const QRect& rect) {
    setVisible(false);
    if (parent && parentWidget() != parent) setParent(parent);  // a child: no window frame
    Create();
    setGeometry(rect);
    raise();
    return Fill();
}

void ZoChildPage::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            event->ignore();  // on to the host
            return;
        default:
            ZoDialog::keyPressEvent(event);
    }
}

bool ZoChildPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_frame && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
        setGeometry(m_frame->geometry());
    }
    return ZoDialog::eventFilter(watched, event);
}

}  // namespace zo
