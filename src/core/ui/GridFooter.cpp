/*
 * Paints a strip of column sums lined up with the grid above it. Changes to the model's rows or
 * the column count go to refresh, which collects the sum texts anew, while resizing, moving and
 * scrolling only repaint from the stored texts. paintEvent then asks cellText and cellRect about
 * each column. Both take logical column numbers, as m_sums does, so moving a column on screen does
 * not change which sum belongs to it.
 */
#include "GridFooter.h"

#include "GridView.h"
#include "core/RecordTableModel.h"

#include <QEvent>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>

GridFooter::GridFooter(GridView *view, QWidget *parent)
    : QWidget(parent)
    , m_view(view)
{
    setObjectName(QStringLiteral("gridFooter"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QHeaderView *header = view->horizontalHeader();
    auto repaint = [this] { update(); };
    connect(header, &QHeaderView::sectionResized, this, repaint);
    connect(header, &QHeaderView::sectionMoved, this, repaint);
    connect(header, &QHeaderView::geometriesChanged, this, repaint);
    connect(header, &QHeaderView::sectionCountChanged, this, &GridFooter::refresh);
    connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, this, repaint);
    // The viewport is watched besides the view because it can shift or resize on its own, for
    // instance when a scroll bar appears.
    view->viewport()->installEventFilter(this);
    view->installEventFilter(this);
    connectModel();
    refresh();
}

// Called once, from the constructor, so the view must have its model by then.
void GridFooter::connectModel()
{
    RecordTableModel *model = m_view->recordModel();
    if (!model)
        return;
    connect(model, &QAbstractItemModel::modelReset, this, &GridFooter::refresh);
    connect(model, &QAbstractItemModel::dataChanged, this, &GridFooter::refresh);
    connect(model, &QAbstractItemModel::rowsInserted, this, &GridFooter::refresh);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &GridFooter::refresh);
    connect(model, &QAbstractItemModel::headerDataChanged, this, [this] { update(); });
}

void GridFooter::setCaption(const QString &caption, const QString &underField)
{
    m_caption = caption;
    m_captionField = underField;
    update();
}

void GridFooter::refresh()
{
    m_sums.clear();
    const RecordTableModel *model = m_view ? m_view->recordModel() : nullptr;
    if (model) {
        // Columns without a sum get an empty entry, so the list index stays the column number.
        for (int column = 0; column < model->columnCount(); ++column)
            m_sums.append(model->column(column).summed ? model->sumText(column) : QString());
    }
    update();
}

void GridFooter::clear()
{
    m_sums.clear();
    update();
}

// Walks the columns in screen order, so the result changes when the user moves or hides columns;
// -1 when none is shown.
int GridFooter::firstShownColumn() const
{
    const QHeaderView *header = m_view->horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical))
            return logical;
    }
    return -1;
}

QString GridFooter::cellText(int column) const
{
    // A sum wins over the caption, so a caption that falls on a summed column is not drawn. value
    // gives an empty text past the end of the list, as after clear.
    const QString sum = m_sums.value(column);
    if (!sum.isEmpty())
        return sum;
    const RecordTableModel *model = m_view ? m_view->recordModel() : nullptr;
    const int captionColumn = m_captionField.isEmpty() ? firstShownColumn()
                              : model                  ? model->columnOfField(m_captionField)
                                                       : -1;
    return column == captionColumn ? m_caption : QString();
}

QRect GridFooter::cellRect(int column) const
{
    if (!m_view)
        return {};
    const QHeaderView *header = m_view->horizontalHeader();
    if (column < 0 || column >= header->count() || header->isSectionHidden(column))
        return {};
    // Goes through global coordinates, since viewport and strip need not share a left edge. With
    // the viewport 30 further right, a section at 100 scrolled by 40 starts at 30 + 60 = 90.
    const int viewportLeft = mapFromGlobal(m_view->viewport()->mapToGlobal(QPoint(0, 0))).x();
    return QRect(viewportLeft + header->sectionViewportPosition(column), 0, header->sectionSize(column), height());
}

QSize GridFooter::sizeHint() const
{
    return QSize(100, fontMetrics().height() + 8);
}

void GridFooter::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().button());
    painter.setPen(palette().mid().color());
    painter.drawLine(0, 0, width(), 0);
    if (!m_view)
        return;
    const int viewportLeft = mapFromGlobal(m_view->viewport()->mapToGlobal(QPoint(0, 0))).x();
    // Keeps partly scrolled columns from being drawn beside the viewport, for example below the
    // row header.
    painter.setClipRect(QRect(viewportLeft, 0, m_view->viewport()->width(), height()));
    const RecordTableModel *model = m_view->recordModel();
    painter.setPen(palette().buttonText().color());
    for (int column = 0; column < m_view->horizontalHeader()->count(); ++column) {
        const QString text = cellText(column);
        const QRect cell = cellRect(column);
        if (text.isEmpty() || cell.isEmpty())
            continue;
        painter.setPen(palette().mid().color());
        painter.drawLine(cell.right(), 0, cell.right(), height());
        painter.setPen(palette().buttonText().color());
        // Only a sum follows its column's alignment; the caption is set to the left.
        const Qt::Alignment alignment = model && column < model->columnCount() && !m_sums.value(column).isEmpty()
                                            ? model->column(column).effectiveAlignment()
                                            : Qt::AlignVCenter | Qt::AlignLeft;
        // A cell 100 wide leaves 93 for the text, and what does not fit ends in an ellipsis.
        const QRect inner = cell.adjusted(3, 0, -4, 0);
        painter.drawText(inner, (alignment | Qt::AlignVCenter).toInt(),
                         fontMetrics().elidedText(text, Qt::ElideRight, inner.width()));
    }
}

bool GridFooter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize || event->type() == QEvent::Move)
        update();
    return QWidget::eventFilter(watched, event);
}
