// The device list: a table model holding the rows, and a delegate that paints the rows, the check
// box and the row buttons; the view turns clicks on them into the owner's messages.
#include "inventory/listctrlex.h"

#include <platform/fonts.h>
#include <platform/language.h>

#include <QAbstractTableModel>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <algorithm>
#include <string>
#include <unordered_map>

#include "inventory/device.h"

namespace {
// Keeps the device rows in a table model, paints them through a delegate and turns clicks, keys
// and menu choices into itemMessage signals. Each ListRow carries its texts, a device pointer that
// is never deleted here, a check box and a shared set of buttons. Methods that add or remove rows
// do so between the model's begin and end calls, mark the MAC index stale, keep checkedCount in
// step and emit checksChanged. Painting and hit testing take their rectangles from the same
// helpers, so a click lands on what was drawn.
const QColor kHighlight(242, 245, 252);
const QColor kOddRow(245, 245, 245);
const QColor kButtonFace(1, 185, 209);
const QColor kButtonBorder(192, 192, 192);
const QColor kHeaderGap(214, 218, 228);
constexpr double kHeaderHeightFactor = 1.2;
// Header properties: the column sorted by and whether descending (absent: no sort).
constexpr const char* kSortedColumn = "zoSortedColumn";
constexpr const char* kSortedDescending = "zoSortedDescending";

struct ColumnInfo {
    const char* title;
    int width;
};
// Must stay in the order of the kColumn indices, since InsertDeviceColumns uses one loop index
// both here and in its switch on them. Titles are the Chinese source texts, translated when the
// columns are made. Widths are pixels and only a starting point: translations may raise them and
// FitColumns may lower them.
const ColumnInfo kDeviceColumns[kDeviceListColumns] = {
    {"", 18},     {"编号", 50}, {"SN号", 150},  {"设备型号", 180}, {"软件版本", 230},
    {"MAC", 180}, {"IP", 130},  {"端口号", 70}, {"操作", 170},     {"状态", 110},
};

// Built on the first call rather than at program start, since Qt fonts need the application
// object. Measuring and painting share it, so a width computed for eliding matches what is drawn.
const QFont& ListFont() {
    static const QFont font = zo::MakeFont("新宋体", 110);
    return font;
}

const QFont& ButtonFont() {
    static const QFont font = zo::MakeFont("新宋体", 90);
    return font;
}

// The five row buttons every device row carries, in the interface's language (made again when
// the language changed since).
struct ButtonSet {
    // The two lists run in parallel: button i shows texts[i] and sends messages[i], so they must
    // have the same length.
    QStringList texts;
    std::vector<unsigned> messages;
};

// All device rows share one set, so a long list costs a pointer per row. The translated captions
// are compared at each call; if they differ a new set is made, while rows holding the old one keep
// it alive, with its old captions, until they are rebuilt.
std::shared_ptr<const ButtonSet> DeviceButtons() {
    static std::shared_ptr<const ButtonSet> set;
    const QStringList texts = {zo::Tr("设置"), zo::Tr("详情"), zo::Tr("升级"), zo::Tr("参数"),
                               zo::Tr("日志")};
    if (!set || set->texts != texts) {
        auto s = std::make_shared<ButtonSet>();
        s->texts = texts;
        // Same order as the captions above; swapping two entries would make a button send its
        // neighbour's message.
        s->messages = {kMsgItemDeviceOps, kMsgItemDeviceInfo, kMsgItemDeviceAPK,
                       kMsgItemDeviceThreshold, kMsgItemDownloadLogger};
        set = std::move(s);
    }
    return set;
}

// Room a row button's caption needs: its text and 3 pixels on each side.
int ButtonCaptionWidth(const QString& caption) {
    return QFontMetrics(ButtonFont()).horizontalAdvance(caption) + 6;
}

// Button i of a cell's buttons: the cell shrunk by 4 on every side, n parts 3 pixels apart. The
// parts are equal while each holds its caption; otherwise each gets its caption's width and an
// equal share of what is left, so longer captions (a translation) still fit the column.
QRect ButtonRect(const QRect& cell, int i, const QStringList& captions) {
    const int n = static_cast<int>(captions.size());
    const QRect inner = cell.adjusted(4, 4, -4, -4);
    // n parts have n - 1 gaps of 3 pixels. A cell 170 wide with 5 buttons has 162 inside and 150
    // after the gaps, so each equal part is 30.
    const int room = inner.width() - 3 * n + 3;
    // Divides by n, so the captions must not be empty: SetItemButtons refuses a count of zero and
    // the device set has five.
    const int equal = room / n;
    int needed = 0;
    bool equalHolds = true;
    for (const QString& c : captions) {
        const int w = ButtonCaptionWidth(c);
        needed += w;
        equalHolds = equalHolds && w <= equal;
    }
    // Equal parts also serve when the bare captions need more than the room: a long caption is
    // then clipped, but the buttons stay inside their cell.
    if (equalHolds || needed > room) {
        return QRect(inner.left() + i * (equal + 3), inner.top(), equal, inner.height());
    }
    // With 150 of room and captions needing 20, 20, 20, 20 and 50, spare is 20 and each button
    // gains 4, giving 24, 24, 24, 24 and 54. The division rounds down, so up to n - 1 pixels stay
    // free at the right.
    const int spare = room - needed;
    int left = inner.left();
    for (int k = 0; k < i; ++k) left += ButtonCaptionWidth(captions[k]) + spare / n + 3;
    return QRect(left, inner.top(), ButtonCaptionWidth(captions[i]) + spare / n, inner.height());
}

// The check box follows its cell: 30 pixels wide from the cell's left, shrunk by 2.
QRect CheckRect(const QRect& cell) {
    // What remains is 26 pixels wide. Over the 18 pixel check column it reaches into the number
    // column, and a click there toggles the row as well.
    return QRect(cell.left(), cell.top(), 30, cell.height()).adjusted(2, 2, -2, -2);
}
}  // namespace

// One row of the list. texts may be shorter than the number of columns; a missing cell reads as
// empty. checkColumn and buttonColumn are -1 while the row has no such control. The device must
// outlive the row, because sorting and the MAC index read through the pointer.
struct ListRow {
    std::vector<QString> texts;
    SVelmoraDevice* data = nullptr;
    int checkColumn = -1;
    unsigned checkMessage = 0;
    bool checked = false;
    int buttonColumn = -1;
    std::shared_ptr<const ButtonSet> buttons;
};

