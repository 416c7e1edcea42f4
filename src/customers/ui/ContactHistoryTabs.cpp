/*
 * Adds four tabs to the customer editor (follow-ups, reminders, memos and sale lines) and a panel
 * of buttons that show counts and open related windows. showCustomer stores the customer, and the
 * loading methods then read its id from m_customer; clear returns to the empty state. A negative
 * customId means the customer is not saved yet, and most actions then do nothing. After a record
 * is saved or deleted, reloadHistory reads its list again and updates the count in the tab.
 * Windows outside this class are reached through CustomerOpeners, whose entries are tested before
 * they are called.
 */
#include "ContactHistoryTabs.h"

#include "CustomerOpeners.h"
#include "TFEditHis.h"
#include "TFEditSNotice.h"
#include "TFEditSRemark.h"
#include "TFSearchPerson.h"
#include "core/Database.h"
#include "core/GridColumn.h"
#include "core/Sql.h"
#include "core/TDM_ADOConn.h"
#include "core/ui/FormKit.h"
#include "core/ui/GridFooter.h"
#include "core/ui/GridView.h"
#include "core/ui/MarkedRowModel.h"
#include "core/ui/Prompt.h"
#include "core/ui/WaitCursor.h"
#include "customers/CustomerActivity.h"

#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace ContactHistory;

namespace {

// The title with a row count behind it: "特别提醒" and 3 give "特别提醒(3)".
QString counted(const QString &title, int count)
{
    return title + QLatin1Char('(') + QString::number(count) + QLatin1Char(')');
}

const QString &traceTitle()
{
    static const QString t = QStringLiteral("客户跟踪");
    return t;
}

} // namespace

