/*
 * Searches the contact records of customers and shows them in one of two grids, by record date or
 * by reminder date. The selected radio button decides which grid, model and layout keeper are in
 * use. A search reads the boxes into filters, builds a statement and passes through openStatement
 * to loadShown, which also empties the other view and refreshes the count and the menu. Edits and
 * deletions return to loadShown with a reread of the current statement, and done offers to save
 * changed column layouts.
 */
#include "TFSearchHistory.h"

#include "HistoryGrids.h"
#include "common/AppPaths.h"
#include "common/Clock.h"
#include "core/Database.h"
#include "core/NoticeHook.h"
#include "core/Sql.h"
#include "core/ui/DateRangeButtons.h"
#include "core/ui/FormKit.h"
#include "core/ui/GridLayoutKeeper.h"
#include "core/ui/GridPrinter.h"
#include "core/ui/GridView.h"
#include "core/ui/OptionalDateEdit.h"
#include "core/ui/Prompt.h"
#include "core/ui/RightsApplier.h"
#include "customers/ui/CustomerGrid.h"
#include "customers/ui/CustomerOpeners.h"
#include "customers/ui/TFEditHis.h"
#include "customers/ui/WifiPhoneAccess.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

using HistoryGrids::layoutSection;
using HistoryGrids::recordLayoutFile;
// A function pointer gives the column helper a short local name, which a using declaration could
// not do.
constexpr auto text = &HistoryGrids::textColumn;
using HistoryGrids::reminderLayoutFile;

} // namespace

TFSearchHistory::TFSearchHistory(QWidget *owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("TFSearchHistory"));
    setWindowTitle(QStringLiteral("客户交流记录查询"));
    resize(1000, 640);
    buildControls();
    buildMenu();

    // Both keepers need their grids to exist and are themselves used by loadShown, so they are
    // made after buildControls and before the first statement is opened.
    m_recordLayout = new GridLayoutKeeper(DBGEh_his, AppPaths::file(recordLayoutFile), layoutSection);
    m_reminderLayout = new GridLayoutKeeper(DBGE_NoticeList, AppPaths::file(reminderLayoutFile), layoutSection);
    // Empty filters fill the window at once. The view named here has to agree with the radio
    // button checked in buildControls, because loadShown chooses the grid by that button.
    openStatement(HistorySearch::build({}, HistorySearch::View::Records));
    // Before a layout has been saved there is no file, and the grid keeps the columns as they were
    // set up.
    if (QFile::exists(AppPaths::file(recordLayoutFile)))
        m_recordLayout->restore();
    if (QFile::exists(AppPaths::file(reminderLayoutFile)))
        m_reminderLayout->restore();
    // Keeps the reminder view's hidden next-contact column hidden whatever a layout said.
    DBGE_NoticeList->setColumnHidden(m_reminders->columnOfField(QStringLiteral("nextTime")), true);
    // Loading, restoring and hiding a column can themselves look like layout changes. Resetting
    // the marks here makes done ask only about what changes from now on.
    m_recordLayout->markUnchanged();
    m_reminderLayout->markUnchanged();
    RightsApplier::apply(this);
    updateCommands();
}

TFSearchHistory::~TFSearchHistory() = default;

