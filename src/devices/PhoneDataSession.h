#pragma once

#include "core/ProgressSink.h"
#include "devices/PhoneInbox.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class PhonePort;

// Reading the messages and the phone book of the phone on the phone port, and writing single
// phone-book entries back. The caller holds the port's lease for the whole dialogue.
class PhoneDataSession
{
public:
    struct Options
    {
        bool ucs2Charset = false; // the phone took AT+CSCS="UCS2"
        bool pbUtf8First = false; // names tried as UTF-8 before UCS2
        QString listingFile;      // the last raw listing (listhis.tes); none when empty
    };
    using ProgressOpener = std::function<std::unique_ptr<ProgressSink>(const QString &title)>;

    PhoneDataSession(PhonePort &port, QSqlDatabase db, Options options, const std::atomic<bool> *cancel = nullptr);

    void setProgressOpener(ProgressOpener opener) { m_progress = std::move(opener); }
    // Lines for the hub's memo.
    void setLog(std::function<void(const QString &)> log) { m_log = std::move(log); }

    // Messages of the stores "MT", "ME" and "SM" into Receive_sms; the number read, duplicates
    // included. The first argument is not used.
    int downLoadSms(int ignored, bool deleteAfter, int &duplicates);
    // "0" (PDU), "1" (text) or "-1" without an answer.
    QString queryCmgf(const QByteArray &command);
    int ReadInboxText(bool deleteAfter, int &duplicates);
    int ReadInboxPdu(bool deleteAfter, int &duplicates);

    // memory: "\"SM\"" or "\"ME\"". True once the three set-up queries were answered and the
    // entries read replaced S_MobilePB.
    bool readPhoneBook(const QString &memory);
    // mode "delete" empties the position, anything else writes number and name there.
    bool writeNum(int position, const QString &text, const QString &number, const QString &store, const QString &mode);
    bool queryPbUsed(const QByteArray &command, int &used);
    bool queryPbRange(const QByteArray &command, int &first, int &last);
    bool readPbEntry(const QByteArray &command, int &position, QString &name, QString &number);

private:
    std::unique_ptr<ProgressSink> openProgress(const QString &title);
    void keepListing(const QByteArray &reply);
    // The store's messages when its text listing was ambiguous: in PDU mode, or one by one.
    QList<PhoneInbox::ListedMessage> readAgain(const QStringList &indexes);
    void log(const QString &line);

    PhonePort &m_port;
    QSqlDatabase m_db;
    Options m_options;
    const std::atomic<bool> *m_cancel;
    ProgressOpener m_progress;
    std::function<void(const QString &)> m_log;
    std::optional<int> m_storeUsed; // messages in the store chosen last, as AT+CPMS said
};
