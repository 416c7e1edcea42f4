#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

class QXmlStreamWriter;

namespace XmlText {

// The text without the characters XML 1.0 does not allow (controls other than tab, LF and CR,
// lone surrogates, U+FFFE and U+FFFF): one such character would make the whole file unreadable.
QString allowedOnly(const QString &text);

// A document's text by what it is: the encoding its byte order mark or its declaration names
// (GB2312 read as GBK, as the writers of that name write it), else undeclared, the encoding
// its writer uses. Never a guess from the bytes: GBK text can be valid UTF-8 as well.
QString decodeDocument(const QByteArray &bytes, const char *undeclared = "GBK");

// The same, and whether the bytes held something the encoding they were read in cannot hold
// (GBK bytes in a file that says UTF-8): those characters come out as U+FFFD.
struct Decoded
{
    QString text;
    QByteArray encoding; // as read: "UTF-8", "GBK", ...
    bool invalid = false;
};
Decoded decodeChecked(const QByteArray &bytes, const char *undeclared = "GBK");

// An element holding text, as writeTextElement writes it but with CR as the reference &#13;:
// a reader turns a raw CR into LF, so only the reference reads back as it was.
void writeTextElement(QXmlStreamWriter &xml, const QString &name, const QString &text);

// The small settings files of the dialling and sending windows: a root, its first child node,
// and under that one text element per setting. Declared GB2312, read as such unless the bytes
// are valid UTF-8.
using Settings = QList<std::pair<QString, QString>>;
// The settings by element name; empty when the root or its first child is not as named
// (comments before the root do not matter, as in a document tree).
QHash<QString, QString> readSettings(const QByteArray &bytes, const QString &root, const QString &node);
// The document in GBK, CR LF line ends, the settings in the order given.
QByteArray writeSettings(const QString &root, const QString &node, const Settings &settings);

} // namespace XmlText
