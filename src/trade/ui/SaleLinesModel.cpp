/*
 * Presents the lines of a SaleDraft as table cells, one row per line. data() answers each request:
 * shown text comes from text(), editors get exact numbers, and alignment and background depend on
 * the column. Lines and number formats are read from the draft on every call, so nothing here can
 * go stale, but the draft has to outlive the model.
 */
#include "SaleLinesModel.h"

#include "trade/SaleNumbers.h"

#include <QBrush>
#include <QColor>

namespace {

// No value gives an empty cell, so a number not yet entered does not look like zero.
QString formatted(const std::optional<Decimal> &value, const QString &format)
{
    if (!value)
        return QString();
    return value->toText(SaleDraft::decimalsOf(format));
}

} // namespace

SaleLinesModel::SaleLinesModel(SaleDraft *draft, QObject *parent)
    : DraftLinesModel(ColumnCount, &SaleLinesModel::isEditable, parent)
    , m_draft(draft)
{
}

// Money and points can be typed as well as amount and price; what such an edit does to the other
// numbers is not decided here.
bool SaleLinesModel::isEditable(int column)
{
    switch (column) {
    case GoodsNo:
    case GoodsName:
    case Amount:
    case Price:
    case Discount:
    case Money:
    case Points:
    case Remark:
        return true;
    default:
        return false;
    }
}

int SaleLinesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_draft->lines.size());
}

QString SaleLinesModel::text(int row, int column) const
{
    const SaleLine &line = m_draft->lines.at(row);
    switch (column) {
    case No:
        return QString::number(row + 1);
    case GoodsNo:
        return line.goodsNo;
    case GoodsName:
        return line.goodsName;
    case Size:
        return line.size;
    case Unit:
        return line.goodsUnit;
    case Amount:
        return formatted(line.amount, m_draft->amountFormat());
    case Price:
        // Every decimal the price has, so the money beside it is what the line shows.
        return line.price ? SaleNumbers::priceText(*line.price, SaleDraft::decimalsOf(m_draft->priceFormat)) : QString();
    // The discount's format is fixed here, while amount and price follow the formats of the draft.
    case Discount:
        return formatted(line.discount, QStringLiteral("0.00"));
    case Money:
        // Money, like the points below, is blank only on a line with no goods and a zero value; a
        // line with goods shows its zero.
        return line.hasGoods() || !line.money.isZero() ? line.money.toText(2) : QString();
    case Points:
        return line.hasGoods() || !line.points.isZero() ? line.points.toText(2) : QString();
    case Remark:
        return line.remark;
    case LastPrice:
        return line.lastPrice;
    default:
        return QString();
    }
}

QVariant SaleLinesModel::data(const QModelIndex &index, int role) const
{
    // Guards the unchecked lines.at() here and in text() against a row the draft no longer has.
    if (!index.isValid() || index.row() >= m_draft->lines.size())
        return {};
    if (role == Qt::DisplayRole)
        return text(index.row(), index.column());
    if (role == Qt::EditRole) {
        // Editing starts from the exact value, not the shown rounding.
        const SaleLine &line = m_draft->lines.at(index.row());
        switch (index.column()) {
        case Amount:
            return line.amount ? line.amount->shortestText() : QString();
        case Price:
            return line.price ? line.price->shortestText() : QString();
        case Discount:
            return line.discount ? line.discount->shortestText() : QString();
        // Money and points are plain values, not optional ones, so their editor opens on the zero
        // even where the cell shows nothing.
        case Money:
            return line.money.shortestText();
        case Points:
            return line.points.shortestText();
        default:
            return text(index.row(), index.column());
        }
    }
    // Holds for the five neighbouring columns from Amount to Points, so the enum order matters.
    if (role == Qt::TextAlignmentRole && index.column() >= Amount && index.column() <= Points)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    // The tint does not follow isEditable: goods name and money are grey although they accept
    // edits, while size and unit turn grey only in a read-only model.
    if (role == Qt::BackgroundRole && (isReadOnly() || index.column() == GoodsName || index.column() == Money))
        return QBrush(QColor(Qt::lightGray).lighter(115));
    return {};
}

QVariant SaleLinesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // Twelve titles for the twelve columns, in enum order; a column added to the enum needs its
    // title at the same place, since the check below knows only ColumnCount.
    static const char16_t *titles[] = {u"序号", u"货号", u"产品名称", u"规格型号", u"单位", u"销售数量",
                                       u"单价", u"折扣", u"销售金额", u"积分", u"备注", u"上次单价"};
    return section >= 0 && section < ColumnCount ? QString::fromUtf16(titles[section]) : QVariant();
}

