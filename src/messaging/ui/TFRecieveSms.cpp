/*
 * Lists received text messages by date, customer, number and content, and lets the user reply to,
 * forward, delete, export and print them or go from a message to its customer. The filter fields
 * become one statement that the base class opens as the list. Unread messages are bold; a click
 * marks one as read in the database and notes its id in m_readNow, since the loaded row still says
 * unread. Buttons and menu items share the same handlers. The handlers for single rows check for a
 * current row themselves.
 */
#include "TFRecieveSms.h"

#include "core/Database.h"
#include "core/ui/FormKit.h"
#include "core/ui/GridView.h"
#include "core/ui/MarkedRowModel.h"
#include "core/ui/Prompt.h"
#include "core/ui/RightsApplier.h"
#include "core/ui/WaitCursor.h"
#include "customers/CustomerFilter.h"
#include "customers/ui/TFEditPerson.h"
#include "customers/ui/TFSearchPerson.h"
#include "messaging/SmsInbox.h"

#include <QAction>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

// The first of the three field names, sms_id, is the row key that keyOf returns and that marking
// and deleting use.
TFRecieveSms::TFRecieveSms(QWidget *owner)
    : SmsListWindow(owner, "TFRecieveSms", QStringLiteral("接收的短信"),
                    {QStringLiteral("sms_id"), QStringLiteral("MobileNo"), QStringLiteral("sms_content")})
{
    buildControls();
    buildMenu();
    // A row is unread if its loaded isRead is 0 and it has not been marked since. For a row with
    // id 57 and isRead 0, a click adds 57 to m_readNow and the row turns regular without a new
    // query. rowClicked uses this same test, so a change here also changes which rows get marked.
    m_model->setBold([this](const MarkedRowModel &model, int row) {
        return model.value(row, QStringLiteral("isRead")).toInt() == 0 && !m_readNow.contains(model.keyOf(row).toLongLong());
    });
    // The first query reads the filter fields, so the controls must exist by now.
    BB_queryClick();
    // Comes last, when the buttons and menu actions it may restrict have been made.
    RightsApplier::apply(this);
}

// Makes only what this list adds. The number field, the query button, the grid and its menu come
// from the base class and are just placed or connected here.
void TFRecieveSms::buildControls()
{
    E_name = FormKit::edit(this, "E_name");
    E_nodeName = FormKit::edit(this, "E_nodeName");
    E_Company = FormKit::edit(this, "E_Company");
    E_SmsInfo = FormKit::edit(this, "E_SmsInfo");

    auto *filters = new QGridLayout;
    filters->addWidget(new QLabel(QStringLiteral("短信日期介于"), this), 0, 0);
    filters->addLayout(dateRange(), 0, 1);
    addField(filters, 0, 1, QStringLiteral("姓名"), E_name);
    addField(filters, 0, 2, QStringLiteral("所属目录"), E_nodeName);
    addField(filters, 1, 0, QStringLiteral("公司名称"), E_Company);
    addField(filters, 1, 1, QStringLiteral("手机号码"), E_num);
    addField(filters, 1, 2, QStringLiteral("短信内容包含"), E_SmsInfo);
    filters->addWidget(BB_query, 1, 6);

    // The field names must match those the query returns. isRead is read by the bold test without
    // having a column of its own.
    m_model->setColumns({GridColumn::text(QStringLiteral("nodeName"), QStringLiteral("所属目录")),
                         GridColumn::text(QStringLiteral("CustomName"), QStringLiteral("姓名")),
                         GridColumn::text(QStringLiteral("CustomCompany"), QStringLiteral("公司名称")),
                         GridColumn::dateTime(QStringLiteral("sms_time"), QStringLiteral("短信日期")),
                         GridColumn::text(QStringLiteral("MobileNo"), QStringLiteral("手机号码")),
                         GridColumn::text(QStringLiteral("sms_content"), QStringLiteral("短信内容")),
                         GridColumn::text(QStringLiteral("MobileType"), QStringLiteral("号码类型"))});

    BB_reply = FormKit::button(this, "BB_reply", QStringLiteral("回复(&R)"));
    BB_forward = FormKit::button(this, "BB_forward", QStringLiteral("转发(&F)"));
    BB_delete = FormKit::button(this, "BB_delete", QStringLiteral("删除(&D)"));
    BB_export = FormKit::button(this, "BB_export", QStringLiteral("导出(&E)"));
    BB_print = FormKit::button(this, "BB_print", QStringLiteral("打印(&P)"));
    BB_close = FormKit::button(this, "BB_close", QStringLiteral("关闭(&X)"));
    arrange(filters, {BB_reply, BB_forward, BB_delete, BB_export, BB_print, BB_close});

    connect(BB_query, &QPushButton::clicked, this, &TFRecieveSms::BB_queryClick);
    // Lists all five text filters; a new filter field has to be added here too, and in
    // BB_queryClick.
    queryOnEnter({E_name, E_nodeName, E_Company, E_num, E_SmsInfo});
    connect(BB_reply, &QPushButton::clicked, this, &TFRecieveSms::replyToRows);
    connect(BB_forward, &QPushButton::clicked, this, &TFRecieveSms::forwardCurrent);
    connect(BB_delete, &QPushButton::clicked, this, &TFRecieveSms::deleteClick);
    connect(BB_export, &QPushButton::clicked, this, &TFRecieveSms::exportList);
    connect(BB_print, &QPushButton::clicked, this, &TFRecieveSms::printList);
    connect(BB_close, &QPushButton::clicked, this, &QDialog::close);
    // The view emits clicked for the mouse only, so moving through the rows with the keyboard
    // leaves them unread.
    connect(DBGEh_Log, &QAbstractItemView::clicked, this, &TFRecieveSms::rowClicked);
}