// The order of the body matters: the models exist before the grids that take them, the buttons
// before the pages that adopt them, and clear runs last because it touches the widgets built
// before it.
ContactHistoryTabs::ContactHistoryTabs(QDialog *editor, QTabWidget *pages)
    : QObject(editor)
    , m_editor(editor)
    , m_pages(pages)
    , m_trace(new MarkedRowModel(this))
    , m_notice(new RecordTableModel(this))
    , m_remark(new RecordTableModel(this))
    , m_sales(new MarkedRowModel(this))
{
    m_trace->setColumns({GridColumn::dateTime(QStringLiteral("recTime"), QStringLiteral("记录时间")),
                         GridColumn::text(QStringLiteral("whoDo"), QStringLiteral("经办人")),
                         GridColumn::text(QStringLiteral("recSubject"), QStringLiteral("记录摘要")),
                         GridColumn::text(QStringLiteral("howDo"), QStringLiteral("处理意见")),
                         GridColumn::check(QStringLiteral("isDone"), QStringLiteral("已处理")),
                         GridColumn::dateTime(QStringLiteral("nextTime"), QStringLiteral("下次联系时间")),
                         GridColumn::text(QStringLiteral("NextContent"), QStringLiteral("下次联系内容")),
                         GridColumn::text(QStringLiteral("recNo"), QStringLiteral("记录编号"))});
    // The three history lists share this key field. Edit and delete pass its value on, and
    // reloadHistory uses it to find a row again.
    m_trace->setKeyField(QStringLiteral("CHistoryID"));
    // Follow-ups not yet dealt with are the marked ones.
    m_trace->setMarked(
        [](const MarkedRowModel &m, int row) { return !DbValue::toBool(m.value(row, QStringLiteral("isDone"))); });
    m_notice->setColumns({GridColumn::text(QStringLiteral("whoDo"), QStringLiteral("提醒类型")),
                          GridColumn::date(QStringLiteral("nextTime"), QStringLiteral("公历日期")),
                          GridColumn::text(QStringLiteral("howDo"), QStringLiteral("提前几天提醒")),
                          GridColumn::text(QStringLiteral("recSubject"), QStringLiteral("提醒摘要")),
                          GridColumn::text(QStringLiteral("recContent"), QStringLiteral("提醒内容"))});
    m_notice->setKeyField(QStringLiteral("CHistoryID"));
    m_remark->setColumns({GridColumn::date(QStringLiteral("recTime"), QStringLiteral("日期")),
                          GridColumn::text(QStringLiteral("recSubject"), QStringLiteral("摘要")),
                          GridColumn::text(QStringLiteral("recContent"), QStringLiteral("备注")),
                          GridColumn::text(QStringLiteral("NextContent"), QStringLiteral("文件"))});
    m_remark->setKeyField(QStringLiteral("CHistoryID"));

    BB_appendComm = FormKit::button(editor, "BB_appendComm", QStringLiteral("添加跟踪记录"));
    BB_editComm = FormKit::button(editor, "BB_editComm", QStringLiteral("修改跟踪记录"));
    BB_deleteComm = FormKit::button(editor, "BB_deleteComm", QStringLiteral("删除跟踪记录"));
    btnAppNotice = FormKit::button(editor, "btnAppNotice", QStringLiteral("添加特别提醒"));
    btnEditNotice = FormKit::button(editor, "btnEditNotice", QStringLiteral("修改特别提醒"));
    btnDelNotice = FormKit::button(editor, "btnDelNotice", QStringLiteral("删除特别提醒"));
    btnAppRemark = FormKit::button(editor, "btnAppRemark", QStringLiteral("添加备忘记事"));
    btnEditRemark = FormKit::button(editor, "btnEditRemark", QStringLiteral("修改备忘记事"));
    btnDelRemark = FormKit::button(editor, "btnDelRemark", QStringLiteral("删除备忘记事"));
    // buildHistoryPage fills the grid pointer by reference, so the grid can get its object name
    // only after the call.
    tsTrace = buildHistoryPage("tsTrace", DBGE_slave, m_trace, {BB_appendComm, BB_editComm, BB_deleteComm});
    DBGE_slave->setObjectName(QStringLiteral("DBGE_slave"));
    tsNotice = buildHistoryPage("tsNotice", DBGE_Notice, m_notice, {btnAppNotice, btnEditNotice, btnDelNotice});
    DBGE_Notice->setObjectName(QStringLiteral("DBGE_Notice"));
    tsRemark = buildHistoryPage("tsRemark", DBGE_Remark, m_remark, {btnAppRemark, btnEditRemark, btnDelRemark});
    DBGE_Remark->setObjectName(QStringLiteral("DBGE_Remark"));
    buildSalePage();
    // The four tabs go in front of pages the editor already has. Later code finds them with
    // indexOf, so it does not depend on these positions.
    m_pages->insertTab(0, tsTrace, traceTitle());
    m_pages->insertTab(1, tsNotice, QStringLiteral("特别提醒"));
    m_pages->insertTab(2, tsRemark, QStringLiteral("备忘记事"));
    m_pages->insertTab(3, tsSaleList, QStringLiteral("销售明细"));
    buildCountPanel();

    connect(BB_appendComm, &QPushButton::clicked, this, &ContactHistoryTabs::addFollowUp);
    connect(BB_editComm, &QPushButton::clicked, this, &ContactHistoryTabs::editFollowUp);
    // The clicked index is dropped; the slot works on the grid's current row, as it does for the
    // button.
    connect(DBGE_slave, &QAbstractItemView::doubleClicked, this, &ContactHistoryTabs::editFollowUp);
    connect(BB_deleteComm, &QPushButton::clicked, this, [this] { deleteRow(Kind::Contact); });
    connect(btnAppNotice, &QPushButton::clicked, this, &ContactHistoryTabs::addNotice);
    connect(btnEditNotice, &QPushButton::clicked, this, &ContactHistoryTabs::editNotice);
    connect(DBGE_Notice, &QAbstractItemView::doubleClicked, this, &ContactHistoryTabs::editNotice);
    connect(btnDelNotice, &QPushButton::clicked, this, [this] { deleteRow(Kind::Notice); });
    connect(btnAppRemark, &QPushButton::clicked, this, &ContactHistoryTabs::addMemo);
    connect(btnEditRemark, &QPushButton::clicked, this, &ContactHistoryTabs::editMemo);
    connect(DBGE_Remark, &QAbstractItemView::doubleClicked, this, &ContactHistoryTabs::editMemo);
    connect(btnDelRemark, &QPushButton::clicked, this, [this] { deleteRow(Kind::Memo); });
    // The filter sees the editor's events before the editor does.
    editor->installEventFilter(this);
    clear();
}

