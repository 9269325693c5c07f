// Base of the pages of a window (the parameter pages, the sub-pages of a tab): a dialog without
// a frame, built inside a frame control of its host, placed and sized to it and following it
// when the host lays its controls out again. The host shows and hides its pages.
#pragma once

#include "platform/dialog.h"

namespace zo {

// UI thread only. The page is a child widget of its host and is destroyed with it.
class ZoChildPage : public ZoDialog {
public:
    // The template is used as a page whatever its style says (no frame, no caption).
    explicit ZoChildPage(const DialogTemplate& tpl, QWidget* parent = nullptr);

    // Builds the page over frame control frameId of host, hidden, then runs Fill. 0 on
    // success; -1 when host has no such control; the result of Fill otherwise.
    int CreateInFrame(ZoDialog& host, int frameId);
    // Builds the page as a child of parent over rect (parent coordinates), hidden, then Fill.
    int CreateIn(QWidget* parent, const QRect& rect);

    // The page's own work, 0 for success. Fill shows the record's values (once, on creation),
    // RestoreDefaults shows its default values without storing them, Save checks the controls
    // and stores them into the record (a failure has told the operator why).
    virtual int Fill() { return 0; }
    virtual int RestoreDefaults() { return 0; }
    virtual int Save() { return 0; }

protected:
    // Enter and Esc belong to the host: a page never ends.
    void OnOK() override {}
    void OnCancel() override {}
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_frame = nullptr;
};

}  // namespace zo
