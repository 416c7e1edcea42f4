#pragma once

#include <QLineEdit>

// The widest money and count the card windows take, either sign.
inline constexpr qint64 CardNumberLimit = 999999999;

// A number box of the card page: shown with its decimals ("0.00"), money optionally as
// "￥1,234.00" while the box is not being edited; edited as the plain number. Full-width digits
// from a Chinese input method are taken as the digits they are. With a limit, only numbers from
// -limit to limit are taken.
class CardNumberEdit : public QLineEdit
{
    Q_OBJECT
public:
    CardNumberEdit(QWidget *parent, const char *name, int decimals, bool currency = false, qint64 limit = 0);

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