bool ContactHistoryTabs::eventFilter(QObject *watched, QEvent *event)
{
    // Ctrl with a double-click on the editor opens the search window. A double-click that a child
    // widget accepts does not arrive here, so this works on the free areas of the dialog.
    if (watched == m_editor && event->type() == QEvent::MouseButtonDblClick
        && (static_cast<QMouseEvent *>(event)->modifiers() & Qt::ControlModifier)) {
        TFSearchPerson search(nullptr);
        search.exec();
        // Consumed, so the editor does not react to the same double-click.
        return true;
    }
    return QObject::eventFilter(watched, event);
}

// Builds one history tab: the grid takes the free height, with the buttons right-aligned below it.
// The new grid is handed back through the reference parameter.
QWidget *ContactHistoryTabs::buildHistoryPage(const char *name, GridView *&grid, RecordTableModel *model,
                                              std::initializer_list<QPushButton *> buttons)
{
    auto *page = new QWidget(m_pages);
    page->setObjectName(QLatin1String(name));
    auto *layout = new QVBoxLayout(page);
    grid = new GridView(page);
    grid->setRecordModel(model);
    layout->addWidget(grid, 1);
    auto *row = new QHBoxLayout;
    row->addStretch();
    for (QPushButton *b : buttons) {
        // As children of the page the buttons are greyed together with it when clear disables the
        // page.
        b->setParent(page);
        row->addWidget(b);
    }
    layout->addLayout(row);
    return page;
}

void ContactHistoryTabs::buildSalePage()
{
    tsSaleList = new QWidget(m_pages);
    tsSaleList->setObjectName(QStringLiteral("tsSaleList"));
    auto *layout = new QVBoxLayout(tsSaleList);
    auto *search = new QHBoxLayout;
    cbbE_name = FormKit::comboBox(tsSaleList, "cbbE_name");
    cbbE_name->setEditable(true);
    // Enter in this box starts a search; without NoInsert the typed text would also join the list
    // of bought products that showCustomer fills.
    cbbE_name->setInsertPolicy(QComboBox::NoInsert);
    E_No = FormKit::edit(tsSaleList, "E_No");
    btnSearch = FormKit::button(tsSaleList, "btnSearch", QStringLiteral("快速查找(&F)"));
    search->addWidget(new QLabel(QStringLiteral("产品名称"), tsSaleList));
    search->addWidget(cbbE_name, 1);
    search->addWidget(new QLabel(QStringLiteral("货号"), tsSaleList));
    search->addWidget(E_No, 1);
    search->addWidget(btnSearch);
    layout->addLayout(search);

    GridColumn amount = GridColumn::money(QStringLiteral("SaleSlaveAmount"), QStringLiteral("销售数量"));
    m_sales->setColumns({GridColumn::date(QStringLiteral("SaleDate"), QStringLiteral("销售日期")),
                         GridColumn::text(QStringLiteral("GoodsNo"), QStringLiteral("货号")),
                         GridColumn::text(QStringLiteral("GoodsName"), QStringLiteral("产品名称")),
                         GridColumn::text(QStringLiteral("StrDef1"), QStringLiteral("规格型号")),
                         amount.withSum(),
                         GridColumn::price(QStringLiteral("SaleSlavePrice"), QStringLiteral("销售价格")),
                         GridColumn::money(QStringLiteral("SaleSlaveDisCount"), QStringLiteral("折扣")),
                         GridColumn::money(QStringLiteral("SaleSlaveMoney"), QStringLiteral("销售金额")).withSum(),
                         GridColumn::date(QStringLiteral("SendDate"), QStringLiteral("付款日期"))});
    // Sale lines have a key of their own, apart from the CHistoryID of the history lists.
    m_sales->setKeyField(QStringLiteral("SaleSlaveID"));
    // Unpaid lines: no payment date yet.
    m_sales->setMarked([](const MarkedRowModel &m, int row) {
        // A null date reads as an empty string, so null and blank both count as no date.
        return m.value(row, QStringLiteral("SendDate")).toString().trimmed().isEmpty();
    });
    DBGE_list = new GridView(tsSaleList);
    DBGE_list->setObjectName(QStringLiteral("DBGE_list"));
    DBGE_list->setRecordModel(m_sales);
    layout->addWidget(DBGE_list, 1);
    m_saleFooter = new GridFooter(DBGE_list, tsSaleList);
    m_saleFooter->setCaption(QStringLiteral("合计"), QStringLiteral("GoodsName"));
    layout->addWidget(m_saleFooter);

    connect(btnSearch, &QPushButton::clicked, this, &ContactHistoryTabs::searchSales);
    // activated is sent for a choice by the user only, so refilling the list in showCustomer does
    // not start a search.
    connect(cbbE_name, &QComboBox::activated, this, &ContactHistoryTabs::searchSales);
    connect(E_No, &QLineEdit::returnPressed, this, &ContactHistoryTabs::searchSales);
    connect(cbbE_name->lineEdit(), &QLineEdit::returnPressed, this, &ContactHistoryTabs::searchSales);
}

