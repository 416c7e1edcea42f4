#pragma once

#include "core/Sql.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>

// Courier waybills: print forms of positioned boxes in 快递单/ beside the program, each box named
// after the field it prints; the sender remembered in Shipper.xml, the last form in ExpressD.ini.
namespace Waybill {

// The sixteen field names, senders' eight first, in the window's order.
const QStringList &fieldNames();
inline constexpr int senderFields = 8;

// Shipper.xml beside the program: root 发件人信息, its first child MyNode, in it the sender's
// eight elements. Nothing when the file is missing or not of that shape; a missing element
// reads as empty. A file declared GB2312 (as older ones are) is read as GBK.
std::optional<QStringList> loadShipper(const QString &path);
// Written as UTF-8, declared so.
bool saveShipper(const QString &path, const QStringList &sender, QString *error = nullptr);
QString shipperPath();

QString formFolder();
// The forms of the folder by file name, sorted.
QStringList forms();
// The form's file; empty for a name that is not a plain file name of the folder.
QString formPath(const QString &name);

// ExpressD.ini [Section1] Express: the form chosen last.
QString lastForm();
void rememberForm(const QString &name);

// The recipient's eight fields from a customer: name, destination (the city), province, city,
// address, company, telephone, mobile; empty texts when the customer is not found.
Fetched<QStringList> receiverOf(QSqlDatabase db, const QString &customId);

// A recipient telephone of 31 GBK bytes or more does not fit the form's box.
bool telephoneTooLong(const QString &telephone);

} // namespace Waybill
