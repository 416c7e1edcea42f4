/*
 * Fits the generic category list to SMS categories. The two overrides only pass this window to the
 * static methods, which TFManSmsLib calls directly from its tree menu, so editing and deleting
 * behave alike in both places.
 */
#include "TFManSMSType.h"

#include "TFEditSMSType.h"
#include "core/Database.h"
#include "core/ui/Prompt.h"
#include "messaging/SmsTemplates.h"

TFManSMSType::TFManSMSType(QWidget *parent)
    : CategoryListDialog(parent, {GridColumn::text(QStringLiteral("ClassName"), QStringLiteral("短信类别"))},
                         QStringLiteral("ClassId"), QStringLiteral("SELECT * FROM S_SmsClass ORDER BY ClassName, ClassId"))
{
    setObjectName(QStringLiteral("TFManSMSType"));
    setWindowTitle(QStringLiteral("短信类别管理"));
    resize(400, 400);
}

int TFManSMSType::runEditor(int classId)
{
    return editCategory(this, classId);
}

// The saved id is read from the editor after it closes, so a new category passed in as 0 comes
// back with its own id.
int TFManSMSType::editCategory(QWidget *owner, int classId)
{
    TFEditSMSType editor(owner);
    if (classId == 0)
        editor.startNew();
    else
        editor.EditState(QString::number(classId));
    return editor.exec() == TFEditSMSType::Saved ? editor.category().classId : 0;
}

bool TFManSMSType::removeCategory(int classId)
{
    return deleteCategory(this, classId);
}

bool TFManSMSType::deleteCategory(QWidget *window, int classId)
{
    QString error;
    // Only Deleted yields true. The other outcomes tell the user first and then share the false
    // below, so callers need no message of their own.
    switch (SmsTemplates::removeCategory(Database::connection(), classId, &error)) {
    case SmsTemplates::DeleteOutcome::Deleted:
        return true;
    case SmsTemplates::DeleteOutcome::HasTemplates:
        Prompt::warn(window, SmsTemplates::hasTemplatesText());
        break;
    case SmsTemplates::DeleteOutcome::Failed:
        Prompt::error(window, QStringLiteral("删除失败。\n\r\n\r") + error);
        break;
    }
    return false;
}
