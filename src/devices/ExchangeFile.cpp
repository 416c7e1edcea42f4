#include "devices/ExchangeFile.h"

#include "common/Gbk.h"

#include <QFile>
#include <QRegularExpression>
#include <QXmlStreamReader>

namespace ExchangeFile {

std::optional<Element> load(const QString &path, QString &error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return std::nullopt;
    }
    // Declared GB2312, written as GBK: decoded here, so GBK-only characters come through.
    QString text = Gbk::decodeUtf8OrGbk(file.readAll());
    static const QRegularExpression declaration(QStringLiteral("^\\s*<\\?xml[^>]*\\?>"));
    text.remove(declaration);
    QXmlStreamReader reader(text);
    QList<Element> stack;
    std::optional<Element> top;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            stack.append({reader.name().toString(), {}, {}});
            break;
        case QXmlStreamReader::Characters:
            if (!stack.isEmpty())
                stack.last().text += reader.text();
            break;
        case QXmlStreamReader::EndElement: {
            Element done = stack.takeLast();
            if (stack.isEmpty())
                top = std::move(done);
            else
                stack.last().children.append(std::move(done));
            break;
        }
        default:
            break;
        }
    }
    if (reader.hasError()) {
        error = reader.errorString();
        return std::nullopt;
    }
    if (!top)
        top = Element();
    return top;
}

QString childText(const Element &element, QLatin1String name)
{
    for (const Element &child : element.children) {
        if (child.name == name)
            return child.text;
    }
    return {};
}

std::optional<Element> records(const QString &path, QLatin1String top, QString &problem)
{
    QString error;
    std::optional<Element> document = load(path, error);
    if (!document) {
        problem = error;
        return std::nullopt;
    }
    if (document->name != top) {
        problem = QStringLiteral("数据格式有误！");
        return std::nullopt;
    }
    if (document->children.isEmpty()) {
        problem = QStringLiteral("没有数据！");
        return std::nullopt;
    }
    return document;
}

} // namespace ExchangeFile
