#pragma once

#include "customers/CustomerTypes.h"

#include <QDialog>

class GridFooter;
class GridView;
class QDateEdit;
class QPushButton;
class QRadioButton;
class RecordTableModel;

// How many customers there are of each type, trade, city or province, optionally among those
// registered within a range of days.
class TFStateCustomType : public QDialog
{
    Q_OBJECT
public:
    explicit TFStateCustomType(QWidget *parent = nullptr);

    RecordTableModel *model() const { return m_model; }
    GridFooter *footer() const { return m_footer; }
    // Counts again with the chosen grouping and days.
    void btnStatClick();

private:
    CustomerTypes::Grouping grouping() const;
    static QDate dayOf(const QDateEdit *edit); // invalid while it shows no day

    QDateEdit *DE_Begin, *DE_End;
    QRadioButton *rbType, *rbNation, *rbCity, *rbProvince;
    QPushButton *btnStat, *BB_exit;
    GridView *DBGE_list;
    RecordTableModel *m_model;
    GridFooter *m_footer;
};
