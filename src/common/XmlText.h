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

// The content of one element that came from outside, as XML allows it on its own: a bare
// ampersand or less-than sign (one that starts no reference or markup) escaped, "]]>" in text
// made "]]&gt;", characters XML does not allow dropped; nullopt when it is still not
// well-formed (a tag left open, one closed that was never opened).
std::optional<QString> mendContent(const QString &content);

// A document's text by what it is: the encoding its byte order mark or its declaration names
// (GB2312 read as GBK, as the writers of that name write it), else undeclared, the encoding
// its writer uses. Never a guess from the bytes: GBK text can be valid UTF-8 as well.
QString decodeDocument(const QByteArray &bytes, const char *undeclared = "GBK");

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
