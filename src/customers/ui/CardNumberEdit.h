#pragma once

#include <QLineEdit>

// A number box of the card page: shown with its decimals ("0.00"), money optionally as
// "￥1,234.00" while the box is not being edited; edited as the plain number.
class CardNumberEdit : public QLineEdit
{
    Q_OBJECT
public:
    CardNumberEdit(QWidget *parent, const char *name, int decimals, bool currency = false);

    // The stored value as text; empty for none.
    void setStored(const QString &stored);
    // What was typed, plain.
    QString plainText() const;

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    QString formatted(bool forEditing) const;

    int m_decimals;
    bool m_currency;
};
