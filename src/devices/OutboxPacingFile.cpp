/*
 * Stores the outbox pacing as XML: load() and save() deal with the file, parse() and format() with
 * its bytes, and both directions share the names below.
 */
#include "devices/OutboxPacingFile.h"

#include "common/AppPaths.h"
#include "common/XmlText.h"

#include <QFile>
#include <QSaveFile>

namespace {

// These names are the file format: with one changed, the value in an existing file would no longer
// be found and would read as empty.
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
    // Present but unreadable counts as an empty file, not as a missing one, so the defaults do not
    // apply.
    if (!file.open(QIODevice::ReadOnly))
        return parse({});
    return parse(file.readAll());
}

OutboxPacing parse(const QByteArray &bytes)
{
    // What the file does not hold is empty, not a default.
    const QHash<QString, QString> values = XmlText::readSettings(bytes, rootName, nodeName);
    OutboxPacing out;
    out.batch = values.value(batchName);
    out.pause = values.value(pauseName);
    out.interval = values.value(intervalName);
    return out;
}

QByteArray format(const OutboxPacing &pacing)
{
    return XmlText::writeSettings(rootName, nodeName,
                                  {{batchName, pacing.batch}, {pauseName, pacing.pause}, {intervalName, pacing.interval}});
}

bool save(const OutboxPacing &pacing)
{
    QSaveFile file(path());
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // A failed write shows up in commit(), which then returns false and leaves the old file in
    // place.
    file.write(format(pacing));
    return file.commit();
}

} // namespace OutboxPacingFile
