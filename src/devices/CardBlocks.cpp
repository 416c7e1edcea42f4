/*
 * Converts between the hex text of a card's blocks and the cents, counts and dates the program
 * works with, and reads and formats the same values for input fields and messages. What
 * formatBalance accepts, readBalance returns unchanged. Both clear *error on success, so a message
 * from an earlier call does not linger. The functions share no state and do no card or database
 * access.
 */
#include "devices/CardBlocks.h"

#include "common/Decimal.h"
#include "common/Gbk.h"
#include "core/MainWindowTexts.h"

#include <QDateTime>

#include <limits>

namespace CardBlocks {

namespace {

constexpr qint64 int32Min = std::numeric_limits<qint32>::min();
constexpr qint64 int32Max = std::numeric_limits<qint32>::max();

bool fitsInt32(qint64 value)
{
    return value >= int32Min && value <= int32Max;
}

QString hex8(qint64 value)
{
    // The cast to 32 bits keeps a negative value at eight digits instead of sixteen: -1 becomes
    // ffffffff and 12 becomes 0000000c. The value must have passed fitsInt32, or its high bits are
    // lost.
    return QStringLiteral("%1").arg(quint32(qint32(value)), 8, 16, QLatin1Char('0'));
}

// Eight hex digits as the signed 32-bit value they hold.
std::optional<qint64> readHex8(const QString &digits)
{
    // toUInt would also accept fewer digits, so a block that is cut short has to be caught by its
    // length. The cast below restores the sign: fffffffe is -2.
    if (digits.size() != 8)
        return std::nullopt;
    bool ok = false;
    const quint32 raw = digits.toUInt(&ok, 16);
    if (!ok)
        return std::nullopt;
    return qint64(qint32(raw));
}

std::optional<Balance> failed(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return std::nullopt;
}

} // namespace

std::optional<QString> formatBalance(const Balance &balance, QString *error)
{
    const qint64 yuan = balance.cents / 100; // towards zero
    const qint64 cents = qAbs(balance.cents % 100);
    if (!fitsInt32(yuan)) {
        if (error)
            *error = QStringLiteral("金额超出卡能记录的范围：") + centsText(balance.cents);
        return std::nullopt;
    }
    // -50 cents would be written as yuan 0 and cents 50 and read back as +50, so it is refused.
    if (balance.cents < 0 && yuan == 0) {
        if (error)
            *error = QStringLiteral("余额在-1元和0元之间，无法写入卡中：") + centsText(balance.cents);
        return std::nullopt;
    }
    if (!fitsInt32(balance.count)) {
        if (error)
            *error = QStringLiteral("次数超出卡能记录的范围：") + QString::number(balance.count);
        return std::nullopt;
    }
    if (error)
        error->clear();
    // 8 + 2 + 8 + 14 characters make the 32 of a block. 1229 cents and a count of 3 start with
    // 0000000c, 29, 00000003; -150 cents start with ffffffff, 50.
    return hex8(yuan) + QStringLiteral("%1").arg(cents, 2, 10, QLatin1Char('0')) + hex8(balance.count)
        + QString(14, QLatin1Char('0'));
}

std::optional<Balance> readBalance(const QString &block, QString *error)
{
    const std::optional<qint64> yuan = readHex8(block.mid(0, 8));
    const QString centDigits = block.mid(8, 2);
    bool centsOk = centDigits.size() == 2 && centDigits.at(0).isDigit() && centDigits.at(1).isDigit();
    if (!yuan || !centsOk)
        return failed(error, QStringLiteral("无效的金额"));
    const std::optional<qint64> count = readHex8(block.mid(10, 8));
    if (!count)
        return failed(error, QStringLiteral("无效的次数"));
    const qint64 cents = centDigits.toInt();
    if (error)
        error->clear();
    // The card holds the cents without a sign, so they must move away from zero with the yuan:
    // ffffffff and 50 give -100 - 50 = -150, where adding would give -50.
    return Balance{*yuan * 100 + (*yuan < 0 ? -cents : cents), *count};
}

QString moneyText(const QString &block)
{
    const std::optional<qint64> yuan = readHex8(block.mid(0, 8));
    // Works without a verdict on the block: a yuan field that is not hex is shown as its raw
    // characters.
    return (yuan ? QString::number(*yuan) : block.mid(0, 8)) + QLatin1Char('.') + block.mid(8, 2);
}

QString centsText(qint64 cents)
{
    return Decimal::fromInt(cents).divided(Decimal::fromInt(100), 2).shortestText();
}

qint64 centsOf(double money)
{
    const Decimal exact = Decimal::fromReal(money, 2);
    if (!exact.isValid())
        return 0;
    // Going through decimal text avoids a product in doubles, where 4.35 * 100 falls just below
    // 435. The two fixed places are needed for the point to be dropped: "2.00" becomes 200. An
    // amount that is not valid counts as 0 above.
    return exact.toText(2).remove(QLatin1Char('.')).toLongLong();
}

double moneyOf(qint64 cents)
{
    return Decimal::fromInt(cents).divided(Decimal::fromInt(100), 2).toDouble();
}

QString stampOf(const QDateTime &moment)
{
    // Twelve digits and twenty zeros fill the block. In the format, MM is the month and mm the
    // minutes, so the case matters.
    return moment.toString(QStringLiteral("yyMMddHHmmss")) + QString(20, QLatin1Char('0'));
}

std::optional<QDate> expiryOf(const QString &datesBlock)
{
    const QString digits = datesBlock.mid(6, 6);
    if (digits.compare(QLatin1String("FFFFFF"), Qt::CaseInsensitive) == 0)
        return std::nullopt;
    // Positions 6 to 11 holding 261231 give 2026-12-31. Digits such as 261399 give an invalid date
    // inside the optional, so a caller must test isValid() as well as the optional itself.
    return QDate::fromString(QStringLiteral("20") + digits.left(2) + QLatin1Char('-') + digits.mid(2, 2) + QLatin1Char('-')
                                 + digits.mid(4, 2),
                             QStringLiteral("yyyy-MM-dd"));
}

QString formatDates(const QDate &saveDay, const QDate &expiry)
{
    const QString format = QStringLiteral("yyMMdd");
    return saveDay.toString(format) + (expiry.isValid() ? expiry.toString(format) : QStringLiteral("FFFFFF"))
        + QString(20, QLatin1Char('0'));
}

namespace {

QDate dayOf(const QString &digits)
{
    // The century is added first because Qt reads a two-digit year as 19xx.
    return QDate::fromString(QStringLiteral("20") + digits, QStringLiteral("yyyyMMdd"));
}

QString dayText(const QDate &day)
{
    return day.isValid() ? MainWindowTexts::shortDate(day) : QStringLiteral("无效的日期");
}

} // namespace

QString saveDayText(const QString &datesBlock)
{
    const QString digits = datesBlock.left(6);
    return dayText(digits.size() == 6 ? dayOf(digits) : QDate());
}

QString expiryText(const QString &datesBlock)
{
    const std::optional<QDate> expiry = expiryOf(datesBlock);
    return expiry ? dayText(*expiry) : QStringLiteral("永不过期");
}

std::optional<qint64> typedCents(const QString &text)
{
    if (text.trimmed().isEmpty())
        return 0;
    const std::optional<Decimal> typed = Decimal::parse(text);
    if (!typed)
        return std::nullopt;
    // Scaled before rounding, so "12.345" becomes 1234.5 and then 1235 cents. A result too large
    // for 64 bits makes toLongLong fail and gives nothing instead of a wrapped value.
    const Decimal cents = (*typed * Decimal::fromInt(100)).rounded(0);
    if (!cents.isValid())
        return std::nullopt;
    bool ok = false;
    const qint64 value = cents.toText(0).toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

std::optional<qint64> typedCount(const QString &text)
{
    if (text.trimmed().isEmpty())
        return 0;
    const std::optional<Decimal> typed = Decimal::parse(text);
    if (!typed)
        return std::nullopt;
    // Written out at its own scale, the number is not rounded before the cut at the point: "2.9"
    // gives 2 and "-2.9" gives -2.
    QString whole = typed->toText(typed->scale());
    whole = whole.left(whole.indexOf(QLatin1Char('.')) < 0 ? whole.size() : whole.indexOf(QLatin1Char('.')));
    bool ok = false;
    const qint64 value = whole.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

QString passwordText(const QString &password)
{
    return QString::fromLatin1(Gbk::encode(password).toBase64());
}

QString fieldText(qint64 cents)
{
    // Keeps both decimals, unlike centsText: 1250 is "12.50" here and "12.5" there.
    return Decimal::fromInt(cents).divided(Decimal::fromInt(100), 2).toText(2);
}

} // namespace CardBlocks
