/*
 * Gathers what a printed sale bill needs and shapes it for the report template. load reads the
 * sale joined with its customer, then the lines joined with their goods, and hands both record
 * lists to billData. There rowOf turns each record into values keyed by column name, and the
 * company texts and the amount in capitals are added as variables. A failed select ends the load
 * with its error; a sale without lines still gives a bill.
 */
#include "SaleBill.h"

#include "common/Decimal.h"
#include "common/Money.h"

#include <QSqlField>
#include <QSqlRecord>

namespace SaleBill {

namespace {

const QString customShow = QStringLiteral(
    "(coalesce(S_CustomInfo.customCompany, '') || coalesce(S_CustomInfo.customName, '')) as CustomShow");

// Keys are lower-cased, so a lookup must use the lower-case name whatever spelling the select or
// the table has.
ReportTemplate::Row rowOf(const QSqlRecord &record)
{
    ReportTemplate::Row row;
    for (int i = 0; i < record.count(); ++i) {
        // A joined table repeats its key column; the first one is the row's own.
        const QString name = record.fieldName(i).toLower();
        if (!row.contains(name))
            row.insert(name, record.value(i));
    }
    return row;
}

} // namespace

QString capitalAmount(const QVariant &saleMoney)
{
    const auto amount = Decimal::fromStored(saleMoney, 2);
    // No prefix without an amount: billData leaves HZMoney unset when this comes back empty.
    if (!amount || !amount->isValid())
        return {};
    return QStringLiteral("（人民币大写）：") + moneyToChinese(amount->toDouble());
}

ReportTemplate::Data billData(const QList<QSqlRecord> &master, const QList<QSqlRecord> &detail, const CompanyTexts &company,
                              const QString &moneyColumn)
{
    ReportTemplate::Data data;
    for (const QSqlRecord &record : master)
        data.master << rowOf(record);
    for (const QSqlRecord &record : detail)
        data.detail << rowOf(record);
    data.variables.insert(QStringLiteral("CompanyName"), company.name);
    data.variables.insert(QStringLiteral("CompanyAddress"), company.address);
    // The two texts are joined as they are, so a space or label between them has to come with the
    // texts.
    data.variables.insert(QStringLiteral("CompanyTel"), company.telephone + company.fax);
    // constFirst needs an element, so an empty master list is tested before it.
    const QString capitals = data.master.isEmpty() ? QString() : capitalAmount(data.master.constFirst().value(moneyColumn));
    if (!capitals.isEmpty())
        data.variables.insert(QStringLiteral("HZMoney"), capitals);
    return data;
}

Fetched<ReportTemplate::Data> load(QSqlDatabase db, const QString &saleNo, Source source, const CompanyTexts &company,
                                   const QString &userName)
{
    const QString customer = source == Source::Editor
                                 ? QStringLiteral("S_CustomInfo.*")
                                 : QStringLiteral("S_CustomInfo.CustomID, S_CustomInfo.CustomNo, S_CustomInfo.nowPoint, "
                                                  "S_CustomInfo.totalPoint, S_CustomInfo.CompanyAddress, "
                                                  "S_CustomInfo.mobileNo, S_CustomInfo.ContactTel");
    // The sale's columns are selected first, so rowOf keeps the sale's value wherever the customer
    // has a column of the same name.
    const auto master = Sql::select(db,
                                    QStringLiteral("select S_SaleMaster.*, ") + customer + QStringLiteral(", ") + customShow
                                        + QStringLiteral(" from S_SaleMaster, S_CustomInfo"
                                                         " where S_SaleMaster.CustomID = S_CustomInfo.CustomID"
                                                         " and S_SaleMaster.SaleNo = ?"),
                                    {saleNo});
    if (master.isFailed())
        return Fetched<ReportTemplate::Data>::failed(master.error());
    if (master.value().isEmpty())
        return Fetched<ReportTemplate::Data>::notFound();
    // Ordering by SaleSlaveID fixes the sequence of the detail rows, which the template receives
    // as they come.
    const auto lines = Sql::select(db,
                                   QStringLiteral("select * from S_SaleSlave, S_GoodsLib"
                                                  " where S_SaleSlave.GoodsLibId = S_GoodsLib.GoodsLibId"
                                                  " and S_SaleSlave.SaleNo = ? order by S_SaleSlave.SaleSlaveID"),
                                   {saleNo});
    if (lines.isFailed())
        return Fetched<ReportTemplate::Data>::failed(lines.error());

    ReportTemplate::Data data = billData(master.value(), lines.value(), company, QStringLiteral("salemoney"));
    if (!userName.isEmpty())
        data.variables.insert(QStringLiteral("LogUserName"), userName);
    return Fetched<ReportTemplate::Data>::found(data);
}

} // namespace SaleBill
