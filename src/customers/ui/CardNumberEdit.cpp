#include "customers/ui/CardNumberEdit.h"

#include <QDoubleValidator>
#include <QIntValidator>
#include <QLocale>

CardNumberEdit::CardNumberEdit(QWidget *parent, const char *name, int decimals, bool currency)
    : QLineEdit(parent)
    , m_decimals(decimals)
    , m_currency(currency)
{
    setObjectName(QLatin1String(name));
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (decimals > 0) {
        auto *validator = new QDoubleValidator(this);
        validator->setDecimals(decimals);
        validator->setNotation(QDoubleValidator::StandardNotation);
        validator->setLocale(QLocale::c());
        setValidator(validator);
    } else {
        setValidator(new QIntValidator(this));
    }
}

QString CardNumberEdit::formatted(bool forEditing) const
{
    const QString plain = plainText().trimmed();
    if (plain.isEmpty())
        return {};
    bool ok = false;
    const double value = plain.toDouble(&ok);
    if (!ok)
        return plain;
    if (m_decimals == 0)
        return QString::number(qint64(value));
    if (forEditing || !m_currency)
        return QString::number(value, 'f', m_decimals);
    const QString amount = QLocale(QLocale::English).toString(qAbs(value), 'f', m_decimals);
    return (value < 0 ? QStringLiteral("-￥") : QStringLiteral("￥")) + amount;
}

void CardNumberEdit::setStored(const QString &stored)
{
    setText(stored);
    setText(formatted(hasFocus()));
}

QString CardNumberEdit::plainText() const
{
    QString t = text();
    t.remove(QStringLiteral("￥")).remove(QLatin1Char(','));
    return t;
}

void CardNumberEdit::focusInEvent(QFocusEvent *event)
{
    if (m_currency)
        setText(formatted(true));
    QLineEdit::focusInEvent(event);
}

void CardNumberEdit::focusOutEvent(QFocusEvent *event)
{
    setText(formatted(false));
    QLineEdit::focusOutEvent(event);
}