void TFSearchHistory::buildControls()
{
    // Takes the member pointer by reference, so one call both fills the member and returns the box
    // for the grid cell. The event filter makes Enter in the box start a search.
    const auto box = [this](QLineEdit *&edit, const char *name) {
        edit = FormKit::edit(this, name);
        edit->installEventFilter(this);
        return edit;
    };
    auto *filters = new QGridLayout;
    // Each logical column takes two grid columns: cell(1, 2, ...) puts the label in column 4 and
    // the box in column 5.
    const auto cell = [&](int row, int column, const char16_t *label, QWidget *field) {
        filters->addWidget(new QLabel(QString::fromUtf16(label), this), row, column * 2);
        filters->addWidget(field, row, column * 2 + 1);
    };
    cell(0, 0, u"提醒内容", box(edtNotice, "edtNotice"));
    cell(0, 1, u"公司名称", box(E_CustomCompany, "E_CustomCompany"));
    cell(0, 2, u"客户姓名", box(E_customName, "E_customName"));
    cell(0, 3, u"记录摘要", box(E_subject, "E_subject"));
    cell(1, 0, u"省份", box(E_customProvince, "E_customProvince"));
    cell(1, 1, u"单位地址", box(E_companyAddress, "E_companyAddress"));
    cell(1, 2, u"城市", box(E_customCity, "E_customCity"));
    cell(1, 3, u"经手人", box(E_whoDo, "E_whoDo"));
    cell(2, 0, u"处理意见", box(E_howDo, "E_howDo"));
    cell(2, 1, u"手机或电话", box(E_mobileNo, "E_mobileNo"));

    lblDateType = new QLabel(QStringLiteral("记录日期自"), this);
    lblDateType->setObjectName(QStringLiteral("lblDateType"));
    DTPicker_Begin = new OptionalDateEdit(this);
    DTPicker_Begin->setObjectName(QStringLiteral("DTPicker_Begin"));
    DTPicker_End = new OptionalDateEdit(this);
    DTPicker_End->setObjectName(QStringLiteral("DTPicker_End"));
    auto *dates = new QHBoxLayout;
    dates->addWidget(lblDateType);
    dates->addWidget(DTPicker_Begin);
    dates->addWidget(new QLabel(QStringLiteral("至"), this));
    dates->addWidget(DTPicker_End);

    // The period buttons work on the two date edits, so those must be created first.
    m_periods = new DateRangeButtons(DTPicker_Begin, DTPicker_End, this);
    using P = DateRanges::Period;
    m_periods->add(P::Today, "SB_Today");
    m_periods->add(P::ThisWeek, "SB_Week");
    m_periods->add(P::LastWeek, "SB_PreWeek");
    m_periods->add(P::ThisMonth, "SB_Month");
    m_periods->add(P::LastMonth, "SB_PreMonth");
    m_periods->add(P::ThisYear, "SB_ThisYear", QStringLiteral("今年"));
    SpeedButton1 = m_periods->add(P::Tomorrow, "SpeedButton1");
    SpeedButton2 = m_periods->add(P::NextWeek, "SpeedButton2");
    SpeedButton3 = m_periods->add(P::NextMonth, "SpeedButton3");
    SpeedButton4 = new QToolButton(this);
    SpeedButton4->setObjectName(QStringLiteral("SpeedButton4"));
    SpeedButton4->setText(QStringLiteral("明天及以后"));
    SpeedButton4->setAutoRaise(true);
    connect(m_periods, &DateRangeButtons::applied, this, &TFSearchHistory::search);
    connect(SpeedButton4, &QToolButton::clicked, this, &TFSearchHistory::fromTomorrowOn);
    // These ranges lie in the future and are offered for reminders only. The window starts in the
    // record view; switchView turns them on and off.
    for (QToolButton *button : {SpeedButton1, SpeedButton2, SpeedButton3, SpeedButton4})
        button->setEnabled(false);
    dates->addWidget(m_periods);
    dates->addWidget(SpeedButton4);
    dates->addStretch();

    rbLoginList = new QRadioButton(QStringLiteral("按记录日期显示"), this);
    rbLoginList->setObjectName(QStringLiteral("rbLoginList"));
    rbLoginList->setChecked(true);
    rbNoticeList = new QRadioButton(QStringLiteral("按提醒日期显示"), this);
    rbNoticeList->setObjectName(QStringLiteral("rbNoticeList"));
    // clicked fires once for a user's choice. toggled would fire for the button going off as well
    // as the one going on and so load the list twice.
    connect(rbLoginList, &QRadioButton::clicked, this, &TFSearchHistory::switchView);
    connect(rbNoticeList, &QRadioButton::clicked, this, &TFSearchHistory::switchView);

    BB_find = FormKit::button(this, "BB_find", QStringLiteral("查询"));
    BB_find->setDefault(true);
    BB_clearQuery = FormKit::button(this, "BB_clearQuery", QStringLiteral("清空"));
    BB_clearQuery->setAutoDefault(false);
    // The last filter row holds only two boxes, in columns 0 to 3; the radio buttons and query
    // buttons use the space from column 4 on.
    filters->addWidget(rbLoginList, 2, 4, 1, 2);
    filters->addWidget(rbNoticeList, 2, 6);
    auto *queryButtons = new QHBoxLayout;
    queryButtons->addWidget(BB_find);
    queryButtons->addWidget(BB_clearQuery);
    filters->addLayout(queryButtons, 2, 7);
    connect(BB_find, &QPushButton::clicked, this, &TFSearchHistory::search);
    connect(BB_clearQuery, &QPushButton::clicked, this, &TFSearchHistory::clearQuery);

    m_records = new HistoryGrids::RecordsModel(this);
    m_records->setColumns({GridColumn::date(QStringLiteral("recTime"), QStringLiteral("记录日期")),
                           text("CustomName", u"客户姓名"), text("CustomCompany", u"公司名称"),
                           text("mobileNo", u"手机号码"), text("ContactTel", u"联系电话"),
                           text("recSubject", u"记录摘要"), text("whoDo", u"经手人"), text("howDo", u"处理意见"),
                           GridColumn::check(QStringLiteral("isDone"), QStringLiteral("已处理")),
                           text("recContent", u"记录内容"),
                           GridColumn::dateTime(QStringLiteral("nextTime"), QStringLiteral("下次联系时间")),
                           text("NextContent", u"下次联系内容"), text("CustomNo", u"客户编号"),
                           text("CompanyAddress", u"单位地址"), text("CustomProvince", u"省份"),
                           text("CustomCity", u"城市")});
    m_records->setUnrepeatedField(QStringLiteral("recTime"));
    m_reminders = new HistoryGrids::RecordsModel(this);
    m_reminders->setColumns({text("THEDT", u"提醒日期"), text("THETM", u"提醒时间"),
                             GridColumn::dateTime(QStringLiteral("nextTime"), QStringLiteral("下次联系时间")),
                             text("NextContent", u"提醒内容"), text("CustomName", u"客户姓名"),
                             text("CustomCompany", u"公司名称"), text("mobileNo", u"手机号码"),
                             text("ContactTel", u"联系电话"), text("recSubject", u"上次记录摘要"),
                             text("howDo", u"上次处理意见"), text("whoDo", u"经手人"),
                             GridColumn::check(QStringLiteral("isDone"), QStringLiteral("已处理")),
                             GridColumn::date(QStringLiteral("recTime"), QStringLiteral("记录日期")),
                             text("CustomNo", u"客户编号"), text("CompanyAddress", u"单位地址"),
                             text("CustomProvince", u"省份"), text("CustomCity", u"城市")});
    m_reminders->setUnrepeatedField(QStringLiteral("THEDT"));

    DBGEh_his = new GridView(this);
    DBGEh_his->setObjectName(QStringLiteral("DBGEh_his"));
    DBGEh_his->setRecordModel(m_records);
    DBGE_NoticeList = new GridView(this);
    DBGE_NoticeList->setObjectName(QStringLiteral("DBGE_NoticeList"));
    DBGE_NoticeList->setRecordModel(m_reminders);
    // Hidden from view only: the upload to a phone still reads nextTime from this model by its
    // field name.
    DBGE_NoticeList->setColumnHidden(m_reminders->columnOfField(QStringLiteral("nextTime")), true);
    // Just one grid is visible at a time, and it has to match the radio button checked at the
    // start.
    DBGE_NoticeList->hide();
    for (GridView *grid : {DBGEh_his, DBGE_NoticeList}) {
        // With this policy a right-click is reported as a signal, which buildMenu connects to the
        // shared menu.
        grid->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(grid, &QAbstractItemView::doubleClicked, this, &TFSearchHistory::editRecord);
    }

    E_recCount = FormKit::edit(this, "E_recCount");
    E_recCount->setReadOnly(true);
    BB_edit = FormKit::button(this, "BB_edit", QStringLiteral("修改(&E)"));
    BB_delete = FormKit::button(this, "BB_delete", QStringLiteral("删除(&D)"));
    BB_report = FormKit::button(this, "BB_report", QStringLiteral("导出(&E)"));
    BB_print = FormKit::button(this, "BB_print", QStringLiteral("打印(&P)"));
    BitBtn1 = FormKit::button(this, "BitBtn1", QStringLiteral("关闭(&X)"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(new QLabel(QStringLiteral("总共记录数："), this));
    buttons->addWidget(E_recCount);
    buttons->addStretch();
    for (QPushButton *button : {BB_edit, BB_delete, BB_report, BB_print, BitBtn1}) {
        // Push buttons in a dialog can become the default when focused. Switching that off keeps
        // Enter from setting off a deletion or an export by way of the default button.
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    connect(BB_edit, &QPushButton::clicked, this, &TFSearchHistory::editRecord);
    connect(BB_delete, &QPushButton::clicked, this, &TFSearchHistory::deleteRecords);
    connect(BB_report, &QPushButton::clicked, this, &TFSearchHistory::exportRecords);
    connect(BB_print, &QPushButton::clicked, this, &TFSearchHistory::printRecords);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::close);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addLayout(dates);
    layout->addWidget(DBGEh_his, 1);
    layout->addWidget(DBGE_NoticeList, 1);
    layout->addLayout(buttons);
}

void TFSearchHistory::buildMenu()
{
    PM_list = FormKit::menu(this, "PM_list");
    N_edit = FormKit::action(PM_list, "N_edit", QStringLiteral("修改(&E)"));
    N_delete = FormKit::action(PM_list, "N_delete", QStringLiteral("删除(&D)"));
    N_clear = FormKit::action(PM_list, "N_clear", QStringLiteral("清空(&C)"));
    PM_list->addSeparator();
    N_sms = FormKit::action(PM_list, "N_sms", QStringLiteral("发短信(&S)"));
    N_UpWifi = FormKit::action(PM_list, "N_UpWifi", QStringLiteral("上传到手机(Wifi)"));
    // Looked at once, while the window is being built: an upload function registered later does
    // not enable the entry of a window that already exists.
    N_UpWifi->setEnabled(bool(CustomerOpeners::instance().uploadCalendarEvent));
    connect(N_edit, &QAction::triggered, this, &TFSearchHistory::editRecord);
    connect(N_delete, &QAction::triggered, this, &TFSearchHistory::deleteRecords);
    connect(N_clear, &QAction::triggered, this, &TFSearchHistory::clearRecords);
    connect(N_sms, &QAction::triggered, this, &TFSearchHistory::sendSms);
    connect(N_UpWifi, &QAction::triggered, this, &TFSearchHistory::N_UpWifiClick);
    // The entries are brought up to date each time the menu is about to open.
    connect(PM_list, &QMenu::aboutToShow, this, &TFSearchHistory::updateCommands);
    // Both grids share one menu. The position arrives in viewport coordinates, so it is mapped
    // through the viewport of the grid that was clicked.
    for (GridView *grid : {DBGEh_his, DBGE_NoticeList})
        connect(grid, &QWidget::customContextMenuRequested, this,
                [this, grid](const QPoint &at) { PM_list->popup(grid->viewport()->mapToGlobal(at)); });
}

void TFSearchHistory::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    refreshNoticeWin();
}

bool TFSearchHistory::eventFilter(QObject *watched, QEvent *event)
{
    // Only line edits are concerned; other keys and other objects go on to the base class.
    if (event->type() == QEvent::KeyPress && qobject_cast<QLineEdit *>(watched)) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            search();
            // Returning true consumes the key. Otherwise it would reach the dialog too, where the
            // default button could run the same search a second time.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// The radio button is the only record of the current view; the grid, the model, the keeper and the
// statement are all chosen through it.
bool TFSearchHistory::isReminderView() const
{
    return rbNoticeList->isChecked();
}

GridView *TFSearchHistory::shownGrid() const
{
    return isReminderView() ? DBGE_NoticeList : DBGEh_his;
}

RecordTableModel *TFSearchHistory::listModel() const
{
    return shownGrid()->recordModel();
}

HistorySearch::Filters TFSearchHistory::readFilters() const
{
    HistorySearch::Filters f;
    f.notice = edtNotice->text();
    f.company = E_CustomCompany->text();
    f.name = E_customName->text();
    f.subject = E_subject->text();
    f.province = E_customProvince->text();
    f.address = E_companyAddress->text();
    f.city = E_customCity->text();
    f.whoDo = E_whoDo->text();
    f.howDo = E_howDo->text();
    f.phone = E_mobileNo->text();
    // A date is copied only when its picker holds one, so an open start or end leaves that filter
    // member untouched.
    if (!DTPicker_Begin->isEmpty())
        f.from = DTPicker_Begin->value();
    if (!DTPicker_End->isEmpty())
        f.to = DTPicker_End->value();
    return f;
}

void TFSearchHistory::search()
{
    openStatement(HistorySearch::build(readFilters(), isReminderView() ? HistorySearch::View::Reminders
                                                              : HistorySearch::View::Records));
}

void TFSearchHistory::searchPeriod(const QDate &first, const QDate &last)
{
    DTPicker_Begin->setValue(first);
    DTPicker_End->setValue(last);
    // Goes through the button, so a disabled query button also blocks this search. The view that
    // is already selected is kept.
    BB_find->click();
}

// Each change of rows in the shown view goes through here. The callback fills the model and
// returns false on failure, in which case the model's last error is shown.
void TFSearchHistory::loadShown(const std::function<bool(RecordTableModel *)> &load)
{
    GridLayoutKeeper *keeper = isReminderView() ? m_reminderLayout : m_recordLayout;
    // The rows are replaced inside the keeper's call, so that the column layout is carried over
    // the model's reset.
    keeper->keepAcross([&] {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const bool ok = load(listModel());
        // The cursor is restored before a possible error box, which would otherwise appear under
        // the wait cursor.
        QApplication::restoreOverrideCursor();
        if (!ok)
            Prompt::error(this, listModel()->lastError());
    });
    // The other view's rows are not kept: it reads its own when it shows.
    RecordTableModel *other = isReminderView() ? static_cast<RecordTableModel *>(m_records) : m_reminders;
    // A view that is already empty is left alone, which spares it a needless reset.
    if (other->rowCount() > 0) {
        GridLayoutKeeper *otherKeeper = isReminderView() ? m_recordLayout : m_reminderLayout;
        // The field names are passed back in with an empty row list, so the model loses its rows
        // but not its fields.
        otherKeeper->keepAcross([other] { other->setRows(other->fieldNames(), {}); });
    }
    // Counted after the load, so the number belongs to the rows on screen; a search without
    // matches shows 0.
    E_recCount->setText(QString::number(listModel()->rowCount()));
    // The first row current but not selected: a deletion takes selected rows only.
    if (listModel()->rowCount() > 0 && shownGrid()->currentRecordRow() < 0)
        shownGrid()->selectionModel()->setCurrentIndex(listModel()->index(0, 0), QItemSelectionModel::NoUpdate);
    updateCommands();
}

void TFSearchHistory::openStatement(const HistorySearch::Statement &statement)
{
    m_statement = statement;
    // Capturing the statement by reference is fine because loadShown runs the callback before it
    // returns.
    loadShown([&statement, this](RecordTableModel *model) {
        // A sort left from an earlier list is dropped together with its header arrow, so the new
        // rows appear in the order the statement gives them.
        model->clearSort();
        shownGrid()->horizontalHeader()->setSortIndicatorShown(false);
        return bool(model->load(Database::connection(), statement.sql, statement.args));
    });
}

// The typed filters and dates stay when the view changes and are applied again in the new view.
// The caption changes with it, since the same two dates then mean reminder dates instead of record
// dates.
void TFSearchHistory::switchView()
{
    const bool reminders = isReminderView();
    lblDateType->setText(reminders ? QStringLiteral("提醒日期自") : QStringLiteral("记录日期自"));
    DBGEh_his->setVisible(!reminders);
    DBGE_NoticeList->setVisible(reminders);
    for (QToolButton *button : {SpeedButton1, SpeedButton2, SpeedButton3, SpeedButton4})
        button->setEnabled(reminders);
    // Needed because loadShown empties the view that is not shown: without a new search the grid
    // coming into view would have no rows.
    search();
}

// Resets the inputs only; the rows on screen stay until the next search. The view choice is not
// touched either.
void TFSearchHistory::clearQuery()
{
    for (QLineEdit *edit : {edtNotice, E_CustomCompany, E_customName, E_subject, E_customProvince, E_companyAddress,
                            E_customCity, E_whoDo, E_howDo, E_mobileNo})
        edit->clear();
    DTPicker_Begin->clear();
    DTPicker_End->clear();
}

void TFSearchHistory::fromTomorrowOn()
{
    // If today is 10 March, the range starts on 11 March and has no end.
    DTPicker_Begin->setValue(Clock::today().addDays(1));
    DTPicker_End->clear(); // unticked: no end
    search();
}

// After a change the rows read again newest registration first, in either view, until the next
// search.
static bool reloadByRegistration(GridView *grid, int row)
{
    RecordTableModel *model = grid->recordModel();
    // A failed reread returns before sorting and selecting, and loadShown then reports the model's
    // error.
    if (!model->reload())
        return false;
    model->sort(model->columnOfField(QStringLiteral("recTime")), Qt::DescendingOrder);
    // The row is a position, not a record: after the sort it may hold a different one. With row 4
    // of five rows and one deleted, the clamp gives 3; a row of -1 becomes 0. An empty list has to
    // be excluded first, because the upper limit would be -1, below the lower one.
    if (model->rowCount() > 0)
        grid->selectRecordRow(std::clamp(row, 0, model->rowCount() - 1));
    return true;
}

void TFSearchHistory::editRecord()
{
    GridView *grid = shownGrid();
    // Remembered before the editor opens, since the reread replaces the rows and the current row
    // with them.
    const int row = grid->currentRecordRow();
    if (row < 0)
        return;
    TFEditHis his;
    his.setWindowTitle(QStringLiteral("客户交流记录编辑"));
    // The model's key for the row is the record number the editor loads by; if loading fails, the
    // editor is not shown.
    if (!his.EditState(listModel()->keyOf(row).toInt()))
        return;
    // Any other way of leaving the editor keeps the list as it is, without a reread.
    if (his.exec() != TFEditHis::ResultSaved)
        return;
    // The callback ignores the model it is given because the grid it captured leads to the same
    // one.
    loadShown([grid, row](RecordTableModel *) { return reloadByRegistration(grid, row); });
}

void TFSearchHistory::deleteRecords()
{
    GridView *grid = shownGrid();
    // False means there is nothing to reread, so the list and the current row stay as they are.
    if (!HistoryGrids::deleteSelected(this, grid))
        return;
    // Read after the deletion, so this is the place the grid is left at. It may be -1, which the
    // reread turns into the first row.
    const int row = grid->currentRecordRow();
    loadShown([grid, row](RecordTableModel *) { return reloadByRegistration(grid, row); });
}

// Selects the whole shown list and takes the ordinary deletion path. It covers the rows found by
// the last search, not every record in the database.
void TFSearchHistory::clearRecords()
{
    shownGrid()->selectAll();
    deleteRecords();
}

void TFSearchHistory::sendSms()
{
    GridView *grid = shownGrid();
    QList<int> rows = grid->rowsToActOn();
    HistoryGrids::sendSms(nullptr, listModel(), rows);
}

// Turns the current record's next contact into a calendar event on a phone. The checks run from
// the connection to the record's contents, and each failing one ends the action before anything is
// uploaded.
void TFSearchHistory::N_UpWifiClick()
{
    GridView *grid = shownGrid();
    grid->setFocus();
    const int row = grid->currentRecordRow();
    if (row < 0)
        return;
    if (!WifiPhoneAccess::prepare(this))
        return;
    if (!WifiPhoneAccess::linked()) {
        Prompt::warn(this, QStringLiteral("没有手机通过wifi连接到PC。"));
        return;
    }
    const QString phone = choosePhone();
    // An empty name covers both a phone list that is empty by now and a choice that was not made.
    if (phone.isEmpty()) {
        Prompt::warn(this, QStringLiteral("请选择上传的手机。"));
        return;
    }
    const RecordTableModel *rows = listModel();
    const QDateTime next = DbValue::toDateTime(rows->value(row, QStringLiteral("nextTime")));
    const QString nextContent = rows->value(row, QStringLiteral("NextContent")).toString();
    // The event is placed at the next contact time and titled with the next contact text, so a
    // record lacking either cannot be uploaded.
    if (!next.isValid()) {
        Prompt::warn(this, QStringLiteral("您没有填写下次联系日期，无法上传。"));
        return;
    }
    if (nextContent.isEmpty()) {
        Prompt::warn(this, QStringLiteral("您没有填写下次联系内容，无法上传。"));
        return;
    }
    // The last contact's date, subject and content go into the event's description, together with
    // the customer found by CustomId.
    const QString description = WifiPhoneAccess::describeRecord(
        this, rows->value(row, QStringLiteral("CustomId")).toInt(), DbValue::toDate(rows->value(row, QStringLiteral("recTime"))),
        rows->value(row, QStringLiteral("recSubject")).toString(), rows->value(row, QStringLiteral("recContent")).toString());
    QString error;
    if (WifiPhoneAccess::uploadEvent(phone, nextContent, description, next, error))
        Prompt::info(this, QStringLiteral("上传到手机完成。"));
    else
        Prompt::warn(this, QStringLiteral("上传到手机出错：") + error);
}

QString TFSearchHistory::choosePhone()
{
    const QStringList names = WifiPhoneAccess::online();
    // With one phone there is no question to ask. For an empty list value(0) returns an empty
    // string instead of failing.
    if (names.size() <= 1)
        return names.value(0);
    const auto &choose = CustomerOpeners::instance().chooseWifiPhone;
    // The chooser is an optional function. If it is not set and two phones are online, the result
    // is empty and the caller asks for a phone to be selected.
    return choose ? choose(this, names) : QString();
}

void TFSearchHistory::exportRecords()
{
    // The record grid's columns in either view.
    CustomerGrid::exportRows(this, DBGEh_his, listModel());
}

void TFSearchHistory::printRecords()
{
    // The rows come from the shown view but the columns from the record grid, so hiding a column
    // there also removes it from a printed reminder list.
    GridPrinter::preview(this, *listModel(), DBGEh_his->shownColumns(), QStringLiteral("客户交流记录"));
}

// Runs after each load and before the menu opens. Only menu entries are switched here; the edit
// button stays enabled, and editRecord returns when no row is current.
void TFSearchHistory::updateCommands()
{
    const bool rows = listModel()->rowCount() > 0;
    for (QAction *action : {N_edit, N_delete, N_clear})
        action->setEnabled(rows);
}

// Closing by the button, by Escape or by the window frame ends up here, because a dialog's close
// goes through reject and reject calls done.
void TFSearchHistory::done(int result)
{
    // One question covers both layouts, whichever was changed. Answering no discards the changes,
    // and the window closes in either case.
    if (m_recordLayout->isChanged() || m_reminderLayout->isChanged()) {
        if (Prompt::ask(this, GridLayoutKeeper::listChangedText()) == Prompt::Yes) {
            QString error;
            // A failed save is reported but does not keep the window open.
            if (!m_recordLayout->save(&error) || !m_reminderLayout->save(&error))
                Prompt::error(this, error);
        }
    }
    QDialog::done(result);
}
