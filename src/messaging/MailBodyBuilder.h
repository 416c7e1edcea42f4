#pragma once

#include "messaging/MailPicture.h"
#include "messaging/MailQueue.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// What the composers store of the document they edited: the source to reload, the text to
// send with local pictures turned into "cid:" references, the plain text and the body's inner
// HTML, plus the pictures to embed.
struct BuiltMailBody {
    MailBody body;
    QStringList pictureAddresses; // every picture's address, in document order
    QList<MailPicture> pictures;  // the local ones, in document order
};

class MailBodyBuilder
{
public:
    enum class Layout {
        NewMail,   // "<HTML>" on its own line after the document type
        EditedMail // "<HTML>" straight after the document type
    };

    // Content ids come from MimeWriter::newMessageId unless a test hands its own.
    explicit MailBodyBuilder(std::function<QString()> newId = {});

    // documentHtml: the whole document as the editor writes it; plainText: its text.
    BuiltMailBody build(const QString &documentHtml, const QString &plainText, Layout layout = Layout::NewMail) const;

    // The inner HTML of the body element, trimmed: what tells an edit from none and what the
    // group checks read.
    static QString bodyInnerHtml(const QString &documentHtml);
    // The inner HTML of the html element, with the document's character set made gb2312.
    static QString documentInnerHtml(const QString &documentHtml);

    static QString documentType();

private:
    std::function<QString()> m_newId;
};
