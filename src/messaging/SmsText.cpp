/*
 * Works out what the composers show and ask about a text, and splits and checks recipient numbers.
 * measure chooses between counting characters and counting bytes; counterText and splitQuestion
 * then work from its result.
 */
#include "messaging/SmsText.h"

#include "common/Gbk.h"
#include "common/PduCodec.h"
#include "common/PhoneText.h"

#include <QRegularExpression>

namespace SmsText {

Measure measure(const QString &text)
{
    Measure measured;
    measured.wide = HasWideChar(text);
    // QString::size counts UTF-16 units, so a character outside the basic plane, such as many
    // emoji, takes two of the 70.
    measured.length = measured.wide ? int(text.size()) : Gbk::byteLength(text);
    return measured;
}

QString counterText(const Measure &measured)
{
    if (measured.wide)
        return QStringLiteral("(中文：%1/70)").arg(measured.length);
    return QStringLiteral("(英文：%1/160)").arg(measured.length);
}

QString splitQuestion(const Measure &measured)
{
    if (measured.length <= measured.limit())
        return {};
    if (measured.wide)
        return QStringLiteral("中文短信内容超过70字将分批发送，继续吗？");
    return QStringLiteral("英文短信内容超过160字将分批发送，继续吗？");
}

QString emptyTextWarning()
{
    return QStringLiteral("不能发送消息。\n\r\n\r必须填写短信内容。");
}

QString carrierOf(const QString &number)
{
    const QString prefix = CarrierPrefix(number);
    static const QStringList unicom{QStringLiteral("130"), QStringLiteral("131"), QStringLiteral("132"),
                                    QStringLiteral("133"), QStringLiteral("153")};
    static const QStringList mobile{QStringLiteral("134"), QStringLiteral("135"), QStringLiteral("136"),
                                    QStringLiteral("137"), QStringLiteral("138"), QStringLiteral("139"),
                                    QStringLiteral("158"), QStringLiteral("159")};
    if (unicom.contains(prefix))
        return QStringLiteral("联通");
    if (mobile.contains(prefix))
        return QStringLiteral("移动");
    return QStringLiteral("未知");
}

QStringList segments(const QString &numbers)
{
    QStringList out;
    // Positions count from 1. The loop relies on NextField moving position on and ends once it
    // lies past the last character; an empty string gives an empty list.
    int position = 1;
    while (position <= numbers.size())
        out << NextField(numbers, QLatin1Char(';'), position);
    return out;
}

bool isDialable(const QString &segment)
{
    // Anchored so that the whole segment must match: "+123" passes, "12" is too short and "123 45"
    // fails on the blank.
    static const QRegularExpression dialable(QRegularExpression::anchoredPattern(QStringLiteral("\\+?[0-9]{3,20}")));
    return dialable.match(segment).hasMatch();
}

} // namespace SmsText