// Five of the buttons start without a text because recount writes their captions together with the
// numbers. The panel is only created here as a child of the editor; it is not put into a layout of
// the editor.
void ContactHistoryTabs::buildCountPanel()
{
    m_countPanel = new QWidget(m_editor);
    m_countPanel->setObjectName(QStringLiteral("pnlCounts"));
    auto *layout = new QHBoxLayout(m_countPanel);
    layout->setContentsMargins(0, 0, 0, 0);
    SB_saleHis = FormKit::button(m_countPanel, "SB_saleHis", QString());
    SB_Sms = FormKit::button(m_countPanel, "SB_Sms", QString());
    SB_Recieve = FormKit::button(m_countPanel, "SB_Recieve", QString());
    SB_Email = FormKit::button(m_countPanel, "SB_Email", QString());
    SB_TelHis = FormKit::button(m_countPanel, "SB_TelHis", QString());
    BB_sms = FormKit::button(m_countPanel, "BB_sms", QStringLiteral("短信(&M)"));
    lbl_Email = FormKit::button(m_countPanel, "lbl_Email", QStringLiteral("邮箱"));
    lbl_Email->setFlat(true);
    for (QPushButton *b : {SB_saleHis, SB_Sms, SB_Recieve, SB_Email, SB_TelHis, BB_sms, lbl_Email}) {
        // Buttons in a QDialog are auto-default unless told otherwise, and Enter in an input box
        // could then press one of these.
        b->setAutoDefault(false);
        layout->addWidget(b);
    }
    layout->addStretch();
    // The old sales button shows only where the connection reports old sales; recount passes the
    // same flag to countsOf.
    SB_saleHis->setVisible(DM_ADOConn().hasOldSales());
    connect(SB_Email, &QPushButton::clicked, this, &ContactHistoryTabs::openSentMails);
    connect(SB_saleHis, &QPushButton::clicked, this, &ContactHistoryTabs::openOldSales);
    connect(SB_TelHis, &QPushButton::clicked, this, &ContactHistoryTabs::openCalls);
    // The opener is looked up at the click, not while the panel is built, so one registered later
    // is still found.
    connect(SB_Sms, &QPushButton::clicked, this, [this] { openSmsList(CustomerOpeners::instance().sentSmsOf, QStringLiteral("已发短信列表")); });
    connect(SB_Recieve, &QPushButton::clicked, this,
            [this] { openSmsList(CustomerOpeners::instance().receivedSmsOf, QStringLiteral("已收短信列表")); });
    connect(lbl_Email, &QPushButton::clicked, this, &ContactHistoryTabs::openMailComposer);
    connect(BB_sms, &QPushButton::clicked, this, &ContactHistoryTabs::openSmsComposer);
}

