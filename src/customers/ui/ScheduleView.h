#pragma once

#include "customers/ScheduleEvent.h"

#include <QDate>
#include <QList>
#include <QRect>
#include <QWidget>

// The schedule drawn for a range of days: as a day view (half-hour slots from 07:00, one column
// a day), a week view (the seven days from Monday) or a month view (six weeks from the Monday
// on or before the 1st). The window hands it the events of its range; a double-click on an
// event or on an empty place says which.
class ScheduleView : public QWidget
{
    Q_OBJECT
public:
    enum Mode { Day, Week, Month };

    // What the view shows of one event on one day, where.
    struct Item {
        QDate day;
        int recordId;
        QString text;
        QRect rect;
    };

    explicit ScheduleView(Mode mode, QWidget *parent = nullptr);

    Mode mode() const { return m_mode; }
    void setDate(const QDate &date);
    QDate date() const { return m_date; }
    // Day view: how many days (1..7) and whether Saturday and Sunday count.
    void setNumDays(int days);
    int numDays() const { return m_numDays; }
    void setIncludeWeekends(bool include);
    bool includeWeekends() const { return m_includeWeekends; }
    void setDateLabelFormat(const QString &format);

    // The days shown, first to last.
    QList<QDate> days() const;
    void setEvents(const QList<ScheduleEvent> &events);
    // The events as placed at the view's present size.
    QList<Item> items() const;

signals:
    void eventDoubleClicked(int recordId);
    // An empty place: a new event there (time invalid for a whole day).
    void slotDoubleClicked(const QDateTime &at);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    struct Cell {
        QDate day;
        QRect rect;
    };
    QList<Cell> cells() const;
    QString dayTitle(const QDate &day) const;
    int slotHeight() const;

    Mode m_mode;
    QDate m_date;
    int m_numDays = 1;
    bool m_includeWeekends = true;
    QString m_dateLabelFormat;
    QList<ScheduleEvent> m_events;
};