// The using lines make Qt's protected begin and end calls public, so CListCtrlEx can edit rows and
// titles directly. In return each insertion, removal or reset has to be bracketed by the matching
// pair, or the view goes on with wrong row and column counts.
class CDeviceListModel : public QAbstractTableModel {
public:
    explicit CDeviceListModel(QObject* parent) : QAbstractTableModel(parent) {}
    using QAbstractTableModel::beginInsertColumns;
    using QAbstractTableModel::beginInsertRows;
    using QAbstractTableModel::beginRemoveRows;
    using QAbstractTableModel::beginResetModel;
    using QAbstractTableModel::endInsertColumns;
    using QAbstractTableModel::endInsertRows;
    using QAbstractTableModel::endRemoveRows;
    using QAbstractTableModel::endResetModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        // A table has nothing below its cells, so a valid parent has no rows; Qt uses the same
        // call for trees.
        return parent.isValid() ? 0 : static_cast<int>(rows.size());
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : static_cast<int>(titles.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        // Checked first because the lines below index rows without a bounds check of their own.
        if (!Valid(index.row(), index.column())) return QVariant();
        if (role == Qt::DisplayRole) return Shown(index.row(), index.column());
        if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
        // The delegate paints the box from the row's checked flag; this role gives the same state
        // to other readers of the model.
        if (role == Qt::CheckStateRole && rows[index.row()].checkColumn == index.column()) {
            return rows[index.row()].checked ? Qt::Checked : Qt::Unchecked;
        }
        return QVariant();
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || section < 0 ||
            section >= static_cast<int>(titles.size())) {
            return QVariant();
        }
        if (role == Qt::DisplayRole) return titles[section];
        if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
        return QVariant();
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        // Not user checkable in Qt's sense: ticks change through the list's own methods, which
        // keep checkedCount right and emit checksChanged.
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

    bool Valid(int row, int column) const {
        return row >= 0 && row < static_cast<int>(rows.size()) && column >= 0 &&
               column < static_cast<int>(titles.size());
    }
    // The row must be in range; only the column may lie beyond the row's texts, as it does for a
    // column appended after the row was made.
    QString Text(int row, int column) const {
        const auto& texts = rows[row].texts;
        return column < static_cast<int>(texts.size()) ? texts[column] : QString();
    }
    // The cell as the operator reads it: status texts are kept as the cores write them (Chinese)
    // and shown in the interface's language.
    QString Shown(int row, int column) const {
        return column == kColumnStatus ? zo::Tr(Text(row, column)) : Text(row, column);
    }
    void ChangedCell(int row, int column) {
        Q_EMIT dataChanged(index(row, column), index(row, column));
    }

    // To be called after a change to the rows' number, order or device pointers. The index is
    // rebuilt by the next lookup, so a thousand appended rows cost one rebuild and not a thousand.
    void MacIndexDirty() { macIndexValid = false; }
    // Builds the index when it is stale, then answers by hash. The comparison is exact, so case
    // and separators count. try_emplace keeps the first row of a repeated address: if rows 2 and 5
    // share one, the answer is 2. An unknown address gives -1.
    int RowOfMac(std::string_view mac) const {
        if (!macIndexValid) {
            macIndex.clear();
            for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
                if (rows[r].data != nullptr)
                    macIndex.try_emplace(rows[r].data->netWorkMacAddress, r);
            }
            macIndexValid = true;
        }
        auto found = macIndex.find(std::string(mac));
        return found == macIndex.end() ? -1 : found->second;
    }

    // A full recount for the bulk changes, SetAllItemChecks and SetDeviceRows. Changes to a single
    // row adjust the counter by one instead.
    void CountChecks() {
        checkedCount = 0;
        for (const ListRow& r : rows) {
            if (r.checkColumn >= 0 && r.checked) ++checkedCount;
        }
    }

    std::vector<ListRow> rows;
    std::vector<QString> titles;
    int checkedCount = 0;  // rows with a check box that is ticked

private:
    // Mutable because RowOfMac is const and fills the cache on demand.
    mutable std::unordered_map<std::string, int> macIndex;
    mutable bool macIndexValid = false;
};

// Paints the cells itself instead of leaving them to the style. It reads rows, pressed state and
// geometry straight from its CListCtrlEx, so it works for that list only.
class CListItemDelegate : public QStyledItemDelegate {
public:
    explicit CListItemDelegate(CListCtrlEx* list) : QStyledItemDelegate(list), m_list(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const CDeviceListModel* model = m_list->m_model;
        const int row = index.row();
        const int column = index.column();
        if (!model->Valid(row, column)) return;
        const ListRow& r = model->rows[row];
        // Starts from the full cell, as ItemCheckRect and ItemButtonRect do. With option.rect
        // alone the drawn buttons and their click areas could differ by a pixel.
        const QRect cell = m_list->FullCell(option.rect);

        const bool highlighted = option.state & QStyle::State_Selected;
        // Selection wins over the stripes. The index counts from 0, so the second, fourth and
        // further even rows on screen are the grey ones.
        painter->fillRect(cell, highlighted ? kHighlight : (row % 2 == 1 ? kOddRow : Qt::white));

        if (column == r.checkColumn) {
            PaintCheck(painter, option, CheckRect(cell), r.checked);
            return;
        }
        if (column == r.buttonColumn && r.buttons) {
            const int n = static_cast<int>(r.buttons->texts.size());
            for (int i = 0; i < n; ++i) {
                // A held check box has button -1, which equals no i, so no button is drawn down
                // for it.
                const bool down = m_list->m_pressed.row == row && m_list->m_pressed.button == i;
                PaintButton(painter, ButtonRect(cell, i, r.buttons->texts), r.buttons->texts[i], down);
            }
            return;
        }
        const QRect area = CListCtrlEx::TextArea(cell);
        // ShownText cuts with the same helper and width, which is how ItemToolTip knows whether
        // this cell shows its whole value.
        const QString text = CListCtrlEx::ElidedCellText(model->Shown(row, column), area.width());
        if (text.isEmpty()) return;
        // The view paints its cells with one painter, so font, pen and clip have to be put back or
        // they would leak into the next cell.
        painter->save();
        painter->setFont(ListFont());
        painter->setPen(Qt::black);
        painter->setClipRect(cell);
        painter->drawText(area, Qt::AlignCenter | Qt::TextSingleLine, text);
        painter->restore();
    }

