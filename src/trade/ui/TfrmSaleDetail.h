#pragma once

#include <QFrame>

class GridFooter;
class GridView;
class QLabel;
class RecordTableModel;

// The lines of one sale under its customer and date: the sales list's hover preview.
class TfrmSaleDetail : public QFrame
{
    Q_OBJECT
public:
    explicit TfrmSaleDetail(QWidget *parent = nullptr);

    // Loads the lines of that sale; the number of lines (0 when the read failed).
    int showSale(const QString &saleNo);

    QLabel *lblCustomShow;
    QLabel *lblSaleDate;

    RecordTableModel *model() const { return m_model; }
    GridFooter *footer() const { return m_footer; }

private:
    GridView *m_grid;
    RecordTableModel *m_model;
    GridFooter *m_footer;
};
