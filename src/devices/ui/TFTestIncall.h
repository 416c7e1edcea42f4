#pragma once

#include <QDialog>

class QPlainTextEdit;

// The caller-ID test (caption "来电测试结果"): opens the modem's port, checks an FSK modem's
// caller-ID switch, then waits for a call with the device hub in test mode.
class TFTestIncall : public QDialog
{
    Q_OBJECT
public:
    explicit TFTestIncall(QWidget *parent = nullptr);
    ~TFTestIncall() override;

    void setTestPort(int port, int rate, const QString &device);
    void BB_StartTestClick();

    QPlainTextEdit *Memo1;

protected:
    void done(int result) override;

private:
    void endTestMode();

    int m_port = 0;
    int m_rate = 0;
    QString m_device;
};
