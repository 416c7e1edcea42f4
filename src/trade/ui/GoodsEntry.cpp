#include "GoodsEntry.h"

#include "TFManGoodsLib.h"

#include "core/Database.h"
#include "core/ui/GridColumnFit.h"
#include "core/ui/Prompt.h"
#include "trade/SaleGoodsLookup.h"

#include <QCoreApplication>
#include <QDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>

#include <utility>

namespace {

const QString noSuchGoods = QStringLiteral("该商品不存在！");

// The editor of 货号 and 产品名称: the text, and at its right end an ellipsis button that opens
// the goods picker. A line edit itself, so the grid commits and closes it as any other cell.
class GoodsCellEditor : public QLineEdit
{
public:
    explicit GoodsCellEditor(QWidget *parent)
        : QLineEdit(parent)
        , m_button(new QToolButton(this))
    {
        setFrame(false);
        m_button->setObjectName(QStringLiteral("pickGoods"));
        m_button->setText(QStringLiteral("…"));
        m_button->setToolTip(QStringLiteral("选择商品 (Ctrl+F2)"));
        m_button->setFocusPolicy(Qt::NoFocus);
        m_button->setCursor(Qt::ArrowCursor);
    }
    QToolButton *button() const { return m_button; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLineEdit::resizeEvent(event);
        const int side = height();
        m_button->setGeometry(width() - side, 0, side, side);
        setTextMargins(0, 0, side, 0);
    }

private:
    QToolButton *m_button;
};

class GoodsCellDelegate : public QStyledItemDelegate
{
public:
    GoodsCellDelegate(QObject *owner, std::function<void()> pick)
        : QStyledItemDelegate(owner)
        , m_pick(std::move(pick))
    {
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *editor = new GoodsCellEditor(parent);
        connect(editor->button(), &QToolButton::clicked, editor, [this, editor] {
            // The typed text is no lookup once the picker is asked: the cell closes unwritten.
            emit const_cast<GoodsCellDelegate *>(this)->closeEditor(editor, QAbstractItemDelegate::NoHint);
            QMetaObject::invokeMethod(this->parent(), m_pick, Qt::QueuedConnection);
        });
        return editor;
    }

private:
    std::function<void()> m_pick;
};

} // namespace

GoodsEntry::GoodsEntry(QDialog *window, QTableView *grid, KeyBurstDetector::Variant variant, Columns columns, Host host, Rules rules)
    : QObject(window)
    , m_window(window)
    , m_grid(grid)
    , m_scanner(variant)
    , m_columns(columns)
    , m_host(std::move(host))
    , m_rules(rules)
{
    m_burstEnd.setSingleShot(true);
    m_burstEnd.setInterval(variant.slowGapMs + 20);
    connect(&m_burstEnd, &QTimer::timeout, this, [this] { giveBack(m_scanner.release(), m_heldIn); });
    auto *goodsCells = new GoodsCellDelegate(this, [this] { pickForCell(); });
    m_grid->setItemDelegateForColumn(m_columns.goodsNo, goodsCells);
    m_grid->setItemDelegateForColumn(m_columns.goodsName, goodsCells);
}

int GoodsEntry::goodsNoColumnWidth(const QTableView *grid)
{
    // The editor is as high as a row and its ellipsis square; the line edit keeps 2 px each
    // side, the cursor and the grid line take one more each.
    const int button = grid->verticalHeader()->defaultSectionSize();
    return grid->fontMetrics().horizontalAdvance(QString(13, QLatin1Char('0'))) + button + 2 * 2 + 4;
}

int GoodsEntry::fitColumns(QTableView *grid, int goodsNoColumn, int goodsNameColumn, int spacerColumn)
{
    QHeaderView *columns = grid->horizontalHeader();
    columns->resizeSections(QHeaderView::ResizeToContents);
    QList<int> widths;
    for (int column = 0; column < grid->model()->columnCount(); ++column)
        widths << columns->sectionSize(column);
    widths[goodsNoColumn] = qMax(widths[goodsNoColumn], goodsNoColumnWidth(grid));
    const int nameWidth = grid->fontMetrics().horizontalAdvance(QStringLiteral("产品名称产品名称"));
    widths[goodsNameColumn] = qMax(widths[goodsNameColumn], nameWidth);
    if (spacerColumn >= 0)
        widths[spacerColumn] = 0;
    auto *fit = new GridColumnFit(grid, widths);
    return fit->totalWidth() + 2 * grid->frameWidth() + grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4;
}

