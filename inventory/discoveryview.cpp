// Rows and total of a discovery burst, shown at a bounded rate.
#include "inventory/discoveryview.h"

#include <utility>

#include "inventory/devicefilter.h"

// Collects new device rows and hands them to the list in batches. Add queues a row and marks the
// view dirty; Flush appends what waits and then calls the total's callback. EndBurst either
// flushes or arms the one-shot timer for the rest of the interval, 20 ms when 30 have passed.
CDiscoveryView::CDiscoveryView(CListCtrlEx* list, std::function<void()> showTotal)
    : m_list(list), m_showTotal(std::move(showTotal)) {
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { Flush(); });
    m_clock.start();
}

void CDiscoveryView::Add(const DeviceRowSpec& row, bool inBurst) {
    if (m_list && m_list->GetItemCount() + static_cast<int>(m_pending.size()) < kDevicePageSize) {
        m_pending.push_back(row);
    }
    // Dirty even when the page is full and no row was queued, so the total is still refreshed.
    m_dirty = true;
    if (!inBurst || m_clock.hasExpired(kRefreshMs)) Flush();
}

void CDiscoveryView::EndBurst() {
    if (!m_dirty) return;
    if (m_clock.hasExpired(kRefreshMs)) {
        Flush();
    } else if (!m_timer.isActive()) {
        m_timer.start(static_cast<int>(kRefreshMs - m_clock.elapsed()));
    }
}

void CDiscoveryView::Flush() {
    m_timer.stop();
    m_clock.start();
    if (!m_dirty) return;
    m_dirty = false;
    if (m_list) {
        for (const DeviceRowSpec& row : m_pending) m_list->AppendDeviceRow(row);
    }
    m_pending.clear();
    if (m_showTotal) m_showTotal();
}

void CDiscoveryView::Discard() {
    m_timer.stop();
    m_pending.clear();
    m_dirty = false;
}
