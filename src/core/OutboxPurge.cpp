#include "OutboxPurge.h"

namespace OutboxPurge {

SqlResult removeDuplicates(QSqlDatabase db)
{
    // The columns compare without case elsewhere; a text that differs in case is another message.
    return Sql::exec(db, QStringLiteral("DELETE FROM Ready_sms WHERE ReadySmsId NOT IN "
                                        "(SELECT max(ReadySmsId) FROM Ready_sms "
                                        "GROUP BY MobileNo COLLATE BINARY, SmsInfo COLLATE BINARY)"));
}

} // namespace OutboxPurge
