#pragma once

#include "core/ProgressSink.h"
#include "core/Sql.h"
#include "customers/AreaFiles.h"
#include "devices/PhoneExchange.h"

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <functional>

namespace Net {
class Kit;
class Stream;
}

// A Wi-Fi phone's call list copied into the call log: the request through the phones'
// datagrams, the list over one TCP session, every call classed, its customer looked up and
// repeats left out, then the new rows written in one transaction. Runs on a worker thread with
// its own connection, so a silent phone blocks nothing the user sees.
class CallListDownload
{
public:
    // How a download ended. A stop's text is for the user once the progress has closed.
    struct Outcome {
        bool write = false; // the calls taken are to be written: the list's end, or a cancel
        QString warning;    // a warning, caption "提示"
        QString message;    // a plain message
    };

    enum class NumberClass { Other = 1, Mobile = 2, Landline = 3 };
    struct ClassedNumber {
        NumberClass kind = NumberClass::Other;
        QString fixedLine;
        QString mobile;
        QString areaCode;
    };

    struct Row {
        int customId = -1;
        QString number;
        QString direction;
        QString areaCode;
        QString fixedLine;
        QString mobile;
        QDateTime start;
        QString recordTime;
    };

    CallListDownload(QSqlDatabase db, CityTable cities);

    // The phone's classes: 11 or 12 characters are tried as they are, 13 or more through their
    // last 11, then their last 12 characters; 10 or fewer are no mobile or landline.
    ClassedNumber classifyNumber(const QString &number) const;
    // A known 4-digit area code first, then a 3-digit one, followed by 8 digits of the number.
    bool splitAreaCode(const QString &number, QString &areaCode, QString &fixedLine) const;
    bool isAreaCode(const QString &text) const;

    // One record line; false when it is no record, or with "Error Code:401:…" in error when its
    // date cannot be read.
    bool parseCallRecord(const QString &line, QString &error);
    // kind "LD" dialled, "RC" received, empty missed. False when the call is a repeat: the
    // number was logged (or already taken) within 68 seconds of it, either way.
    bool saveCall(const QString &kind, const QString &number, const QString &duration, const QDateTime &start);

    // The talk: request, session, count, one record per "goon" until "bye". progress shows
    // where it is, and its cancel ends any wait at once, keeping the calls taken. A record that
    // cannot be read goes to warn while the list goes on.
    Outcome run(PhoneExchange::WifiPhones &phones, Net::Kit &kit, ProgressSink &progress, const QString &where,
                const std::function<void(const QString &)> &warn);

    const QList<Row> &rows() const { return m_rows; }
    // The rows taken, in one transaction; the call counters are told.
    SqlResult write();

    // "h:mm:ss" of a length in seconds; "0" for none.
    static QString lengthText(const QString &seconds);

private:
    // The closing line and one answer, errors ignored.
    static void sendQuit(Net::Stream &stream);
    // Phase one: the phones found and asked for their list; a stop's text in outcome.
    static bool requestList(PhoneExchange::WifiPhones &phones, ProgressSink &progress, Outcome &outcome);
    bool isRepeat(const QString &number, const QDateTime &start) const;
    int findCustomer(const ClassedNumber &classed, const QString &number) const;
    ClassedNumber classify(const QString &text) const;

    QSqlDatabase m_db;
    CityTable m_cities;
    QList<Row> m_rows;
};
