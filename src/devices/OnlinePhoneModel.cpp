/*
 * Holds the online phones as table rows keyed by equipment name; adding and removing look the row
 * up first, and changes are wrapped in Qt's model notifications so that attached views follow.
 */
#include "devices/OnlinePhoneModel.h"

QVariant OnlinePhoneModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_phones.size() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const Phone &phone = m_phones.at(index.row());
    switch (index.column()) {
    case MobileIp:
        return phone.address;
    case MobileEquip:
        return phone.equip;
    case IsSelected:
        return phone.selected;
    case IsCanSend:
        return phone.canSend;
    default:
        return {};
    }
}

QVariant OnlinePhoneModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Indexed by section, so the order must match the Column enum.
    static const char *names[] = {"MOBILEIP", "MOBILEEQUIP", "ISSELECTED", "ISCANSEND"};
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount)
        return {};
    return QString::fromLatin1(names[section]);
}

int OnlinePhoneModel::find(const QString &equip) const
{
    for (int row = 0; row < m_phones.size(); ++row) {
        if (m_phones.at(row).equip == equip)
            return row;
    }
    return -1;
}

void OnlinePhoneModel::addOrUpdate(const QString &address, const QString &equip)
{
    const int row = find(equip);
    if (row >= 0) {
        m_phones[row].address = address;
        // Only the address cell is announced; the row's two flags keep their values.
        emit dataChanged(index(row, MobileIp), index(row, MobileIp));
        return;
    }
    // The size before the append is the new row's index: with three phones it is row 3, first and
    // last alike. The call must precede the append.
    beginInsertRows({}, int(m_phones.size()), int(m_phones.size()));
    m_phones.append({address, equip});
    endInsertRows();
}

bool OnlinePhoneModel::remove(const QString &equip)
{
    const int row = find(equip);
    if (row < 0)
        return false;
    beginRemoveRows({}, row, row);
    m_phones.removeAt(row);
    endRemoveRows();
    return true;
}

void OnlinePhoneModel::clear()
{
    beginResetModel();
    m_phones.clear();
    endResetModel();
}
