#pragma once

#include "customers/ContactHistory.h"

#include <QDialog>
#include <QList>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

// One contact record of a customer: what was discussed and when to contact the customer next.
// A new record (setCustomId, then startNew) stamps the customer's contact dates when saved; a
// changed next contact replaces the record's follow-up reminder. The result is ResultSaved
// after a save.
class TFEditHis : public QDialog
{
    Q_OBJECT
public:
    enum { ResultSaved = 1, ResultCancelled = 2 };

    explicit TFEditHis(QWidget *owner = nullptr);
    ~TFEditHis() override;

    void setCustomId(int customId);
    // Loads the record for editing; false (with the message shown) when it cannot be read.
    bool EditState(int historyId);
    // A new, empty entry to fill in, as "新增" starts one.
    void startNew();
    // The hints of the reminder window's contact list.
    void showCustomerHints();
    int historyId() const { return m_record.historyId; }

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void BB_saveClick();
    void quickButtonClicked(int days);
    void nextDateEdited();
    void showNextInterval(const QDateTime &next);
    void showRecord();
    ContactHistory::FollowUp readForm() const;
    bool hasChanges() const;
    bool askClose();
    void closeWithResult();
    void st_CustomClick();

    // The phone calendar upload of a new record.
    void loadCalendarDefaults();
    void saveCalendarDefaults();
    void loadWifiPhones();
    QString buildEventText(const ContactHistory::FollowUp &form);
    // False (after saying why) when the upload was refused or failed: nothing may be saved.
    bool uploadBeforeSave(const ContactHistory::FollowUp &form);

    // The customer of the last record opened or set, kept between windows as openers expect.
    static int s_customId;

    ContactHistory::FollowUp m_record; // as loaded or last saved
    bool m_loaded = false;
    bool m_new = false;
    bool m_nextChanged = false;
    bool m_inDateChange = false;
    bool m_closing = false;
    bool m_calendarChanged = false; // the remembered phone or tick, to be written on closing
    int m_result = ResultCancelled;

    QLabel *st_Custom;
    QLineEdit *DBCB_customId;
    QLineEdit *DBE_recNo;
    QLineEdit *DBE_whoDO;
    QDateEdit *DBE_recTime;
    QComboBox *cbbSubject;
    QComboBox *cbbHowDo;
    QComboBox *cbbNext;
    QPushButton *SB_Send;
    QPushButton *SB_HowDo;
    QPushButton *SB_Next;
    QPlainTextEdit *DBMemo1;
    QCheckBox *DBCB_isDone;
    QLineEdit *cxDBDE_next;
    QList<QRadioButton *> m_quick; // rb1 .. rb8
    QProgressBar *cxPBQuick;
    QLabel *ST_showPrompt;
    QLabel *lblDefaultCal;
    QComboBox *cbbWifiList;
    QCheckBox *chkUpload;
    QLineEdit *edtDefaultMobile;
    QLabel *lblNotice1;
    QLabel *lblNotice2;
    QPushButton *BB_append;
    QPushButton *BB_save;
    QPushButton *bb_exit;
};
