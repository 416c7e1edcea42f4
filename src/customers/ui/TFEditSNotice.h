#pragma once

#include "customers/ContactHistory.h"

#include <QDate>
#include <QDialog>

class DropDownComboBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

// One special reminder of a customer: a date, once or every year by the solar or the lunar
// calendar, some days ahead. Each save registers it with the schedule (kind "4" once, "5"
// yearly). The result is ResultSaved once a save succeeded; it may save several times.
class TFEditSNotice : public QDialog
{
    Q_OBJECT
public:
    enum { ResultSaved = 1, ResultCancelled = 2 };

    explicit TFEditSNotice(QWidget *owner = nullptr);
    ~TFEditSNotice() override;

    void setCustomId(int customId) { m_customId = customId; }
    bool EditState(int historyId);
    // The date the perpetual calendar hands back.
    void setReturnDate(const QDate &date) { m_returnedDate = date; }
    // A new, empty entry to fill in, as "新增" starts one.
    void startNew();
    int historyId() const { return m_record.historyId; }

    void done(int result) override;

private:
    void BB_saveClick();
    void btnCnCalClick();
    void showRecord();
    void solarDateShown();
    void lunarToSolar();
    ContactHistory::SpecialReminder readForm() const;

    int m_customId = 0;
    ContactHistory::SpecialReminder m_record;
    bool m_filling = false;
    bool m_lunarEdited = false;
    int m_result = ResultCancelled;
    QDate m_returnedDate;

    QLineEdit *DBCB_customId;
    QLineEdit *DBE_subject;
    QPlainTextEdit *DBMemo1;
    QLineEdit *cxDBDE_birth;
    QSpinBox *cxDBSE_preDay;
    QComboBox *cbbBirhAlarm;
    DropDownComboBox *cbbHzYear;
    DropDownComboBox *cbbHzMonth;
    DropDownComboBox *cbbHZDay;
    QPushButton *btnCnCal;
    QPushButton *BB_append;
    QPushButton *BB_save;
    QPushButton *bb_exit;
};
