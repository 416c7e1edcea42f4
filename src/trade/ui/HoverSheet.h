#pragma once

#include "core/GridColumn.h"

#include <QFrame>

class GridFooter;
class GridView;
class QLabel;
class RecordTableModel;

// The small panel a list shows over its grid while the mouse rests on a row: a customer label, a
// date label and a read-only grid with its footer, in the colours of a tool tip.
class HoverSheet : public QFrame
{
    Q_OBJECT
public:
    // footerField: the column whose footer cell holds footerCaption.
    HoverSheet(QWidget *parent, const QList<GridColumn> &columns, const QString &footerCaption, const QString &footerField);

    QLabel *lblCustomShow;
    QLabel *lblSaleDate;

    RecordTableModel *model() const { return m_model; }
    GridView *grid() const { return m_grid; }
    GridFooter *footer() const { return m_footer; }

    // In place of the grid and its sums: why they could not be read.
    void showFailure(const QString &text);

protected:
    // Reads the rows of the statement; the number of rows, or -1 with the error in *error when
    // the read failed (the grid then shows nothing until showFailure or the next load).
    int load(const QString &sql, const QVariantList &args, QString *error = nullptr);

private:
    QLabel *m_failure;
    GridView *m_grid;
    RecordTableModel *m_model;
    GridFooter *m_footer;
};
