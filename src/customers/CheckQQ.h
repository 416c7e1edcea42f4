#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>

namespace Net {
class Download;
}

// One question to the messenger's presence service: is this QQ number online? The answer
// arrives as finished(status) on the thread that started it; the object then deletes itself.
// Parented to the window that asked, it goes with that window, and a late answer with it.
class CheckQQ : public QObject
{
    Q_OBJECT
public:
    enum Status { Offline = 0, Online = 1, NoAnswer = 2 };

    // The service's address from the settings (key presenceUrl); empty when none is set.
    static QString endpoint();
    // endpoint + "getonline?Type=1&" + number + ":", the number URL-encoded.
    static QUrl queryUrl(const QString &endpoint, const QString &number);
    // The status the trimmed answer text means.
    static Status statusOf(const QByteArray &answer);

    // Sends the one GET at once. Redirects are not followed and no proxy is used; after
    // timeoutMs without an answer the status is NoAnswer.
    CheckQQ(const QUrl &query, QObject *parent, int timeoutMs = 10000);
    ~CheckQQ() override;
    // A check for the number when an endpoint is set and the number is not empty; else nullptr.
    static CheckQQ *start(const QString &number, QObject *parent);

signals:
    void finished(int status);

private:
    void answered(int status);

    std::unique_ptr<Net::Download> m_download;
};
