#pragma once

#include <QString>

// A marketplace order page ("交易详情") as the user copied it: the buyer's or seller's account
// details and the delivery address, from the page's text or its HTML.
namespace OrderPage {

enum Mode { Nothing = 0, Buyer = 1, Seller = 2, AddressOnly = 3 };

struct Details {
    Mode mode = Nothing;
    QString nickname, holderName, area1, area2, email, payAccount, contactTel;
    QString receiverName, receiverMobile, receiverTel;
    QString province, city, district, street, postCode, address;
};

// Copied HTML rather than text: it holds the address heading as a table header.
bool isHtml(const QString &copied);
Details parseText(const QString &text);
Details parseHtml(const QString &html);

// The e-mail to store: the page's, else a payment account that is an address.
QString emailOf(const Details &details);
QString sellerQuestion(const Details &details);
QString buyerQuestion(const Details &details);

} // namespace OrderPage
