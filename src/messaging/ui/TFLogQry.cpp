/*
 * Builds a window that searches the sent-SMS log and acts on the rows found. BB_queryClick()
 * gathers the filter fields, lets SentSmsLog turn them into SQL plus arguments and passes both to
 * openList(). Deleting and resending go the other way: the rows to act on become keys, SentSmsLog
 * changes the database, and reloadList() refreshes the grid. Buttons and popup actions mostly
 * share handlers, so a change to one handler affects both. The grid, the popup menu, the number
 * field and the date pickers are inherited.
 */
#include "TFLogQry.h"

#include "core/Database.h"
#include "core/ui/FormKit.h"
#include "core/ui/GridView.h"
#include "core/ui/MarkedRowModel.h"
#include "core/ui/OptionalDateEdit.h"
#include "core/ui/Prompt.h"
#include "core/ui/RightsApplier.h"
#include "core/ui/WaitCursor.h"
#include "messaging/SentSmsLog.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

TFLogQry::TFLogQry(QWidget *owner)
    : SmsListWindow(owner, "TFLogQry", QStringLiteral("操作日志查询"),
                    {QStringLiteral("SmsLogID"), QStringLiteral("MobileNo"), QStringLiteral("SmsInfo")})
{
    // Both builders must run before the first query: BB_queryClick() reads the filter fields, and
    // updateCommands() dereferences the menu actions.
    buildControls();
    buildMenu();
    // The comparison is with the same wording that CB_isOK offers as a filter, so marking depends
    // on the isOk column holding exactly that text.
    m_model->setMarked([](const MarkedRowModel &model, int row) {
        return model.value(row, QStringLiteral("isOk")).toString() == SentSmsLog::failedText();
    });
    // The first query uses the initial filter values, so the window opens with its list already
    // requested.
    BB_queryClick();
    // Comes last so that the buttons and menu actions exist when the rights are applied to the
    // window.
    RightsApplier::apply(this);
}

void TFLogQry::buildControls()
{
    E_name = FormKit::edit(this, "E_name");
    E_nodeName = FormKit::edit(this, "E_nodeName");
    E_smsInfo = FormKit::edit(this, "E_smsInfo");
    CB_isOK = new QComboBox(this);
    CB_isOK->setObjectName(QStringLiteral("CB_isOK"));
    CB_isOK->addItems({SentSmsLog::sentText(), SentSmsLog::failedText(), QStringLiteral("所有")});
    // Index 2 is the third entry, 所有. BB_queryClick() passes on the entry's text, not its index,
    // so rewording an entry changes what SentSmsLog::query() receives.
    CB_isOK->setCurrentIndex(2);

    // E_num, BB_query and the date range are not created here; they come from the base class and
    // are only placed in the grid.
    auto *filters = new QGridLayout;
    addField(filters, 0, 0, QStringLiteral("手机号码"), E_num);
    addField(filters, 0, 1, QStringLiteral("是否发送成功"), CB_isOK);
    filters->addWidget(new QLabel(QStringLiteral("发送日期介于"), this), 0, 4);
    filters->addLayout(dateRange(), 0, 5);
    addField(filters, 1, 0, QStringLiteral("姓名"), E_name);
    addField(filters, 1, 1, QStringLiteral("所属类别"), E_nodeName);
    addField(filters, 1, 2, QStringLiteral("短信内容包含"), E_smsInfo);
    filters->addWidget(BB_query, 1, 6);

    m_model->setColumns({GridColumn::text(QStringLiteral("isOk"), QStringLiteral("发送成功")).centred(),
                         GridColumn::text(QStringLiteral("CustomName"), QStringLiteral("姓名")),
                         GridColumn::text(QStringLiteral("nodeName"), QStringLiteral("所属目录")),
                         GridColumn::text(QStringLiteral("MobileNo"), QStringLiteral("手机号码")),
                         GridColumn::dateTime(QStringLiteral("CurTime"), QStringLiteral("发送时间")),
                         GridColumn::text(QStringLiteral("SmsInfo"), QStringLiteral("短信内容")),
                         GridColumn::integer(QStringLiteral("OperateTime"), QStringLiteral("所用时间(S)")),
                         GridColumn::text(QStringLiteral("mobileSend"), QStringLiteral("发送短信所用号码")),
                         GridColumn::text(QStringLiteral("MobileType"), QStringLiteral("号码类型"))});

    BB_print = FormKit::button(this, "BB_print", QStringLiteral("打印(&P)"));
    BB_clear = FormKit::button(this, "BB_clear", QStringLiteral("清除全部(&A)"));
    BB_delete = FormKit::button(this, "BB_delete", QStringLiteral("删除(&D)"));
    BB_export = FormKit::button(this, "BB_export", QStringLiteral("导出(&E)"));
    BB_close = FormKit::button(this, "BB_close", QStringLiteral("关闭(&X)"));
    arrange(filters, {BB_print, BB_clear, BB_delete, BB_export, BB_close});

    connect(BB_query, &QPushButton::clicked, this, &TFLogQry::BB_queryClick);
    queryOnEnter({E_num, E_name, E_nodeName, E_smsInfo});
    connect(BB_print, &QPushButton::clicked, this, &TFLogQry::printList);
    // The button carries the modal result "No": the window closes after it, the popup item stays.
    connect(BB_clear, &QPushButton::clicked, this, [this] {
        clearClick();
        done(QDialog::Rejected);
    });
    connect(BB_delete, &QPushButton::clicked, this, &TFLogQry::deleteClick);
    connect(BB_export, &QPushButton::clicked, this, &TFLogQry::exportList);
    connect(BB_close, &QPushButton::clicked, this, &QDialog::close);
}

