#pragma once

#include <QDialog>

class GridView;
class QLabel;
class QPushButton;
class RecordTableModel;

// The contact records of one customer, newest first, opened from the reminder list.
class TFCommList : public QDialog
{
    Q_OBJECT
public:
    explicit TFCommList(QWidget *parent = nullptr);

    void setCusomInf(int customId, const QString &customName);
    int customId() const { return m_customId; }

private:
    void BB_editCommClick();
    void BB_appendCommClick();
    void BB_deleteCommClick();

    int m_customId = 0;
    RecordTableModel *m_model;
    QLabel *L_name;
    GridView *DBGE_slave;
    QPushButton *BB_editComm;
    QPushButton *BB_appendComm;
    QPushButton *BB_deleteComm;
};
