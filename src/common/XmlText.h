#pragma once

#include <QString>

class QXmlStreamWriter;

namespace XmlText {

// An element holding text, as writeTextElement writes it but with CR as the reference &#13;:
// a reader turns a raw CR into LF, so only the reference reads back as it was.
void writeTextElement(QXmlStreamWriter &xml, const QString &name, const QString &text);

} // namespace XmlText
