#pragma once

#include "customers/CustomerBatchEdit.h"
#include "customers/CustomerFilter.h"

#include <QDialog>

class GridView;
class QLabel;
class QPushButton;
class RecordTableModel;

// The customers of the list's filter in one editable grid. Edits and deletions stay here until
// "保存(&S)" writes them together; a failed save keeps them all on screen. Rows are not
// inserted here: a row made in this grid would have no category and show in no list.
class TFBatchEdit : public QDialog
{
    Q_OBJECT
public:
    explicit TFBatchEdit(QWidget *parent = nullptr);
    ~TFBatchEdit() override;

    void setQuerySql(const CustomerFilter &filter);
    RecordTableModel *model() const { return m_model; }
    GridView *grid() const { return DBGE_list; }
    // The grid's deletion of the current or selected rows, with its confirmation.
    void deleteRows();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void btnBB_SaveClick();
    void countRows();

    GridView *DBGE_list;
    RecordTableModel *m_model;
    CustomerBatchEdit m_edits;
    QLabel *lblCount;
    QPushButton *btnBB_Save, *BB_exit;
};
