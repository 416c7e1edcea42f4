#include "TFEditGoodsType.h"

#include "core/Database.h"
#include "core/ui/FormKit.h"
#include "core/ui/Prompt.h"

#include <QEvent>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFEditGoodsType::TFEditGoodsType(QWidget *parent)
    : QDialog(parent)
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

    BB_append = FormKit::button(this, "BB_append", QStringLiteral("新增(&A)"));
    BB_Save = FormKit::button(this, "BB_Save", QStringLiteral("保存(&S)"));
    BB_exit = FormKit::button(this, "BB_exit", QStringLiteral("关闭(&X)"));
    for (QPushButton *b : {BB_append, BB_Save, BB_exit})
        b->setAutoDefault(false);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(FormKit::buttonRow({BB_append, BB_Save, BB_exit}));

    // Enter moves on to the next field, as in every editor.
    for (QWidget *field : {DBE_TypeNo, DBE_TypeName})
        field->installEventFilter(this);

    connect(BB_append, &QPushButton::clicked, this, &TFEditGoodsType::BB_appendClick);
    connect(BB_Save, &QPushButton::clicked, this, &TFEditGoodsType::BB_SaveClick);
    connect(BB_exit, &QPushButton::clicked, this, &QDialog::close);
}

bool TFEditGoodsType::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
    } else if (event->type() == QEvent::FocusOut && watched == DBE_TypeName) {
        DBE_TypeNameExit();
    }
    return QDialog::eventFilter(watched, event);
}

void TFEditGoodsType::EditState(const QString &goodsTypeId)
{
    const Fetched<GoodsType> loaded = GoodsTypes::load(Database::connection(), goodsTypeId.toInt());
    if (loaded.isFailed())
        Prompt::error(this, loaded.error());
    if (!loaded.isFound())
        return;
    m_type = loaded.value();
    DBE_TypeNo->setText(m_type.typeNo);
    DBE_TypeName->setText(m_type.typeName);
    DBE_remark->setPlainText(m_type.typeRemark);
    BB_append->hide();
    m_mode = Mode::Edit;
}

void TFEditGoodsType::BB_appendClick()
{
    m_type = GoodsType{};
    DBE_TypeNo->clear();
    DBE_TypeName->clear();
    DBE_remark->clear();
    m_mode = Mode::Add;
    DBE_TypeNo->setFocus();
}

void TFEditGoodsType::DBE_TypeNameExit()
{
    const QString name = DBE_TypeName->text();
    if (m_mode != Mode::Add || name.isEmpty())
        return;
    // Only a warning: the save may still write the name a second time.
    const Fetched<bool> exists = GoodsTypes::nameExists(Database::connection(), name);
    if (exists.isFound() && exists.value()) {
        Prompt::warn(this, QStringLiteral("该类别名称已存在。"));
        DBE_TypeName->setFocus();
    }
}

void TFEditGoodsType::BB_SaveClick()
{
    if (m_mode == Mode::None)
        return;
    if (DBE_TypeName->text().isEmpty()) {
        Prompt::warn(this, QStringLiteral("请填写类别名称。"));
        DBE_TypeName->setFocus();
        return;
    }
    GoodsType type = m_type;
    type.typeNo = DBE_TypeNo->text();
    type.typeName = DBE_TypeName->text();
    type.typeRemark = DBE_remark->toPlainText();
    const SqlResult saved = GoodsTypes::save(Database::connection(), type);
    if (!saved) {
        Prompt::error(this, QStringLiteral("无法保存。\n\r\n\r保存出错。"));
        return;
    }
    m_type = type;
    m_mode = Mode::Edit;
    m_resultCode = Saved;
    Prompt::info(this, QStringLiteral("保存完成！"));
}

void TFEditGoodsType::done(int)
{
    QDialog::done(m_resultCode);
}