// Repeats the commands of the buttons except print and close, and adds two that exist only here:
// showing the sender's customer record and copying the sender into the customers.
void TFRecieveSms::buildMenu()
{
    N_delete = FormKit::action(PM_log, "N_delete", QStringLiteral("删除短信(&D)"));
    N_reply = FormKit::action(PM_log, "N_reply", QStringLiteral("回复短信(&R)"));
    N_forward = FormKit::action(PM_log, "N_forward", QStringLiteral("转发短信(&F)"));
    PM_log->addSeparator();
    N_export = FormKit::action(PM_log, "N_export", QStringLiteral("导出文件(&E)"));
    PM_log->addSeparator();
    N_customer = FormKit::action(PM_log, "N_customer", QStringLiteral("查看客户资料(&V)"));
    N_copy = FormKit::action(PM_log, "N_copy", QStringLiteral("复制到通讯录(&C)"));
    connect(N_delete, &QAction::triggered, this, &TFRecieveSms::deleteClick);
    connect(N_reply, &QAction::triggered, this, &TFRecieveSms::replyToRows);
    connect(N_forward, &QAction::triggered, this, &TFRecieveSms::forwardCurrent);
    connect(N_export, &QAction::triggered, this, &TFRecieveSms::exportList);
    connect(N_customer, &QAction::triggered, this, &TFRecieveSms::showCustomerClick);
    connect(N_copy, &QAction::triggered, this, &TFRecieveSms::copyToCustomersClick);
}

void TFRecieveSms::BB_queryClick()
{
    SmsInbox::Filters filters;
    filters.from = beginDate();
    filters.to = endDate();
    filters.name = E_name->text();
    filters.nodeName = E_nodeName->text();
    filters.number = E_num->text();
    filters.company = E_Company->text();
    filters.text = E_SmsInfo->text();
    const SmsInbox::Statement statement = SmsInbox::query(filters);
    // The new query reads isRead afresh, so the noted ids are no longer needed. reloadList
    // elsewhere keeps them, which does no harm: an id gets in only after the database has accepted
    // the mark.
    m_readNow.clear();
    openList(statement.sql, statement.args);
}

