#pragma once

#include "core/RecordTableModel.h"

#include <QDialog>
#include <QList>
#include <QVariantList>

#include <functional>

class GridView;
class MarkedRowModel;
class QLineEdit;
class QMenu;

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

protected:
    struct Fields {
        QString key;
        QString number;
        QString text;
    };
    SmsListWindow(QWidget *owner, const char *objectName, const QString &title, const Fields &fields);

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

    GridView *DBGEh_Log;
    MarkedRowModel *m_model;
    QLineEdit *E_recCount;
    QMenu *PM_log;

private:
    bool showLoaded(const std::function<RecordTableModel::LoadResult()> &load);

    Fields m_fields;
};