    // A value cut in its cell shows whole as the cell's tooltip.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        if (!event || event->type() != QEvent::ToolTip) {
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        }
        const QString tip = m_list->ItemToolTip(index.row(), index.column());
        if (tip.isEmpty()) {
            // Hides a tip still showing from a neighbouring cell when this one has nothing to add.
            QToolTip::hideText();
        } else {
            QToolTip::showText(event->globalPos(), tip, view, option.rect);
        }
        return true;
    }

private:
    void PaintCheck(QPainter* painter, const QStyleOptionViewItem& option, const QRect& box,
                    bool checked) const {
        QStyle* style = m_list->style();
        QStyleOptionButton check;
        check.state = QStyle::State_Enabled | (checked ? QStyle::State_On : QStyle::State_Off);
        const int w = style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, m_list);
        const int h = style->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, m_list);
        // The indicator sits at the left of its box, within the narrow first column.
        check.rect = QRect(box.left(), box.top() + (box.height() - h) / 2, w, h);
        check.palette = option.palette;
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &check, painter, m_list);
    }

    static void PaintButton(QPainter* painter, const QRect& rect, const QString& text, bool down) {
        painter->save();
        painter->setPen(kButtonBorder);
        painter->setBrush(kButtonFace);
        // QPainter's outline extends one pixel past the given width and height, so the rectangle
        // is reduced by 1 to keep the border inside the button. The dotted frame below is inset by
        // 2 and reduced the same way, hence its -3.
        painter->drawRect(rect.adjusted(0, 0, -1, -1));
        if (down) {
            painter->setPen(QPen(Qt::white, 1, Qt::DotLine));
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(rect.adjusted(2, 2, -3, -3));
        }
        painter->setFont(ButtonFont());
        painter->setPen(Qt::white);
        painter->drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, text);
        painter->restore();
    }

    CListCtrlEx* m_list;
};

// ---- CHeaderControl ----

CHeaderControl::CHeaderControl(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    // paintSection picks this font itself; setting it here too lets sizeHint measure with the font
    // that is drawn.
    setFont(ListFont());
    // Needed for sectionClicked, which the list turns into sortRequested.
    setSectionsClickable(true);
    setSectionsMovable(false);
    setHighlightSections(false);
    // The operator cannot drag a section; widths come from InsertColumn and FitColumns.
    setSectionResizeMode(QHeaderView::Fixed);
    setStretchLastSection(false);
    // Columns are exactly as wide as they are made (the check box column is 18 pixels), not as
    // wide as the style's smallest section for the header's font.
    setMinimumSectionSize(1);
    setDefaultAlignment(Qt::AlignCenter);
    // The owner sets the arrow once it has sorted; the header never turns it by itself.
    setSortIndicatorShown(false);
}

QSize CHeaderControl::sizeHint() const {
    QSize size = QHeaderView::sizeHint();
    // The fraction is dropped: a base height of 21 gives 25.2 and so 25.
    size.setHeight(static_cast<int>(size.height() * kHeaderHeightFactor));
    return size;
}

// Draws the section without the base class, so none of the style's hover, pressed or arrow drawing
// appears. The arrow depends on the two properties that ShowSortOrder sets on the header.
void CHeaderControl::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    if (!rect.isValid()) return;
    painter->save();
    // The gap colour fills the section first and the face then covers all but the leftmost pixel,
    // which remains as the separator.
    painter->fillRect(rect, kHeaderGap);
    painter->fillRect(rect.adjusted(1, 0, 0, 0), kHighlight);
    painter->setFont(ListFont());
    painter->setPen(Qt::black);
    const QString text =
        model() ? model()->headerData(logicalIndex, Qt::Horizontal).toString() : QString();
    painter->drawText(rect.adjusted(1, 0, 0, 0), Qt::AlignCenter | Qt::TextSingleLine, text);
    // isValid has to come first: an absent property converts to 0 and would put an arrow on the
    // check box column.
    if (property(kSortedColumn).isValid() && property(kSortedColumn).toInt() == logicalIndex) {
        // A small triangle at the right of the caption: up ascending, down descending.
        const bool descending = property(kSortedDescending).toBool();
        const int cx = rect.right() - 8;
        const int cy = rect.center().y();
        QPolygon arrow;
        if (descending) {
            arrow << QPoint(cx - 4, cy - 2) << QPoint(cx + 4, cy - 2) << QPoint(cx, cy + 3);
        } else {
            arrow << QPoint(cx - 4, cy + 2) << QPoint(cx + 4, cy + 2) << QPoint(cx, cy - 3);
        }
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(90, 90, 90));
        painter->drawPolygon(arrow);
    }
    painter->restore();
}

// ---- CListCtrlEx ----

CListCtrlEx::CListCtrlEx(QWidget* parent)
    : QTableView(parent), m_model(new CDeviceListModel(this)) {
    setModel(m_model);
    // Comes before the connection and the header settings below, because it replaces the view's
    // default header; a connection made to the former one would never fire for this header.
    setHorizontalHeader(new CHeaderControl(this));
    QObject::connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        // Columns without a sort key (check box, port, operations, status) ignore the click. No
        // row moves here: the signal only passes the wish on to the owner.
        if (SortKeyOfColumn(column) != DeviceSortKey::None) Q_EMIT sortRequested(column);
    });
    setItemDelegate(new CListItemDelegate(this));
    setFont(ListFont());
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(true);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    // Tab leaves the list for the next control instead of walking through the cells.
    setTabKeyNavigation(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::Text, Qt::black);
    setPalette(pal);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    SetRowHeight(m_rowHeight);
}

CListCtrlEx::~CListCtrlEx() = default;

void CListCtrlEx::SetRowHeight(int height) {
    // Zero and negative heights are ignored and the former height stays.
    if (height <= 0) return;
    m_rowHeight = height;
    // Lowered as in the header, so a height below the style's smallest section is allowed.
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(height);
}

