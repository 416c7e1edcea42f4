/*
 * Edits one goods category through three boxes: number, name and remark. EditState puts a stored
 * row into m_type and the boxes before it calls startEditing; the overrides below empty the boxes,
 * look a name up and store the row. Saving starts from m_type, so whatever the boxes do not show
 * goes along unchanged.
 */
#include "TFEditGoodsType.h"

#include "core/Database.h"
#include "core/ui/FormKit.h"
#include "core/ui/Prompt.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>

TFEditGoodsType::TFEditGoodsType(QWidget *parent)
    : CategoryEditorDialog(parent)
{
    setObjectName(QStringLiteral("TFEditGoodsType"));
    setWindowTitle(QStringLiteral("编辑商品类别"));

    auto *form = new QFormLayout;
    DBE_TypeNo = FormKit::row(form, QStringLiteral("类别编号"), FormKit::edit(this, "DBE_TypeNo"));
    DBE_TypeNo->setMaxLength(20);
    DBE_TypeName = FormKit::row(form, QStringLiteral("类别名称"), FormKit::edit(this, "DBE_TypeName"));
    DBE_TypeName->setMaxLength(20);
    DBE_remark = new QPlainTextEdit(this);
    DBE_remark->setObjectName(QStringLiteral("DBE_remark"));
    form->addRow(QStringLiteral("备注"), DBE_remark);
    setFields(form, DBE_TypeName, {DBE_TypeNo, DBE_TypeName});
}

void TFEditGoodsType::EditState(const QString &goodsTypeId)
{
    const Fetched<GoodsType> loaded = GoodsTypes::load(Database::connection(), goodsTypeId.toInt());
    if (loaded.isFailed())
        Prompt::error(this, loaded.error());
    // A row that is not there ends here without a message; after a failure the error has already
    // been shown. Either way the boxes and m_type keep what they held.
    if (!loaded.isFound())
        return;
    m_type = loaded.value();
    DBE_TypeNo->setText(m_type.typeNo);
    DBE_TypeName->setText(m_type.typeName);
    DBE_remark->setPlainText(m_type.typeRemark);
    startEditing();
}

void TFEditGoodsType::clearFields()
{
    m_type = GoodsType{};
    DBE_TypeNo->clear();
    DBE_TypeName->clear();
    DBE_remark->clear();
    DBE_TypeNo->setFocus();
}

Fetched<bool> TFEditGoodsType::nameExists(const QString &name)
{
    return GoodsTypes::nameExists(Database::connection(), name);
}

bool TFEditGoodsType::saveFields()
{
    // The texts go into a copy, so a failed save leaves m_type, and with it type(), as it was.
    GoodsType type = m_type;
    type.typeNo = DBE_TypeNo->text();
    type.typeName = DBE_TypeName->text();
    type.typeRemark = DBE_remark->toPlainText();
    if (!GoodsTypes::save(Database::connection(), type))
        return false;
    m_type = type;
    return true;
}
