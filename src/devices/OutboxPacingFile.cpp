#include "devices/OutboxPacingFile.h"

#include "common/AppPaths.h"
#include "common/Gbk.h"
#include "common/XmlText.h"

#include <QFile>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

const QString rootName = QStringLiteral("短信群发设置");
const QString nodeName = QStringLiteral("MyNode");
const QString batchName = QStringLiteral("群发数");
const QString pauseName = QStringLiteral("暂停分钟");
const QString intervalName = QStringLiteral("间隔秒");

} // namespace

namespace OutboxPacingFile {

QString path()
{
    return AppPaths::file(QStringLiteral("SmsCount.xml"));
}

OutboxPacing load()
{
    QFile file(path());
    if (!file.exists())
        return OutboxPacing();
    if (!file.open(QIODevice::ReadOnly))
        return parse({});
    return parse(file.readAll());
}

OutboxPacing parse(const QByteArray &bytes)
{
    OutboxPacing empty;
    empty.batch.clear();
    empty.pause.clear();
    empty.interval.clear();

    // The declaration says GB2312; the text is read as such unless it is valid UTF-8.
    QString text = Gbk::decodeUtf8OrGbk(bytes);
    const qsizetype declarationEnd = text.startsWith(QLatin1String("<?xml")) ? text.indexOf(QLatin1String("?>")) : -1;
    if (declarationEnd >= 0)
        text = text.mid(declarationEnd + 2);
    QXmlStreamReader xml(text);
    if (!xml.readNextStartElement() || xml.name() != rootName)
        return empty;
    if (!xml.readNextStartElement() || xml.name() != nodeName)
        return empty;
    OutboxPacing out = empty;
    while (xml.readNextStartElement()) {
        const QString name = xml.name().toString();
        const QString value = xml.readElementText(QXmlStreamReader::IncludeChildElements);
        if (name == batchName)
            out.batch = value;
        else if (name == pauseName)
            out.pause = value;
        else if (name == intervalName)
            out.interval = value;
    }
    return out;
}

QByteArray format(const OutboxPacing &pacing)
{
    QString body;
    QXmlStreamWriter xml(&body);
    xml.setAutoFormatting(true);
    xml.writeStartElement(rootName);
    xml.writeStartElement(nodeName);
    XmlText::writeTextElement(xml, batchName, pacing.batch);
    XmlText::writeTextElement(xml, pauseName, pacing.pause);
    XmlText::writeTextElement(xml, intervalName, pacing.interval);
    xml.writeEndElement();
    xml.writeEndElement();
    return Gbk::encode(QStringLiteral("<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n") + body.trimmed() + QStringLiteral("\r\n"));
}

bool save(const OutboxPacing &pacing)
{
    QSaveFile file(path());
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(format(pacing));
    return file.commit();
}

} // namespace OutboxPacingFile
