#include "common/DialString.h"

namespace DialString {

bool isDialable(const QString &text)
{
    for (const QChar c : text) {
        if (!(c >= u'0' && c <= u'9') && c != u',' && c != u'*' && c != u'#')
            return false;
    }
    return true;
}

QString problem(const QString &text)
{
    if (text.isEmpty())
        return noNumberText();
    if (!isDialable(text))
        return notDialableText();
    return {};
}

} // namespace DialString
