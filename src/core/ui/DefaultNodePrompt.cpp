/*
 * Reads the default node and shows its errors to the user, so that callers only test the result.
 */
#include "core/ui/DefaultNodePrompt.h"
#include "common/AppPaths.h"
#include "core/Database.h"
#include "core/DefaultNode.h"
#include "core/ui/Prompt.h"

namespace DefaultNodePrompt {

bool read(QWidget *owner, int &classId, QString &nodeName)
{
    const DefaultNode node = DefaultNodeFile::read(Database::connection(), AppPaths::programFolder());
    if (node.readError) {
        Prompt::error(owner, DefaultNodeFile::readErrorText());
        return false;
    }
    if (!node.error.isEmpty()) {
        Prompt::error(owner, node.error);
        return false;
    }
    // Having no default node is not an error: no message appears, and classId and nodeName keep
    // their values.
    if (!node.found)
        return false;
    classId = node.classId;
    nodeName = node.nodeName;
    return true;
}

} // namespace DefaultNodePrompt
