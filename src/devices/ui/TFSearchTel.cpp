/*
 * Shows the call log in a dialog built in code: the search boxes are read into filters, CallLog
 * turns those into SQL with arguments, and openStatement() loads the result into the grid's model,
 * then renews the count and the menu. The search button, the direction list, the calendars, the
 * period buttons and the Wi-Fi download end in that same query. Row actions take their rows from
 * the grid and read fields from the model by name. The grid must exist before the menu and the
 * GridLayoutKeeper, and the keeper before the first load, because each load runs inside it.
 */
#include "TFSearchTel.h"

#include "TFPlayOgg.h"
#include "common/AppPaths.h"
#include "common/NetKit.h"
#include "common/PhoneLink.h"
#include "core/Database.h"
#include "core/NoticeHook.h"
#include "core/RecordTableModel.h"
#include "core/TDM_ADOConn.h"
#include "core/ui/DateRangeButtons.h"
#include "core/ui/FormKit.h"
#include "core/ui/GridLayoutKeeper.h"
#include "core/ui/GridPrinter.h"
#include "core/ui/GridView.h"
#include "core/ui/OptionalDateEdit.h"
#include "core/ui/ProgressTask.h"
#include "core/ui/Prompt.h"
#include "core/ui/RightsApplier.h"
#include "core/ui/TFSelectDownDate.h"
#include "core/ui/WaitCursor.h"
#include "customers/ui/TFEditPerson.h"
#include "devices/AtSession.h"
#include "devices/CallListDownload.h"
#include "devices/CallerId.h"
#include "devices/DeviceService.h"
#include "devices/WifiLink.h"
#include "devices/WifiSmsTransport.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The constructor tests for this file before it restores a layout, and the keeper gets the same
// path, so both must go on using this one name.
const QString layoutFile = QStringLiteral("GLTelList.ini");
const QString layoutSection = QStringLiteral("Sec_tel");

GridColumn text(const char *field, const char16_t *title)
{
    return GridColumn::text(QString::fromLatin1(field), QString::fromUtf16(title));
}

} // namespace

// Rows drawn by what they are: recorded, downloaded, missed.
class TFSearchTel::CallsModel : public RecordTableModel
{
public:
    using RecordTableModel::RecordTableModel;

    // Answers only for colour and font; other roles go straight to the base model, so texts and
    // sorting are not affected by the look of a row.
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::ForegroundRole && role != Qt::FontRole)
            return RecordTableModel::data(index, role);
        const int row = index.row();
        // The look is worked out from fields of the record and not from the cell, so the cells of
        // a row agree whichever column is asked for.
        const CallLog::Look look = CallLog::lookOf(value(row, QStringLiteral("FileName")).toString(),
                                                   value(row, QStringLiteral("UserDefField7")).toString(),
                                                   value(row, QStringLiteral("userDefField2")).toString());
        if (role == Qt::ForegroundRole) {
            switch (look) {
            case CallLog::Look::Recorded:
                return QColor(0x80, 0, 0);
            case CallLog::Look::DownloadedMissed:
                return QColor(Qt::red);
            default:
                return QColor(Qt::black);
            }
        }
        // Weight and colour are independent: a downloaded missed call is bold and red, another
        // downloaded call bold and black, a recorded one dark red in normal weight.
        if (look == CallLog::Look::Downloaded || look == CallLog::Look::DownloadedMissed) {
            QFont font;
            font.setBold(true);
            return font;
        }
        // An invalid value leaves the font to the view.
        return {};
    }
};

