/*
 * Cleans, checks and displays phone numbers before they are dialled. dialText has to run before
 * problem, because isDialable refuses blanks and hyphens. problem quotes a refused number through
 * shown.
 */
#include "common/DialString.h"

#include <QRegularExpression>

namespace DialString {

QString dialText(const QString &typed)
{
    QString out;
    out.reserve(typed.size());
    for (const QChar c : typed) {
        if (c != u' ' && c != u'-')
            out += c;
    }
    return out;
}

// An empty text and a lone "+" both pass here; problem refuses them itself.
bool isDialable(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'+' && i == 0)
            continue;
        if (!(c >= u'0' && c <= u'9') && c != u',' && c != u'*' && c != u'#')
            return false;
    }
    return true;
}

QString national(const QString &number)
{
    // The digit after the 1 must be 1 to 9, so a +8610 number, which has a landline area code,
    // keeps its prefix. The length is not checked.
    static const QRegularExpression mobile(QRegularExpression::anchoredPattern(QStringLiteral("\\+861[1-9][0-9]*")));
    return mobile.match(number).hasMatch() ? number.mid(3) : number;
}

QString problem(const QString &text)
{
    if (text.isEmpty())
        return noNumberText();
    if (!isDialable(text) || text == QLatin1String("+"))
        return QStringLiteral("不能拨打“%1”：").arg(shown(text)) + notDialableText();
    return {};
}

QString shown(const QString &number)
{
    QString out;
    out.reserve(number.size());
    for (const QChar c : number) {
        switch (c.unicode()) {
        case u'\n': out += QLatin1String("\\n"); break;
        case u'\r': out += QLatin1String("\\r"); break;
        case u'\t': out += QLatin1String("\\t"); break;
        // The backslash is doubled so that a typed one cannot be taken for an escape written here.
        case u'\\': out += QLatin1String("\\\\"); break;
        default:
            // The code is padded to at least two hex digits: U+001B shows as \x1b and U+202E as
            // \x202e.
            if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format
                || c.category() == QChar::Separator_Line || c.category() == QChar::Separator_Paragraph)
                out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out;
}

} // namespace DialString