int CListCtrlEx::InsertColumn(int column, const QString& title, int width) {
    const int count = static_cast<int>(m_model->titles.size());
    // A position out of range appends: with 4 columns both -1 and 9 become 4. The return value
    // tells the index really used.
    if (column < 0 || column > count) column = count;
    m_model->beginInsertColumns(QModelIndex(), column, column);
    m_model->titles.insert(m_model->titles.begin() + column, title);
    // Existing rows follow the new column. A row gets an empty text only if its texts reach past
    // that place, and a control at or right of it moves by one. An absent control keeps its -1,
    // since column is not negative here.
    for (ListRow& row : m_model->rows) {
        if (static_cast<int>(row.texts.size()) > column) {
            row.texts.insert(row.texts.begin() + column, QString());
        }
        if (row.checkColumn >= column) ++row.checkColumn;
        if (row.buttonColumn >= column) ++row.buttonColumn;
    }
    m_model->endInsertColumns();
    // From here both width lists have one entry per title again. The least width starts equal to
    // the wanted one, so a column gives nothing away until InsertDeviceColumns lowers it.
    m_wantedWidths.insert(m_wantedWidths.begin() + column, width);
    m_leastWidths.insert(m_leastWidths.begin() + column, width);
    // Possible only after endInsertColumns, when the header knows the new section.
    horizontalHeader()->resizeSection(column, width);
    return column;
}

int CListCtrlEx::GetColumnCount() const {
    return static_cast<int>(m_model->titles.size());
}

QString CListCtrlEx::GetColumnTitle(int column) const {
    if (column < 0 || column >= GetColumnCount()) return QString();
    return m_model->titles[column];
}

void CListCtrlEx::InsertDeviceColumns() {
    // The table's widths hold the Chinese texts; translated ones may need more: the row
    // buttons their captions, the status column its longer results. Where the list is too narrow
    // for all the widths (a translation, a smaller window) the columns of the devices' values give
    // way first, down to what their titles and common values need; a value cut there shows whole
    // as its tooltip.
    const auto& captions = DeviceButtons()->texts;
    const int n = static_cast<int>(captions.size());
    int widest = 0;
    int together = 0;
    for (const QString& caption : captions) {
        widest = std::max(widest, ButtonCaptionWidth(caption));
        together += ButtonCaptionWidth(caption);
    }
    // The 8 is ButtonRect's margin of 4 on both sides, the 3 its gap. Five captions with a widest
    // of 40 want 8 + 200 + 12 = 220; if together they take 150, the least is 8 + 150 + 12 = 170.
    const int actionsEqual = 8 + n * widest + 3 * (n - 1);
    const int actionsLeast = 8 + together + 3 * (n - 1);
    const QFontMetrics list(ListFont());
    // TextArea takes 6 of the 12 pixels, so a text measured here fits its cell with a little to
    // spare.
    const auto need = [&list](const QString& text) { return list.horizontalAdvance(text) + 12; };
    int statusWidth = 0;
    for (const char* status : {"在线", "密码错误", "用户名错误", "升级失败", "发送失败", "下载超时"}) {
        // Measured in the interface's language, because Shown translates this column when it is
        // painted.
        statusWidth = std::max(statusWidth, need(zo::Tr(status)));
    }
    for (int c = 0; c < kDeviceListColumns; ++c) {
        const QString title = zo::Tr(kDeviceColumns[c].title);
        int width = kDeviceColumns[c].width;
        int least = width;
        switch (c) {
            case kColumnSerial:
            case kColumnModel:
            case kColumnSoftVersion:
                // Values without a fixed length may shrink to three fifths, but not below their
                // title: 150 goes down to 90, 180 to 108 and 230 to 138.
                least = std::max(need(title), width * 3 / 5);
                break;
            case kColumnMac:
                least = std::max(need(title), need(QStringLiteral("00:00:00:00:00:00")));
                break;
            case kColumnIp:
                // The longest form of a dotted IPv4 address serves as the sample.
                least = std::max(need(title), need(QStringLiteral("255.255.255.255")));
                break;
            case kColumnPort:
                least = std::max(need(title), need(QStringLiteral("9090")));
                break;
            case kColumnOperations:
                // The wanted width makes all buttons as wide as the widest caption, ButtonRect's
                // equal case. The least width only just holds each caption, its uneven case. The
                // table's width is the floor of both.
                width = std::max(width, actionsEqual);
                least = std::max(kDeviceColumns[c].width, actionsLeast);
                break;
            case kColumnStatus:
                // Least equals wanted, so this column has no slack and FitColumns does not narrow
                // it.
                width = least = std::max({width, statusWidth, need(title)});
                break;
            default:
                break;
        }
        const int column = InsertColumn(GetColumnCount(), title, width);
        // Lowers the least width that InsertColumn had set to the wanted one. The min matters when
        // a title or sample needs more than the wanted width: a sample of 140 in a column of 130
        // would otherwise make the slack negative.
        if (column >= 0) m_leastWidths[static_cast<std::size_t>(column)] = std::min(least, width);
    }
    FitColumns();
}

// The smallest total FitColumns can reach; in a narrower viewport the columns run past its edge.
int CListCtrlEx::LeastColumnsWidth() const {
    int total = 0;
    for (int w : m_leastWidths) total += w;
    return total;
}

// Starts from the wanted widths and not the current ones, so a widened window gives the columns
// their room back and repeated calls do not drift.
void CListCtrlEx::FitColumns() {
    const int count = GetColumnCount();
    if (count == 0) return;
    int total = 0;
    int slack = 0;
    for (int c = 0; c < count; ++c) {
        total += m_wantedWidths[static_cast<std::size_t>(c)];
        slack += m_wantedWidths[static_cast<std::size_t>(c)] - m_leastWidths[static_cast<std::size_t>(c)];
    }
    // Zero when the columns fit. Capped at the slack, so no column drops below its least width
    // even when that leaves the total too wide.
    const int deficit = std::min(std::max(0, total - viewport()->width()), slack);
    // Each column gives way in proportion to its slack; the running sums keep the total exact.
    int slackSoFar = 0;
    int givenSoFar = 0;
    for (int c = 0; c < count; ++c) {
        const int wanted = m_wantedWidths[static_cast<std::size_t>(c)];
        slackSoFar += wanted - m_leastWidths[static_cast<std::size_t>(c)];
        // For a deficit of 10 and slacks of 10 and 20, the running sums give 3 and then 10, so the
        // columns lose 3 and 7. Rounding each share alone would give 3 and 6 and miss a pixel. The
        // product is taken in 64 bits to keep it from overflowing.
        const int given =
            slack > 0 ? static_cast<int>(static_cast<long long>(deficit) * slackSoFar / slack) : 0;
        const int width = wanted - (given - givenSoFar);
        givenSoFar = given;
        // Sections already at their width are left alone, which spares layout work while a window
        // is being dragged.
        if (horizontalHeader()->sectionSize(c) != width) horizontalHeader()->resizeSection(c, width);
    }
}

