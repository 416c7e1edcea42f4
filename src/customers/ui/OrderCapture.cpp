/*
 * Takes a copied order page from the clipboard, parses it as HTML or plain text and offers it as a
 * customer record. A page in Seller mode supplies the holder's details, any other recognised page
 * the receiver's. Both paths first look for an existing customer through openKnown, and only when
 * there is none ask before openNew shows a prefilled editor.
 */
#include "customers/ui/OrderCapture.h"

#include "core/Database.h"
#include "core/ui/Prompt.h"
#include "core/ui/TFMainFrm.h"
#include "customers/OrderPage.h"
#include "customers/ShopBuyers.h"
#include "customers/ui/TFEditPerson.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QPushButton>

namespace OrderCapture {

namespace {

// One marker is enough; a text with none of them lets the clipboard's HTML take its place.
bool hasMarkers(const QString &text)
{
    return text.contains(QStringLiteral("买家信息")) || text.contains(QStringLiteral("卖家信息"))
           || text.contains(QStringLiteral("收货地址："));
}

// True when the customer exists; then the editor has shown him.
bool openKnown(const QString &name, const QString &mobile, const QString &tel)
{
    const Fetched<int> known = ShopBuyers::findShopCustomer(Database::connection(), name, mobile, tel);
    if (known.isFailed()) {
        Prompt::error(nullptr, known.error());
        // A failed lookup also answers true: the callers then stop, rather than offer a new record
        // for somebody who may already be stored.
        return true;
    }
    if (!known.isFound())
        return false;
    Prompt::warn(nullptr, QStringLiteral("该记录已存在。\r\n若资料不全，请手工补充。"));
    TFEditPerson editor;
    if (editor.EditState(QString::number(known.value())))
        editor.exec();
    return true;
}

void openNew(const QString &name, const QString &mobile, const QString &tel, const QString &city,
             const QString &province, const QString &district, const QString &postCode, const QString &address,
             const QString &email, const QString &nickname)
{
    TFEditPerson editor;
    editor.fillFromOrder(name, mobile, tel, city, province, district, postCode, address, email, nickname);
    editor.setSingleEntry();
    editor.exec();
}

} // namespace

void capturePageText(QWidget *main)
{
    QClipboard *clipboard = QApplication::clipboard();
    const QMimeData *data = clipboard->mimeData();
    const QString text = data ? data->text() : QString();
    // A browser re-serialises the HTML flavour (its spacing differs from the page's source), so
    // it is read only when the text says nothing.
    const QString html = data && data->hasHtml() ? data->html() : QString();
    // Both flavours are copied out before this, because clearing the clipboard ends the life of
    // the object that data points to. Pressing the key again needs a fresh copy of the page.
    clipboard->clear();

    bool htmlLayout = OrderPage::isHtml(text);
    QString page = text;
    // The text flavour wins when it is HTML source itself or holds a marker. Otherwise the HTML
    // flavour is parsed if there is one, and failing that the plain text is parsed after all.
    if (!htmlLayout && !hasMarkers(text) && !html.isEmpty()) {
        page = html;
        htmlLayout = true;
    }
    OrderPage::Details d = htmlLayout ? OrderPage::parseHtml(page) : OrderPage::parseText(page);

    if (auto *frame = qobject_cast<TFMainFrm *>(main))
        frame->showMainForm();
    if (d.mode == OrderPage::Nothing) {
        Prompt::warn(main, QStringLiteral("请将鼠标移动到\"交易详情\"页面的空白处再操作。"));
        return;
    }
    d.email = OrderPage::emailOf(d);
    if (d.mode == OrderPage::Seller) {
        // No mobile number is passed for a seller, so the search has only the name and telephone
        // to go by. Below, area2 fills the city and area1 the province.
        if (openKnown(d.holderName, {}, d.contactTel))
            return;
        if (Prompt::ask(main, OrderPage::sellerQuestion(d)) == Prompt::Yes)
            openNew(d.holderName, {}, d.contactTel, d.area2, d.area1, {}, {}, {}, d.email, d.nickname);
        return;
    }
    // Any one of the three is enough to go on; a receiver with only a telephone number is still
    // accepted.
    if (d.receiverName.isEmpty() && d.receiverMobile.isEmpty() && d.receiverTel.isEmpty()) {
        // The order is read from what was copied in the browser, whichever browser it is.
        Prompt::warn(main, QStringLiteral("没有发现收货人信息。如果不是销售虚拟商品，请在浏览器中点开订单的“收货和物流信息”标签，"
                                          "全选并复制页面（CTRL+A、CTRL+C），再按CTRL+F2操作。"));
        return;
    }
    if (openKnown(d.receiverName, d.receiverMobile, d.receiverTel))
        return;
    // The email and nickname belong to the account holder. If A paid and B receives, any answer
    // but Yes clears both, yet B can still be imported with the address and telephone numbers.
    if (!d.holderName.isEmpty() && d.holderName != d.receiverName
        && Prompt::ask(main, QStringLiteral("收货人姓名与支付宝姓名不同，要导入Email和淘宝旺旺账户吗？")) != Prompt::Yes) {
        d.nickname.clear();
        d.email.clear();
    }
    if (Prompt::ask(main, OrderPage::buyerQuestion(d)) == Prompt::Yes)
        openNew(d.receiverName, d.receiverMobile, d.receiverTel, d.city, d.province, d.district, d.postCode, d.address,
                d.email, d.nickname);
}

} // namespace OrderCapture
