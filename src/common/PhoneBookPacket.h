#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// The phone-book data packet: the client-dataset XML that carries downloaded contacts to the
// import window (pbclientxml.xml) and chosen customers to the upload window (upnookpbxml.xml).
// It is GBK text although its declaration names no encoding, one element a line, CR LF.
namespace PhoneBookPacket {

// Positions of the values in a row, in the packet's field order.
enum Field {
    Birthday,
    CompanyName,
    Position,
    NickName,
    CustomName,
    NomalTel,
    HomeTel,
    WorkTel,
    MobileNo,
    CustomFax,
    Street,
    City,
    State,
    Email,
    Web,
    Notes,
    FieldCount
};

// One contact: FieldCount plain (unescaped) values in field order.
using Row = QStringList;
// One contact by field name; names not in the packet are ignored, missing ones are empty.
using NamedRow = QMap<QString, QString>;

// "birthday", "companyname", ... "notes": the attribute names in field order.
const QStringList &fieldNames();

Row rowFromNamed(const NamedRow &named);
NamedRow namedFromRow(const Row &row);

// The whole file as GBK bytes. Short rows are padded with empty values, extra values dropped.
QByteArray encode(const QList<Row> &rows);
QByteArray encode(const QList<NamedRow> &rows);

// The rows of a packet read as GBK (a UTF-8 byte order mark reads as UTF-8), each with
// FieldCount values; a missing attribute reads empty. Nothing and *error set when the bytes
// are not a data packet.
std::optional<QList<Row>> decode(const QByteArray &bytes, QString *error = nullptr);

bool save(const QString &path, const QList<Row> &rows, QString *error = nullptr);
bool save(const QString &path, const QList<NamedRow> &rows, QString *error = nullptr);
std::optional<QList<Row>> load(const QString &path, QString *error = nullptr);

} // namespace PhoneBookPacket
