/*
 * Lists the suppliers and serves two uses, chosen by the dialog's parent. Under a parent that is a
 * ProviderPickTarget, a double click hands over the current supplier and closes; under another
 * parent it opens the supplier editor. Adding, editing and deleting load the list again after a
 * successful write and set m_result. That value leaves through reject, or through done when a
 * supplier is picked. An event filter on the grid's viewport supplies the cell tooltips.
 */
#include "TFManProvider.h"

#include "TFEditProvider.h"

#include "core/Database.h"
#include "core/RecordTableModel.h"
#include "core/ui/FormKit.h"
#include "core/ui/GridView.h"
#include "core/ui/Prompt.h"
#include "trade/ProviderBook.h"
#include "trade/ProviderPickTarget.h"

#include <QHelpEvent>
#include <QPushButton>
#include <QToolTip>
#include <QVBoxLayout>

TFManProvider::TFManProvider(QWidget *owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("TFManProvider"));
    setWindowTitle(QStringLiteral("供应商信息维护"));
    resize(900, 480);

    m_model = new RecordTableModel(this);
    m_model->setColumns({GridColumn::text(QStringLiteral("GProviderNo"), QStringLiteral("编号")),
                         GridColumn::text(QStringLiteral("GProviderName"), QStringLiteral("供应商名称")),
                         GridColumn::text(QStringLiteral("GProviderLink"), QStringLiteral("联系人")),
                         GridColumn::text(QStringLiteral("GTel"), QStringLiteral("联系电话")),
                         GridColumn::text(QStringLiteral("GMobileNo"), QStringLiteral("手机号码")),
                         GridColumn::text(QStringLiteral("GWhatSale"), QStringLiteral("主营产品")),
                         GridColumn::text(QStringLiteral("GFax"), QStringLiteral("传真")),
                         GridColumn::text(QStringLiteral("GEmail"), QStringLiteral("电子邮件")),
                         GridColumn::text(QStringLiteral("GWeb"), QStringLiteral("公司主页")),
                         GridColumn::text(QStringLiteral("GProviderAdd"), QStringLiteral("供应商地址")),
                         GridColumn::text(QStringLiteral("GRemark"), QStringLiteral("备注"))});
    m_model->setKeyField(QStringLiteral("GProviderID"));
    DBGE_list = new GridView(this);
    DBGE_list->setObjectName(QStringLiteral("DBGE_list"));
    DBGE_list->setRecordModel(m_model);
    // Tooltip events for the cells are sent to the viewport of a scroll area, not to the view
    // itself, so the filter has to sit there.
    DBGE_list->viewport()->installEventFilter(this);

    BB_append = FormKit::button(this, "BB_append", QStringLiteral("新增(&A)"));
    BB_edit = FormKit::button(this, "BB_edit", QStringLiteral("修改(&E)"));
    BB_delete = FormKit::button(this, "BB_delete", QStringLiteral("删除(&D)"));
    BB_exit = FormKit::button(this, "BB_exit", QStringLiteral("关闭(&X)"));
    for (QPushButton *b : {BB_append, BB_edit, BB_delete, BB_exit})
        b->setAutoDefault(false);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(DBGE_list);
    layout->addLayout(FormKit::buttonRow({BB_append, BB_edit, BB_delete, BB_exit}));

    connect(BB_append, &QPushButton::clicked, this, &TFManProvider::BB_appendClick);
    connect(BB_edit, &QPushButton::clicked, this, &TFManProvider::BB_editClick);
    connect(BB_delete, &QPushButton::clicked, this, &TFManProvider::BB_deleteClick);
    connect(DBGE_list, &GridView::doubleClicked, this, &TFManProvider::DBGE_listDblClick);
    connect(BB_exit, &QPushButton::clicked, this, &TFManProvider::reject);

    openList();
}

