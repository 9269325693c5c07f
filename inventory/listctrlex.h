// The device list: a report list drawn by the program, with its own header, a check box and row
// buttons painted into their cells. Rows point at device records they do not own. UI thread only.
#pragma once

#include <QHeaderView>
#include <QMenu>
#include <QPointer>
#include <QStringList>
#include <QTableView>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "inventory/devicefilter.h"
#include "inventory/devicesort.h"

struct SVelmoraDevice;

// Messages the list sends to the window that owns it (wParam, lParam as described).
enum DeviceListMessage : unsigned {
    kMsgItemDeviceOps = 0x464,        // "设置": row index, column index
    kMsgItemDeviceInfo = 0x465,       // "详情"
    kMsgItemDeviceAPK = 0x466,        // "升级"
    kMsgItemDeviceThreshold = 0x467,  // "参数"
    kMsgItemDownloadLogger = 0x468,   // "日志"
    kMsgItemCheck = 0x469,            // row check box: new state (1/0), 0
};

enum DeviceListColumn : int {
    kColumnCheck = 0,
    kColumnNumber = 1,
    kColumnSerial = 2,
    kColumnModel = 3,
    kColumnSoftVersion = 4,
    kColumnMac = 5,
    kColumnIp = 6,
    kColumnPort = 7,
    kColumnOperations = 8,
    kColumnStatus = 9,
    kDeviceListColumns = 10,
};

// The header of the list: light blue-grey sections, 1.2 times the standard height, not resizable.
// A click on a column the list can be sorted by asks for that order (the owner decides); the
// column sorted by shows an arrow.
class CHeaderControl : public QHeaderView {
public:
    explicit CHeaderControl(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
};

class CDeviceListModel;

class CListCtrlEx : public QTableView {
    Q_OBJECT
public:
    explicit CListCtrlEx(QWidget* parent = nullptr);
    ~CListCtrlEx() override;

    // Row height in pixels (the main window sets 25).
    void SetRowHeight(int height);
    int RowHeight() const { return m_rowHeight; }

    // Columns, centred; the title is kept. Returns the column's index or -1.
    int InsertColumn(int column, const QString& title, int width);
    int GetColumnCount() const;
    QString GetColumnTitle(int column) const;
    // The ten columns of the device list with their titles and widths.
    void InsertDeviceColumns();
    // The width all columns take at the least: a list whose viewport is narrower scrolls.
    int LeastColumnsWidth() const;

    // Rows, as for a report list. InsertItem returns the new row's index or -1.
    int InsertItem(int row, const QString& text);
    int GetItemCount() const;
    bool SetItemText(int row, int column, const QString& text);
    QString GetItemText(int row, int column) const;
    bool SetItemData(int row, SVelmoraDevice* device);
    SVelmoraDevice* GetItemData(int row) const;  // null for a row without a record
    // Removes the row with its check box and buttons.
    bool DeleteItem(int row);
    // Removes every row, the last first.
    void DeleteAllItems();

    // Embedded controls. The check box sends `message` with its new state when the operator
    // changes it; each button sends its message with (row, column).
    bool SetItemCheckBox(int row, int column, unsigned message);
    bool SetItemButtons(int row, int column, const QStringList& texts, const unsigned* messages,
                        int count);
    // False for a row without a check box or beyond the last row.
    bool GetItemCheck(int row) const;
    // Sets the state without sending the check box's message.
    bool SetItemCheck(int row, bool state);
    bool AnyItemChecked() const;
    // Rows whose check box is ticked.
    int CheckedCount() const;
    // Every row's check box set to state at once, without sending their messages.
    void SetAllItemChecks(bool state);
    // Records of the checked rows that have one, in row order.
    std::vector<SVelmoraDevice*> GetCheckedDevices() const;

    // A full device row at the end: check box (0x469), number, serial, model, version, MAC, IP,
    // "9090" when spec.showPort, the five buttons (0x464-0x468), "在线", the record. Returns the
    // row.
    int AppendDeviceRow(const DeviceRowSpec& spec);
    // Replaces every row by the given ones in one step (pages, filter results, the reset view).
    // With keepState, a record that had a row keeps its tick and its status text.
    void SetDeviceRows(const std::vector<DeviceRowSpec>& rows, bool keepState = false);

    // Puts the rows in the order of sort, each keeping its tick, status and buttons; with
    // renumber column 1 shows the new positions from 1. Shows the order in the header.
    void SortRows(const DeviceSort& sort, bool renumber);
    // The header's arrow alone (no rows move): none when sort is not active.
    void ShowSortOrder(const DeviceSort& sort);
    // The sort key of a column; None for a column the list is not sorted by.
    static DeviceSortKey SortKeyOfColumn(int column);

    // The first row whose record's MAC equals mac exactly, or -1 / null. Hash lookup.
    int FindRowByMac(std::string_view mac) const;
    SVelmoraDevice* FindDeviceByMac(std::string_view mac) const;
    // Writes text into the status column of the first row of that MAC; false when none.
    bool SetStatusByMac(std::string_view mac, const QString& text);

    // Where the embedded controls are drawn, in viewport coordinates (empty when absent).
    QRect ItemCheckRect(int row) const;
    QRect ItemButtonRect(int row, int index) const;

    // A cell's text as painted: cut at the end with "…" when wider than the cell. The tooltip
    // of such a cell is its whole value (empty when the value fits, and for the check box and
    // the buttons).
    QString ShownText(int row, int column) const;
    QString ItemToolTip(int row, int column) const;
    static QString ElidedCellText(const QString& text, int width);

    // The menu of a row's buttons (right click, the Menu key, Shift+F10), while it is open; null
    // otherwise. Its actions send what the row's buttons send.
    QMenu* RowMenu() const { return m_rowMenu; }
    // Opens it for row at pos (viewport coordinates); false for a row without buttons.
    bool OpenRowMenu(int row, const QPoint& pos);

Q_SIGNALS:
    // Sent synchronously (direct connection) from the click's handler.
    void itemMessage(unsigned message, quintptr wParam, qintptr lParam);
    // A tick changed or rows came or went: CheckedCount() or GetItemCount() may differ.
    void checksChanged();
    // The operator clicked the header of a column the list can be sorted by.
    void sortRequested(int column);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    struct Hit {
        int row = -1;
        int button = -1;  // -1: the check box
    };
    Hit HitTest(const QPoint& pos) const;
    QRect FullCell(const QRect& visual) const;
    static QRect TextArea(const QRect& cell);  // where a cell's text is centred
    void ToggleCheck(int row);
    // Column widths as inserted, narrowed towards their least where the viewport is too narrow.
    void FitColumns();

    CDeviceListModel* m_model;
    int m_rowHeight = 25;
    Hit m_pressed;
    QPointer<QMenu> m_rowMenu;
    std::vector<int> m_wantedWidths;  // by column: as inserted
    std::vector<int> m_leastWidths;   // by column: what a narrow list may give it
    friend class CListItemDelegate;
};
