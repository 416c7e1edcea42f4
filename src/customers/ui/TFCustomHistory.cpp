/*
 * Pairs a pane of customers with a grid of contact records. The pane's signals drive the rest:
 * choosing a customer stores the id and name and loads that customer's records, while listing all
 * or meeting an empty category clears the current customer. m_customId and m_customName decide
 * where a new record goes. loadRecords runs a new statement and reloadRecords repeats the last one
 * after an edit; both work through the layout keeper and then refresh the menu commands. The
 * constructor has to build controls, menu and layout keeper before it fills the pane.
 */
#include "TFCustomHistory.h"

#include "HistoryGrids.h"
#include "RecordCustomersPane.h"
#include "common/AppPaths.h"
#include "core/Database.h"
#include "core/NoticeHook.h"
#include "core/ui/FormKit.h"
#include "core/ui/GridLayoutKeeper.h"
#include "core/ui/GridView.h"
#include "core/ui/Prompt.h"
#include "customers/CategoryTree.h"
#include "customers/ui/TFEditHis.h"
#include "customers/ui/TFEditPerson.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>

namespace {

using HistoryGrids::layoutSection;
using HistoryGrids::recordLayoutFile;
// Short local name for the column factory, used in the column tables below.
constexpr auto text = &HistoryGrids::textColumn;

} // namespace

TFCustomHistory::TFCustomHistory(QWidget *owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("TFCustomHistory"));
    setWindowTitle(QStringLiteral("客户交流记录"));
    resize(1000, 620);
    buildControls();
    buildMenu();

    // Must exist before showAll: the pane's signals are already connected and can reach
    // loadRecords, which uses m_layout. The menu is built earlier for the same reason, as
    // updateCommands touches its actions.
    m_layout = new GridLayoutKeeper(DBGEh_his, AppPaths::file(recordLayoutFile), layoutSection);
    m_customers->showAll();
    if (QFile::exists(AppPaths::file(recordLayoutFile)))
        m_layout->restore();
    // Marked after the first fill and the restore, so that what happened while opening does not
    // count as a change by the user.
    m_layout->markUnchanged();
    updateCommands();
}

TFCustomHistory::~TFCustomHistory() = default;

// Defined here because the header only forward-declares RecordsModel; converting the pointer to
// its base class needs the full type.
RecordTableModel *TFCustomHistory::recordModel() const
{
    return m_records;
}

