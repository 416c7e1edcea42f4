/*
 * Turns an editor's HTML document into the texts of a mail and a list of the pictures to go with
 * it. build() wraps the document's content in a fixed document type and HTML tag, then scans that
 * source for images. The text to send differs from the source only in the src of local pictures,
 * which become "cid:" references. The ids in the picture list have to be used for the attached
 * files, or the references lead nowhere.
 */
#include "messaging/MailBodyBuilder.h"

#include "messaging/MimeWriter.h"

#include <QRegularExpression>
#include <QUrl>

namespace {

QString between(const QString &html, const QRegularExpression &open, const QString &close)
{
    const QRegularExpressionMatch start = open.match(html);
    // Text without the opening tag is taken as a fragment and returned whole.
    if (!start.hasMatch())
        return html.trimmed();
    const qsizetype from = start.capturedEnd();
    qsizetype end = html.lastIndexOf(close, -1, Qt::CaseInsensitive);
    // Covers a missing closing tag (-1) and one that stands before the opening tag; the content
    // then runs to the end.
    if (end < from)
        end = html.size();
    return html.mid(from, end - from).trimmed();
}

QString unescapeAttribute(QString value)
{
    value.replace(QLatin1String("&quot;"), QLatin1String("\""));
    value.replace(QLatin1String("&lt;"), QLatin1String("<"));
    value.replace(QLatin1String("&gt;"), QLatin1String(">"));
    value.replace(QLatin1String("&#39;"), QLatin1String("'"));
    // Has to come last: "&amp;lt;" stands for the text "&lt;", and decoding the ampersand first
    // would turn it into "<".
    value.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return value;
}

} // namespace

// An empty function falls back to MimeWriter::newMessageId, so build() can call m_newId without a
// test.
MailBodyBuilder::MailBodyBuilder(std::function<QString()> newId)
    : m_newId(newId ? std::move(newId) : std::function<QString()>(&MimeWriter::newMessageId))
{
}

QString MailBodyBuilder::documentType()
{
    return QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">");
}

QString MailBodyBuilder::bodyInnerHtml(const QString &documentHtml)
{
    static const QRegularExpression open(QStringLiteral("<body\\b[^>]*>"), QRegularExpression::CaseInsensitiveOption);
    return between(documentHtml, open, QStringLiteral("</body>"));
}

QString MailBodyBuilder::documentInnerHtml(const QString &documentHtml)
{
    static const QRegularExpression open(QStringLiteral("<html\\b[^>]*>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression charset(QStringLiteral("<meta\\s+(charset=\"[^\"]*\"|http-equiv=\"content-type\"[^>]*)\\s*/?>"),
                                            QRegularExpression::CaseInsensitiveOption);
    QString inner = between(documentHtml, open, QStringLiteral("</html>"));
    const QString gb2312 = QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\" />");
    // Every charset declaration found is replaced, so none contradicts gb2312. Only the
    // declaration changes here; the text is still a QString, and whoever turns it into bytes has
    // to encode it to match.
    if (charset.match(inner).hasMatch()) {
        inner.replace(charset, gb2312);
    } else {
        static const QRegularExpression head(QStringLiteral("<head\\b[^>]*>"), QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch headTag = head.match(inner);
        if (headTag.hasMatch())
            inner.insert(headTag.capturedEnd(), gb2312);
        else
            inner.prepend(QStringLiteral("<head>") + gb2312 + QStringLiteral("</head>"));
    }
    return inner;
}

BuiltMailBody MailBodyBuilder::build(const QString &documentHtml, const QString &plainText, Layout layout) const
{
    BuiltMailBody built;
    built.body.innerHtml = bodyInnerHtml(documentHtml);
    built.body.plainMsg = plainText;
    const QString lineBreak = layout == Layout::NewMail ? QStringLiteral("\r\n") : QString();
    built.body.docSource = documentType() + lineBreak + QStringLiteral("<HTML>") + documentInnerHtml(documentHtml)
        + QStringLiteral("</HTML>");

    // Each local picture's own src is replaced, so a file inserted twice gets two ids. The
    // path comes from the URL's decoding: a name with blanks or Chinese characters is
    // percent-encoded in the address.
    static const QRegularExpression image(QStringLiteral("<img\\b[^>]*?\\bsrc\\s*=\\s*\"([^\"]*)\""),
                                          QRegularExpression::CaseInsensitiveOption);
    // Match positions refer to this text, so docSource must not change while the loop runs.
    const QString &source = built.body.docSource;
    QString sendMsg;
    qsizetype copied = 0;
    for (auto it = image.globalMatch(source); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const QString address = unescapeAttribute(match.captured(1));
        // Lists every address the pattern finds, web pictures included; only local files go on to
        // get an id.
        built.pictureAddresses.append(address);
        if (!address.left(8).toLower().startsWith(QLatin1String("file:///")))
            continue;
        const QString path = QUrl(address).toLocalFile();
        const QString id = m_newId();
        // The picture list holds the id in angle brackets, the "cid:" reference the same id
        // without them.
        built.pictures.append({path, QLatin1Char('<') + id + QLatin1Char('>')});
        sendMsg += source.mid(copied, match.capturedStart(1) - copied);
        sendMsg += QStringLiteral("cid:") + id.toHtmlEscaped();
        // Continues after the old address: if it filled positions 100 to 119, the text up to 99 is
        // copied, the reference takes its place and copying resumes at 120.
        copied = match.capturedEnd(1);
    }
    // Without any local picture copied is still 0, and the text to send equals the source.
    sendMsg += source.mid(copied);
    built.body.sendMsg = sendMsg;
    return built;
}
