#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The XML files the phones and their bridge leave for the program (tdownpb.xml,
// testdownsms.xml, resultsms.lst) and the record lines of the apps: declared GB2312, written as
// GBK, decoded as they declare and read in one pass as three levels: the top element, its
// records, their fields.
//
// A field holds text only. The apps and agents write what a person typed without escaping it,
// so inside a field nothing but the field's own end tag is markup: "<b>", a comment,
// "</downloadpb" or "</pbrec><pbrec>" typed into a name stays in the name as typed.
namespace ExchangeFile {

struct Element
{
    QString name;
    QString text;
    QList<Element> children;
};

} // namespace ExchangeFile

// Moved in memory as a whole when a list of them grows: a book of ten thousand contacts.
Q_DECLARE_TYPEINFO(ExchangeFile::Element, Q_RELOCATABLE_TYPE);

namespace ExchangeFile {

// How a kind of file lays out its records.
struct Format
{
    QLatin1String top;
    QLatin1String record;
    // Whether a field may come again in a record, as the bridge writes a contact's numbers and
    // addresses one element each in the phone's order; the single fields come once even then.
    bool repeats = false;
    QList<QLatin1String> single;
    // Whether the file's writer escapes every text (the program's own files): then a '<' is
    // always markup, and a record after a broken one is as sure as any.
    bool escaped = false;
    // The fields a record is made of; none: every field counts. A record in which none of them
    // holds more than blanks holds nothing and is passed over as an empty one.
    QStringList known;
};
const Format &phoneBook();     // tdownpb.xml and an app's contact line
const Format &messages();      // testdownsms.xml, and an app's message line
const Format &agentMessages(); // resultsms.lst

// Characters this thread has looked at past an '&' to tell a reference from text: what keeps a
// run of '&' linear, for the tests to watch.
quint64 referenceLookAhead();

// What was read besides the tree: the records set aside (recordLabel and the like) and the
// notices for the user, each a whole box text (setAsideText, a file holding bytes its encoding
// cannot hold).
struct Notes
{
    QStringList setAside;
    QStringList notices;
    // Empty records passed over (no field or only blank and unknown ones): the top element held
    // records, though none came of them.
    int emptyRecords = 0;
};

// The document's top element with the records of format when it is format's top; nullopt
// with the reader's error only when the file has no top element at all. A record that cannot
// be read alone costs itself only: it is named in notes.setAside, and so is a record that
// follows unreadable markup and so may be its text; an empty record is skipped.
std::optional<Element> load(const QString &path, const Format &format, QString &error, Notes *notes = nullptr);

// One record's content as an app sends it in a line, unescaped, its fields in order; nullopt when its text cannot be
// told from its fields: a field left open, text or an end tag beside the fields, a field that
// comes again where format does not repeat it (a name holding "</customname><customname>"), or
// a field whose text closes a tag it did not open (a name holding "</customname><mobileno>").
std::optional<Element> readRecord(const QString &content, const Format &format);
// The record's fields as the exchange files hold them: one element each, the text escaped.
QString writeFields(const Element &record);

// The text of the first child element of that name; empty when there is none.
QString childText(const Element &element, QLatin1String name);

// The top element when it is format's top and holds records, empty ones included; else nullopt
// and problem: "数据格式有误！", "没有数据！" or the reader's error.
std::optional<Element> records(const QString &path, const Format &format, QString &problem, Notes *notes = nullptr);

// A record that could not be read, as the user is told of it: its place among the records
// (from 1) and how it begins.
QString recordLabel(int position, const QString &record);
// The box that names the records set aside.
QString setAsideText(const QStringList &labels);

} // namespace ExchangeFile