// Drops the customer with the rows and the tab counts, and greys the pages until showCustomer
// enables them again.
void ContactHistoryTabs::clear()
{
    m_customer = Customer();
    // The casts give the braced list a single element type; pointers to two different classes
    // would not compile here.
    for (RecordTableModel *model : {static_cast<RecordTableModel *>(m_trace), m_notice, m_remark,
                                    static_cast<RecordTableModel *>(m_sales)})
        model->setRows({}, {});
    cbbE_name->clear();
    for (QWidget *page : {tsTrace, tsNotice, tsRemark, tsSaleList})
        page->setEnabled(false);
    m_pages->setTabText(m_pages->indexOf(tsTrace), traceTitle());
    m_pages->setTabText(m_pages->indexOf(tsNotice), QStringLiteral("特别提醒"));
    m_pages->setTabText(m_pages->indexOf(tsRemark), QStringLiteral("备忘记事"));
    m_pages->setTabText(m_pages->indexOf(tsSaleList), QStringLiteral("销售明细"));
    // Comes after the customer is reset, since recount decides by m_customer what to show and
    // enable.
    recount();
}

// The flag is needed besides the greyed buttons, because a double-click in the grid reaches
// editFollowUp without a button. Nothing in this class's methods here lifts the lock.
void ContactHistoryTabs::lockContactRecords()
{
    m_contactRecordsLocked = true;
    // A widget disabled by its own call stays disabled when its parent is enabled, so showCustomer
    // does not undo this by enabling the page.
    for (QPushButton *b : {BB_appendComm, BB_editComm, BB_deleteComm})
        b->setEnabled(false);
}

// The customer is stored first, since the reloads, the sale search and the recount below take the
// id from m_customer.
void ContactHistoryTabs::showCustomer(const Customer &customer)
{
    m_customer = customer;
    for (QWidget *page : {tsTrace, tsNotice, tsRemark, tsSaleList})
        page->setEnabled(true);
    reloadHistory(Kind::Contact);
    reloadHistory(Kind::Notice);
    reloadHistory(Kind::Memo);
    QString error;
    // Refilling the list changes the text of the box: the first name added to an empty combo box
    // becomes current. Without putting the typed text back, searchSales would filter by that first
    // product.
    const QString typed = cbbE_name->currentText();
    cbbE_name->clear();
    cbbE_name->addItems(CustomerActivity::boughtGoodsNames(Database::connection(), customer.customId, &error));
    cbbE_name->setEditText(typed);
    searchSales();
    recount();
}

// Loads one history list for the current customer and, given a valid key, selects that record. A
// key is used because a row number may mean another record after the reload.
void ContactHistoryTabs::reloadHistory(Kind kind, const QVariant &locateKey)
{
    if (m_customer.customId < 0)
        return;
    RecordTableModel *model = kind == Kind::Contact ? static_cast<RecordTableModel *>(m_trace)
                              : kind == Kind::Notice ? m_notice
                                                     : m_remark;
    GridView *grid = kind == Kind::Contact ? DBGE_slave : kind == Kind::Notice ? DBGE_Notice : DBGE_Remark;
    const RecordTableModel::LoadResult loaded = model->load(Database::connection(), listStatement(kind), {m_customer.customId});
    // A failed load is reported but does not end the method; the caption then counts the rows the
    // model holds.
    if (!loaded)
        Prompt::error(m_editor, loaded.error, QStringLiteral("警告"));
    if (locateKey.isValid()) {
        const int row = model->rowOfKey(locateKey);
        // The record may be missing from the new list; the selection is then left alone.
        if (row >= 0)
            grid->selectRecordRow(row);
    }
    updateCaption(kind);
}

// The number comes from the model after loading, so the caption matches the rows in the grid.
void ContactHistoryTabs::updateCaption(Kind kind)
{
    switch (kind) {
    case Kind::Contact:
        m_pages->setTabText(m_pages->indexOf(tsTrace), counted(traceTitle(), m_trace->rowCount()));
        break;
    case Kind::Notice:
        m_pages->setTabText(m_pages->indexOf(tsNotice), counted(QStringLiteral("特别提醒"), m_notice->rowCount()));
        break;
    case Kind::Memo:
        m_pages->setTabText(m_pages->indexOf(tsRemark), counted(QStringLiteral("备忘记事"), m_remark->rowCount()));
        break;
    }
}

