/*
 * Declares a dialog whose load and save steps are public, so they can also be called without its
 * buttons.
 */
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

// Keeps the default area (DefaultArea.xml) that the customer editor fills into a record.
class TFDefaultArea : public QDialog
{
    Q_OBJECT
public:
    explicit TFDefaultArea(QWidget *owner = nullptr);

    void loadAreaXml();
    // Stores the texts as passed, without trimming them. On failure it shows the error itself
    // before it returns false.
    bool saveAreaXml(const QString &city, const QString &province, const QString &areaCode, const QString &postCode,
                     const QString &address, const QString &district);
    // Reports typing only; text set by loadAreaXml does not count.
    bool isChanged() const { return m_changed; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void btnSaveClick();

    bool m_changed = false;
    QLineEdit *edtCity;
    QLineEdit *edtProvince;
    QLineEdit *edtTelCode;
    QLineEdit *edtPostCode;
    QLineEdit *edtAddress;
    QLineEdit *edtTown;
    QPushButton *btnSave;
    QPushButton *btnClose;
};
