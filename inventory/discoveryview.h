// The device list's side of a discovery burst: new rows of the first page and the total label
// are shown at most every 50 ms and once more when the burst ends, so thousands of answers do
// not repaint the window thousands of times. Outside a burst every change shows at once.
#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <functional>
#include <vector>

#include "inventory/listctrlex.h"

class CDiscoveryView {
public:
    static constexpr qint64 kRefreshMs = 50;

    // showTotal writes the total label; list may be null.
    CDiscoveryView(CListCtrlEx* list, std::function<void()> showTotal);

    // One new record: a row while the first page has room (rows already shown and waiting
    // count), and the total. inBurst: more answers are being handled right now.
    void Add(const DeviceRowSpec& row, bool inBurst);
    // The burst has been handled: shown now, or at the end of the current 50 ms.
    void EndBurst();
    // Shows what waits, now (before a result or a page change needs the rows).
    void Flush();
    // Forgets what waits (the list and the store are being cleared).
    void Discard();

private:
    CListCtrlEx* m_list;
    std::function<void()> m_showTotal;
    std::vector<DeviceRowSpec> m_pending;
    bool m_dirty = false;
    QElapsedTimer m_clock;
    QTimer m_timer;
};
