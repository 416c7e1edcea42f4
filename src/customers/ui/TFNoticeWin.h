#pragma once

#include "customers/ScheduleEvent.h"

#include <QList>
#include <QVariantList>
#include <QWidget>

class AlarmEngine;
class GridView;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class RecordTableModel;

// The pop-up list of due reminders. The schedule window fills it from the alarm engine's
// list; from here the user snoozes, clears and opens reminders. It frees itself when closed.
class TFNoticeWin : public QWidget
{
    Q_OBJECT
public:
    explicit TFNoticeWin(AlarmEngine *engine, QWidget *owner = nullptr);
    ~TFNoticeWin() override;

    // One row per event. rebuilt: the texts of a list re-made when another window showed.
    void fill(const QList<ScheduleEvent> &events, bool rebuilt);
    int rowCount() const { return int(m_rows.size()); }
    // Selects the data row (0 first) as a click on it would.
    void selectAdvGridRow(int row);
    // Clears the reminder of one data row.
    void clearEvent(int row);
    int snoozeMinutes() const { return m_snoozeMinutes; }

signals:
    // The user asked to open the event of id in the event dialog.
    void openEventRequested(const QString &id);

private:
    enum Column { Id, Subject, Due, Kind, Key, Start, Blank };

    void AdvSG_noticeSelectCell(int row);
    void AdvSG_noticeDblClick();
    void BB_dealClick();
    void BB_OpenItemClick();
    void BB_clearClick();
    void BB_clearAllClick();
    void BB_pauseClick();
    void N_SendSmsClick();
    void SnoozeComboChange(int index);

    void showRows();
    void updateCaption();
    int currentRow() const;
    QList<int> selectedRowsDescending() const;
    QString cell(int row, Column column) const;

    AlarmEngine *m_engine;
    QList<QVariantList> m_rows;
    int m_snoozeMinutes = 15;

    RecordTableModel *m_model;
    GridView *AdvSG_notice;
    QLabel *ST_subject;
    QLabel *ST_beginTime;
    QPushButton *BB_deal;
    QPushButton *BB_OpenItem;
    QPushButton *BB_clear;
    QPushButton *BB_clearAll;
    QPushButton *BB_pause;
    QComboBox *SnoozeCombo;
    QMenu *pm1;
};
