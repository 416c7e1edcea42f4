#include "TFManSMSType.h"

#include "TFEditSMSType.h"
#include "core/Database.h"
#include "core/RecordTableModel.h"
#include "core/ui/FormKit.h"
#include "core/ui/GridView.h"
#include "core/ui/Prompt.h"
#include "messaging/SmsTemplates.h"

#include <QPushButton>
#include <QVBoxLayout>

TFManSMSType::TFManSMSType(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFManSMSType"));
    setWindowTitle(QStringLiteral("短信类别管理"));
    resize(400, 400);

    m_model = new RecordTableModel(this);
    m_model->setColumns({GridColumn::text(QStringLiteral("ClassName"), QStringLiteral("短信类别"))});
    m_model->setKeyField(QStringLiteral("ClassId"));
    DBGE_list = new GridView(this);
    DBGE_list->setObjectName(QStringLiteral("DBGE_list"));
    DBGE_list->setRecordModel(m_model);

    BB_append = FormKit::button(this, "BB_append", QStringLiteral("新增(&A)"));
    BB_edit = FormKit::button(this, "BB_edit", QStringLiteral("修改(&E)"));
    BB_delete = FormKit::button(this, "BB_delete", QStringLiteral("删除(&D)"));
    BB_exit = FormKit::button(this, "BB_exit", QStringLiteral("关闭(&X)"));
    for (QPushButton *b : {BB_append, BB_edit, BB_delete, BB_exit})
        b->setAutoDefault(false);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(DBGE_list);
    layout->addLayout(FormKit::buttonRow({BB_append, BB_edit, BB_delete, BB_exit}));

    connect(BB_append, &QPushButton::clicked, this, &TFManSMSType::BB_appendClick);
    connect(BB_edit, &QPushButton::clicked, this, &TFManSMSType::BB_editClick);
    connect(DBGE_list, &GridView::doubleClicked, this, &TFManSMSType::BB_editClick);
    connect(BB_delete, &QPushButton::clicked, this, &TFManSMSType::BB_deleteClick);
    connect(BB_exit, &QPushButton::clicked, this, &QDialog::close);

    openList();
}

void TFManSMSType::openList()
{
    m_model->clearSort();
    const RecordTableModel::LoadResult loaded =
        m_model->load(Database::connection(), QStringLiteral("SELECT * FROM S_SmsClass ORDER BY ClassName, ClassId"));
    if (!loaded)
        Prompt::error(this, loaded.error);
    if (DBGE_list->currentRecordRow() < 0)
        DBGE_list->selectRecordRow(0);
}

int TFManSMSType::currentClassId() const
{
    const int row = DBGE_list->currentRecordRow();
    return row < 0 ? 0 : m_model->keyOf(row).toInt();
}

void TFManSMSType::BB_appendClick()
{
    TFEditSMSType editor(this);
    editor.startNew();
    if (editor.exec() != TFEditSMSType::Saved)
        return;
    m_resultCode = Changed;
    openList();
    const int row = m_model->rowOfKey(editor.category().classId);
    if (row >= 0)
        DBGE_list->selectRecordRow(row);
}

void TFManSMSType::BB_editClick()
{
    const int id = currentClassId();
    if (id == 0)
        return;
    TFEditSMSType editor(this);
    editor.EditState(QString::number(id));
    if (editor.exec() != TFEditSMSType::Saved)
        return;
    m_resultCode = Changed;
    openList();
}

void TFManSMSType::BB_deleteClick()
{
    const int id = currentClassId();
    if (id == 0)
        return;
    if (Prompt::ask(this, QStringLiteral("确定要删除所选记录吗？")) != Prompt::Yes)
        return;
    QString error;
    switch (SmsTemplates::removeCategory(Database::connection(), id, &error)) {
    case SmsTemplates::DeleteOutcome::Deleted:
        m_resultCode = Changed;
        openList();
        break;
    case SmsTemplates::DeleteOutcome::HasTemplates:
        Prompt::warn(this, SmsTemplates::hasTemplatesText());
        break;
    case SmsTemplates::DeleteOutcome::Failed:
        Prompt::error(this, QStringLiteral("删除失败。\n\r\n\r") + error);
        break;
    }
}

void TFManSMSType::done(int)
{
    QDialog::done(m_resultCode);
}
