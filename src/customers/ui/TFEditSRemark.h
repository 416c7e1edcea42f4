#pragma once

#include "customers/ContactHistory.h"

#include <QDialog>

class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// One memo of a customer: a dated note that may point to a file. The result is ResultSaved
// once a save succeeded; saving again updates the same memo.
class TFEditSRemark : public QDialog
{
    Q_OBJECT
public:
    enum { ResultSaved = 1, ResultCancelled = 2 };

    explicit TFEditSRemark(QWidget *owner = nullptr);

    void setCustomId(int customId) { m_customId = customId; }
    bool EditState(int historyId);
    // A new, empty entry to fill in, as "新增" starts one.
    void startNew();
    int historyId() const { return m_record.historyId; }

    void done(int result) override;

private:
    void BB_saveClick();
    void showRecord();

    int m_customId = 0;
    ContactHistory::Memo m_record;
    int m_result = ResultCancelled;

    QLineEdit *DBCB_customId;
    QDateEdit *DBE_recTime;
    QLineEdit *DBE_subject;
    QPlainTextEdit *DBMemo1;
    QLineEdit *DBE_nextContent;
    QPushButton *btnBrowse;
    QPushButton *btnFile;
    QPushButton *BB_append;
    QPushButton *BB_save;
    QPushButton *bb_exit;
};
