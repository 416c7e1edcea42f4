/*
 * Turns the typed parts of a mobile number into a list of complete numbers, and takes such lists
 * on to queueing or to a text file. check() has to accept a request before generate() runs,
 * because generate() converts the fields without looking at them again; specNum() then decides
 * which endings stay. For queueing, checkQueue() judges the list's text together with the message,
 * linesOf() cuts that text into lines, and split() parts the numbers from the rest. No state is
 * kept between calls.
 */
#include "messaging/NumberGenerator.h"

#include "messaging/SmsText.h"

#include <QSaveFile>

#include <array>

namespace NumberGenerator {

namespace {

const QString lineBreaks = QStringLiteral("\n\r\n\r");

// Delphi's Trim: every character up to the space counts as blank.
bool isBlank(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() > 32)
            return false;
    }
    return true;
}

// d[0] is the leftmost digit. The three-digit patterns ignore the remaining digit: 8885 matches
// AAAEnd and 5888 matches BeginAAA. Runs do not wrap, so 7890 is no ABCD, as 0 is not 9 + 1.
// Patterns overlap: 8888 is also ABAB, AABB and ABBA.
bool matches(Pattern pattern, const std::array<int, 4> &d)
{
    switch (pattern) {
    case AAAA: return d[0] == d[1] && d[1] == d[2] && d[2] == d[3];
    case ABCD: return d[1] == d[0] + 1 && d[2] == d[1] + 1 && d[3] == d[2] + 1;
    case DCBA: return d[0] == d[1] + 1 && d[1] == d[2] + 1 && d[2] == d[3] + 1;
    case ABAB: return d[0] == d[2] && d[1] == d[3];
    case AABB: return d[0] == d[1] && d[2] == d[3];
    case ABBA: return d[0] == d[3] && d[1] == d[2];
    case AAAEnd: return d[0] == d[1] && d[1] == d[2];
    case BeginAAA: return d[1] == d[2] && d[2] == d[3];
    case ABCEnd: return d[1] == d[0] + 1 && d[2] == d[1] + 1;
    case BeginABC: return d[2] == d[1] + 1 && d[3] == d[2] + 1;
    case CBAEnd: return d[0] == d[1] + 1 && d[1] == d[2] + 1;
    case BeginCBA: return d[1] == d[2] + 1 && d[2] == d[3] + 1;
    }
    return false;
}

} // namespace