// The one path to the sale lines, used by the button, a choice in the list, Enter in either box
// and showCustomer. Both filters are read from the boxes at that moment, without outer blanks.
void ContactHistoryTabs::searchSales()
{
    if (m_customer.customId < 0)
        return;
    const CustomerActivity::Statement lines =
        CustomerActivity::saleLines(m_customer.customId, cbbE_name->currentText().trimmed(), E_No->text().trimmed());
    const RecordTableModel::LoadResult loaded = m_sales->load(Database::connection(), lines.sql, lines.args);
    if (!loaded)
        Prompt::error(m_editor, loaded.error, QStringLiteral("警告"));
    // After the load, so the totals belong to the lines now listed.
    m_saleFooter->refresh();
    m_pages->setTabText(m_pages->indexOf(tsSaleList), counted(QStringLiteral("销售明细"), m_sales->rowCount()));
}

// Writes the captions and enables the buttons in one place. Without a saved customer nothing is
// queried and the captions are made from default counts.
void ContactHistoryTabs::recount(bool roundOldTotal)
{
    const bool saved = m_customer.customId >= 0;
    CustomerActivity::Counts counts;
    if (saved) {
        const Fetched<CustomerActivity::Counts> read = CustomerActivity::countsOf(
            Database::connection(), m_customer.customId, m_customer.mobileNo, DM_ADOConn().hasOldSales(), roundOldTotal);
        if (read.isFailed())
            Prompt::error(m_editor, read.error(), QStringLiteral("警告"));
        // When the query fails the default counts stay, so the captions still get a complete text.
        counts = read.valueOr(counts);
    }
    // A count of 3 and a total of 120 read "销售记录(旧版)(3笔120元)".
    SB_saleHis->setText(QStringLiteral("销售记录(旧版)(") + counts.oldSaleCount + QStringLiteral("笔") + counts.oldSaleTotal
                        + QStringLiteral("元)"));
    SB_saleHis->setToolTip(QStringLiteral("销售记录一共") + counts.oldSaleCount + QStringLiteral("笔，总计")
                           + counts.oldSaleTotal + QStringLiteral("元"));
    SB_Sms->setText(QStringLiteral("已发短信(%1条)").arg(counts.smsSent));
    SB_Recieve->setText(QStringLiteral("已收短信(%1条)").arg(counts.smsReceived));
    SB_Email->setText(QStringLiteral("已发邮件(%1封)").arg(counts.emails));
    SB_TelHis->setText(QStringLiteral("来去电次数(%1次)").arg(counts.calls));
    // On only with a saved customer and a registered window, the same two conditions openOldSales
    // tests.
    SB_saleHis->setEnabled(saved && CustomerOpeners::instance().showOldSales);
    SB_TelHis->setEnabled(saved && CustomerOpeners::instance().callsOf);
    // Text messages are looked up by number, not by customer id, so a blank mobile number turns
    // both lists off.
    const bool mobile = saved && !m_customer.mobileNo.trimmed().isEmpty();
    SB_Sms->setEnabled(mobile && CustomerOpeners::instance().sentSmsOf);
    SB_Recieve->setEnabled(mobile && CustomerOpeners::instance().receivedSmsOf);
    SB_Email->setEnabled(saved);
    BB_sms->setEnabled(saved);
    // Stays on without a saved customer, because openMailComposer then tells the user what has to
    // be done first.
    lbl_Email->setEnabled(true);
}

// ---- contact records ----

void ContactHistoryTabs::addFollowUp()
{
    // An unsaved customer has no id to file the record under, and a lock forbids changes to
    // follow-ups.
    if (m_customer.customId < 0 || m_contactRecordsLocked)
        return;
    // Declared before the dialog and therefore destroyed after it, so it covers the whole time the
    // dialog is open. The other add and edit methods keep the same order.
    Lowered lowered(m_editor);
    TFEditHis his(m_editor);
    his.setWindowTitle(QStringLiteral("添加客户跟踪记录"));
    his.setCustomId(m_customer.customId);
    his.startNew();
    // The id of the new record lets the reload select it; a cancelled dialog leaves the list as it
    // is.
    if (his.exec() == TFEditHis::ResultSaved)
        reloadHistory(Kind::Contact, his.historyId());
}