bool CListCtrlEx::viewportEvent(QEvent* event) {
    // The viewport's resize is watched and not just the widget's, since an appearing vertical
    // scroll bar also takes room from the columns.
    if (event->type() == QEvent::Resize) FitColumns();
    return QTableView::viewportEvent(event);
}

int CListCtrlEx::InsertItem(int row, const QString& text) {
    const int count = GetItemCount();
    if (row < 0 || row > count) row = count;
    m_model->beginInsertRows(QModelIndex(), row, row);
    ListRow fresh;
    // At least one cell, so that texts[0] exists even before a column does.
    fresh.texts.resize(std::max<std::size_t>(1, m_model->titles.size()));
    fresh.texts[0] = text;
    m_model->rows.insert(m_model->rows.begin() + row, std::move(fresh));
    m_model->MacIndexDirty();
    m_model->endInsertRows();
    // Emitted although no tick changed: with a new unticked row, a list whose rows were all ticked
    // no longer is.
    Q_EMIT checksChanged();
    return row;
}

int CListCtrlEx::GetItemCount() const {
    return static_cast<int>(m_model->rows.size());
}

bool CListCtrlEx::SetItemText(int row, int column, const QString& text) {
    if (!m_model->Valid(row, column)) return false;
    auto& texts = m_model->rows[row].texts;
    // A row made with 3 columns still has 3 texts after a fourth column is appended; it grows here
    // at the first write.
    if (static_cast<int>(texts.size()) <= column) texts.resize(column + 1);
    texts[column] = text;
    m_model->ChangedCell(row, column);
    return true;
}

QString CListCtrlEx::GetItemText(int row, int column) const {
    if (!m_model->Valid(row, column)) return QString();
    return m_model->Text(row, column);
}

// Stores the pointer without taking ownership, and null is accepted. A row out of range returns
// false.
bool CListCtrlEx::SetItemData(int row, SVelmoraDevice* device) {
    if (row < 0 || row >= GetItemCount()) return false;
    m_model->rows[row].data = device;
    // The index takes its keys from the devices, so another pointer makes it stale.
    m_model->MacIndexDirty();
    return true;
}

SVelmoraDevice* CListCtrlEx::GetItemData(int row) const {
    if (row < 0 || row >= GetItemCount()) return nullptr;
    return m_model->rows[row].data;
}

bool CListCtrlEx::DeleteItem(int row) {
    if (row < 0 || row >= GetItemCount()) return false;
    if (m_pressed.row == row) m_pressed = Hit{};
    m_model->beginRemoveRows(QModelIndex(), row, row);
    // A reference into rows: the tick must be taken off the count before the erase, after which
    // the reference no longer names this row.
    const ListRow& gone = m_model->rows[row];
    if (gone.checkColumn >= 0 && gone.checked) --m_model->checkedCount;
    m_model->rows.erase(m_model->rows.begin() + row);
    m_model->MacIndexDirty();
    m_model->endRemoveRows();
    Q_EMIT checksChanged();
    return true;
}

void CListCtrlEx::DeleteAllItems() {
    // Clearing an empty list resets nothing and emits nothing.
    if (GetItemCount() == 0) return;
    // A press still held must not count as a click on whatever row later takes the same index.
    m_pressed = Hit{};
    m_model->beginResetModel();
    m_model->rows.clear();
    m_model->checkedCount = 0;
    m_model->MacIndexDirty();
    m_model->endResetModel();
    Q_EMIT checksChanged();
}

bool CListCtrlEx::SetItemCheckBox(int row, int column, unsigned message) {
    if (!m_model->Valid(row, column)) return false;
    ListRow& r = m_model->rows[row];
    // The row starts unticked below, so a tick it already had is taken off the count first.
    if (r.checkColumn >= 0 && r.checked) --m_model->checkedCount;
    r.checkColumn = column;
    r.checkMessage = message;
    r.checked = false;
    m_model->ChangedCell(row, column);
    Q_EMIT checksChanged();
    return true;
}

bool CListCtrlEx::SetItemButtons(int row, int column, const QStringList& texts,
                                 const unsigned* messages, int count) {
    // Refuses more messages than captions, which keeps the two lists equally long for painting and
    // clicks.
    if (!m_model->Valid(row, column) || count <= 0 || messages == nullptr || texts.size() < count) {
        return false;
    }
    auto set = std::make_shared<ButtonSet>();
    // Surplus captions are dropped: 5 texts with a count of 3 make 3 buttons. The messages are
    // copied too, so the caller's array need not outlive the call.
    set->texts = texts.mid(0, count);
    set->messages.assign(messages, messages + count);
    m_model->rows[row].buttonColumn = column;
    m_model->rows[row].buttons = std::move(set);
    m_model->ChangedCell(row, column);
    return true;
}

bool CListCtrlEx::GetItemCheck(int row) const {
    if (row < 0 || row >= GetItemCount()) return false;
    const ListRow& r = m_model->rows[row];
    return r.checkColumn >= 0 && r.checked;
}

bool CListCtrlEx::SetItemCheck(int row, bool state) {
    if (row < 0 || row >= GetItemCount()) return false;
    ListRow& r = m_model->rows[row];
    if (r.checkColumn < 0) return false;
    // Only a real change moves the counter and emits; setting the state a row already has still
    // returns true. Unlike ToggleCheck, this sends no itemMessage.
    if (r.checked != state) {
        r.checked = state;
        m_model->checkedCount += state ? 1 : -1;
        m_model->ChangedCell(row, r.checkColumn);
        Q_EMIT checksChanged();
    }
    return true;
}

bool CListCtrlEx::AnyItemChecked() const {
    return m_model->checkedCount > 0;
}

int CListCtrlEx::CheckedCount() const {
    return m_model->checkedCount;
}

void CListCtrlEx::SetAllItemChecks(bool state) {
    if (GetItemCount() == 0) return;
    for (ListRow& r : m_model->rows) {
        // A row without a check box keeps its flag, which is not counted.
        if (r.checkColumn >= 0) r.checked = state;
    }
    m_model->CountChecks();
    // One signal for the whole range, and one checksChanged, instead of a pair per row.
    Q_EMIT m_model->dataChanged(m_model->index(0, 0),
                                m_model->index(GetItemCount() - 1, GetColumnCount() - 1));
    Q_EMIT checksChanged();
}

