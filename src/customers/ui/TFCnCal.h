#pragma once

#include <QDate>
#include <QDialog>

class DropDownComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class TQormCalendar;

// The perpetual calendar: a large lunar calendar with the lunar date, stem-and-branch date,
// constellation and festivals of the selected day, and quick entry of a solar or lunar date.
// Opened from an editor with "返回日期" offered, it hands the chosen date back through dateReturned,
// which the editor connects to.
class TFCnCal : public QDialog
{
    Q_OBJECT
public:
    enum { ResultReturned = 1, ResultCancelled = 2 };

    explicit TFCnCal(QWidget *owner = nullptr);

    void setDate(const QDate &date);
    // "返回日期" shown: the window that opened the calendar wants a date back.
    void offerReturnDate();
    // The chosen date once "返回日期" was pressed.
    QDate returnedDate() const { return m_returnedDate; }

    void done(int result) override;

signals:
    // "返回日期": the date for the window that opened the calendar.
    void dateReturned(const QDate &date);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void cxDE_BirthPropertiesEditValueChanged();
    void CnBirthChange();
    void CnBirthDblClick();
    void lunarListEdited();
    void lunarListClosedUp();
    void lunarListEntered();
    void lunarInputToDate();
    void btnReturnClick();

    TQormCalendar *CnBirth;
    QDateEdit *cxDE_Birth;
    DropDownComboBox *cbbHzYear;
    DropDownComboBox *cbbHzMonth;
    DropDownComboBox *cbbHZDay;
    QLabel *lblNZ;
    QLabel *lblGZ;
    QLabel *lblStar;
    QLabel *lblFest;
    QPushButton *btnReturn;
    QPushButton *btnClose;

    bool m_guard = false;
    bool m_lunarEdited = false;
    bool m_shownOnce = false;
    int m_modalResult = ResultCancelled;
    QDate m_returnedDate;
};
