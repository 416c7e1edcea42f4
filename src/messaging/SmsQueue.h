#pragma once

#include "core/Sql.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// What a number is known as: the category, name and carrier of the first customer stored under
// exactly that text, else "未知", "未知" and the carrier by the prefix.
struct NumberLookup {
    QString number;
    QString nodeName;
    QString customName;
    QString carrier;
};

// The composers' way into the outbox table Ready_sms. Every queueing is one transaction: a
// failure queues nothing, so a second try never sends a message twice. Rows queued are
// announced with DataEvents::outboxChanged once committed.
class SmsQueue
{
public:
    explicit SmsQueue(QSqlDatabase db);

    static QString whoSend() { return QStringLiteral("默认"); }

    Fetched<NumberLookup> lookup(const QString &number) const;

    // One row per number, priority 0, in the order given.
    SqlResult queueNumbers(const QString &text, const QList<NumberLookup> &numbers);

    // The group composer's save: every staged row gets the text with "?%?" replaced by its
    // salutation (salutationType 0: unchanged) and "[积分]" by its points, rows without a
    // number are dropped, the rest are queued and the staging table is emptied.
    struct Moved {
        int blankDropped = 0;
        int queued = 0;
        QString error; // nothing changed when set
        explicit operator bool() const { return error.isEmpty(); }
    };
    Moved moveStaged(const QString &text, int salutationType, bool nicknameFirst);

private:
    QSqlDatabase m_db;
};

// The salutations of the group composer, one per type of its list.
namespace SmsSalutation {

QStringList items(); // index = type, 0 "无称呼" .. 11 "仅姓"
// The salutation of a Temp_Ready_sms row as an SQL expression over its columns, for types 1 to
// 11; with nicknameFirst a row with a nickname (StrDef1, not blank) is greeted by it.
QString expression(int type, bool nicknameFirst);

} // namespace SmsSalutation
