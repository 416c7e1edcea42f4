#pragma once

#include "core/Sql.h"
#include "customers/HistorySearch.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// The older service sales (S_CustomSale): one row per product or service sold to a customer,
// with no goods, stock or order number. Kept for databases that still carry such rows.
namespace ServiceSales {

using Statement = HistorySearch::Statement;

inline QString productListFile() { return QStringLiteral("saleProduct.ini"); }
inline QString layoutFile() { return QStringLiteral("GLCustomSale.ini"); }
inline QString layoutSection() { return QStringLiteral("Sec_Sale"); }

// Every customer with its category's name, or those filed directly in one category.
Statement customers(std::optional<int> classId);
// The records with their customer's columns, of one customer or of all, newest first.
Statement records(std::optional<int> customId);

// The search: every condition only when its text (trimmed) is not empty, or its date valid.
struct Search {
    QString category;    // exact category name
    QString name;        // contained in the customer's name
    QString company;     // contained in the company
    QString productNote; // equal to the product note (userDefField2)
    QDate from;
    QDate to;
};
// The category's id for the search: the first category of that name; NotFound when none.
Fetched<int> categoryNamed(QSqlDatabase db, const QString &name);
// classId: the category found for search.category (ignored when that is empty).
Statement search(const Search &search, int classId = 0);

// Per customer over the range (an invalid date sets no bound): totalCount, totalMoney,
// totalInfact with the customer's columns, highest totalMoney first.
Statement customerTotals(const QDate &from, const QDate &to);

// The customers of the editor's lookup: (CustomId, CustomName), as stored.
Fetched<QList<std::pair<int, QString>>> customerNames(QSqlDatabase db);

// One record as the editor shows it; numbers as typed.
struct Record {
    int customSaleId = 0; // 0: not stored yet
    int customId = -1;
    QDate saleDate; // invalid: empty
    QString salePrice;
    QString saleAmount;
    QString saleMoney;
    QString infactMoney;
    QString discount; // 返点: text or whole number, as the column is
    QString product;  // userDefField1
    QString productNote; // userDefField2
    QString remark;
};
Fetched<Record> load(QSqlDatabase db, int customSaleId);

// Writes the record (a new one gets its id) and, when stampCustomId is given, stamps that
// customer's last contact with the record's date (today without one), in one transaction.
// discountIsNumber: DisCountMoney is a whole-number column (else it is still text). Given the
// record as stored, an update writes only the fields that differ from it.
SqlResult save(QSqlDatabase db, Record &record, std::optional<int> stampCustomId, const QDate &today,
               bool discountIsNumber, const Record *stored = nullptr);
inline QString saveFailedText() { return QStringLiteral("无法保存客户销售记录。\n\r\n\r保存出错。"); }

// Deletes the records, all of them or none.
SqlResult remove(QSqlDatabase db, const QList<int> &customSaleIds);

// The product list: one name a line, sorted.
QStringList loadProducts(const QString &path);
// Adds the trimmed name when it is new, keeps the list sorted and writes it. True when added.
bool addProduct(const QString &path, const QString &name, QStringList &products);

// The hidden move of old points: each listed customer's NowPoint and TotalPoint become its
// received total (none: 0), all customers or none.
struct PointsRow {
    int customId = 0;
    QVariant totalInfact;
};
enum class PointsOutcome { WrongCode, Done, Failed };
struct PointsMove {
    PointsOutcome outcome = PointsOutcome::Failed;
    QString error;
};
PointsMove movePoints(QSqlDatabase db, const QString &accessCode, const QList<PointsRow> &rows);
inline QString pointsCaption() { return QStringLiteral("该功能是用来将旧版本积分更新到客户资料中的目前积分字段中"); }

} // namespace ServiceSales
