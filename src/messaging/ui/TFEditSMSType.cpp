#include "TFEditSMSType.h"

#include "core/Database.h"
#include "core/ui/FormKit.h"
#include "core/ui/Prompt.h"

#include <QFormLayout>
#include <QLineEdit>

TFEditSMSType::TFEditSMSType(QWidget *parent)
    : CategoryEditorDialog(parent)
{
    setObjectName(QStringLiteral("TFEditSMSType"));
    setWindowTitle(QStringLiteral("编辑短信类别"));

    auto *form = new QFormLayout;
    DBE_TypeName = FormKit::row(form, QStringLiteral("类别名称"), FormKit::edit(this, "DBE_TypeName"));
    DBE_TypeName->setMaxLength(100);
    setFields(form, DBE_TypeName, {DBE_TypeName});
}

void TFEditSMSType::EditState(const QString &classId)
{
    const Fetched<SmsCategory> loaded = SmsTemplates::category(Database::connection(), classId.toInt());
    if (loaded.isFailed())
        Prompt::error(this, loaded.error());
    if (!loaded.isFound())
        return;
    m_category = loaded.value();
    DBE_TypeName->setText(m_category.className);
    startEditing();
}

void TFEditSMSType::clearFields()
{
    m_category = SmsCategory{};
    DBE_TypeName->clear();
    DBE_TypeName->setFocus();
}

Fetched<bool> TFEditSMSType::nameExists(const QString &name)
{
    return SmsTemplates::categoryNameExists(Database::connection(), name);
}

bool TFEditSMSType::saveFields()
{
    SmsCategory category = m_category;
    category.className = DBE_TypeName->text();
    if (!SmsTemplates::saveCategory(Database::connection(), category))
        return false;
    m_category = category;
    return true;
}