void TFLogQry::buildMenu()
{
    N_delete = FormKit::action(PM_log, "N_delete", QStringLiteral("删除所选(&D)"));
    N_clear = FormKit::action(PM_log, "N_clear", QStringLiteral("清除全部(&A)"));
    PM_log->addSeparator();
    N_reply = FormKit::action(PM_log, "N_reply", QStringLiteral("回复短信(&S)"));
    N_forward = FormKit::action(PM_log, "N_forward", QStringLiteral("转发短信(&F)"));
    N_resend = FormKit::action(PM_log, "N_resend", QStringLiteral("重发短信(&R)"));
    PM_log->addSeparator();
    N_export = FormKit::action(PM_log, "N_export", QStringLiteral("导出文件(&E)"));
    connect(N_delete, &QAction::triggered, this, &TFLogQry::deleteClick);
    connect(N_clear, &QAction::triggered, this, &TFLogQry::clearClick);
    connect(N_reply, &QAction::triggered, this, &TFLogQry::replyToRows);
    connect(N_forward, &QAction::triggered, this, &TFLogQry::forwardCurrent);
    connect(N_resend, &QAction::triggered, this, &TFLogQry::resendClick);
    connect(N_export, &QAction::triggered, this, &TFLogQry::exportList);
}

// Clicks the button instead of calling the handler, so a preset period takes the same path as a
// user's click; Qt ignores click() on a disabled button. The other filters are left as they are,
// so on a freshly opened window only the two dates differ from the first query.
void TFLogQry::queryPeriod(const QDate &first, const QDate &last)
{
    DTPicker_Begin->setValue(first);
    DTPicker_end->setValue(last);
    BB_query->click();
}

// Field texts go over just as typed. The statement comes back as SQL and a separate argument list,
// and the two must be handed to openList() together.
void TFLogQry::BB_queryClick()
{
    SentSmsLog::Filters filters;
    filters.number = E_num->text();
    filters.isOk = CB_isOK->currentText();
    filters.from = beginDate();
    filters.to = endDate();
    filters.name = E_name->text();
    filters.nodeName = E_nodeName->text();
    filters.text = E_smsInfo->text();
    const SentSmsLog::Statement statement = SentSmsLog::query(filters);
    openList(statement.sql, statement.args);
}

// Asks nothing itself: the 删除 button and menu item act at once, while clearClick() puts its
// question first. An empty list or a missing current row ends it before the database is touched.
void TFLogQry::deleteClick()
{
    DBGEh_Log->setFocus();
    if (rowCount() == 0 || DBGEh_Log->currentRecordRow() < 0)
        return;
    const SqlResult removed = SentSmsLog(Database::connection()).remove(keysOf(rowsToActOn()));
    if (!removed)
        Prompt::error(this, removed.error);
    // Runs after a failure too, so the grid is read again whether or not the rows were removed.
    reloadList();
}

// Has no delete statement of its own. It selects the whole grid and reuses deleteClick(), so it
// reaches the listed rows, and log entries kept out by the current filter are not touched.
void TFLogQry::clearClick()
{
    // A stray Enter must clear nothing, so No is the default.
    if (Prompt::ask(this, QStringLiteral("确定要清空所有的日志吗？"), Prompt::defaultCaption(), Prompt::YesNo, Prompt::No)
        == Prompt::Yes) {
        DBGEh_Log->selectAll();
        deleteClick();
    }
}

// Hands over the keys of all rows to act on without looking at isOk here. The closing message
// therefore reports moved.count from the result, not the number of rows selected.
void TFLogQry::resendClick()
{
    if (DBGEh_Log->currentRecordRow() < 0)
        return;
    if (Prompt::ask(this, QStringLiteral("确定要删除所选发送失败的短信后重新发送吗？")) != Prompt::Yes)
        return;
    // Declared outside the inner block so that the result outlives the wait cursor, which is gone
    // before a message box opens.
    SentSmsLog::Moved moved;
    {
        WaitCursor wait;
        moved = SentSmsLog(Database::connection()).resendFailed(keysOf(rowsToActOn()));
    }
    // Leaves before the reload, so after an error the list and its selection stay as they were.
    if (!moved) {
        Prompt::error(this, moved.error);
        return;
    }
    reloadList();
    // The outbox heard of the moved rows from the log itself.
    Prompt::info(this, QStringLiteral("操作完成。") + QStringLiteral("\r\n") + QStringLiteral("共") + QString::number(moved.count)
                           + QStringLiteral("条发送失败的短信移动到待发短信列表中。"));
}

// Sets only popup actions, according to whether the list has rows. Having rows does not mean that
// one is current, which is why deleteClick() and resendClick() check currentRecordRow()
// themselves.
void TFLogQry::updateCommands()
{
    const bool rows = rowCount() > 0;
    for (QAction *action : {N_delete, N_clear, N_reply, N_export, N_resend})
        action->setEnabled(rows);
}
