#pragma once

#include "messaging/MailPicture.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// One queued mail after its placeholders were filled in.
struct MailContent
{
    QString senderAddress;
    QString senderName;
    QString replyTo;
    QString recipients; // items separated by ";" or line breaks
    QString copies;
    QString subject;
    QString plainText;
    QString htmlText;
    QList<MailPicture> pictures;
    QStringList attachments; // full local paths
};

// The written message, or why none could be written (an unreadable file, an address with a
// line break).
struct MimeMessage
{
    QByteArray text;
    QString error;
    bool isValid() const { return error.isEmpty() && !text.isEmpty(); }
};

// Writes queued mails as MIME messages: our own header block and a multipart body of one of
// four layouts. Text goes out as GB2312 where every character has a GB2312 form (what older
// Chinese mail readers expect), otherwise as UTF-8.
class MimeWriter
{
public:
    static MimeMessage buildAlternative(const MailContent &mail);
    static MimeMessage buildMixed(const MailContent &mail);
    static MimeMessage buildRelated(const MailContent &mail);
    static MimeMessage buildMixedRelated(const MailContent &mail);

    // The recipient items the To and Cc lines are made of; the envelope uses the same split.
    // Control characters are dropped from them, as from every header.
    static QStringList addressItems(const QString &list);
    // The text without control characters other than tab: what a header or an envelope line
    // may carry of it.
    static QString withoutControls(const QString &text);
    static QByteArray buildToCcHeader(const QString &recipients, const QString &copies);
    static QByteArray encodeSubject(const QString &subject);

    // Message-IDs and the content ids of pictures; callers on any thread.
    static QString newMessageId();
    // The IPv4 address the ids carry, in host order: an empty function restores the lookup of
    // the first one that is not loopback. Resetting the counter is what a program start does.
    static void setAddressLookup(std::function<quint32()> lookup);
    static void resetMessageIdCounter();

    static QString mimeTypeOf(const QString &extension);
    static bool hasLeadByte(const QByteArray &gbk);
    static bool hasLeadByte(const QString &text);
};