TFSearchTel::TFSearchTel(QWidget *owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("TFSearchTel"));
    setWindowTitle(QStringLiteral("来去电查询"));
    // The dialog deletes itself once closed, so it has to be created with new, and a kept pointer
    // to it is dead after the close.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(1000, 640);
    buildControls();
    buildMenu();
    // Needs the grid from buildControls(), and has to stand before openStatement(), which uses
    // m_layout without a test.
    m_layout = new GridLayoutKeeper(DBGEh_tel, AppPaths::file(layoutFile), layoutSection);
    // Opens with default filters, so the first list is not narrowed by a box.
    openStatement(CallLog::build({}));
    if (QFile::exists(AppPaths::file(layoutFile)))
        m_layout->restore();
    // Comes after the first load and the restore, so that what opening did to the columns is not
    // taken for a change by the user when done() asks about saving.
    m_layout->markUnchanged();
    RightsApplier::apply(this);
    updateMenu();
}

TFSearchTel::~TFSearchTel() = default;

// Defined here because CallsModel is complete only in this file; elsewhere the compiler could not
// convert its pointer to the base class.
RecordTableModel *TFSearchTel::model() const
{
    return m_model;
}

void TFSearchTel::buildControls()
{
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto *filters = new QGridLayout(Panel1);
    // Each logical column takes two columns of the grid layout, label then field: cell(1, 2, ...)
    // puts the label in column 4 and the field in column 5.
    const auto cell = [&](int row, int column, const char16_t *label, QWidget *field) {
        filters->addWidget(new QLabel(QString::fromUtf16(label), Panel1), row, column * 2);
        filters->addWidget(field, row, column * 2 + 1);
    };
    DE_Begin = new OptionalDateEdit(Panel1);
    DE_Begin->setObjectName(QStringLiteral("DE_Begin"));
    DE_End = new OptionalDateEdit(Panel1);
    DE_End->setObjectName(QStringLiteral("DE_End"));
    cbbFromTo = FormKit::comboBox(Panel1, "cbbFromTo");
    cbbFromTo->addItems(CallLog::directions());
    // With no entry chosen currentText() is empty, which readFilters() passes on as an empty
    // direction.
    cbbFromTo->setCurrentIndex(-1);
    cbbIsRecord = FormKit::comboBox(Panel1, "cbbIsRecord");
    cbbIsRecord->addItems({QStringLiteral("是"), QStringLiteral("否")});
    cbbIsRecord->setCurrentIndex(-1);
    edtTelNo = FormKit::edit(Panel1, "edtTelNo");
    edtCustomName = FormKit::edit(Panel1, "edtCustomName");
    edtCompanyName = FormKit::edit(Panel1, "edtCompanyName");
    edtCity = FormKit::edit(Panel1, "edtCity");
    edtProvince = FormKit::edit(Panel1, "edtProvince");
    cell(0, 0, u"开始日期", DE_Begin);
    cell(0, 1, u"结束日期", DE_End);
    cell(0, 2, u"通话方向", cbbFromTo);
    cell(0, 3, u"是否录音", cbbIsRecord);
    cell(1, 0, u"电话号码", edtTelNo);
    cell(1, 1, u"客户姓名", edtCustomName);
    cell(1, 2, u"公司名称", edtCompanyName);
    cell(1, 3, u"城市", edtCity);
    cell(2, 0, u"省份", edtProvince);

    m_periods = new DateRangeButtons(DE_Begin, DE_End, Panel1);
    using P = DateRanges::Period;
    m_periods->add(P::Today, "SB_Today");
    m_periods->add(P::ThisWeek, "SB_Week");
    m_periods->add(P::LastWeek, "SB_PreWeek");
    m_periods->add(P::ThisMonth, "SB_Month");
    m_periods->add(P::LastMonth, "SB_PreMonth");
    // The period buttons fill both date boxes and then signal here, so a period needs no separate
    // press of the search button. showTodayCalls() depends on this connection too.
    connect(m_periods, &DateRangeButtons::applied, this, &TFSearchTel::btnStatClick);
    // Starts at layout column 2 and spans three, 2 to 4, which leaves 6 and 7 of the same row for
    // the two buttons below.
    filters->addWidget(m_periods, 2, 2, 1, 3);

    btnStat = FormKit::button(Panel1, "btnStat", QStringLiteral("查询(&F)"));
    btnStat->setDefault(true);
    btnClear = FormKit::button(Panel1, "btnClear", QStringLiteral("清除(&C)"));
    // Kept from becoming the default button, so that Enter in a search box runs the query and does
    // not empty the boxes.
    btnClear->setAutoDefault(false);
    filters->addWidget(btnStat, 2, 6);
    filters->addWidget(btnClear, 2, 7);
    connect(btnStat, &QPushButton::clicked, this, &TFSearchTel::btnStatClick);
    connect(btnClear, &QPushButton::clicked, this, &TFSearchTel::btnClearClick);
    // The query runs as a list or a calendar closes with a choice.
    connect(cbbFromTo, &QComboBox::activated, this, &TFSearchTel::btnStatClick);
    // The connection is queued so that the click is handled to its end first and the box has taken
    // the new date; a direct call could query with the old one. A box without a calendar is passed
    // over.
    for (OptionalDateEdit *box : {DE_Begin, DE_End}) {
        if (QCalendarWidget *calendar = box->calendarWidget())
            connect(calendar, &QCalendarWidget::clicked, this, &TFSearchTel::btnStatClick, Qt::QueuedConnection);
    }

    m_model = new CallsModel(this);
    m_model->setKeyField(QStringLiteral("TelRecordID"));
    // Only the shown fields are listed here. The code also reads TelRecordID, CustomId,
    // UserDefField7 and userDefField3 to userDefField5 through value(), so the statements have to
    // select those as well.
    m_model->setColumns({text("userDefField2", u"通话方向"), text("userDefField1", u"电话号码"),
                         GridColumn::dateTime(QStringLiteral("UserDefField10"), QStringLiteral("通话开始时间")),
                         text("CustomName", u"客户姓名"), text("CustomPosition", u"职务"),
                         text("CustomCompany", u"公司名称"), text("CompanyAddress", u"单位地址"),
                         text("CustomProvince", u"省份"), text("CustomCity", u"城市"), text("RecordTime", u"录音时长"),
                         text("FileName", u"录音文件"), text("userDefField6", u"通话摘要")});
    DBGEh_tel = new GridView(this);
    DBGEh_tel->setObjectName(QStringLiteral("DBGEh_tel"));
    DBGEh_tel->setRecordModel(m_model);
    DBGEh_tel->setContextMenuPolicy(Qt::CustomContextMenu);

    lblCount = new QLabel(this);
    lblCount->setObjectName(QStringLiteral("lblCount"));
    btnPringtAll = FormKit::button(this, "btnPringtAll", QStringLiteral("打印(&P)"));
    btnClose = FormKit::button(this, "btnClose", QStringLiteral("关闭(&X)"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(lblCount);
    buttons->addStretch();
    for (QPushButton *button : {btnPringtAll, btnClose}) {
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    connect(btnPringtAll, &QPushButton::clicked, this, &TFSearchTel::btnPringtAllClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::close);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Panel1);
    layout->addWidget(DBGEh_tel, 1);
    layout->addLayout(buttons);
}

// Runs after buildControls(), because the last connection needs the grid.
void TFSearchTel::buildMenu()
{
    pmList = FormKit::menu(this, "pmList");
    N_viewCustom = FormKit::action(pmList, "N_viewCustom", QStringLiteral("查看客户资料(&V)"));
    N_Copy = FormKit::action(pmList, "N_Copy", QStringLiteral("新增客户资料(&A)"));
    N_PlayOgg = FormKit::action(pmList, "N_PlayOgg", QStringLiteral("播放录音(&P)"));
    pmList->addSeparator();
    N_delete = FormKit::action(pmList, "N_delete", QStringLiteral("删除(&D)"));
    pmList->addSeparator();
    N_DownWifiCalls = FormKit::action(pmList, "N_DownWifiCalls", QStringLiteral("下载手机通话记录(WIFI)"));
    connect(N_viewCustom, &QAction::triggered, this, &TFSearchTel::viewCustomer);
    connect(N_Copy, &QAction::triggered, this, &TFSearchTel::N_CopyClick);
    connect(N_PlayOgg, &QAction::triggered, this, &TFSearchTel::N_PlayOggClick);
    connect(N_delete, &QAction::triggered, this, &TFSearchTel::N_deleteClick);
    connect(N_DownWifiCalls, &QAction::triggered, this, &TFSearchTel::N_DownWifiCallsClick);
    // The current row may have changed since the last load, so the actions are judged again each
    // time the menu opens.
    connect(pmList, &QMenu::aboutToShow, this, &TFSearchTel::updateMenu);
    // The grid is a scroll area, which reports the position in viewport coordinates; mapping from
    // the grid itself would shift the menu by the header.
    connect(DBGEh_tel, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { pmList->popup(DBGEh_tel->viewport()->mapToGlobal(at)); });
}

void TFSearchTel::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    refreshNoticeWin();
}

// An empty date box leaves its bound at the default of Filters, so an open end is not confused
// with a date. Texts are passed on as typed, without trimming.
CallLog::Filters TFSearchTel::readFilters() const
{
    CallLog::Filters f;
    if (!DE_Begin->isEmpty())
        f.from = DE_Begin->value();
    if (!DE_End->isEmpty())
        f.to = DE_End->value();
    f.direction = cbbFromTo->currentText();
    f.recordedOnly = cbbIsRecord->currentText() == u"是";
    f.number = edtTelNo->text();
    f.customerName = edtCustomName->text();
    f.company = edtCompanyName->text();
    f.city = edtCity->text();
    f.province = edtProvince->text();
    return f;
}

void TFSearchTel::btnStatClick()
{
    openStatement(CallLog::build(readFilters()));
}

// Empties the boxes only; the list stays until the next query. Setting an index from code does not
// emit activated, so clearing the direction list starts no query either.
void TFSearchTel::btnClearClick()
{
    DE_Begin->clear();
    DE_End->clear();
    cbbFromTo->setCurrentIndex(-1);
    cbbIsRecord->setCurrentIndex(-1);
    for (QLineEdit *edit : {edtTelNo, edtCustomName, edtCompanyName, edtCity, edtProvince})
        edit->clear();
}

void TFSearchTel::showCustomerCalls(int customId)
{
    Panel1->hide();
    openStatement(CallLog::ofCustomer(customId));
}

// The direction is set first because applying the period starts the query, which reads both boxes.
// With index 2 the list shows today's outgoing calls.
void TFSearchTel::showTodayCalls(int directionIndex)
{
    cbbFromTo->setCurrentIndex(directionIndex);
    m_periods->apply(DateRanges::Period::Today);
}

// Common path for a new statement. The load runs inside keepAcross(), and the count and the menu
// are renewed even after a failed load, so they match what the model then holds.
void TFSearchTel::openStatement(const CallLog::Statement &statement)
{
    m_layout->keepAcross([&] {
        // The result is declared outside the inner block so that the wait cursor is gone before an
        // error message opens.
        RecordTableModel::LoadResult loaded;
        {
            WaitCursor busy;
            // Drops a sort the user had chosen, so the new rows appear in the order of the
            // statement.
            m_model->clearSort();
            loaded = m_model->load(Database::connection(), statement.sql, statement.args);
        }
        if (!loaded)
            Prompt::error(this, loaded.error);
    });
    lblCount->setText(QStringLiteral("记录数：") + QString::number(m_model->rowCount()));
    // Makes the first row current without selecting it. The menu then has a row to judge, and
    // N_deleteClick() falls back on it when nothing is selected.
    if (m_model->rowCount() > 0 && DBGEh_tel->currentRecordRow() < 0)
        DBGEh_tel->selectionModel()->setCurrentIndex(m_model->index(0, 0), QItemSelectionModel::NoUpdate);
    updateMenu();
}

void TFSearchTel::updateMenu()
{
    const int row = DBGEh_tel->currentRecordRow();
    if (row < 0) {
        for (QAction *action : {N_delete, N_viewCustom, N_PlayOgg})
            action->setEnabled(false);
        return;
    }
    // Exactly -1 marks a call without a customer. Viewing and adding exclude each other: CustomId
    // 57 enables viewing, -1 enables adding.
    const bool known = m_model->value(row, QStringLiteral("CustomId")).toInt() != -1;
    N_delete->setEnabled(true);
    N_viewCustom->setEnabled(known);
    N_Copy->setEnabled(!known);
    N_PlayOgg->setEnabled(!m_model->value(row, QStringLiteral("FileName")).toString().isEmpty());
}

void TFSearchTel::viewCustomer()
{
    const int row = DBGEh_tel->currentRecordRow();
    if (row < 0)
        return;
    TFEditPerson editor(this);
    // When EditState() returns false the editor is not opened.
    if (editor.EditState(m_model->value(row, QStringLiteral("CustomId")).toString()))
        editor.exec();
}

// Opens the editor for a new customer with the numbers of the call filled in. Each of the three
// fields is preset only if the record has it, so an empty one does not touch the editor.
void TFSearchTel::N_CopyClick()
{
    const int row = DBGEh_tel->currentRecordRow();
    if (row < 0)
        return;
    const QString fixedLine = m_model->value(row, QStringLiteral("userDefField4")).toString();
    const QString areaCode = m_model->value(row, QStringLiteral("userDefField3")).toString();
    const QString mobile = m_model->value(row, QStringLiteral("userDefField5")).toString();
    TFEditPerson editor(this);
    editor.setWindowTitle(QStringLiteral("编辑人员信息"));
    editor.startNewCustomer(-1);
    editor.setSingleEntry();
    if (!fixedLine.isEmpty()) {
        editor.presetColumn(QStringLiteral("ContactTel"), fixedLine);
        editor.setTelChanged();
    }
    if (!areaCode.isEmpty()) {
        editor.presetColumn(QStringLiteral("userDefField3"), areaCode);
        editor.fillByAreaCode(areaCode);
    }
    if (!mobile.isEmpty()) {
        editor.setMobileChanged();
        editor.presetColumn(QStringLiteral("mobileNo"), mobile);
        // The carrier is derived from the number, and the column stays as it was if none is found.
        const QString carrier = CallerId::carrierOfCaller(mobile);
        if (!carrier.isEmpty())
            editor.presetColumn(QStringLiteral("MobileType"), carrier);
        editor.setMobileChanged();
    }
    // Only a save runs the query again, which lets the list pick up the new customer; after a
    // cancel the list and its current row stay.
    if (editor.exec() == TFEditPerson::ResultSaved)
        btnStatClick();
}

void TFSearchTel::N_PlayOggClick()
{
    const int row = DBGEh_tel->currentRecordRow();
    if (row < 0)
        return;
    TFPlayOgg::play(this, m_model->value(row, QStringLiteral("FileName")).toString());
}

void TFSearchTel::N_deleteClick()
{
    // A selection wins over the current row, which is used only when no row is selected.
    QList<int> rows = DBGEh_tel->selectedRecordRows();
    if (rows.isEmpty()) {
        const int current = DBGEh_tel->currentRecordRow();
        if (current < 0)
            return;
        rows << current;
    }
    if (Prompt::ask(this, QStringLiteral("确定要删除所选记录吗？"), Prompt::defaultCaption(), Prompt::YesNo) != Prompt::Yes)
        return;
    // The ids are collected before anything is deleted, because row numbers lose their meaning
    // once the model reloads.
    QList<qint64> ids;
    for (const int row : std::as_const(rows))
        ids << m_model->value(row, QStringLiteral("TelRecordID")).toLongLong();
    const SqlResult deleted = CallLog::deleteCalls(Database::connection(), ids);
    if (!deleted)
        Prompt::error(this, deleted.error);
    // Reloads after a failure too, so the list shows what is really left. Unlike openStatement()
    // this takes no new statement and does not clear the sort.
    m_layout->keepAcross([this] {
        WaitCursor busy;
        m_model->reload();
    });
    lblCount->setText(QStringLiteral("记录数：") + QString::number(m_model->rowCount()));
    updateMenu();
}

void TFSearchTel::btnPringtAllClick()
{
    // An empty date box goes into the title as an empty string and not as whatever its text()
    // gives.
    GridPrinter::preview(this, *m_model, DBGEh_tel->shownColumns(),
                         CallLog::printTitle(DE_Begin->isEmpty() ? QString() : DE_Begin->text(),
                                             DE_End->isEmpty() ? QString() : DE_End->text()));
}

void TFSearchTel::N_DownWifiCallsClick()
{
    if (DM_ADOConn().getPhoneType() != WifiSmsTransport::phoneType()) {
        Prompt::warn(this, QStringLiteral("安卓Wifi连接才可以直接拨号。"));
        return;
    }
    DeviceHub *hub = DeviceService::activeHub();
    if (!hub) {
        Prompt::warn(this, QStringLiteral("没有查找到手机。"));
        return;
    }
    WifiLink &wifi = hub->wifi();
    // Discovery gets a short wait for phones to answer. The link is not tested again here; what
    // the download meets comes back in outcome.
    if (!wifi.isPhoneLinked()) {
        WaitCursor busy;
        wifi.findPhones();
        AtSession::pause(800);
    }
    QDate begin, end;
    QString where;
    if (TFSelectDownDate::ask(this, &begin, &end, TFSelectDownDate::callsLabel()))
        where = PhoneLink::whereCondition(PhoneLink::Session::CallList, begin, end);
    QString error;
    Net::Kit *kit = Net::kit(&error);
    if (!kit) {
        Prompt::info(this, QStringLiteral("连接出错：\r\n") + error, QString());
        return;
    }
    QString cityError;
    const CityTable cities = CityTable::loadShipped(&cityError);
    const std::unique_ptr<PhoneExchange::WifiPhones> phones = PhoneExchange::wifiPhones(wifi);
    // The download calls this from the worker, while message boxes belong to the thread of the
    // window, so the prompt is handed over to the caller's thread.
    const auto warn = [this](const QString &text) {
        ProgressTask::onCaller(this, [this, text] { Prompt::warn(this, text); });
    };
    // The worker fills these two by reference and they are read right after run(), so run() must
    // not return before the work is finished.
    CallListDownload::Outcome outcome;
    SqlResult written = SqlResult::success();
    ProgressTask::run(this, QStringLiteral("正在与手机握手，请稍候......"), [&](ProgressSink &progress) {
        // A Qt database connection may be used only in the thread that opened it, hence one of its
        // own. It is declared before the download, which uses it, and so outlives it.
        ThreadConnection connection;
        CallListDownload downloading(connection.db(), cities);
        outcome = downloading.run(*phones, *kit, progress, where, warn);
        if (outcome.write)
            written = downloading.write();
    });
    if (!outcome.warning.isEmpty())
        Prompt::warn(this, outcome.warning);
    if (!outcome.message.isEmpty())
        Prompt::info(this, outcome.message, QString());
    // Warnings and messages were shown already, so a download with nothing to write ends here and
    // leaves the search as it was.
    if (!outcome.write)
        return;
    if (!written)
        Prompt::error(this, written.error);
    // The boxes are emptied first, or an old filter could hide the calls just written.
    btnClearClick();
    btnStatClick();
}

// Esc and the close button both arrive here. The layout question has to come before
// QDialog::done(), which hides the dialog and lets it be deleted.
void TFSearchTel::done(int result)
{
    m_layout->askToSave(this);
    QDialog::done(result);
}
