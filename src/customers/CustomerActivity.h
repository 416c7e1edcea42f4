#pragma once

#include "core/Sql.h"

#include <QSize>
#include <QSqlDatabase>
#include <QString>
#include <QUrl>

// What the customer editor shows around one saved customer: the counts on its buttons, its
// sales lines, and the links and photo of its fields.
namespace CustomerActivity {

// Texts of the count buttons (the sales book counts the sales); an empty aggregate reads "0".
struct Counts {
    int smsSent = 0;
    int smsReceived = 0;
    int emails = 0;
    int calls = 0;
    QString oldSaleCount = QStringLiteral("0");
    QString oldSaleTotal = QStringLiteral("0");
};
// Without a mobile number the two SMS counts stay 0 and their tables are not read.
// roundOldTotal: the old sales' total rounded to whole units, as after a return from them.
Fetched<Counts> countsOf(QSqlDatabase db, int customId, const QString &mobileNo, bool withOldSales,
                         bool roundOldTotal = false);

// The sales lines of the customer, newest first, optionally of goods whose name and number
// contain the texts. Values to bind come back with it.
struct Statement {
    QString sql;
    QVariantList args;
};
Statement saleLines(int customId, const QString &goodsName = {}, const QString &goodsNo = {});
// The goods names the customer bought, sorted.
QStringList boughtGoodsNames(QSqlDatabase db, int customId, QString *error = nullptr);

// The customer as the one queued recipient of the group mail window.
SqlResult queueMailRecipient(QSqlDatabase db, int customId);

// A user-defined field opens as a link only when it begins with "http://" (any case).
QUrl fieldLink(const QString &text);
// The messenger and web links of the editor; empty when the text (trimmed) is empty or the
// messenger's link setting is empty.
QUrl qqLink(const QString &number, const QString &prefix);
QUrl shopChatLink(const QString &account, const QString &pageAddress);
QUrl msnLink(const QString &address);
QUrl webLink(const QString &text);

// The photo's size on the memo page: its own when lower than 102 pixels, else 102 high
// with its width scaled (rounded).
QSize photoSize(const QSize &picture);

} // namespace CustomerActivity