// In row order. Ticked rows without a device are left out, so the result can be shorter than
// CheckedCount.
std::vector<SVelmoraDevice*> CListCtrlEx::GetCheckedDevices() const {
    std::vector<SVelmoraDevice*> devices;
    for (const ListRow& r : m_model->rows) {
        if (r.checkColumn >= 0 && r.checked && r.data != nullptr) devices.push_back(r.data);
    }
    return devices;
}

namespace {
// Builds the complete row before it enters the model, so adding it takes one insert or reset and
// no signal per cell.
ListRow DeviceRow(const DeviceRowSpec& spec, std::size_t columns) {
    static const QString kPort = QStringLiteral("9090");
    static const QString kOnline = QStringLiteral("在线");
    ListRow row;
    // Never fewer than the device columns, so the fixed column indices below are in range even if
    // the columns have not been inserted yet.
    row.texts.resize(std::max<std::size_t>(columns, kDeviceListColumns));
    row.data = spec.device;
    row.checkColumn = kColumnCheck;
    row.checkMessage = kMsgItemCheck;
    row.buttonColumn = kColumnOperations;
    row.buttons = DeviceButtons();
    row.texts[kColumnNumber] = QString::number(spec.shownNumber);
    // Without a device the row still gets its number, controls and status; the device values stay
    // empty.
    if (spec.device != nullptr) {
        const SVelmoraDevice& d = *spec.device;
        row.texts[kColumnSerial] = QString::fromStdString(d.deviceId);
        row.texts[kColumnModel] = QString::fromStdString(d.deviceModel);
        row.texts[kColumnSoftVersion] = QString::fromStdString(d.softVersion);
        row.texts[kColumnMac] = QString::fromStdString(d.netWorkMacAddress);
        row.texts[kColumnIp] = QString::fromStdString(d.netWorkIpAddress);
    }
    if (spec.showPort) row.texts[kColumnPort] = kPort;
    // A fresh row starts with this status, kept in Chinese and translated by Shown. SetDeviceRows
    // may replace it with the earlier one.
    row.texts[kColumnStatus] = kOnline;
    return row;
}
}  // namespace

int CListCtrlEx::AppendDeviceRow(const DeviceRowSpec& spec) {
    const int row = GetItemCount();
    m_model->beginInsertRows(QModelIndex(), row, row);
    m_model->rows.push_back(DeviceRow(spec, m_model->titles.size()));
    // Marked before endInsertRows, because slots run by that call may already search by MAC.
    m_model->MacIndexDirty();
    m_model->endInsertRows();
    Q_EMIT checksChanged();
    return row;
}

// Replaces the rows in one model reset. With keepState, a device shown before and after keeps its
// tick and status. Devices are matched by pointer and not by MAC or row, so it has to be the same
// object.
void CListCtrlEx::SetDeviceRows(const std::vector<DeviceRowSpec>& rows, bool keepState) {
    struct Kept {
        bool checked;
        QString status;
    };
    std::unordered_map<const SVelmoraDevice*, Kept> kept;
    if (keepState) {
        for (const ListRow& r : m_model->rows) {
            if (r.data == nullptr) continue;
            // Collected before the rows are cleared. Old pointers serve as keys here and are not
            // followed. If a device stands in several rows, its first row counts.
            kept.try_emplace(r.data, Kept{r.checkColumn >= 0 && r.checked,
                                          kColumnStatus < static_cast<int>(r.texts.size())
                                              ? r.texts[kColumnStatus]
                                              : QString()});
        }
    }
    m_pressed = Hit{};
    m_model->beginResetModel();
    m_model->rows.clear();
    m_model->rows.reserve(rows.size());
    for (const DeviceRowSpec& spec : rows) {
        ListRow row = DeviceRow(spec, m_model->titles.size());
        // A null device finds nothing, since such rows were skipped above. Without keepState the
        // map is empty and the rows stay as DeviceRow made them, unticked.
        if (auto found = kept.find(spec.device); found != kept.end()) {
            row.checked = found->second.checked;
            row.texts[kColumnStatus] = found->second.status;
        }
        m_model->rows.push_back(std::move(row));
    }
    // The ticks were copied straight into the rows, past the counter, so it is recounted.
    m_model->CountChecks();
    m_model->MacIndexDirty();
    m_model->endResetModel();
    Q_EMIT checksChanged();
}

// The one place that ties columns to sort keys; header clicks and the sort arrow both rely on it.
// None marks a column that cannot be sorted by.
DeviceSortKey CListCtrlEx::SortKeyOfColumn(int column) {
    switch (column) {
        case kColumnNumber:
            return DeviceSortKey::Number;
        case kColumnSerial:
            return DeviceSortKey::Serial;
        case kColumnModel:
            return DeviceSortKey::Model;
        case kColumnSoftVersion:
            return DeviceSortKey::Version;
        case kColumnMac:
            return DeviceSortKey::Mac;
        case kColumnIp:
            return DeviceSortKey::Ip;
        default:
            return DeviceSortKey::None;
    }
}

void CListCtrlEx::ShowSortOrder(const DeviceSort& sort) {
    QHeaderView* header = horizontalHeader();
    int column = -1;
    // Finds the column by trying each one's key. An inactive sort leaves -1, which clears the
    // property below and with it the arrow.
    for (int c = 0; c < kDeviceListColumns && sort.Active(); ++c) {
        if (SortKeyOfColumn(c) == sort.key) column = c;
    }
    header->setProperty(kSortedColumn, column >= 0 ? QVariant(column) : QVariant());
    header->setProperty(kSortedDescending, sort.descending);
    // Setting a dynamic property does not repaint the header, so it is asked to.
    header->viewport()->update();
}

