#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QString>

// The phones that answered on the network (kMT_OnlineMobile), one row per equipment name.
class OnlinePhoneModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { MobileIp, MobileEquip, IsSelected, IsCanSend, ColumnCount };
    struct Phone {
        QString address;
        QString equip;
        bool selected = false;
        bool canSend = false;
    };

    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_phones.size()); }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : ColumnCount; }
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    const QList<Phone> &phones() const { return m_phones; }
    bool isEmpty() const { return m_phones.isEmpty(); }
    // The row of that equipment name, or -1.
    int find(const QString &equip) const;
    // A known name takes the new address; a new one is appended.
    void addOrUpdate(const QString &address, const QString &equip);
    bool remove(const QString &equip);
    void clear();

private:
    QList<Phone> m_phones;
};
