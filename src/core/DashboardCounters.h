#pragma once

#include "Sql.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>

// The dashboard of the main window: counts by today, this week (Monday to Sunday) and this
// month, the totals, today's calls, waiting mails, and the reward icons of the month's sales.
namespace DashboardCounters {

enum class PeriodKind { Today, Week, Month };

struct Period {
    QDate first;
    QDate last;
    bool operator==(const Period &) const = default;
};

Period period(PeriodKind kind, const QDate &today);

// The five counted subjects, in the order of the dashboard's rows.
enum class Subject { Customers, Contacts, Sales, SentEmails, SentSms };

struct PeriodCounts {
    int today = 0;
    int week = 0;
    int month = 0;
    int of(PeriodKind kind) const;
};

// One COUNT per period. Customers, contacts and sales compare their date column with the
// day's date (a value with a time of day is not "today"); sent mails and SMS take whole days.
// Every count is Found or Failed, never NotFound.
Fetched<PeriodCounts> count(QSqlDatabase db, Subject subject, const QDate &today);
Fetched<int> countIn(QSqlDatabase db, Subject subject, PeriodKind kind, const QDate &today);

struct Totals {
    int customers = 0;
    int contacts = 0;
    int sales = 0;
    int sentEmails = 0;    // confirmed by the server
    int unknownEmails = 0; // listed as sent, of unknown result
    int sentSms = 0;
};
Fetched<Totals> totals(QSqlDatabase db);

Fetched<int> waitingEmails(QSqlDatabase db);

struct Calls {
    int incoming = 0; // every direction text holding "来电", missed calls too
    int outgoing = 0; // "手机去电" and "座机去电"
};
Fetched<Calls> todayCalls(QSqlDatabase db, const QDate &today);

// Captions of the labels.
QString counterCaption(Subject subject, PeriodKind kind, int n);
QString totalLine1(const Totals &t);
QString totalLine2(const Totals &t);
// The hint of the second total line: the mails of unknown result, counted apart; empty with none.
QString unknownEmailsHint(const Totals &t);
QString incomingCaption(int n);
QString outgoingCaption(int n);
QString waitingEmailCaption(int n);
QString waitingSmsCaption(int n);

// Reward icons: one diamond for every five sales of the month, then a purse for each sale
// left over, in eighteen slots.
enum class Reward { None, Diamond, Purse };
inline constexpr int rewardSlotCount = 18;
QList<Reward> rewardSlots(int monthSales);
bool rewardLabelVisible(int monthSales);
QString rewardLabelHint();

} // namespace DashboardCounters
