#pragma once

#include "customers/ScheduleEvent.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QDateTimeEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

// The schedule's event dialog: subject, times, all day, alarm, repeat and notes of one event.
// It edits a copy; the caller stores what comes back when the dialog is accepted.
class TDlgEventEdit : public QDialog
{
    Q_OBJECT
public:
    explicit TDlgEventEdit(QWidget *parent = nullptr);

    void setEvent(const ScheduleEvent &event);
    ScheduleEvent event() const;

    // Shows the dialog on event and stores what the user confirmed; true when it was stored
    // (event then holds it). A failed write is shown as "警告".
    static bool editAndStore(QWidget *parent, ScheduleEvent &event);

private:
    void BB_okClick();
    void allDayChanged(bool allDay);

    ScheduleEvent m_event;
    QLineEdit *E_subject;
    QDateTimeEdit *DT_start;
    QDateTimeEdit *DT_end;
    QCheckBox *CB_allDay;
    QCheckBox *CB_alarm;
    QSpinBox *SE_advance;
    QComboBox *CB_advanceType;
    QComboBox *CB_repeat;
    QDateEdit *DE_repeatEnd;
    QSpinBox *SE_interval;
    QPlainTextEdit *M_notes;
    QPushButton *BB_ok;
    QPushButton *BB_cancel;
};