void TFCustomHistory::buildControls()
{
    m_customers = new RecordCustomersPane(
        this, {text("nodeName", u"所属目录"), text("customType", u"客户类型"), text("CustomName", u"姓名"),
               text("CustomNo", u"客户编号"), text("CustomSex", u"性别"), text("CustomAge", u"年龄"),
               text("mobileNo", u"手机号码"), text("MobileType", u"号码类型"), text("ContactTel", u"联系电话"),
               text("ContactEmail", u"E-mail"), text("CustomMemo", u"备注"),
               GridColumn::date(QStringLiteral("beginDate"), QStringLiteral("入会开始日期")),
               GridColumn::date(QStringLiteral("endDate"), QStringLiteral("入会结束日期")),
               GridColumn::money(QStringLiteral("fee"), QStringLiteral("费用"))});
    // Grid and model belong to the pane; these members are shortcuts for the handlers and
    // accessors.
    DBGE_list = m_customers->grid();
    m_persons = m_customers->model();

    m_records = new HistoryGrids::RecordsModel(this);
    m_records->setColumns({GridColumn::date(QStringLiteral("recTime"), QStringLiteral("记录日期")),
                           text("CustomName", u"客户姓名"), text("CustomCompany", u"公司名称"),
                           text("recSubject", u"记录摘要"), text("whoDo", u"经手人"), text("howDo", u"处理意见"),
                           GridColumn::check(QStringLiteral("isDone"), QStringLiteral("已处理")),
                           text("recContent", u"记录内容"),
                           GridColumn::dateTime(QStringLiteral("nextTime"), QStringLiteral("下次联系时间")),
                           text("NextContent", u"下次联系内容"), text("ContactTel", u"联系电话"),
                           text("mobileNo", u"手机号码"), text("CustomNo", u"客户编号"), text("recNo", u"流水号")});
    DBGEh_his = new GridView(this);
    DBGEh_his->setObjectName(QStringLiteral("DBGEh_his"));
    DBGEh_his->setRecordModel(m_records);
    // Makes the grid emit customContextMenuRequested, which buildMenu connects to the popup.
    DBGEh_his->setContextMenuPolicy(Qt::CustomContextMenu);

    BB_allHis = FormKit::button(this, "BB_allHis", QStringLiteral("所有客户交流记录"));
    B_add = FormKit::button(this, "B_add", QStringLiteral("新增(&A)"));
    BB_edit = FormKit::button(this, "BB_edit", QStringLiteral("修改(&E)"));
    BB_delete = FormKit::button(this, "BB_delete", QStringLiteral("删除(&D)"));
    BitBtn1 = FormKit::button(this, "BitBtn1", QStringLiteral("关闭(&X)"));
    auto *legend = new QLabel(QStringLiteral("建议从客户资料窗口中添加客户交流记录"), this);
    legend->setStyleSheet(QStringLiteral("color: blue"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(legend);
    buttons->addStretch();
    for (QPushButton *button : {BB_allHis, B_add, BB_edit, BB_delete, BitBtn1}) {
        // Push buttons in a QDialog are auto-default unless told otherwise, so Enter could press
        // one of them.
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }

    auto *split = new QSplitter(this);
    split->addWidget(m_customers);
    split->addWidget(DBGEh_his);
    split->setStretchFactor(1, 2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(split, 1);
    layout->addLayout(buttons);

    // The customer is stored first because the statement is built from m_customId.
    connect(m_customers, &RecordCustomersPane::customerChosen, this, [this](int customId, const QString &name) {
        setCurrentCustomer(customId, name);
        loadRecords(HistorySearch::ofCustomer(m_customId));
    });
    // Forgets the current customer but leaves the record grid as it is; new records are refused
    // until a customer is chosen.
    connect(m_customers, &RecordCustomersPane::allListed, this, [this] { setCurrentCustomer(-1, QString()); });
    // Asks for customer -1 so that the records of the previous customer do not stay beside an
    // empty list. An absent id would mean something else: allRecords passes nullopt to list
    // everybody's records.
    connect(m_customers, &RecordCustomersPane::categoryEmpty, this, [this] {
        loadRecords(HistorySearch::ofCustomer(-1));
        setCurrentCustomer(-1, QString());
    });
    connect(BB_allHis, &QPushButton::clicked, this, &TFCustomHistory::allRecords);
    connect(B_add, &QPushButton::clicked, this, &TFCustomHistory::addRecord);
    connect(BB_edit, &QPushButton::clicked, this, &TFCustomHistory::editRecord);
    connect(BB_delete, &QPushButton::clicked, this, &TFCustomHistory::deleteRecords);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::close);
    connect(DBGEh_his, &QAbstractItemView::doubleClicked, this, &TFCustomHistory::editRecord);
    connect(DBGE_list, &QAbstractItemView::doubleClicked, this, &TFCustomHistory::viewCustomer);
}

void TFCustomHistory::buildMenu()
{
    PM_list = FormKit::menu(this, "PM_list");
    N_append = FormKit::action(PM_list, "N_append", QStringLiteral("新增(&A)"));
    N_edit = FormKit::action(PM_list, "N_edit", QStringLiteral("修改(&E)"));
    N_delete = FormKit::action(PM_list, "N_delete", QStringLiteral("删除(&D)"));
    N_clear = FormKit::action(PM_list, "N_clear", QStringLiteral("清空(&C)"));
    PM_list->addSeparator();
    N_sms = FormKit::action(PM_list, "N_sms", QStringLiteral("发短信(&S)"));
    connect(N_append, &QAction::triggered, this, &TFCustomHistory::addRecord);
    connect(N_edit, &QAction::triggered, this, &TFCustomHistory::editRecord);
    connect(N_delete, &QAction::triggered, this, &TFCustomHistory::deleteRecords);
    connect(N_clear, &QAction::triggered, this, &TFCustomHistory::clearRecords);
    connect(N_sms, &QAction::triggered, this, &TFCustomHistory::sendSms);
    // Enabled states are worked out again each time the menu opens, so they match the rows shown
    // at that moment.
    connect(PM_list, &QMenu::aboutToShow, this, &TFCustomHistory::updateCommands);
    // For a scroll area the requested position is in viewport coordinates, so it is mapped from
    // the viewport; mapping from the grid itself would shift the menu by the size of the headers.
    connect(DBGEh_his, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PM_list->popup(DBGEh_his->viewport()->mapToGlobal(at)); });
}

void TFCustomHistory::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    refreshNoticeWin();
}

void TFCustomHistory::setCurrentCustomer(int customId, const QString &name)
{
    m_customId = customId;
    m_customName = name;
}

// Replaces the listed records with those of a new statement. The column sort is cleared first,
// unlike in reloadRecords, which sets one. A failure is reported inside the callback, and the
// commands are refreshed either way.
void TFCustomHistory::loadRecords(const HistorySearch::Statement &statement)
{
    m_layout->keepAcross([&] {
        m_records->clearSort();
        const auto loaded = m_records->load(Database::connection(), statement.sql, statement.args);
        if (!loaded)
            Prompt::error(this, loaded.error);
    });
    updateCommands();
}

