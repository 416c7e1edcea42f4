#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// The outbox text editor ("编辑短信"): the text of one row still waiting in Ready_sms. Its
// result is ResultOk once the text was changed; a row settled or being sent meanwhile is left
// as it went out, and the window says so and stays.
class TFEditSms : public QDialog
{
    Q_OBJECT
public:
    enum { ResultOk = 1, ResultCancel = 2 };

    explicit TFEditSms(QWidget *owner = nullptr);

    void setSMS(const QString &readySmsId, const QString &customName, const QString &mobileNo, const QString &smsInfo);

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void BB_saveClick();
    void showCount();

    QLabel *lblName, *lblMobile, *ST_showNum;
    QPlainTextEdit *M_sms;
    QPushButton *BB_save, *BB_close;
    qint64 m_id = 0;
};
