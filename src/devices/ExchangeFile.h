#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The XML files the phones and their bridge leave for the program (tdownpb.xml,
// testdownsms.xml, resultsms.lst): declared GB2312, written as GBK, decoded as they declare
// and read as a small tree.
namespace ExchangeFile {

struct Element
{
    QString name;
    QString text;
    QList<Element> children;
};

// The document's top element with its tree; nullopt with the reader's error. A document that
// is not well-formed as a whole (a phone's agent wrote a record as it came) is read record by
// record: each is mended alone where it can be, and named in setAside where it cannot.
std::optional<Element> load(const QString &path, QString &error, QStringList *setAside = nullptr);

// The text of the first child element of that name; empty when there is none.
QString childText(const Element &element, QLatin1String name);

// The top element when it is named top and has children; else nullopt and problem:
// "数据格式有误！", "没有数据！" or the reader's error.
std::optional<Element> records(const QString &path, QLatin1String top, QString &problem, QStringList *setAside = nullptr);

// A record that could not be read, as the user is told of it: its place among the records
// (from 1) and how it begins.
QString recordLabel(int position, const QString &record);
// The box that names the records set aside.
QString setAsideText(const QStringList &labels);

} // namespace ExchangeFile
