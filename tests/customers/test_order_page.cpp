/*
 * Checks how order pages pasted from a browser become contact details. The table in parse_data
 * pairs a page with the expected mode and fourteen strings; parse sends the page to the HTML or
 * the text parser, as isHtml decides, and compares both. The questions slot builds details by hand
 * and checks the confirmation texts made from them.
 */
#include "customers/OrderPage.h"

#include <QtTest>

using namespace OrderPage;

// Order pages as a browser copies them: their text, or their HTML.
class TestOrderPage : public QObject
{
    Q_OBJECT
private slots:
    void parse_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<int>("mode");
        // nickname, holder, area 1, area 2, e-mail, contact tel, receiver, mobile, tel,
        // province, city, district, postcode, address
        QTest::addColumn<QStringList>("details");
        // The blank after 小明123 ends the nickname, the mail line is empty so the 支付宝 account
        // stands in for the e-mail, and the contact number stops before the 邮件 glued to it.
        // Province, city, district and street are joined without blanks to form the address.
        QTest::newRow("text, buyer, fields across lines")
            << QStringLiteral("买家信息\r\n昵称：小明123 旺旺在线 \r\n真实姓名：王小明 \r\n所在地区：浙江省 杭州市 \r\n"
                              "邮件：\r\n支付宝：xm@pay.cn 已认证 \r\n联系电话：0571-88881234邮件\r\n"
                              "收货地址：王小明，13900000001，0571-88881234，江苏省 南京市 玄武区 中山路8号 ，210000\r\n")
            << int(Buyer)
            << QStringList{u"小明123"_qs, u"王小明"_qs, u"浙江省"_qs, u"杭州市"_qs, u"xm@pay.cn"_qs, u"0571-88881234"_qs,
                           u"王小明"_qs, u"13900000001"_qs, u"0571-88881234"_qs, u"江苏省"_qs, u"南京市"_qs,
                           u"玄武区"_qs, u"210000"_qs, u"江苏省南京市玄武区中山路8号"_qs};
        QTest::newRow("text, seller")
            << QStringLiteral("卖家信息\n昵称：好店 旺旺\n真实姓名：李店主 \n城市：江苏省 苏州市 \n"
                              "邮件：shop@mail.cn发站内信\n联系电话：0512-1234邮件\n")
            << int(Seller)
            << QStringList{u"好店"_qs, u"李店主"_qs, u"江苏省"_qs, u"苏州市"_qs, u"shop@mail.cn"_qs, u"0512-1234"_qs,
                           {}, {}, {}, {}, {}, {}, {}, {}};
        QTest::newRow("text, address only, three parts leave the district empty")
            << QStringLiteral("收货地址：张三，13900000002，江苏省 南京市 玄武区 中山路8号，210000") << int(AddressOnly)
            << QStringList{{}, {}, {}, {}, {}, {}, u"张三"_qs, u"13900000002"_qs, {}, u"江苏省"_qs, u"南京市"_qs,
                           {}, u"210000"_qs, u"江苏省南京市玄武区"_qs};
        // The last part already names province, city and district, so it is the whole address and
        // nothing is put in front of it. It writes 南京 without 市, so the test for the city has to
        // accept the shorter form.
        QTest::newRow("text, a street naming all three stays alone")
            << QStringLiteral("收货地址：张三，139，0571-1，江苏省 南京市 玄武区 江苏省南京玄武区中山路8号 ，210000")
            << int(AddressOnly)
            << QStringList{{}, {}, {}, {}, {}, {}, u"张三"_qs, u"139"_qs, u"0571-1"_qs, u"江苏省"_qs, u"南京市"_qs,
                           u"玄武区"_qs, u"210000"_qs, u"江苏省南京玄武区中山路8号"_qs};
        QTest::newRow("html, buyer, tags in any case")
            << QStringLiteral("<H4>买家信息</H4><span class=\"nickname\">小明</span> 真实姓名：\n<span class=\"name\">王小明</span>"
                              " 所在地区： <span class=\"city\">浙江省  杭州市</span> 邮件：<a href=\"#\"><span>xm@mail.cn</span></a>"
                              " 联系电话：<span  class=\"tel\" >0571-1</span><table><tr><TH>收货地址：</TH>\n"
                              "<td>王小明，13900000001，0571-1，江苏省 南京市 玄武区 中山路8号 ，210000</td></tr></table>")
            << int(Buyer)
            << QStringList{u"小明"_qs, u"王小明"_qs, u"浙江省"_qs, u"杭州市"_qs, u"xm@mail.cn"_qs, u"0571-1"_qs,
                           u"王小明"_qs, u"13900000001"_qs, u"0571-1"_qs, u"江苏省"_qs, u"南京市"_qs, u"玄武区"_qs,
                           u"210000"_qs, u"江苏省南京市玄武区中山路8号"_qs};
        // A seller page takes nothing from the 收货地址 row: the x in its cell must not turn up among
        // the receiver's fields.
        QTest::newRow("html, seller")
            << QStringLiteral("<h3>卖家信息</h3><span class=\"nickname\">好店</span><dt>城市：</dt>\n<dd>江苏省 苏州市</dd>"
                              "<th>收货地址：</th><td>x</td>")
            << int(Seller)
            << QStringList{u"好店"_qs, {}, u"江苏省"_qs, u"苏州市"_qs, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}};
        // This address could be read, but without a buyer or seller heading the HTML yields no
        // details. In plain text a lone address is enough for AddressOnly.
        QTest::newRow("html, no section: nothing")
            << QStringLiteral("<table><tr><th>收货地址：</th><td>王小明，139，0571-1，江苏省 南京市 玄武区 中山路8号 ，210000</td>")
            << int(Nothing) << QStringList{{}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}};
    }
    void parse()
    {
        QFETCH(QString, page);
        QFETCH(int, mode);
        QFETCH(QStringList, details);
        const Details d = isHtml(page) ? parseHtml(page) : parseText(page);
        QCOMPARE(int(d.mode), mode);
        // The order is that of the details column. The e-mail goes through emailOf, not the plain
        // field, because it may come from the 支付宝 line.
        QCOMPARE((QStringList{d.nickname, d.holderName, d.area1, d.area2, emailOf(d), d.contactTel, d.receiverName,
                              d.receiverMobile, d.receiverTel, d.province, d.city, d.district, d.postCode, d.address}),
                 details);
    }

    void questions()
    {
        Details d;
        d.nickname = QStringLiteral("好店");
        d.holderName = QStringLiteral("李店主");
        d.email = QStringLiteral("shop@mail.cn");
        QCOMPARE(sellerQuestion(d), QStringLiteral("您确定要把以下卖家资料导入到客户资料库中吗？\r\n\r\n淘宝旺旺账号：好店\r\n"
                                                   "姓名：李店主\r\n省份：\r\n城市：\r\nEmail：shop@mail.cn\r\n联系电话："));
        // The details hold a holder's name but no receiver, and the receiver line stays empty:
        // holderName is not borrowed for it.
        QVERIFY(buyerQuestion(d).startsWith(QStringLiteral("您确定要把以下买家资料导入到客户资料库中吗？\r\n\r\n收货人姓名：\r\n")));
    }
};

QTEST_GUILESS_MAIN(TestOrderPage)
#include "test_order_page.moc"
