#pragma once

#include "customers/CustomerImport.h"

#include "common/PhoneBookPacket.h"

#include <QSqlDatabase>
#include <QString>

// Filing a downloaded phone book as customers: the entries of the data packet become
// S_CustomInfo rows under one category, leaving out the people already stored.
namespace PhoneBookImport {

// "小提示：..." under the list.
QString hintText();
QString confirmQuestion(const QString &category);

// The contact telephone text of an entry: common, work and home phone, both blanks always.
QString contactTel(const PhoneBookPacket::Row &entry);

// Whether an entry has a name or a phone number: one with neither makes no customer, so it is
// neither listed nor filed.
bool namesSomeone(const PhoneBookPacket::Row &entry);

// Files the entries that name someone in one transaction. An entry whose mobile number a
// customer has, or (without a mobile) whose name a customer has together with its common phone,
// else its work phone, inside that customer's contact telephone text, is a duplicate. Only
// stored customers count, so two equal entries are both filed. A birthday that is no date
// refuses the whole import, naming the entry.
CustomerImport::Imported importEntries(QSqlDatabase db, const QList<PhoneBookPacket::Row> &entries, int classId);

// "导入记录数：" n, and the duplicates when there were any.
QString resultMessage(const CustomerImport::Imported &imported);

} // namespace PhoneBookImport
