/*
 * Pulls account and delivery details out of a copied order page with regular expressions. isHtml
 * tells which of the two parsers suits the copied text; both first settle the mode from the page's
 * headings, then fill Details, where a field that was not found stays empty. The delivery line
 * goes through readDelivery, which cuts it at full-width commas, and then splitAddress, which cuts
 * the address at blanks. The question functions turn the filled Details into the confirmation
 * shown before an import.
 */
#include "OrderPage.h"

#include <QRegularExpression>

namespace OrderPage {

namespace {

// The patterns are written Perl-style: "\s" a blank, tab, line break or form feed, "\d" an ASCII
// digit (Qt's engine would take any Unicode space or digit), "." across lines.
QRegularExpression pattern(QString text, bool ignoreCase)
{
    // A plain text replacement that puts a bracketed class in place: "\s*" becomes "[ \t\n\r\f]*".
    // So "\s" and "\d" may not be used inside brackets in a pattern.
    text.replace(QStringLiteral("\\s"), QStringLiteral("[ \\t\\n\\r\\f]"));
    text.replace(QStringLiteral("\\d"), QStringLiteral("[0-9]"));
    QRegularExpression::PatternOptions options = QRegularExpression::DotMatchesEverythingOption;
    if (ignoreCase)
        options |= QRegularExpression::CaseInsensitiveOption;
    return QRegularExpression(text, options);
}

QRegularExpressionMatch find(const QString &text, const QString &expression, bool ignoreCase)
{
    return pattern(expression, ignoreCase).match(text);
}

QString group(const QString &text, const QString &expression, bool ignoreCase, int n = 1)
{
    const QRegularExpressionMatch m = find(text, expression, ignoreCase);
    // No match and an empty capture both give an empty string; callers cannot tell them apart.
    return m.hasMatch() ? m.captured(n).trimmed() : QString();
}

// Each part test fails for an empty part, so a street only counts as whole when all three are there.
void splitAddress(const QString &addressText, Details &d)
{
    // The first three blanks cut off province, city and district; the greedy last group runs to
    // the final blank, so a street may contain blanks. "浙江省 杭州市 西湖区 文三路 1号 " gives the street "文三路
    // 1号".
    QRegularExpressionMatch m = find(addressText, QStringLiteral("(.*?)\\s(.*?)\\s(.*?)\\s(.*)\\s"), false);
    if (m.hasMatch()) {
        d.province = m.captured(1).trimmed();
        d.city = m.captured(2).trimmed();
        d.district = m.captured(3).trimmed();
        d.street = m.captured(4).trimmed();
    } else {
        // With only three blanks there is no district: "上海 上海市 南京路1号 " gives province, city and
        // street.
        m = find(addressText, QStringLiteral("(.*?)\\s(.*?)\\s(.*)\\s"), false);
        if (m.hasMatch()) {
            d.province = m.captured(1).trimmed();
            d.city = m.captured(2).trimmed();
            d.street = m.captured(3).trimmed();
        }
    }
    // Without a street the full address stays empty, even if province and city were read.
    if (d.street.isEmpty())
        return;
    // Lets a street that says "杭州" count as naming the city "杭州市".
    QString shortCity = d.city;
    shortCity.remove(u'市');
    const auto names = [&](const QString &part) { return !part.isEmpty() && d.street.contains(part); };
    // "文三路1号" becomes "浙江省杭州市西湖区文三路1号", while a street that already names all three is kept, so
    // they are not doubled.
    d.address = names(d.province) && names(shortCity) && names(d.district)
                    ? d.street
                    : d.province + d.city + d.district + d.street;
}

void readDelivery(const QString &text, const QString &prefix, const QString &suffix, bool ignoreCase, Details &d)
{
    // One field up to a full-width comma. The line reads name, mobile, telephone, address,
    // six-digit postcode, with the telephone optional.
    const QString part = QStringLiteral("(.+?)，\\s*");
    // The longer form must be tried first: "." also matches commas, so the shorter pattern would
    // accept a line with a telephone and take telephone and address together as the address.
    QRegularExpressionMatch m =
        find(text, prefix + part + part + part + part + QStringLiteral("(\\d{6})") + suffix, ignoreCase);
    QString addressText;
    if (m.hasMatch()) {
        d.receiverName = m.captured(1).trimmed();
        d.receiverMobile = m.captured(2).trimmed();
        d.receiverTel = m.captured(3).trimmed();
        addressText = m.captured(4);
        d.postCode = m.captured(5).trimmed();
    } else {
        m = find(text, prefix + part + part + part + QStringLiteral("(\\d{6})") + suffix, ignoreCase);
        // Nothing has been written to the details yet, so the delivery fields stay as they were.
        if (!m.hasMatch())
            return;
        d.receiverName = m.captured(1).trimmed();
        d.receiverMobile = m.captured(2).trimmed();
        addressText = m.captured(3);
        d.postCode = m.captured(4).trimmed();
    }
    splitAddress(addressText, d);
}

} // namespace

bool isHtml(const QString &copied)
{
    return copied.toLower().contains(QStringLiteral("<th>收货地址：</th>"));
}

Details parseText(const QString &text)
{
    Details d;
    if (find(text, QStringLiteral("买家信息.+?昵称："), false).hasMatch())
        d.mode = Buyer;
    // Tested after the buyer, so a text that matches both headings is read as the seller's.
    if (find(text, QStringLiteral("卖家信息.+?昵称："), false).hasMatch())
        d.mode = Seller;
    if (d.mode == Buyer || d.mode == Seller) {
        d.nickname = group(text, QStringLiteral("昵称：\\s*(.+?)旺旺.+?\\s"), false);
        d.holderName = group(text, QStringLiteral("真实姓名：\\s*(.+?)\\s"), false);
        const QString area = d.mode == Buyer ? QStringLiteral("所在地区：\\s*(.+?)\\s(.+?)\\s")
                                             : QStringLiteral("城市：\\s*(.+?)\\s(.+?)\\s");
        d.area1 = group(text, area, false, 1);
        d.area2 = group(text, area, false, 2);
        d.email = group(text, QStringLiteral("邮件：\\s*(.+?)发站内信"), false);
        // Only the first group, up to the first blank, is kept as the account.
        d.payAccount = group(text, QStringLiteral("支\\s*付\\s*宝：\\s*(.+?)\\s(.+?)\\s"), false);
        d.contactTel = group(text, QStringLiteral("联系电话：\\s*(.+?)邮件"), false);
    }
    // A seller's page skips this, leaving the receiver and address fields empty. Text with neither
    // heading ends as AddressOnly whether or not an address matched, so the mode alone does not
    // prove one was found.
    if (d.mode == Buyer || d.mode == Nothing) {
        const bool addressOnly = d.mode == Nothing;
        readDelivery(text, QStringLiteral("收货地址：\\s*"), {}, false, d);
        if (addressOnly)
            d.mode = AddressOnly;
    }
    return d;
}

Details parseHtml(const QString &html)
{
    Details d;
    if (find(html, QStringLiteral("<h4>买家信息</h4>"), true).hasMatch())
        d.mode = Buyer;
    if (find(html, QStringLiteral("<h3>卖家信息</h3>"), true).hasMatch())
        d.mode = Seller;
    // Unlike parseText, HTML without either heading is not searched for an address.
    if (d.mode == Nothing)
        return d;
    // The payment account is not read from HTML, so emailOf can only return the page's own address
    // here.
    d.nickname = group(html, QStringLiteral("<span class=\"nickname\">(.+?)</span>"), true);
    d.holderName = group(html, QStringLiteral("真实姓名：\\n?.*?<span class=\"name\">(.+?)</span>"), true);
    const QString area = d.mode == Buyer ? QStringLiteral("所在地区：\\s*<span class=\"city\">(.+?)\\s+(.+?)</span>")
                                         : QStringLiteral("<dt>城市：</dt>.*?<dd>(.+?)\\s(.+?)</dd>");
    d.area1 = group(html, area, true, 1);
    d.area2 = group(html, area, true, 2);
    d.email = group(html, QStringLiteral("邮件：.*?<span>(.+?)</span></a>"), true);
    d.contactTel = group(html, QStringLiteral("联系电话：\\s*<span  class=\"tel\" >(.+?)</span>"), true);
    // The closing cell tag as suffix makes the six digits count as postcode only at the end of the
    // cell.
    if (d.mode == Buyer)
        readDelivery(html, QStringLiteral("<th>收货地址：</th>.*?<td>"), QStringLiteral("</td>"), true, d);
    return d;
}

QString emailOf(const Details &details)
{
    // An account without "@" is not offered, so the result may be empty.
    if (details.email.isEmpty() && details.payAccount.contains(u'@'))
        return details.payAccount;
    return details.email;
}

QString sellerQuestion(const Details &d)
{
    // For a seller, area1 and area2 stand as province and city; the buyer's question takes these
    // from the delivery address instead.
    return QStringLiteral("您确定要把以下卖家资料导入到客户资料库中吗？\r\n\r\n淘宝旺旺账号：") + d.nickname
           + QStringLiteral("\r\n姓名：") + d.holderName + QStringLiteral("\r\n省份：") + d.area1
           + QStringLiteral("\r\n城市：") + d.area2 + QStringLiteral("\r\nEmail：") + emailOf(d)
           + QStringLiteral("\r\n联系电话：") + d.contactTel;
}

QString buyerQuestion(const Details &d)
{
    return QStringLiteral("您确定要把以下买家资料导入到客户资料库中吗？\r\n\r\n收货人姓名：") + d.receiverName
           + QStringLiteral("\r\n收货人手机：") + d.receiverMobile + QStringLiteral("\r\n收货人电话：") + d.receiverTel
           + QStringLiteral("\r\n收货人省份：") + d.province + QStringLiteral("\r\n收货人城市：") + d.city
           + QStringLiteral("\r\n收货人区县：") + d.district + QStringLiteral("\r\n收货人邮编：") + d.postCode
           + QStringLiteral("\r\n收货人地址：") + d.address + QStringLiteral("\r\n淘宝旺旺账号：") + d.nickname
           + QStringLiteral("\r\nEmail：") + emailOf(d);
}

} // namespace OrderPage
