#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The XML files the phones and their bridge leave for the program (tdownpb.xml,
// testdownsms.xml, resultsms.lst): declared GB2312, written as GBK, decoded as they declare
// and read as a small tree of three levels: the top element, its records, their fields.
//
// A field holds text only. The apps and agents write what a person typed without escaping it,
// so inside a field nothing but the field's own end tag is markup: "<b>", a comment or
// "</downloadpb" typed into a name stays in the name as typed.
namespace ExchangeFile {

struct Element
{
    QString name;
    QString text;
    QList<Element> children;
};

// What was read besides the tree: the records set aside (recordLabel) and the notices for the
// user, each a whole box text (setAsideText, a file holding bytes its encoding cannot hold).
struct Notes
{
    QStringList setAside;
    QStringList notices;
};

// The document's top element with its records; nullopt with the reader's error when not one
// record could be read from a document that is not XML. A record that cannot be read alone
// costs itself only: it is named in notes.setAside and its neighbours are kept.
std::optional<Element> load(const QString &path, QString &error, Notes *notes = nullptr);

// One record's content as a phone sent it, its fields in order; nullopt when its text cannot be
// told from its fields: a field left open, an end tag nothing opened, a field that comes again
// after another (a name holding "</customname><mobileno>110</mobileno><customname>"), or a
// field whose text holds a tag of another of the record's fields.
std::optional<Element> readRecord(const QString &content, const QString &name = QString());
// The record's fields as the exchange files hold them: one element each, the text escaped.
QString writeFields(const Element &record);

// The text of the first child element of that name; empty when there is none.
QString childText(const Element &element, QLatin1String name);

// The top element when it is named top and has children; else nullopt and problem:
// "数据格式有误！", "没有数据！" or the reader's error.
std::optional<Element> records(const QString &path, QLatin1String top, QString &problem, Notes *notes = nullptr);

// A record that could not be read, as the user is told of it: its place among the records
// (from 1) and how it begins.
QString recordLabel(int position, const QString &record);
// The box that names the records set aside.
QString setAsideText(const QStringList &labels);

} // namespace ExchangeFile