// Repeats the current statement and sorts by recTime, latest first. The row is a position, not a
// record, so after the new sort it may hold another record than before; the default -1 selects
// nothing.
void TFCustomHistory::reloadRecords(int row)
{
    m_layout->keepAcross([this] {
        const auto loaded = m_records->reload();
        if (!loaded)
            Prompt::error(this, loaded.error);
        m_records->sort(m_records->columnOfField(QStringLiteral("recTime")), Qt::DescendingOrder);
    });
    // Clamping keeps the position valid when the list has shrunk: row 4 of five records becomes
    // row 3 when four are left. The row count is tested first because an empty list would give
    // clamp an upper bound of -1, below its lower bound.
    if (row >= 0 && m_records->rowCount() > 0)
        DBGEh_his->selectRecordRow(std::clamp(row, 0, m_records->rowCount() - 1));
    updateCommands();
}

void TFCustomHistory::chooseCategory(int classId)
{
    m_customers->chooseCategory(classId);
}
// Lists the records of all customers, then takes the current customer from the pane again, so a
// new record goes to the one highlighted there.
void TFCustomHistory::allRecords()
{
    loadRecords(HistorySearch::ofCustomer(std::nullopt));
    setCurrentCustomer(m_customers->currentCustomId(), m_customers->currentName());
}

// Refuses only when the id is -1 and the name is empty, the state setCurrentCustomer leaves when
// no customer is chosen. The id is set before startNew, and the reload after a save does not
// restore a position.
void TFCustomHistory::addRecord()
{
    if (m_customId == -1 && m_customName.isEmpty()) {
        Prompt::warn(this, QStringLiteral("请从左边列表中选择客户姓名。"));
        return;
    }
    TFEditHis his;
    his.setWindowTitle(QStringLiteral("编辑客户交流记录"));
    his.setCustomId(m_customId);
    his.startNew();
    if (his.exec() == TFEditHis::ResultSaved)
        reloadRecords();
}

// Serves the button, the menu and a double click. It checks for a current row itself because
// updateCommands switches only the menu actions, not the buttons.
void TFCustomHistory::editRecord()
{
    const int row = DBGEh_his->currentRecordRow();
    if (row < 0)
        return;
    TFEditHis his;
    his.setWindowTitle(QStringLiteral("客户交流记录编辑"));
    if (!his.EditState(m_records->keyOf(row).toInt()))
        return;
    if (his.exec() == TFEditHis::ResultSaved)
        reloadRecords(row);
}

void TFCustomHistory::deleteRecords()
{
    // The current row is read before the reload starts, and reloadRecords fits it to what remains.
    if (HistoryGrids::deleteSelected(this, DBGEh_his))
        reloadRecords(DBGEh_his->currentRecordRow());
}

// Selects the listed rows and takes the ordinary delete path, so it reaches the records now in the
// grid, not the whole table.
void TFCustomHistory::clearRecords()
{
    DBGEh_his->selectAll();
    deleteRecords();
}

// Works from the customer grid on the left although the menu opens over the records. At most one
// row is passed, the current customer; with none the list is empty.
void TFCustomHistory::sendSms()
{
    QList<int> rows;
    if (DBGE_list->currentRecordRow() >= 0)
        rows << DBGE_list->currentRecordRow();
    HistoryGrids::sendSms(nullptr, m_persons, rows);
}

// Opens the customer for reading only: setViewOnly comes after EditState has accepted the id and
// before the editor is executed.
void TFCustomHistory::viewCustomer()
{
    const int row = DBGE_list->currentRecordRow();
    if (row < 0)
        return;
    TFEditPerson editor(nullptr);
    editor.setWindowTitle(QStringLiteral("人员信息编辑"));
    if (!editor.EditState(m_persons->value(row, QStringLiteral("CustomId")).toString()))
        return;
    editor.setViewOnly();
    editor.exec();
}

// Only the actions that need a record are switched. Adding depends on the chosen customer instead,
// which addRecord checks for itself.
void TFCustomHistory::updateCommands()
{
    const bool rows = m_records->rowCount() > 0;
    for (QAction *action : {N_edit, N_delete, N_clear})
        action->setEnabled(rows);
}

// Asks about the layout while the dialog is still open, so the prompt has a visible parent.
// Closing through the button or the window frame also ends here, because QDialog turns a close
// into a reject.
void TFCustomHistory::done(int result)
{
    m_layout->askToSave(this);
    QDialog::done(result);
}