void CListCtrlEx::SortRows(const DeviceSort& sort, bool renumber) {
    // The arrow is updated even if the call then returns without touching the rows.
    ShowSortOrder(sort);
    if (!sort.Active() && !renumber) return;
    // A press begun before the sort must not end as a click on the row that has moved into its
    // place.
    m_pressed = Hit{};
    Q_EMIT m_model->layoutAboutToBeChanged();
    if (sort.Active()) {
        // Stable, so devices equal under the key keep their former order. Descending turns the
        // comparison round instead of reversing the result, so this holds in both directions.
        std::stable_sort(m_model->rows.begin(), m_model->rows.end(),
                         [&sort](const ListRow& x, const ListRow& y) {
                             // Rows without a device go to the end in either direction. Two of
                             // them count as equal, which the strict ordering demanded by the sort
                             // requires.
                             if (x.data == nullptr || y.data == nullptr) {
                                 return x.data != nullptr && y.data == nullptr;
                             }
                             const int c = CompareDevices(*x.data, *y.data, sort.key);
                             return sort.descending ? c > 0 : c < 0;
                         });
    }
    if (renumber) {
        for (std::size_t i = 0; i < m_model->rows.size(); ++i) {
            ListRow& r = m_model->rows[i];
            if (static_cast<int>(r.texts.size()) > kColumnNumber) {
                // Numbers follow the new order and start at 1, so row 0 reads 1.
                r.texts[kColumnNumber] = QString::number(i + 1);
            }
        }
    }
    // Rows have changed places, so the row numbers held in the index are stale.
    m_model->MacIndexDirty();
    Q_EMIT m_model->layoutChanged();
}

int CListCtrlEx::FindRowByMac(std::string_view mac) const {
    return m_model->RowOfMac(mac);
}

SVelmoraDevice* CListCtrlEx::FindDeviceByMac(std::string_view mac) const {
    // An unknown MAC gives row -1, which GetItemData answers with null.
    return GetItemData(FindRowByMac(mac));
}

bool CListCtrlEx::SetStatusByMac(std::string_view mac, const QString& text) {
    const int row = FindRowByMac(mac);
    // False when no row carries the MAC. The text is stored as given and translated only when
    // shown.
    return row >= 0 && SetItemText(row, kColumnStatus, text);
}

QRect CListCtrlEx::ItemCheckRect(int row) const {
    // An empty rectangle contains no point, so a row without a check box can never be hit there.
    // Otherwise the result is in viewport coordinates, like the mouse positions.
    if (row < 0 || row >= GetItemCount() || m_model->rows[row].checkColumn < 0) return QRect();
    return CheckRect(FullCell(visualRect(m_model->index(row, m_model->rows[row].checkColumn))));
}

QRect CListCtrlEx::ItemButtonRect(int row, int index) const {
    if (row < 0 || row >= GetItemCount()) return QRect();
    const ListRow& r = m_model->rows[row];
    if (r.buttonColumn < 0 || !r.buttons) return QRect();
    const int n = static_cast<int>(r.buttons->texts.size());
    if (index < 0 || index >= n) return QRect();
    return ButtonRect(FullCell(visualRect(m_model->index(row, r.buttonColumn))), index,
                      r.buttons->texts);
}

QRect CListCtrlEx::TextArea(const QRect& cell) {
    // Keeps 5 pixels free at the left and 1 at the right: a cell 130 wide leaves 124 for the text.
    return cell.adjusted(5, 0, -1, 0);
}

QString CListCtrlEx::ElidedCellText(const QString& text, int width) {
    // Centred text wider than its cell would lose both ends; it keeps its start instead.
    return QFontMetrics(ListFont()).elidedText(text, Qt::ElideRight, std::max(width, 0));
}

QString CListCtrlEx::ShownText(int row, int column) const {
    if (!m_model->Valid(row, column)) return QString();
    // Uses the column's width of this moment, so the answer changes when FitColumns narrows or
    // widens the column.
    const QRect cell = FullCell(visualRect(m_model->index(row, column)));
    return ElidedCellText(m_model->Shown(row, column), TextArea(cell).width());
}

QString CListCtrlEx::ItemToolTip(int row, int column) const {
    if (!m_model->Valid(row, column)) return QString();
    const ListRow& r = m_model->rows[row];
    // Cells painted as a check box or as buttons show no text, so there is nothing that could be
    // cut.
    if (column == r.checkColumn || (column == r.buttonColumn && r.buttons)) return QString();
    const QString full = m_model->Shown(row, column);
    return ShownText(row, column) == full ? QString() : full;
}

// A column of 130 has a visual rectangle 129 wide while the grid shows; the added pixel brings it
// back to 130, the width InsertDeviceColumns reckoned with.
QRect CListCtrlEx::FullCell(const QRect& visual) const {
    // The view leaves the grid line out of a cell; the layout counts it in, as the column widths
    // do.
    return showGrid() ? visual.adjusted(0, 0, 1, 1) : visual;
}

// A row of 0 or more names a control: button -1 is the check box, any other value the button's
// index. Callers treat a negative row as no control, whether the point lies below the rows or on
// plain cells.
CListCtrlEx::Hit CListCtrlEx::HitTest(const QPoint& pos) const {
    const int row = rowAt(pos.y());
    if (row < 0) return Hit{};
    // Tested before the buttons, so the check box wins if the two should overlap.
    if (ItemCheckRect(row).contains(pos)) return Hit{row, -1};
    const ListRow& r = m_model->rows[row];
    if (r.buttons) {
        for (int i = 0; i < static_cast<int>(r.buttons->texts.size()); ++i) {
            if (ItemButtonRect(row, i).contains(pos)) return Hit{row, i};
        }
    }
    return Hit{-2, -1};  // a row, but none of its controls
}

// The row must exist and have a check box; the mouse and the space key make sure of both before
// calling. The message carries the new state as 1 or 0 and not the row.
void CListCtrlEx::ToggleCheck(int row) {
    ListRow& r = m_model->rows[row];
    r.checked = !r.checked;
    m_model->checkedCount += r.checked ? 1 : -1;
    m_model->ChangedCell(row, r.checkColumn);
    Q_EMIT checksChanged();
    const unsigned message = r.checkMessage;
    const bool state = r.checked;
    Q_EMIT itemMessage(message, state ? 1u : 0u, 0);  // may rebuild the rows: touch none after
}

void CListCtrlEx::mousePressEvent(QMouseEvent* event) {
    // Other mouse buttons skip the hit test and go to the view like a press on a plain cell.
    const Hit hit =
        event->button() == Qt::LeftButton ? HitTest(event->position().toPoint()) : Hit{};
    if (hit.row < 0) {
        m_pressed = Hit{};
        QTableView::mousePressEvent(event);
        return;
    }
    // The view does not get this press, so pressing a control leaves the selection as it is.
    m_pressed = hit;
    viewport()->update();
    event->accept();
}

