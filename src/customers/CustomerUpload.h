#pragma once

#include "common/PhoneBookPacket.h"
#include "core/Sql.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariantHash>

#include <optional>

// Chosen customers written as the phone-book upload's list (upnookpbxml.xml), one row a customer
// the phone can take: a name and a telephone or a mobile.
namespace CustomerUpload {

// The phone kinds of the upload, as the picker's submenu orders them.
enum Kind { Nokia = 0, WindowsMobile = 1, AndroidUsb = 2, AndroidWifi = 3 };

QString fileName(); // "upnookpbxml.xml"
// "将客户资料上传到手机---" and the kind's phone.
QString captionOf(int kind);

struct PhoneNumbers {
    QString first, second, third;
};
// The first three runs of 5 to 15 digits once "(", ")", "-", "_" and "+" are gone; a local number
// (first digit 2-9) gets the area code in front. Nothing when no number is found.
std::optional<PhoneNumbers> splitPhoneNumbers(const QString &tel, const QString &areaCode);

// The S_CustomInfo values of the customers, by column name, in the order of the ids; ids not
// found are left out.
Fetched<QList<QVariantHash>> readCustomers(QSqlDatabase db, const QList<int> &customIds);

struct Rows {
    QList<PhoneBookPacket::Row> rows;
    int skipped = 0; // no name, or neither telephone nor mobile
};
// Kinds 0 and 1 put the numbers into common, work and home phone; the Android kinds into work
// and home phone, leaving the common phone empty and a third number out.
Rows buildRows(const QList<QVariantHash> &customers, int kind);

struct Written {
    bool ok = false;
    QString error;
    int rows = 0;
    int skipped = 0;
};
// Reads the customers and writes the list to path, even when every one was skipped.
Written writeList(QSqlDatabase db, const QList<int> &customIds, int kind, const QString &path);

// "有" n "条姓名为空或者电话、手机为空的记录，已被忽略。"
QString skippedMessage(int skipped);

} // namespace CustomerUpload
