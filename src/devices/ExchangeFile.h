#pragma once

#include <QList>
#include <QString>

#include <optional>

// The XML files the phones and their bridge leave for the program (tdownpb.xml,
// testdownsms.xml, resultsms.lst): declared GB2312, written as GBK, read as a small tree.
namespace ExchangeFile {

struct Element
{
    QString name;
    QString text;
    QList<Element> children;
};

// The document's top element with its tree; nullopt with the reader's error.
std::optional<Element> load(const QString &path, QString &error);

// The text of the first child element of that name; empty when there is none.
QString childText(const Element &element, QLatin1String name);

// The top element when it is named top and has children; else nullopt and problem:
// "数据格式有误！", "没有数据！" or the reader's error.
std::optional<Element> records(const QString &path, QLatin1String top, QString &problem);

} // namespace ExchangeFile
