#include "customers/ui/CustomerListModel.h"

#include "core/Sql.h"

#include <QColor>

CustomerListModel::CustomerListModel(QObject *parent)
    : RecordTableModel(parent)
{
    setKeyField(QStringLiteral("CustomId"));
}

QColor CustomerListModel::repeatedColour()
{
    return QColor(255, 0, 0);
}

QColor CustomerListModel::overdueColour()
{
    return QColor(0, 128, 0);
}

QColor CustomerListModel::expiredColour()
{
    return QColor(0, 0, 255);
}

void CustomerListModel::setExpiredAt(const QDateTime &now)
{
    m_now = now;
    repaint();
}

bool CustomerListModel::isExpired(int row) const
{
    if (!m_now.isValid())
        return false;
    const QDateTime end = DbValue::toDateTime(value(row, QStringLiteral("EndDate")));
    return end.isValid() && m_now > end;
}

void CustomerListModel::setRepeated(const QList<int> &customIds)
{
    m_repeated = QSet<int>(customIds.begin(), customIds.end());
    repaint();
}

void CustomerListModel::setMaxDays(int days, const QDate &today)
{
    m_days = days;
    m_today = today;
    repaint();
}

void CustomerListModel::repaint()
{
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::ForegroundRole});
}

CustomerMarks::Mark CustomerListModel::markOf(int row) const
{
    return CustomerMarks::markOf(m_repeated.contains(value(row, QStringLiteral("CustomId")).toInt()),
                                 DbValue::toDate(value(row, QStringLiteral("alarmDate"))), m_days, m_today);
}

QVariant CustomerListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::ForegroundRole) {
        if (isExpired(index.row()))
            return expiredColour(); // drawn over the green mark
        switch (markOf(index.row())) {
        case CustomerMarks::Mark::Repeated: return repeatedColour();
        case CustomerMarks::Mark::Overdue: return overdueColour();
        case CustomerMarks::Mark::None: break;
        }
        return {};
    }
    if (role == Qt::DisplayRole && m_nameOf
        && column(index.column()).field.compare(QLatin1String("MyDbField3"), Qt::CaseInsensitive) == 0) {
        const QString belongs = value(index.row(), QStringLiteral("MyDbField3")).toString();
        if (!belongs.isEmpty())
            return CustomerMarks::belongNames(belongs, m_nameOf);
    }
    return RecordTableModel::data(index, role);
}
