#pragma once

#include "core/Sql.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>

// A follow-up's next contact put into a Wi-Fi phone's calendar as an event with a reminder:
// the event's texts and times, and the short TCP dialogue with the companion app.
namespace CalendarEventUpload {

// What the description says of the record's customer.
struct Customer {
    QString nodeName;
    QString customName;
    QString position;
    QString city;
    QString company;
    QString companyAddress;
    QString homeAddress; // StrDef1
    QString special;     // MyField11
    QString mobile;
    QString telephone;
};
// Not found when the customer or its category is missing.
Fetched<Customer> readCustomer(QSqlDatabase db, int customId);
// Shown instead of the customer lines when they cannot be read.
QString missingCustomerText();

// The event's description, lines joined by LF; without a customer the record's two lines only.
QString description(const QDate &recTime, const QString &subject, const QString &content,
                    const std::optional<Customer> &customer);

struct Times {
    qint64 startMs = 0;
    qint64 endMs = 0;
    bool allDay = false;
};
// The phone's app reads the PC's wall clock as UTC, eight hours ahead: timed events are moved
// back by those hours, all-day ones (midnight to midnight) are not.
Times eventTimes(const QDateTime &nextTime);

// "<title=…/><des=…/><start=…/>…", title and description as Base64 of their UTF-8.
QString eventLine(const QString &title, const QString &description, const Times &times);
// The line as it goes: pieces of at most 1024 characters.
QStringList pieces(const QString &line);

// The remembered phone and tick of the follow-up editor (DefaultHisCal.ini).
struct Defaults {
    QString name;
    bool checked = false;
};
Defaults loadDefaults();
bool saveDefaults(const Defaults &defaults, QString *error = nullptr);

// The editor's phone list for a new record.
struct PhoneList {
    QStringList names;
    int current = -1;
    bool listEnabled = false;   // the list and its label
    bool uploadEnabled = false; // chkUpload
};
// wifi: the phone type is the Wi-Fi phone's and a phone is linked.
PhoneList phoneList(bool wifi, const QStringList &online, const QString &remembered);

struct Phone {
    QString equip;
    QString address; // empty when the phone is not online
    quint16 port = 30888;
};
struct Limits {
    int connectMs = 10000;
    int readMs = 30000; // per reply line
};

// The dialogue on this thread, the connection closed on every path. False with the reason in
// error, which the caller passes empty.
bool upload(const Phone &phone, const QString &eventLine, const Limits &limits, QString &error);
// The same on a worker thread; this thread handles its events meanwhile, the user's input
// excepted, so windows keep painting.
bool uploadAway(const Phone &phone, const QString &eventLine, const Limits &limits, QString &error);

} // namespace CalendarEventUpload
