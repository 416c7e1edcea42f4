#pragma once

#include <QDialog>

class GridFooter;
class GridView;
class QCheckBox;
class QDateEdit;
class QPushButton;
class RecordTableModel;

// "收费统计": customers by membership start and end, with the sum of their fees.
class TFFeeStat : public QDialog
{
    Q_OBJECT
public:
    explicit TFFeeStat(QWidget *parent = nullptr);

    void BB_queryClick();
    GridView *grid() const { return DBGE_List; }

private:
    RecordTableModel *m_model;
    GridView *DBGE_List;
    GridFooter *m_footer;
    QCheckBox *chkBegin, *chkEnd;
    QDateEdit *DTPicker_Begin, *DTPicker_end, *DTPEND_begin, *DTPEnd_end;
    QPushButton *BB_query, *BB_exit;
};
