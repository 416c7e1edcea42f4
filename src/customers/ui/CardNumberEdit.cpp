/*
 * Keeps a number box that looks one way at rest and another while edited. The constructor picks an
 * integer or a decimal validator and wraps it so that full-width digits pass. setStored and the
 * focus handlers rewrite the text through formatted, which starts from plainText, so the ￥ sign
 * and the commas are gone before the number is parsed.
 */
#include "customers/ui/CardNumberEdit.h"

#include "common/TypedNumber.h"

#include <QDoubleValidator>
#include <QIntValidator>
#include <QLocale>

namespace {

// The number validators of Qt know only ASCII digits: full-width ones are made ASCII first.
class TypedNumberValidator : public QValidator
{
public:
    TypedNumberValidator(QValidator *inner, QObject *parent)
        : QValidator(parent)
        , m_inner(inner)
    {
        // The wrapper takes ownership; it belongs to the box in turn, so both validators go with
        // it.
        inner->setParent(this);
    }
    State validate(QString &input, int &pos) const override
    {
        // Written back to the caller's text, so the box itself ends up with ASCII digits.
        input = TypedNumber::ascii(input);
        return m_inner->validate(input, pos);
    }
    void fixup(QString &input) const override { m_inner->fixup(input); }

private:
    QValidator *m_inner;
};

} // namespace

CardNumberEdit::CardNumberEdit(QWidget *parent, const char *name, int decimals, bool currency, qint64 limit)
    : QLineEdit(parent)
    , m_decimals(decimals)
    , m_currency(currency)
{
    setObjectName(QLatin1String(name));
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QValidator *inner = nullptr;
    if (decimals > 0) {
        auto *validator = new QDoubleValidator(this);
        validator->setDecimals(decimals);
        validator->setNotation(QDoubleValidator::StandardNotation);
        validator->setLocale(QLocale::c());
        if (limit > 0)
            validator->setRange(-double(limit), double(limit), decimals);
        inner = validator;
    } else {
        auto *validator = new QIntValidator(this);
        // The casts need a limit that fits an int, as CardNumberLimit does.
        if (limit > 0)
            validator->setRange(int(-limit), int(limit));
        inner = validator;
    }
    setValidator(new TypedNumberValidator(inner, this));
}

QString CardNumberEdit::formatted(bool forEditing) const
{
    const QString plain = plainText().trimmed();
    if (plain.isEmpty())
        return {};
    bool ok = false;
    const double value = plain.toDouble(&ok);
    // Text that is no number is kept for the user to see, not blanked.
    if (!ok)
        return plain;
    // A fraction is cut, not rounded: "12.7" becomes "12".
    if (m_decimals == 0)
        return QString::number(qint64(value));
    if (forEditing || !m_currency)
        return QString::number(value, 'f', m_decimals);
    const QString amount = QLocale(QLocale::English).toString(qAbs(value), 'f', m_decimals);
    return (value < 0 ? QStringLiteral("-￥") : QStringLiteral("￥")) + amount;
}

void CardNumberEdit::setStored(const QString &stored)
{
    // formatted reads the box, so the raw text has to be there first: "1234.5" with two decimals
    // becomes "1234.50".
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
