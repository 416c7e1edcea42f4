#include "ContactRecords.h"

namespace ContactRecords {

QString listStatement()
{
    return QStringLiteral("SELECT * FROM S_CustomHistory WHERE recNo <> 'notice' AND recNo <> 'remark' AND CustomId = ? "
                          "ORDER BY recNo DESC");
}

} // namespace ContactRecords
