#pragma once

#include "core/RecordTableModel.h"

#include <QDate>
#include <QDialog>
#include <QList>
#include <QVariantList>

#include <functional>
#include <optional>

class GridView;
class MarkedRowModel;
class OptionalDateEdit;
class QGridLayout;
class QHBoxLayout;
class QLineEdit;
class QMenu;
class QPushButton;

// What the sent-SMS log and the received-SMS browser share: the multi-select grid and its
// count, answering a message (reply, forward, view in the single composer), export and print.
// The opener sets the filter boxes, presses 查询 and shows the window modally.
class SmsListWindow : public QDialog
{
    Q_OBJECT
public:
    GridView *grid() const { return DBGEh_Log; }
    MarkedRowModel *listModel() const { return m_model; }
    int rowCount() const;

    // The opener's preset number, followed by 查询.
    void queryNumber(const QString &number);

protected:
    struct Fields {
        QString key;
        QString number;
        QString text;
    };
    SmsListWindow(QWidget *owner, const char *objectName, const QString &title, const Fields &fields);

    // The filter boxes: a labelled field in a cell of the filter grid, the date range between
    // its pickers, 查询 on Enter in the boxes.
    void addField(QGridLayout *filters, int row, int column, const QString &label, QWidget *field);
    QHBoxLayout *dateRange();
    std::optional<QDate> beginDate() const;
    std::optional<QDate> endDate() const;
    void queryOnEnter(const QList<QLineEdit *> &boxes);
    // The filters over the grid, the count and the buttons under it.
    void arrange(QGridLayout *filters, const QList<QPushButton *> &buttons);

    // Runs the statement and shows its count; the error is shown when it failed.
    bool openList(const QString &sql, const QVariantList &args);
    // The same statement again after a change.
    void reloadList();
    // The selected rows in the order they were selected, else the current row.
    QList<int> rowsToActOn() const;
    QList<qint64> keysOf(const QList<int> &rows) const;

    void replyToRows();
    void forwardCurrent();
    void viewCurrent();
    void exportList();
    void printList();
    // Enables the popup's entries for the rows shown now.
    virtual void updateCommands() = 0;

    void showEvent(QShowEvent *event) override;

    QLineEdit *E_num;
    OptionalDateEdit *DTPicker_Begin, *DTPicker_end;
    QPushButton *BB_query;
    GridView *DBGEh_Log;
    MarkedRowModel *m_model;
    QLineEdit *E_recCount;
    QMenu *PM_log;

private:
    bool showLoaded(const std::function<RecordTableModel::LoadResult()> &load);

    Fields m_fields;
};
