/*
 * Builds the grid, footer, layout keeper and popup for a window and carries out the commands on
 * its records. Rows come in through load() for a new statement or reload() for the same one; both
 * run inside keepAcross and then refresh the footer and the commands. Editing and deleting work on
 * record keys taken from the model, then reload, and emit changed() when the database was altered.
 */
#include "ServiceSaleRecords.h"

#include "BookWindowKit.h"
#include "TFEditSale.h"
#include "common/AppPaths.h"
#include "core/Database.h"
#include "core/RecordTableModel.h"
#include "core/TDM_ADOConn.h"
#include "core/ui/FormKit.h"
#include "core/ui/GridFooter.h"
#include "core/ui/GridLayoutKeeper.h"
#include "core/ui/GridView.h"
#include "core/ui/Prompt.h"
#include "customers/ui/TFEditPerson.h"
#include "messaging/ui/TFSendOneSms.h"

#include <QAction>
#include <QFile>
#include <QMenu>

#include <algorithm>

ServiceSaleRecords::ServiceSaleRecords(QWidget *window)
    : QObject(window), m_window(window)
{
    const auto text = [](const char *field, const char16_t *title) {
        return GridColumn::text(QString::fromLatin1(field), QString::fromUtf16(title));
    };
    GridColumn discount = GridColumn::text(QStringLiteral("DisCountMoney"), QStringLiteral("返点"));
    // Summed only once the data module made the column a number; old text rebates have no sum.
    if (DM_ADOConn().isDiscountNumeric())
        discount = GridColumn::integer(QStringLiteral("DisCountMoney"), QStringLiteral("返点")).withSum();
    m_model = new RecordTableModel(this);
    m_model->setColumns({GridColumn::date(QStringLiteral("SaleDate"), QStringLiteral("销售日期")),
                         text("CustomName", u"客户姓名"), text("CustomCompany", u"公司名称"),
                         text("userDefField1", u"产品描述"), text("userDefField2", u"产品说明"),
                         GridColumn::price(QStringLiteral("SalePrice"), QStringLiteral("销售价格")),
                         GridColumn{QStringLiteral("SaleAmount"), QStringLiteral("销售数量"), GridFormat::Number},
                         GridColumn::money(QStringLiteral("SaleMoney"), QStringLiteral("销售金额")).withSum(),
                         GridColumn::money(QStringLiteral("InfactMoney"), QStringLiteral("实际金额")).withSum(),
                         discount, text("Remark", u"备注"), text("mobileNo", u"手机号码")});
    // Edit and delete get their record id from this field. It has no column of its own, but the
    // statement still has to select it.
    m_model->setKeyField(QStringLiteral("CustomSaleID"));
    m_grid = new GridView(window);
    m_grid->setObjectName(QStringLiteral("DBGE_sale"));
    m_grid->setRecordModel(m_model);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    m_footer = new GridFooter(m_grid, window);
    m_footer->setCaption(QStringLiteral("总计："), QStringLiteral("SaleAmount"));
    m_layout = new GridLayoutKeeper(m_grid, AppPaths::file(ServiceSales::layoutFile()), ServiceSales::layoutSection());

    PM_list = FormKit::menu(window, "PM_list");
    N_edit = FormKit::action(PM_list, "N_edit", QStringLiteral("修改(&E)"));
    N_delete = FormKit::action(PM_list, "N_delete", QStringLiteral("删除(&D)"));
    N_clear = FormKit::action(PM_list, "N_clear", QStringLiteral("清空(&C)"));
    PM_list->addSeparator();
    N_sms = FormKit::action(PM_list, "N_sms", QStringLiteral("发短信(&S)"));
    connect(N_edit, &QAction::triggered, this, &ServiceSaleRecords::editCurrent);
    connect(N_delete, &QAction::triggered, this, &ServiceSaleRecords::deleteSelected);
    connect(N_clear, &QAction::triggered, this, &ServiceSaleRecords::clearAll);
    connect(m_grid, &QAbstractItemView::doubleClicked, this, &ServiceSaleRecords::editCurrent);
    // The owning window can reach the model itself, so the enabled states are worked out again
    // whenever the popup opens.
    connect(PM_list, &QMenu::aboutToShow, this, &ServiceSaleRecords::updateCommands);
    // Scroll areas report this point in viewport coordinates; mapping it from the grid itself
    // would shift the popup by the header's height.
    connect(m_grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PM_list->popup(m_grid->viewport()->mapToGlobal(at)); });
}

