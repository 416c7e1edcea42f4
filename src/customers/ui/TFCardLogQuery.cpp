/*
 * Lists stored-value log rows for a date range, of one customer or of all, and deletes or exports
 * them. search builds the statement from the two dates, the all-customers flag and m_customId,
 * loads it and refreshes footer and count. Both delete commands end in deleteSelected, which works
 * by MoneyLogId and then reloads. The constructor already searches, so a caller that uses
 * setCustomId must run btnSearchClick afterwards for it to take effect.
 */
#include "customers/ui/TFCardLogQuery.h"

#include "core/Database.h"
#include "core/NoticeHook.h"
#include "core/RecordTableModel.h"
#include "core/ui/FormKit.h"
#include "core/ui/GridExportFlow.h"
#include "core/ui/GridFooter.h"
#include "core/ui/GridView.h"
#include "core/ui/OptionalDateEdit.h"
#include "core/ui/Prompt.h"
#include "customers/CardLogQueries.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

TFCardLogQuery::TFCardLogQuery(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFCardLogQuery"));
    setWindowTitle(QStringLiteral("会员日志查询"));
    resize(900, 520);
    DE_Begin = OptionalDateEdit::empty(this, "DE_Begin");
    DE_End = OptionalDateEdit::empty(this, "DE_End");
    chkAllCard = FormKit::checkBox(this, "chkAllCard", QStringLiteral("所有会员"));
    btnSearch = FormKit::button(this, "btnSearch", QStringLiteral("查询(&S)"));
    lblRecrdCount = new QLabel(this);
    lblRecrdCount->setObjectName(QStringLiteral("lblRecrdCount"));

    m_model = new RecordTableModel(this);
    m_model->setColumns(CardLogQueries::logColumns());
    m_model->setKeyField(QStringLiteral("MoneyLogId"));
    DBGE_List = new GridView(this);
    DBGE_List->setObjectName(QStringLiteral("DBGE_List"));
    DBGE_List->setRecordModel(m_model);
    m_footer = new GridFooter(DBGE_List, this);

    QMenu *popup = FormKit::menu(this, "PopupMenu1");
    QAction *N_Delete = FormKit::action(popup, "N_Delete", QStringLiteral("删除所选(&D)"));
    QAction *N_DeleteAll = FormKit::action(popup, "N_DeleteAll", QStringLiteral("删除全部(&A)"));
    DBGE_List->setContextMenuPolicy(Qt::CustomContextMenu);
    // An item view reports the click in viewport coordinates. Mapping it from the grid itself
    // would shift the menu by the size of the headers.
    connect(DBGE_List, &QWidget::customContextMenuRequested, this,
            [this, popup](const QPoint &at) { popup->popup(DBGE_List->viewport()->mapToGlobal(at)); });
    connect(N_Delete, &QAction::triggered, this, &TFCardLogQuery::N_DeleteClick);
    connect(N_DeleteAll, &QAction::triggered, this, &TFCardLogQuery::N_DeleteAllClick);

    BB_delete = FormKit::button(this, "BB_delete", QStringLiteral("删除(&D)"));
    BB_report = FormKit::button(this, "BB_report", QStringLiteral("导出(&E)"));
    BB_exit = FormKit::button(this, "BB_exit", QStringLiteral("关闭(&C)"));

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("操作日期自"), this));
    top->addWidget(DE_Begin);
    top->addWidget(new QLabel(QStringLiteral("至"), this));
    top->addWidget(DE_End);
    top->addWidget(chkAllCard);
    top->addWidget(btnSearch);
    top->addStretch();
    top->addWidget(lblRecrdCount);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(DBGE_List, 1);
    layout->addWidget(m_footer);
    layout->addLayout(FormKit::buttonRow({BB_delete, BB_report, BB_exit}));

    connect(btnSearch, &QPushButton::clicked, this, &TFCardLogQuery::btnSearchClick);
    // clicked comes from the user and not from setChecked in code, so ticking the box searches at
    // once while code can set it without a query.
    connect(chkAllCard, &QCheckBox::clicked, this, &TFCardLogQuery::btnSearchClick);
    connect(BB_delete, &QPushButton::clicked, this, &TFCardLogQuery::N_DeleteClick);
    connect(BB_report, &QPushButton::clicked, this, &TFCardLogQuery::BB_reportClick);
    connect(BB_exit, &QPushButton::clicked, this, &QDialog::reject);
    refreshNoticeWin();
    // The first list covers all customers, whatever the box shows; from then on the box decides.
    search(true);
}

void TFCardLogQuery::btnSearchClick()
{
    search(chkAllCard->isChecked());
}

void TFCardLogQuery::search(bool allCustomers)
{
    // With allCustomers false the statement gets m_customId, which is 0 until setCustomId is
    // called.
    const CardLogQueries::Statement statement =
        CardLogQueries::logStatement({DE_Begin->value(), DE_End->value(), allCustomers, m_customId});
    const RecordTableModel::LoadResult loaded = m_model->load(Database::connection(), statement.sql, statement.args);
    if (!loaded)
        Prompt::error(this, loaded.error);
    // Runs after a failed load too, so footer and count describe what the model holds at that
    // point.
    m_footer->refresh();
    lblRecrdCount->setText(QString::number(m_model->rowCount()));
}

void TFCardLogQuery::N_DeleteClick()
{
    DBGE_List->setFocus();
    if (m_model->rowCount() == 0)
        return;
    deleteSelected();
}

void TFCardLogQuery::N_DeleteAllClick()
{
    if (m_model->rowCount() == 0)
        return;
    // Selects the loaded rows only: after a search for one day, just that day's rows go, not the
    // whole log. Answering no to the question leaves them selected.
    DBGE_List->selectAll();
    deleteSelected();
}

void TFCardLogQuery::deleteSelected()
{
    if (Prompt::ask(this, QStringLiteral("确定要删除所选记录吗？"), QStringLiteral("警告")) != Prompt::Yes)
        return;
    // Row numbers are turned into ids before anything is deleted, as they mean nothing after the
    // reload. The ids are read as 64-bit values.
    QList<int> rows = DBGE_List->rowsToActOn();
    QList<qint64> ids;
    for (const int row : std::as_const(rows))
        ids << m_model->value(row, QStringLiteral("MoneyLogId")).toLongLong();
    // A failure leaves early, with the list and the selection as they were.
    const SqlResult deleted = CardLogQueries::deleteLogRows(Database::connection(), ids);
    if (!deleted) {
        Prompt::error(this, QStringLiteral("无法删除。\n\r\n\r") + deleted.error, QStringLiteral("提示"));
        return;
    }
    // This repeats the load without reading the date fields, so dates changed since the last
    // search do not alter the list. Footer and count come after it because they are taken from the
    // new rows.
    m_model->reload();
    m_footer->refresh();
    lblRecrdCount->setText(QString::number(m_model->rowCount()));
    Prompt::info(this, QStringLiteral("删除完成。"), QStringLiteral("提示"));
}

void TFCardLogQuery::BB_reportClick()
{
    // Columns come from the grid as it is shown now, rows from the loaded model.
    GridExportFlow::run(this, *m_model, DBGE_List->shownColumns(),
                        {GridExporter::Kind::Workbook, GridExporter::Kind::Text});
}
