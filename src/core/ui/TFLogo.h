#pragma once

#include <QWidget>

class QLabel;

// The splash shown from the data module's start until the login ends.
class TFLogo : public QWidget
{
    Q_OBJECT
public:
    explicit TFLogo(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *lbVer;
};