// Does nothing without a current row or on a row that is not bold, so a message already read
// causes no further write.
void TFRecieveSms::rowClicked()
{
    const int row = DBGEh_Log->currentRecordRow();
    if (row < 0 || !m_model->isBold(row))
        return;
    const qint64 id = m_model->keyOf(row).toLongLong();
    const SqlResult marked = SmsInbox(Database::connection()).markRead(id);
    if (!marked) {
        Prompt::error(this, marked.error);
        return;
    }
    // Noted only after the write succeeded; after a failure the row stays bold and another click
    // tries again.
    m_readNow.insert(id);
    // The model's data has not changed, so nothing else would make the grid draw the row in its
    // new weight.
    DBGEh_Log->viewport()->update();
}

void TFRecieveSms::deleteClick()
{
    DBGEh_Log->setFocus();
    // Checked before the question, so that the user is not asked to confirm deleting nothing.
    if (rowCount() == 0 || DBGEh_Log->currentRecordRow() < 0)
        return;
    if (Prompt::ask(this, QStringLiteral("确定要删除所选记录吗？")) != Prompt::Yes)
        return;
    const SqlResult removed = SmsInbox(Database::connection()).remove(keysOf(rowsToActOn()));
    if (!removed)
        Prompt::error(this, removed.error);
    // Also after a failure, so that the list shows what the database now holds.
    reloadList();
}

// Looks up customers by the message's number. No match gives a warning, one match opens that
// customer's editor, and two or more open the search window filtered to the number, where the user
// can choose.
void TFRecieveSms::showCustomerClick()
{
    const int row = DBGEh_Log->currentRecordRow();
    if (row < 0)
        return;
    const QString number = m_model->value(row, QStringLiteral("MobileNo")).toString();
    const Fetched<QList<int>> found = SmsInbox(Database::connection()).customersWithNumber(number);
    if (found.isFailed()) {
        Prompt::error(this, found.error());
        return;
    }
    if (found.isNotFound()) {
        Prompt::warn(this, QStringLiteral("不存在该客户资料。"));
        return;
    }
    if (found.value().size() == 1) {
        TFEditPerson editor(this);
        editor.setWindowTitle(QStringLiteral("客户资料"));
        bool loaded = false;
        {
            // The inner block ends the wait cursor before exec, which would otherwise run the
            // whole dialog under it.
            WaitCursor wait;
            loaded = editor.EditState(QString::number(found.value().first()));
        }
        // A customer that could not be loaded opens no empty editor.
        if (loaded)
            editor.exec();
        return;
    }
    TFSearchPerson picker(this);
    picker.showCustomers(CustomerFilter::mobileNumber(number));
    picker.exec();
}

// Starts a new customer filled with the name, number and number type of the current message;
// nothing is kept unless the user saves the editor.
void TFRecieveSms::copyToCustomersClick()
{
    const int row = DBGEh_Log->currentRecordRow();
    if (row < 0)
        return;
    TFEditPerson editor(this);
    editor.setWindowTitle(QStringLiteral("编辑人员信息"));
    editor.startNewCustomer(-1);
    editor.setSingleEntry();
    editor.lockMobileNumber();
    editor.setMobileChanged();
    editor.presetColumn(QStringLiteral("CustomName"), m_model->value(row, QStringLiteral("CustomName")));
    // The two spellings are meant for different places: mobileNo is the editor's column, MobileNo
    // the field of this list.
    editor.presetColumn(QStringLiteral("mobileNo"), m_model->value(row, QStringLiteral("MobileNo")));
    editor.presetColumn(QStringLiteral("MobileType"), m_model->value(row, QStringLiteral("MobileType")));
    if (editor.exec() == TFEditPerson::ResultSaved) {
        // After a save the column sort is dropped before the list is read again. A cancelled
        // editor leaves both list and sort alone.
        m_model->clearSort();
        reloadList();
    }
}

void TFRecieveSms::updateCommands()
{
    const bool rows = rowCount() > 0;
    // N_customer is not in this set and keeps its state on an empty list, where its handler
    // returns because there is no current row.
    for (QAction *action : {N_delete, N_reply, N_forward, N_export, N_copy})
        action->setEnabled(rows);
}
