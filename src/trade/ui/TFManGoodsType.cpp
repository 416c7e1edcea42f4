#include "TFManGoodsType.h"

#include "TFEditGoodsType.h"
#include "core/Database.h"
#include "core/RecordTableModel.h"
#include "core/TDM_ADOConn.h"
#include "core/ui/FormKit.h"
#include "core/ui/GridView.h"
#include "core/ui/Prompt.h"
#include "trade/GoodsTypes.h"

#include <QPushButton>
#include <QVBoxLayout>

TFManGoodsType::TFManGoodsType(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFManGoodsType"));
    setWindowTitle(QStringLiteral("商品类别管理"));
    resize(520, 400);

    m_model = new RecordTableModel(this);
    m_model->setColumns({GridColumn::text(QStringLiteral("TypeNo"), QStringLiteral("类别编号")),
                         GridColumn::text(QStringLiteral("TypeName"), QStringLiteral("类别名称")),
                         GridColumn::text(QStringLiteral("TypeRemark"), QStringLiteral("备注"))});
    m_model->setKeyField(QStringLiteral("GoodsTypeId"));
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

    connect(BB_append, &QPushButton::clicked, this, &TFManGoodsType::BB_appendClick);
    connect(BB_edit, &QPushButton::clicked, this, &TFManGoodsType::BB_editClick);
    connect(DBGE_list, &GridView::doubleClicked, this, &TFManGoodsType::BB_editClick);
    connect(BB_delete, &QPushButton::clicked, this, &TFManGoodsType::BB_deleteClick);
    connect(BB_exit, &QPushButton::clicked, this, &QDialog::close);

    openList();
}

void TFManGoodsType::openList()
{
    const RecordTableModel::LoadResult loaded = m_model->load(Database::connection(), GoodsTypes::listStatement());
    if (!loaded)
        Prompt::error(this, loaded.error);
    if (DBGE_list->currentRecordRow() < 0)
        DBGE_list->selectRecordRow(0);
}

int TFManGoodsType::currentTypeId() const
{
    const int row = DBGE_list->currentRecordRow();
    return row < 0 ? 0 : m_model->keyOf(row).toInt();
}

void TFManGoodsType::BB_appendClick()
{
    TFEditGoodsType editor(this);
    editor.startNew();
    if (editor.exec() != TFEditGoodsType::Saved)
        return;
    m_resultCode = Changed;
    openList();
    const int row = m_model->rowOfKey(editor.type().goodsTypeId);
    if (row >= 0)
        DBGE_list->selectRecordRow(row);
}

void TFManGoodsType::BB_editClick()
{
    const int id = currentTypeId();
    if (id == 0)
        return;
    TFEditGoodsType editor(this);
    editor.EditState(QString::number(id));
    if (editor.exec() != TFEditGoodsType::Saved)
        return;
    m_resultCode = Changed;
    openList();
}

void TFManGoodsType::BB_deleteClick()
{
    const int id = currentTypeId();
    if (id == 0)
        return;
    if (Prompt::ask(this, QStringLiteral("确定要删除所选记录吗？")) != Prompt::Yes)
        return;
    QString error;
    switch (GoodsTypes::remove(Database::connection(), id, &error)) {
    case GoodsTypes::DeleteOutcome::Deleted:
        m_resultCode = Changed;
        openList();
        break;
    case GoodsTypes::DeleteOutcome::HasGoods:
        Prompt::warn(this, GoodsTypes::hasGoodsText());
        break;
    case GoodsTypes::DeleteOutcome::Failed:
        Prompt::error(this, QStringLiteral("删除出错。\r\n\r\n") + error);
        break;
    }
}

void TFManGoodsType::done(int)
{
    QDialog::done(m_resultCode);
}