void CListCtrlEx::mouseMoveEvent(QMouseEvent* event) {
    if (m_pressed.row < 0) {
        QTableView::mouseMoveEvent(event);
        return;
    }
    // Swallowed while a control is held; the view would otherwise take the drag as a selection of
    // rows.
    event->accept();
}

void CListCtrlEx::mouseReleaseEvent(QMouseEvent* event) {
    if (m_pressed.row < 0) {
        QTableView::mouseReleaseEvent(event);
        return;
    }
    // Cleared before a signal goes out, because a slot may open a dialog or rebuild the rows, and
    // a press left behind would keep the button painted as held.
    const Hit pressed = m_pressed;
    m_pressed = Hit{};
    viewport()->update();
    event->accept();
    const Hit hit = HitTest(event->position().toPoint());
    // A click needs press and release on the same control. Since the pressed row is 0 or more,
    // passing this test also proves that hit.row is a valid index below.
    if (event->button() != Qt::LeftButton || hit.row != pressed.row ||
        hit.button != pressed.button) {
        return;  // released elsewhere: no click
    }
    const ListRow& r = m_model->rows[hit.row];
    if (hit.button < 0) {
        ToggleCheck(hit.row);
        return;
    }
    // Message and column are copied out first, as a slot may rebuild the rows and leave r
    // dangling. A button's message carries row and column, unlike that of a check box.
    const unsigned message = r.buttons->messages[hit.button];
    const int column = r.buttonColumn;
    Q_EMIT itemMessage(message, static_cast<quintptr>(hit.row), column);
}

void CListCtrlEx::mouseDoubleClickEvent(QMouseEvent* event) {
    // A second quick click on a control is a click of its own, as with real buttons.
    if (event->button() == Qt::LeftButton && HitTest(event->position().toPoint()).row >= 0) {
        // Qt delivers the second press as a double click event. Without this call the release
        // after it would find nothing held and the click would be lost.
        mousePressEvent(event);
        return;
    }
    QTableView::mouseDoubleClickEvent(event);
}

void CListCtrlEx::keyPressEvent(QKeyEvent* event) {
    // -1 when the list has no current cell; the keys for a row then do nothing to the rows.
    const int row = currentIndex().row();
    const bool onRow = row >= 0 && row < GetItemCount();
    if (event->key() == Qt::Key_Space && onRow && m_model->rows[row].checkColumn >= 0) {
        ToggleCheck(row);
        event->accept();
        return;
    }
    // Enter on the number pad carries the keypad modifier, which must not make it differ from the
    // main key.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    // Enter opens the row's details, as a double click on an entry does in a list of things.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && mods == Qt::NoModifier &&
        onRow) {
        const ListRow& r = m_model->rows[row];
        if (r.buttons) {
            // The details button is found by its message and not its position, so rows with a set
            // of their own work as well. A row without such a button lets the key pass on.
            for (std::size_t i = 0; i < r.buttons->messages.size(); ++i) {
                if (r.buttons->messages[i] != kMsgItemDeviceInfo) continue;
                event->accept();
                Q_EMIT itemMessage(kMsgItemDeviceInfo, static_cast<quintptr>(row), r.buttonColumn);
                // Returns at once: the slot may have rebuilt the rows, so r and the set must not
                // be touched again.
                return;
            }
        }
    }
    // The keyboard's way to the row buttons; the window system may not make these a context menu
    // event of their own.
    if ((event->key() == Qt::Key_Menu && mods == Qt::NoModifier) ||
        (event->key() == Qt::Key_F10 && mods == Qt::ShiftModifier)) {
        event->accept();
        if (onRow) {
            const QRect at = visualRect(m_model->index(row, kColumnNumber));
            // If the cell has no valid rectangle, the menu opens at the top left corner of the
            // viewport.
            OpenRowMenu(row, at.isValid() ? at.center() : QPoint(0, 0));
        }
        return;
    }
    QTableView::keyPressEvent(event);
}

void CListCtrlEx::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
    int row = -1;
    QPoint at = event->pos();
    // With the mouse the row under the pointer counts, otherwise the current row, with the menu
    // placed on its number cell.
    if (event->reason() == QContextMenuEvent::Mouse) {
        row = rowAt(event->pos().y());
    } else {
        row = currentIndex().row();
        const QRect cell = visualRect(m_model->index(row, kColumnNumber));
        if (cell.isValid()) at = cell.center();
    }
    // rowAt gives -1 below the last row and an absent current cell gives -1 too; both end here
    // without a menu.
    if (row < 0 || row >= GetItemCount()) return;
    // Makes the row current, so the operator sees which one the menu belongs to.
    setCurrentIndex(m_model->index(row, kColumnNumber));
    OpenRowMenu(row, at);
}

// Returns false when the row does not exist or has no buttons. popup does not wait, so true means
// that the menu was opened, not that something was chosen.
bool CListCtrlEx::OpenRowMenu(int row, const QPoint& pos) {
    if (row < 0 || row >= GetItemCount()) return false;
    const ListRow& r = m_model->rows[row];
    if (!r.buttons) return false;
    // A menu left from an earlier call is removed later by the event loop, since one of its own
    // events may still be running.
    if (m_rowMenu) m_rowMenu->deleteLater();
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The menu has no title, so the serial number tells a screen reader which device it is for.
    menu->setAccessibleName(GetItemText(row, kColumnSerial));
    m_rowMenu = menu;
    const std::shared_ptr<const ButtonSet> buttons = r.buttons;
    const int column = r.buttonColumn;
    // Each entry sends the same message, row and column as a click on its button, so the owner can
    // handle both in one place.
    for (std::size_t i = 0; i < buttons->messages.size(); ++i) {
        QAction* action = menu->addAction(buttons->texts[static_cast<qsizetype>(i)]);
        // The action captures plain values and not r, because the rows' storage may have moved by
        // the time it is triggered.
        const unsigned message = buttons->messages[i];
        // The menu has closed by then; the row is still the one it was opened on (rows are
        // rebuilt only by the operator's own commands).
        QObject::connect(action, &QAction::triggered, this, [this, message, row, column] {
            if (row < GetItemCount()) Q_EMIT itemMessage(message, static_cast<quintptr>(row), column);
        });
    }
    menu->popup(viewport()->mapToGlobal(pos));
    return true;
}