void ContactHistoryTabs::editFollowUp()
{
    const int row = DBGE_slave->currentRecordRow();
    // A negative row means no record is current, as in an empty list.
    if (row < 0 || m_contactRecordsLocked)
        return;
    // Read before the dialog opens, and used twice: to load the record and to select it again
    // after saving.
    const QVariant key = m_trace->keyOf(row);
    Lowered lowered(m_editor);
    TFEditHis his(m_editor);
    his.setWindowTitle(QStringLiteral("修改客户跟踪记录"));
    // When the record cannot be loaded for editing, the dialog is not shown at all.
    if (!his.EditState(key.toInt()))
        return;
    if (his.exec() == TFEditHis::ResultSaved)
        reloadHistory(Kind::Contact, key);
}

void ContactHistoryTabs::addNotice()
{
    // Only follow-ups obey the lock; reminders and memos need just a saved customer.
    if (m_customer.customId < 0)
        return;
    Lowered lowered(m_editor);
    TFEditSNotice notice(m_editor);
    notice.setWindowTitle(QStringLiteral("添加特别提醒"));
    notice.setCustomId(m_customer.customId);
    notice.startNew();
    if (notice.exec() == TFEditSNotice::ResultSaved)
        reloadHistory(Kind::Notice, notice.historyId());
}

void ContactHistoryTabs::editNotice()
{
    const int row = DBGE_Notice->currentRecordRow();
    if (row < 0)
        return;
    // The key outlasts the reload, while the row number may move when the edited date changes the
    // order.
    const QVariant key = m_notice->keyOf(row);
    Lowered lowered(m_editor);
    TFEditSNotice notice(m_editor);
    notice.setWindowTitle(QStringLiteral("修改特别提醒"));
    if (!notice.EditState(key.toInt()))
        return;
    if (notice.exec() == TFEditSNotice::ResultSaved)
        reloadHistory(Kind::Notice, key);
}

void ContactHistoryTabs::addMemo()
{
    // Same steps as addNotice, with the memo dialog and the memo list.
    if (m_customer.customId < 0)
        return;
    Lowered lowered(m_editor);
    TFEditSRemark memo(m_editor);
    memo.setWindowTitle(QStringLiteral("添加备忘记事"));
    memo.setCustomId(m_customer.customId);
    memo.startNew();
    if (memo.exec() == TFEditSRemark::ResultSaved)
        reloadHistory(Kind::Memo, memo.historyId());
}

void ContactHistoryTabs::editMemo()
{
    const int row = DBGE_Remark->currentRecordRow();
    if (row < 0)
        return;
    const QVariant key = m_remark->keyOf(row);
    Lowered lowered(m_editor);
    TFEditSRemark memo(m_editor);
    memo.setWindowTitle(QStringLiteral("修改备忘记事"));
    // Stops before exec when the memo cannot be loaded, leaving the list untouched.
    if (!memo.EditState(key.toInt()))
        return;
    if (memo.exec() == TFEditSRemark::ResultSaved)
        reloadHistory(Kind::Memo, key);
}

// One deletion for the three history lists; the kind chooses the grid, and only follow-ups are
// subject to the lock.
void ContactHistoryTabs::deleteRow(Kind kind)
{
    if (kind == Kind::Contact && m_contactRecordsLocked)
        return;
    GridView *grid = kind == Kind::Contact ? DBGE_slave : kind == Kind::Notice ? DBGE_Notice : DBGE_Remark;
    grid->setFocus();
    const int row = grid->currentRecordRow();
    if (row < 0)
        return;
    if (Prompt::ask(m_editor, QStringLiteral("确定要删除所选记录吗？")) == Prompt::Yes) {
        // remove takes a list of keys; here it holds the single current record.
        const SqlResult removed = ContactHistory::remove(Database::connection(), {grid->recordModel()->keyOf(row).toInt()});
        if (!removed)
            Prompt::error(m_editor, removed.error, QStringLiteral("警告"));
        // Runs after a failure too, so the list shows what the database holds. No key is passed,
        // as the record to return to is the deleted one.
        reloadHistory(kind);
    }
}

