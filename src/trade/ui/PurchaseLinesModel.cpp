/*
 * Presents the lines of a PurchaseDraft as table cells, one row per line. Requests arrive at
 * data(), which takes shown text from text(), gives editors the unrounded numbers and derives
 * alignment and background from the column. No copy of the lines is kept, so every answer reflects
 * the draft at that moment, and the draft has to outlive the model.
 */
#include "PurchaseLinesModel.h"

#include "trade/SaleDraft.h"

#include <QBrush>
#include <QColor>

namespace {

// A number that was never entered gives an empty cell, which keeps it apart from an entered zero.
QString formatted(const std::optional<Decimal> &value, const QString &format)
{
    return value ? value->toText(SaleDraft::decimalsOf(format)) : QString();
}

} // namespace

PurchaseLinesModel::PurchaseLinesModel(PurchaseDraft *draft, QObject *parent)
    : DraftLinesModel(ColumnCount, &PurchaseLinesModel::isEditable, parent)
    , m_draft(draft)
{
}

// Static, so that the constructor can hand it to the base class as a plain function; data() uses
// the same answer to tint cells.
bool PurchaseLinesModel::isEditable(int column)
{
    switch (column) {
    case GoodsNo:
    case GoodsName:
    case Amount:
    case Price:
    case Cost:
    case Remark:
        return true;
    default:
        return false;
    }
}

int PurchaseLinesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_draft->lines.size());
}

QString PurchaseLinesModel::text(int row, int column) const
{
    const PurchaseLine &line = m_draft->lines.at(row);
    switch (column) {
    case No:
        return QStringLiteral("  %1").arg(row + 1);
    case GoodsNo:
        return line.goodsNo;
    case GoodsName:
        return line.goodsName;
    case Size:
        return line.size;
    case Unit:
        return line.goodsUnit;
    case Amount:
        return formatted(line.amount, m_amountFormat);
    case Price:
        // Every decimal the price and cost have, so the money beside them is what the line shows.
        return line.price ? line.price->toTextKeeping(SaleDraft::decimalsOf(m_draft->priceFormat)) : QString();
    case Cost:
        return line.cost ? line.cost->toTextKeeping(SaleDraft::decimalsOf(m_draft->priceFormat)) : QString();
    case Money:
        // An empty line shows no money, but a line with goods shows its zero, and an amount
        // without goods stays visible.
        return line.hasGoods() || !line.money.isZero() ? line.money.toText(2) : QString();
    case Remark:
        return line.remark;
    default:
        return QString();
    }
}

QVariant PurchaseLinesModel::data(const QModelIndex &index, int role) const
{
    // text() indexes the draft without a check of its own, so the row is tested here first.
    if (!index.isValid() || index.row() >= m_draft->lines.size())
        return {};
    if (role == Qt::DisplayRole)
        return text(index.row(), index.column());
    if (role == Qt::EditRole) {
        // Editing starts from the exact value, not the shown rounding.
        const PurchaseLine &line = m_draft->lines.at(index.row());
        switch (index.column()) {
        case Amount:
            return line.amount ? line.amount->shortestText() : QString();
        case Price:
            return line.price ? line.price->shortestText() : QString();
        case Cost:
            return line.cost ? line.cost->shortestText() : QString();
        default:
            return text(index.row(), index.column());
        }
    }
    // Relies on the enum order: Amount, Price, Cost and Money are neighbours, and a column put
    // between them would be right-aligned too.
    if (role == Qt::TextAlignmentRole && index.column() >= Amount && index.column() <= Money)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role == Qt::BackgroundRole && (isReadOnly() || !isEditable(index.column())))
        return QBrush(QColor(Qt::lightGray).lighter(115));
    return {};
}

QVariant PurchaseLinesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // One title per Column value in the same order, the empty last one for Spacer. The range check
    // below uses ColumnCount, so a new column needs its title here at the same position.
    static const char16_t *titles[] = {u"序号", u"货号", u"产品名称", u"规格型号", u"单位", u"入库数量",
                                       u"进货单价", u"成本单价", u"入库金额", u"备注", u""};
    return section >= 0 && section < ColumnCount ? QString::fromUtf16(titles[section]) : QVariant();
}

