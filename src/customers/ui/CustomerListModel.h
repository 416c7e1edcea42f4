#pragma once

#include "core/RecordTableModel.h"
#include "customers/CustomerFilter.h"

#include <QDate>
#include <QDateTime>
#include <QSet>

#include <functional>

// The customer list's rows with their marks: red text for a repeated mobile number, green for
// too long without contact, and the further categories shown by name.
class CustomerListModel : public RecordTableModel
{
    Q_OBJECT
public:
    explicit CustomerListModel(QObject *parent = nullptr);

    void setRepeated(const QList<int> &customIds);
    void setMaxDays(int days, const QDate &today);
    // Blue text for a membership that ended before `now`; an invalid moment turns it off.
    void setExpiredAt(const QDateTime &now);
    bool isExpired(int row) const;
    void setCategoryNames(std::function<QString(int)> nameOf) { m_nameOf = std::move(nameOf); }

    CustomerMarks::Mark markOf(int row) const;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    static QColor repeatedColour();
    static QColor overdueColour();
    static QColor expiredColour();

private:
    void repaint();

    QSet<int> m_repeated;
    int m_days = 0;
    QDate m_today;
    QDateTime m_now;
    std::function<QString(int)> m_nameOf;
};