// ---- windows of the count buttons ----

void ContactHistoryTabs::openSentMails()
{
    if (m_customer.customId < 0)
        return;
    // An opener that is not set means there is no such window to show. The button does not test
    // this, since recount enables it for any saved customer.
    const auto &open = CustomerOpeners::instance().sentMailsOf;
    if (!open)
        return;
    Lowered lowered(m_editor);
    open(m_editor, m_customer.customId, m_customer.name + QStringLiteral("已发邮件列表"));
}

void ContactHistoryTabs::openOldSales()
{
    const auto &open = CustomerOpeners::instance().showOldSales;
    if (m_customer.customId < 0 || !open)
        return;
    // Declared outside the block, as the result is still needed after lowered has ended.
    bool shown = false;
    {
        Lowered lowered(m_editor);
        shown = open(m_editor, m_customer.customId);
    }
    // Counted again only when the window reports that it was shown; true reaches countsOf as
    // roundOldTotal.
    if (shown)
        recount(true);
}

void ContactHistoryTabs::openCalls()
{
    const auto &open = CustomerOpeners::instance().callsOf;
    // Repeats the test recount uses for the button, so the call does not rely on the button's
    // state.
    if (m_customer.customId >= 0 && open)
        open(m_editor, m_customer.customId);
}

// Serves the sent and the received list, which differ only in the opener and in the end of the
// title. The number goes over without outer blanks.
void ContactHistoryTabs::openSmsList(const std::function<void(QWidget *, const QString &, const QString &)> &open,
                                      const QString &titleEnd)
{
    const QString mobile = m_customer.mobileNo.trimmed();
    if (m_customer.customId < 0 || mobile.isEmpty() || !open)
        return;
    Lowered lowered(m_editor);
    open(m_editor, mobile, m_customer.name + titleEnd);
}

void ContactHistoryTabs::openSmsComposer()
{
    // Unlike the message lists, the composer does not need a mobile number; an empty one is passed
    // on as it is.
    if (m_customer.customId < 0)
        return;
    const auto &compose = CustomerOpeners::instance().composeSms;
    if (!compose)
        return;
    toNormalWindow(m_editor);
    // The composer gets the number, a greeting that begins with the customer's name, and the
    // window title.
    compose(m_editor, {m_customer.mobileNo, m_customer.name + QStringLiteral("您好，"), QStringLiteral("发送短信")});
}

// The checks run from the customer's own data to the mail account, each ending the method. Only
// when they pass is the recipient queued and the window opened.
void ContactHistoryTabs::openMailComposer()
{
    if (m_customer.customId < 0) {
        Prompt::warn(m_editor, QStringLiteral("请先保存客户资料！"));
        return;
    }
    if (m_customer.email.trimmed().isEmpty()) {
        Prompt::warn(m_editor, QStringLiteral("请填写邮件地址！"));
        return;
    }
    const CustomerOpeners &openers = CustomerOpeners::instance();
    // Both openers are tested before the account check is called, so no account question appears
    // when there is no composer to follow it.
    if (!openers.checkMailAccount || !openers.composeGroupMail || !openers.checkMailAccount(m_editor))
        return;
    // composeGroupMail receives only the parent window, so the customer has to be in the queue
    // before it opens. If queuing fails, the editor keeps its window state.
    const SqlResult queued = CustomerActivity::queueMailRecipient(Database::connection(), m_customer.customId);
    if (!queued) {
        Prompt::error(m_editor, queued.error, QStringLiteral("警告"));
        return;
    }
    toNormalWindow(m_editor);
    openers.composeGroupMail(m_editor);
}

void ContactHistoryTabs::toNormalWindow(QDialog *editor)
{
    // Leaves a normal window alone, as changing a flag would hide it for nothing.
    if (!(editor->windowFlags() & Qt::WindowStaysOnTopHint))
        return;
    editor->setWindowFlag(Qt::WindowStaysOnTopHint, false);
    // Changing a window flag hides a visible window in Qt; without show the editor would vanish.
    editor->show();
}