void ServiceSaleRecords::load(const ServiceSales::Statement &statement)
{
    m_layout->keepAcross([&] {
        // A sort left over from the previous rows would disturb the order the statement asks for.
        m_model->clearSort();
        const auto loaded = m_model->load(Database::connection(), statement.sql, statement.args);
        if (!loaded)
            Prompt::error(m_window, loaded.error);
    });
    // Also done after a failed read, so that sums and commands match whatever the model then
    // holds.
    m_footer->refresh();
    updateCommands();
}

void ServiceSaleRecords::reload(int row)
{
    m_layout->keepAcross([this] {
        const auto loaded = m_model->reload();
        if (!loaded)
            Prompt::error(m_window, loaded.error);
        // Has to come before the selection below, because row is a position and sorting moves the
        // records.
        m_model->sort(m_model->columnOfField(QStringLiteral("SaleDate")), Qt::DescendingOrder);
    });
    // With ten records and the last one deleted, row 9 is clamped to 8. A position is restored,
    // not a record: after an edit of the sale date another record may stand there.
    if (row >= 0 && m_model->rowCount() > 0)
        m_grid->selectRecordRow(std::clamp(row, 0, m_model->rowCount() - 1));
    m_footer->refresh();
    updateCommands();
}

void ServiceSaleRecords::restoreLayout()
{
    if (QFile::exists(AppPaths::file(ServiceSales::layoutFile())))
        m_layout->restore();
    // Called with or without a saved file, so the layout at this point is the one that counts as
    // unchanged when askToSaveLayout() is reached.
    m_layout->markUnchanged();
}

void ServiceSaleRecords::askToSaveLayout()
{
    m_layout->askToSave(m_window);
}

void ServiceSaleRecords::updateCommands()
{
    const bool rows = m_model->rowCount() > 0;
    // N_sms is left out, so it stays as the window set it even over an empty grid.
    for (QAction *action : {N_edit, N_delete, N_clear})
        action->setEnabled(rows);
}

void ServiceSaleRecords::editCurrent()
{
    const int row = m_grid->currentRecordRow();
    // A double click gets here without passing the popup's enabled states, so a missing current
    // row is caught here.
    if (row < 0)
        return;
    TFEditSale editor(m_window);
    editor.setWindowTitle(QStringLiteral("客户销售记录编辑"));
    // A record that cannot be opened, or an editor closed without saving, leaves the grid
    // untouched and sends no signal.
    if (!editor.EditState(m_model->keyOf(row).toInt()) || editor.exec() != TFEditSale::Saved)
        return;
    reload(row);
    emit changed();
}

void ServiceSaleRecords::deleteSelected()
{
    // Rows are turned into ids before the question is asked, and an empty selection ends the
    // command without asking.
    QList<int> ids;
    for (int row : m_grid->selectedRecordRows())
        ids << m_model->keyOf(row).toInt();
    if (ids.isEmpty() || Prompt::ask(m_window, BookWindowKit::deleteQuestion()) != Prompt::Yes)
        return;
    const SqlResult removed = ServiceSales::remove(Database::connection(), ids);
    if (!removed)
        Prompt::error(m_window, BookWindowKit::deleteFailedText(removed.error));
    // Runs after a failure too, so the grid shows what the table really holds; only a successful
    // delete is announced.
    reload(m_grid->currentRecordRow());
    if (removed)
        emit changed();
}

void ServiceSaleRecords::clearAll()
{
    // Clearing is a delete with everything selected: it covers the rows loaded in the grid, not
    // the whole table, and asks the same question. After a No the selection stays.
    m_grid->selectAll();
    deleteSelected();
}

void ServiceSaleRecords::viewCustomer(QWidget *owner, int customId)
{
    // A negative id stands for no customer. Zero passes and is left to EditState, whose false ends
    // the call without a window.
    if (customId < 0)
        return;
    TFEditPerson editor(owner);
    editor.setWindowTitle(QStringLiteral("人员信息编辑"));
    if (!editor.EditState(QString::number(customId)))
        return;
    // Must precede exec(), which returns only when the window is closed.
    editor.lockContactRecords();
    editor.exec();
}

void ServiceSaleRecords::composeSms(QWidget *owner, const QString &mobile)
{
    TFSendOneSms composer(owner);
    composer.addressTo(mobile);
    composer.exec();
}
