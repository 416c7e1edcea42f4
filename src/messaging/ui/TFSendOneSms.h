#pragma once

#include "SmsTextTarget.h"
#include "customers/ui/CustomerPickTarget.h"
#include "messaging/SmsQueue.h"

#include <QDialog>

#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

// The single SMS composer ("单条短信发送"): one text queued for one or more ";"-separated
// numbers, one outbox row each. Openers address it (addressTo) and show it modally; the result
// is 1 once the text is queued.
class TFSendOneSms : public QDialog, public CustomerPickTarget, public SmsTextTarget
{
    Q_OBJECT
    Q_INTERFACES(SmsTextTarget)
public:
    enum { ResultOk = 1, ResultCancel = 2 };

    explicit TFSendOneSms(QWidget *owner = nullptr);

    // Looks every number up into the three read-only boxes; reports empty segments.
    void dealInput();
    // Looks one number up and appends what it is known as; false for an empty number.
    bool dealNum(const QString &number);
    // The number the customer picker hands back.
    void dealBook(const QString &number);
    // The text the template library hands back.
    void setSmsText(const QString &text) override;

    // The numbers (";"-separated) looked up as if typed, and a text to start from when given.
    void addressTo(const QString &numbers, const QString &text = {});
    // A text to start from, no number (forwarding).
    void presetText(const QString &text);
    // A message shown to be read: nothing can be queued from here.
    void setViewOnly();

    Wants pickWants() const override { return Wants::Mobile; }
    void takePickedCustomer(const QString &value) override { dealBook(value); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void clearLookups();
    std::optional<NumberLookup> showLookup(const QString &number);
    void SB_BookClick();
    void btnSmsLibClick();
    void BB_SaveClick();
    void showCount();

    QLineEdit *E_num, *E_name, *E_cat, *E_numType;
    QToolButton *SB_Book, *btnSmsLib;
    QPlainTextEdit *M_sms;
    QLabel *ST_showNum;
    QPushButton *BB_Save;
    // What the picker opened by this window handed back, for that opening only.
    std::optional<QString> m_picked;
    QString m_libraryText;
};