// Compares with the plain characters because QChar::isDigit() would also accept the digits of
// other scripts, such as full-width ones.
bool IsDigit(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

QString carrierOf(const QString &head)
{
    static const QStringList unicom{QStringLiteral("130"), QStringLiteral("131"), QStringLiteral("132"),
                                    QStringLiteral("133")};
    static const QStringList mobile{QStringLiteral("134"), QStringLiteral("135"), QStringLiteral("136"),
                                    QStringLiteral("137"), QStringLiteral("138"), QStringLiteral("139")};
    if (unicom.contains(head))
        return QStringLiteral("联通");
    if (mobile.contains(head))
        return QStringLiteral("移动");
    return QStringLiteral("未知");
}

QString specNum(const QString &ending, unsigned patterns)
{
    // Without patterns the ending comes back unchecked, whatever its length or characters.
    if (patterns == 0)
        return ending;
    if (ending.size() != 4 || !IsDigit(ending))
        return {};
    const std::array<int, 4> d{ending.at(0).digitValue(), ending.at(1).digitValue(), ending.at(2).digitValue(),
                               ending.at(3).digitValue()};
    // allPatterns is 4095, so the loop tries the bits 1 to 2048 and stops at 4096. A pattern added
    // to the enum needs allPatterns widened too, or its bit is never tried.
    for (unsigned bit = 1; bit <= allPatterns; bit <<= 1) {
        if ((patterns & bit) && matches(Pattern(bit), d))
            return ending;
    }
    return {};
}

// Stops at the first wrong field, so the result names one field even when several are wrong. A
// first ending above the last one is no problem here; generate() just returns an empty list for
// it.
Problem check(const Request &request)
{
    using Field = Problem::Field;
    if (!IsDigit(request.head) || request.head.size() != 3)
        return {Field::Head, QStringLiteral("手机号码第一段必须为3位数字。")};
    if (!IsDigit(request.middle) || request.middle.size() != 4)
        return {Field::Middle, QStringLiteral("手机号码第二段必须为4位数字。")};
    if (!IsDigit(request.first) || request.first.size() != 4)
        return {Field::First, QStringLiteral("手机号码第三段起始必须为4位数字。")};
    if (!IsDigit(request.last) || request.last.size() != 4)
        return {Field::Last, QStringLiteral("手机号码第三段终止必须为4位数字。")};
    return {};
}

QStringList generate(const Request &request)
{
    QStringList lines;
    const int first = request.first.toInt();
    const int last = request.last.toInt();
    const QString stem = request.head + request.middle;
    for (int n = first; n <= last; ++n) {
        // Padding keeps the leading zeros: 7 becomes "0007". With the 3 digits of the head and the
        // 4 of the middle each line has 11 characters, the length split() looks for.
        const QString ending = specNum(QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0')), request.patterns);
        if (ending.size() != 4)
            continue;
        // With dropAny4 set the other flag is not looked at. 1408 is dropped by dropAny4 but
        // passes dropLastDigit4, since its last digit is 8.
        if (request.dropAny4 ? ending.contains(QLatin1Char('4'))
                             : request.dropLastDigit4 && ending.at(3) == QLatin1Char('4'))
            continue;
        lines << stem + ending;
    }
    return lines;
}

Split split(const QStringList &lines)
{
    Split out;
    // Walking backwards reverses the numbers, while prepending restores the order of the rest: A,
    // x, B, y, with A and B of 11 characters, gives the numbers B, A and the remaining lines x, y.
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        if (it->size() == 11)
            out.numbers << *it;
        else
            out.remaining.prepend(*it);
    }
    return out;
}

QStringList linesOf(const QString &text)
{
    if (text.isEmpty())
        return {};
    QStringList lines = text.split(QLatin1Char('\n'));
    // A closing line break leaves one empty item after the split. Only that one goes: "a\n\n"
    // still gives "a" and an empty line.
    if (lines.last().isEmpty())
        lines.removeLast();
    for (QString &line : lines) {
        // Text with CR LF breaks keeps the CR after the split at LF. Left on, it would make a
        // number 12 characters long and split() would not take it.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    return lines;
}

QueueProblem checkQueue(const QString &generated, const QString &smsText)
{
    const QString refused = QStringLiteral("不能发送消息。") + lineBreaks;
    if (isBlank(generated) || linesOf(generated).isEmpty())
        return {refused + QStringLiteral("请先生成号码。"), false};
    // Every line counts, whatever its length: 1000 lines pass and 1001 are refused.
    if (linesOf(generated).size() > maxLines)
        return {QStringLiteral("自动生成的号码请勿超过1000条。"), false};
    const SmsText::Measure measured = SmsText::measure(smsText);
    if (measured.length == 0)
        return {SmsText::emptyTextWarning(), true};
    if (measured.length > measured.limit())
        return {refused + (measured.wide ? QStringLiteral("中文短信内容不能超过70字。")
                                         : QStringLiteral("英文短信内容不能超过160字符。")),
                true};
    return {};
}

QString exportFileName(const QString &chosen)
{
    if (chosen.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive))
        return chosen;
    return chosen + QStringLiteral(".txt");
}

bool exportLines(const QString &path, const QStringList &lines, QString *error)
{
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        // The results of the writes need no check of their own: QSaveFile remembers a failed write
        // and commit() then returns false. Until commit() succeeds, a file already at this path
        // keeps its old content.
        for (const QString &line : lines)
            file.write(line.toUtf8() + "\r\n");
        if (file.commit())
            return true;
    }
    if (error)
        *error = file.errorString();
    return false;
}

} // namespace NumberGenerator