// Unlike BB_appendClick, this leaves the model's sort alone, so an edit or a deletion does not ask
// for another order.
void TFManProvider::openList()
{
    const RecordTableModel::LoadResult loaded = m_model->load(Database::connection(), ProviderBook::listStatement());
    if (!loaded)
        Prompt::error(this, loaded.error);
    if (DBGE_list->currentRecordRow() < 0)
        DBGE_list->selectRecordRow(0);
}

// Selects the supplier's row if the list holds it; otherwise the selection stays. Text that is no
// number is looked up as key 0.
void TFManProvider::locateProvider(const QString &providerId)
{
    const int row = m_model->rowOfKey(providerId.toInt());
    if (row >= 0)
        DBGE_list->selectRecordRow(row);
}

// Gives 0 when no row is current; the handlers take an id of 0 or less as nothing to work on.
int TFManProvider::currentProviderId() const
{
    const int row = DBGE_list->currentRecordRow();
    return row < 0 ? 0 : m_model->keyOf(row).toInt();
}

void TFManProvider::BB_appendClick()
{
    TFEditProvider editor(this);
    editor.startNew();
    if (editor.exec() != TFEditProvider::Changed)
        return;
    m_result = Changed;
    // The order matters: the sort goes first, the load then brings in the new supplier, and only
    // after that can its row be found and selected.
    m_model->clearSort();
    openList();
    locateProvider(QString::number(editor.providerId()));
}

void TFManProvider::BB_editClick()
{
    const int id = currentProviderId();
    if (id <= 0)
        return;
    TFEditProvider editor(this);
    // The editor is run only when it could take up the supplier; otherwise the list and the result
    // stay as they were.
    if (!editor.EditState(QString::number(id)))
        return;
    if (editor.exec() != TFEditProvider::Changed)
        return;
    m_result = Changed;
    openList();
}

void TFManProvider::BB_deleteClick()
{
    const int id = currentProviderId();
    if (id <= 0 || Prompt::ask(this, QStringLiteral("确定要删除所选记录吗？")) != Prompt::Yes)
        return;
    QString error;
    // Only Deleted touches the list and the result. A supplier that already has purchases is
    // refused with a warning, and a failure shows the text that remove put into error.
    switch (ProviderBook::remove(Database::connection(), id, &error)) {
    case ProviderBook::Removal::Deleted:
        m_result = Changed;
        openList();
        break;
    case ProviderBook::Removal::HasPurchases:
        Prompt::warn(this, QStringLiteral("该供应商已经有供货记录，不能删除！"));
        break;
    case ProviderBook::Removal::Failed:
        Prompt::error(this, error);
        break;
    }
}

void TFManProvider::DBGE_listDblClick()
{
    const int id = currentProviderId();
    if (id <= 0)
        return;
    // Opened from the purchase editor the list is a picker.
    if (auto *target = qobject_cast<ProviderPickTarget *>(parent())) {
        // The supplier is handed over before the dialog closes, so the parent already holds it
        // when exec returns. The result is Changed although nothing was written, since a pick
        // counts as one.
        target->setPickedProvider(id);
        m_result = Changed;
        done(m_result);
        return;
    }
    BB_editClick();
}

// Answers tooltip events on the grid's viewport and passes all others to QDialog.
bool TFManProvider::eventFilter(QObject *watched, QEvent *event)
{
    // Each cell shows its whole text as a tooltip, memos included.
    if (watched == DBGE_list->viewport() && event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        // The event went to the viewport, so its position is already in the coordinates indexAt
        // expects. Empty space gives an invalid index and so an empty text.
        const QModelIndex at = DBGE_list->indexAt(help->pos());
        const QString text = at.isValid() ? m_model->displayText(at.row(), at.column()) : QString();
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, DBGE_list->viewport());
        // The event is consumed here, so the view does not go on to show a tooltip of its own.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// The close button, Esc and the window's close box all end here. The plain QDialog::reject would
// return 0 and lose the news of an earlier change.
void TFManProvider::reject()
{
    done(m_result);
}