int GoodsEntry::currentRow() const
{
    const QModelIndex current = m_grid->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void GoodsEntry::goToCell(int row, int column)
{
    if (row < 0 || row >= m_host.lineCount())
        return;
    m_grid->setCurrentIndex(m_grid->model()->index(row, column));
}

void GoodsEntry::editCell(int row, int column, const QString &text)
{
    goToCell(row, column);
    m_grid->model()->setData(m_grid->model()->index(row, column), text);
}

void GoodsEntry::appendLine()
{
    goToCell(m_host.appendLine(), m_columns.goodsNo);
}

void GoodsEntry::deleteLine()
{
    const int row = currentRow();
    if (row < 0)
        return;
    m_host.removeLine(row);
    goToCell(qMin(row, m_host.lineCount() - 1), m_columns.goodsNo);
}

bool GoodsEntry::textTyped(int row, int column, const QString &text)
{
    const QString typed = text.trimmed();
    if (m_handOver || typed.isEmpty())
        return false;
    // After the cell's commit has finished: a lookup may open the picker.
    if (column == m_columns.goodsNo)
        QMetaObject::invokeMethod(this, [this, row, typed] { goodsNoTyped(row, typed); }, Qt::QueuedConnection);
    else if (column == m_columns.goodsName)
        QMetaObject::invokeMethod(this, [this, row, typed] { goodsNameTyped(row, typed); }, Qt::QueuedConnection);
    else
        return false;
    return true;
}

bool GoodsEntry::fillFromId(int row, int goodsLibId)
{
    const auto goods = SaleGoodsLookup::byId(Database::connection(), goodsLibId);
    if (!goods)
        return false;
    m_handOver = true;
    const bool filled = m_host.fillLine(row, goods.value());
    m_handOver = false;
    return filled;
}

// The picker owned by the editor, on the goods of filter. The picked goods id, or nothing when
// it was closed without one.
std::optional<int> GoodsEntry::runPicker(const GoodsFilter &filter, const QString &locateGoodsNo)
{
    TFManGoodsLib picker(m_window);
    m_pickedGoodsId = 0;
    picker.setListFilter(filter);
    if (!locateGoodsNo.isEmpty())
        picker.locateGoodsNo(locateGoodsNo);
    if (picker.exec() != TFManGoodsLib::HandedOver || m_pickedGoodsId <= 0)
        return std::nullopt;
    return m_pickedGoodsId;
}

void GoodsEntry::pickForCell()
{
    const int row = currentRow();
    if (row < 0 || !m_host.isOpen())
        return;
    const QModelIndex current = m_grid->currentIndex();
    const QString goodsNo = current.column() == m_columns.goodsNo
                                ? m_grid->model()->index(row, m_columns.goodsNo).data().toString()
                                : QString();
    const std::optional<int> picked = runPicker(GoodsFilter::all(), goodsNo);
    if (!picked)
        return;
    if (fillFromId(row, *picked))
        goToCell(row, m_columns.amount);
    else
        Prompt::warn(m_window, noSuchGoods);
}

void GoodsEntry::goodsNoTyped(int row, const QString &text)
{
    QSqlDatabase db = Database::connection();
    const GoodsFilter exact = GoodsFilter::matching(GoodsFilter::Column::GoodsNo, text, GoodsFilter::Match::Exact);
    const int n = SaleGoodsLookup::count(db, exact).valueOr(0);
    auto fillPicked = [&](const std::optional<int> &picked) {
        if (!picked)
            return;
        if (fillFromId(row, *picked))
            m_jumpToAmount = true;
        else
            Prompt::warn(m_window, noSuchGoods);
    };
    if (n >= 2) {
        fillPicked(runPicker(exact));
    } else if (n == 1) {
        const auto goods = SaleGoodsLookup::first(db, exact);
        if (goods && m_host.fillLine(row, goods.value()))
            m_jumpToAmount = true;
    } else {
        const GoodsFilter contains = GoodsFilter::matching(GoodsFilter::Column::GoodsNo, text, GoodsFilter::Match::Contains);
        GoodsSearch boxes;
        if (SaleGoodsLookup::count(db, contains).valueOr(0) > 0)
            boxes.goodsNo = text;
        const std::optional<int> picked = runPicker(GoodsFilter::search(boxes));
        if (!picked) {
            Prompt::warn(m_window, QStringLiteral("该货号不存在！"));
            goToCell(row, m_columns.goodsNo);
            return;
        }
        fillPicked(picked);
    }
    // The Enter that committed the number comes next: it too goes on to the quantity.
    if (m_jumpToAmount)
        goToCell(row, m_columns.amount);
}

void GoodsEntry::goodsNameTyped(int row, const QString &text)
{
    const GoodsFilter exact = GoodsFilter::matching(GoodsFilter::Column::GoodsName, text, GoodsFilter::Match::Exact);
    if (SaleGoodsLookup::count(Database::connection(), exact).valueOr(0) > 0 || SaleGoodsLookup::hasDoubleByteChar(text))
        lookupByColumn(row, GoodsFilter::Column::GoodsName, text);
    else
        lookupByColumn(row, GoodsFilter::Column::GoodsPinyin, text);
}

void GoodsEntry::lookupByColumn(int row, GoodsFilter::Column column, const QString &text)
{
    QSqlDatabase db = Database::connection();
    const GoodsFilter exact = GoodsFilter::matching(column, text, GoodsFilter::Match::Exact);
    const int n = SaleGoodsLookup::count(db, exact).valueOr(0);
    auto boxesWith = [&](const QString &value) {
        GoodsSearch boxes;
        if (column == GoodsFilter::Column::GoodsName)
            boxes.name = value;
        else
            boxes.pinyin = value;
        return GoodsFilter::search(boxes);
    };
    auto fillPicked = [&](const std::optional<int> &picked, bool cancelWarns) {
        if (!picked) {
            if (cancelWarns) {
                Prompt::warn(m_window, noSuchGoods);
                goToCell(row, m_columns.goodsNo);
            }
            return;
        }
        if (!fillFromId(row, *picked))
            Prompt::warn(m_window, noSuchGoods);
    };
    if (n >= 2) {
        const bool listed = m_rules.exactNamesListed && column == GoodsFilter::Column::GoodsName;
        fillPicked(runPicker(listed ? exact : boxesWith(text)), false);
    } else if (n == 1) {
        const auto goods = SaleGoodsLookup::first(db, exact);
        if (goods)
            m_host.fillLine(row, goods.value());
    } else {
        const GoodsFilter contains = GoodsFilter::matching(column, text, GoodsFilter::Match::Contains);
        const bool some = SaleGoodsLookup::count(db, contains).valueOr(0) > 0;
        fillPicked(runPicker(boxesWith(some ? text : QString())), true);
    }
}

// The line a scanned goods goes to: the current one while it is empty, else a new one.
int GoodsEntry::lineForScan(int row)
{
    if (m_host.lineCount() == 0 || (row < m_host.lineCount() && m_host.hasGoods(row)))
        return m_host.appendLine();
    return row;
}

bool GoodsEntry::isKnownBarcode(const QString &code) const
{
    const GoodsFilter byBar = GoodsFilter::matching(GoodsFilter::Column::GoodsBar, code, GoodsFilter::Match::Exact);
    return m_host.isOpen() && !code.isEmpty() && SaleGoodsLookup::count(Database::connection(), byBar).valueOr(0) > 0;
}

void GoodsEntry::giveBack(const QString &characters, QWidget *typedInto)
{
    if (characters.isEmpty())
        return;
    m_givingBack = true;
    for (const QChar c : characters) {
        // The first key may open a cell's editor, which then has the focus for the rest.
        QWidget *target = m_window->focusWidget() ? m_window->focusWidget() : typedInto;
        if (!target)
            break;
        const int key = c.isLower() ? c.toUpper().unicode() : c.unicode();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(target, &press);
    }
    m_givingBack = false;
}

void GoodsEntry::barcodeArrived(const QString &code)
{
    if (!m_host.isOpen() || code.isEmpty())
        return;
    QSqlDatabase db = Database::connection();
    const GoodsFilter byBar = GoodsFilter::matching(GoodsFilter::Column::GoodsBar, code, GoodsFilter::Match::Exact);
    const int n = SaleGoodsLookup::count(db, byBar).valueOr(0);
    int row = currentRow() < 0 ? 0 : currentRow();
    if (n >= 2) {
        GoodsSearch boxes;
        boxes.barcode = code;
        const std::optional<int> picked = runPicker(GoodsFilter::search(boxes));
        if (picked) {
            row = lineForScan(row);
            if (fillFromId(row, *picked))
                goToCell(row, m_columns.amount);
            else
                Prompt::warn(m_window, noSuchGoods);
            m_grid->setFocus();
        }
    } else if (n == 1) {
        const auto goods = SaleGoodsLookup::first(db, byBar);
        const int goodsLibId = goods ? goods.value().value(QStringLiteral("GoodsLibId")).toInt() : 0;
        const int again = m_host.scanAgain ? m_host.scanAgain(goodsLibId) : -1;
        if (again >= 0) {
            row = again;
        } else if (goods) {
            row = lineForScan(row);
            m_handOver = true;
            m_host.fillLine(row, goods.value());
            m_handOver = false;
        }
        goToCell(row, m_columns.amount);
        m_grid->setFocus();
    } else {
        Prompt::warn(m_window, noSuchGoods);
    }
}

void GoodsEntry::enterPressed(const QModelIndex &current)
{
    int row = current.row();
    int column = current.column() + 1;
    if (std::exchange(m_jumpToAmount, false) && column == m_columns.goodsName)
        column = m_columns.amount;
    while (column < m_columns.afterLast && !m_host.isEditable(column))
        ++column;
    if (column >= m_columns.afterLast) {
        if (row == m_host.lineCount() - 1) {
            appendLine();
            return;
        }
        ++row;
        column = m_columns.goodsNo;
    }
    goToCell(row, column);
}

bool GoodsEntry::filterKey(QObject *watched, QKeyEvent *key)
{
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget)
        return false;
    const bool open = m_host.isOpen();

    // The down arrow on the last line appends one, as Enter after its last cell does.
    if (watched == m_grid && open && key->key() == Qt::Key_Down && currentRow() == m_host.lineCount() - 1) {
        appendLine();
        return true;
    }
    if (m_givingBack || (m_host.keysUnchecked && m_host.keysUnchecked(widget)))
        return false;
    const QChar typed = KeyBurstDetector::characterOf(key->key(), key->text());
    if (typed.isNull()) {
        // Backspace, Tab, the arrows: after the characters typed before them. A scanner's Shift
        // for a capital is part of its code.
        const bool modifier = key->key() == Qt::Key_Shift || key->key() == Qt::Key_Control || key->key() == Qt::Key_Alt
                              || key->key() == Qt::Key_Meta || key->key() == Qt::Key_AltGr || key->key() == Qt::Key_CapsLock;
        if (!modifier && !m_scanner.heldBack().isEmpty())
            giveBack(m_scanner.release(), m_heldIn);
        return false;
    }
    const bool inGridEditor = widget != m_grid && m_grid->isAncestorOf(widget);
    // A character typed onto a cell opens its editor and reaches it there a moment later, the
    // same event again: it is counted there, once.
    if (watched == m_grid && typed >= QLatin1Char(' ') && (m_grid->editTriggers() & QAbstractItemView::AnyKeyPressed)
        && (m_grid->currentIndex().flags() & Qt::ItemIsEditable))
        return false;

    // A key its receiver ignored travels on to the parents, the same event: count it once.
    if (key == m_lastFed && key->timestamp() == m_lastFedTime && m_lastFedAt && widget != m_lastFedAt
        && widget->isAncestorOf(m_lastFedAt))
        return false;
    m_lastFed = key;
    m_lastFedTime = key->timestamp();
    m_lastFedAt = widget;
    const KeyBurstDetector::Action action = m_scanner.feed(typed);
    giveBack(m_scanner.takeReleased(), m_heldIn);
    if (!m_scanner.heldBack().isEmpty()) {
        m_heldIn = widget;
        m_burstEnd.start();
    }
    switch (action) {
    case KeyBurstDetector::Action::CodeComplete: {
        m_burstEnd.stop();
        const QString held = m_scanner.heldBack();
        const QString code = m_scanner.takeCode();
        // An Enter right after an Enter: the same key passed on to the grid by a closing cell.
        if (code.isEmpty())
            return true;
        if (isKnownBarcode(code)) {
            if (inGridEditor)
                m_grid->setFocus(); // the scanned characters never reach a cell, nor a remark
            QMetaObject::invokeMethod(this, [this, code] { barcodeArrived(code); }, Qt::QueuedConnection);
            return true;
        }
        // No goods carries it: it was typing, as fast as a scanner. The keys go where they were
        // typed, and the Enter after them.
        giveBack(held, widget);
        break;
    }
    case KeyBurstDetector::Action::Swallow:
        return true;
    case KeyBurstDetector::Action::ReplaceByBackspace: {
        QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
        m_givingBack = true; // our own key, no end of the burst
        QCoreApplication::sendEvent(watched, &backspace);
        m_givingBack = false;
        return true;
    }
    case KeyBurstDetector::Action::Pass:
        break;
    }

    if (typed == QLatin1Char('\r') && open && (inGridEditor || watched == m_grid)) {
        // Commit the cell, then go to the next editable one; after the last, a new line.
        const QModelIndex current = m_grid->currentIndex();
        if (inGridEditor) {
            m_grid->setFocus();
            m_grid->closePersistentEditor(current);
        }
        QMetaObject::invokeMethod(this, [this, current] { enterPressed(current); }, Qt::QueuedConnection);
        return false;
    }
    if (watched == m_grid && open && key->key() == Qt::Key_F2 && key->modifiers() == Qt::ControlModifier) {
        pickForCell();
        return true;
    }
    return false;
}
