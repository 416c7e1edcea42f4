#pragma once

#include <QDialog>
#include <QStringList>

class QComboBox;
class QPushButton;

// "请选择手机": one phone by its equipment name, for an upload to it.
class TFSelectOneMobile : public QDialog
{
    Q_OBJECT
public:
    explicit TFSelectOneMobile(const QStringList &names, QWidget *parent = nullptr);

    QString chosen() const;
    // The chosen name; empty when the dialog was closed without a choice.
    static QString choose(QWidget *parent, const QStringList &names);

    QComboBox *cbbWifiList;
    QPushButton *btnOK, *btnClose;

private:
    void btnOKClick();
};
