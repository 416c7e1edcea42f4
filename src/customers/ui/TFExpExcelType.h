#pragma once

#include <QDialog>

class QCheckBox;
class QRadioButton;

// Quick or slow workbook export. The caller reads the choice after OK; the memo box stays
// disabled unless the caller enables it.
class TFExpExcelType : public QDialog
{
    Q_OBJECT
public:
    explicit TFExpExcelType(QWidget *parent = nullptr);

    bool isQuick() const;
    void setMemoEnabled(bool enabled);
    bool memoChecked() const; // false while the box is disabled

private:
    QRadioButton *rbQuick;
    QRadioButton *rbSlow;
    QCheckBox *chkMemo;
};
