/*
 * Shows due reminders in a grid and lets the user handle, open, clear or snooze them. fill() turns
 * events into m_rows, and showRows() copies those into the model behind the grid. Because the grid
 * may be sorted, a row shown there can differ from its index in m_rows, so most handlers look the
 * row up by id first. Clearing and snoozing change m_rows and tell the AlarmEngine; the view is
 * refreshed afterwards. The last reminder's row is never removed: its Id is blanked, and the
 * window then closes or hides.
 */
#include "TFNoticeWin.h"

#include "TFCommList.h"
#include "customers/ContactHistory.h"

#include "TFEditPerson.h"

#include "common/Clock.h"
#include "core/Database.h"
#include "core/RecordTableModel.h"
#include "core/ui/FormKit.h"
#include "core/ui/GridView.h"
#include "core/ui/Prompt.h"
#include "core/ui/WindowRegistry.h"
#include "customers/AlarmEngine.h"
#include "customers/ContactRecords.h"
#include "customers/CustomerSearch.h"
#include "customers/ui/CustomerOpeners.h"
#include "customers/ReminderTexts.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace {

// The order must match the Column enum, because the enum indexes this list, the value lists built
// in fill() and the grid's columns. A new column has to be added at the same position in all of
// them.
const QStringList fields{QStringLiteral("RecordID"), QStringLiteral("Subject"), QStringLiteral("DueText"),
                         QStringLiteral("Kind"),     QStringLiteral("RecordKey"), QStringLiteral("StartText"),
                         QStringLiteral("Blank")};

// Every change of reminders runs with the pop-ups paused, so no alert re-fills the list meanwhile.
class PauseAlerts
{
public:
    explicit PauseAlerts(AlarmEngine *engine) : m_engine(engine) { m_engine->setPauseAlert(1); }
    // Resuming in the destructor covers the early returns of the handlers too.
    ~PauseAlerts() { m_engine->setPauseAlert(0); }

private:
    AlarmEngine *m_engine;
};

} // namespace

TFNoticeWin::TFNoticeWin(AlarmEngine *engine, QWidget *owner)
    : QWidget(owner, Qt::Window)
    , m_engine(engine)
{
    setObjectName(QStringLiteral("TFNoticeWin"));
    // close() therefore frees the object while hide() keeps it: clearing the last reminder does
    // the first, snoozing it the second.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    resize(460, 300);
    WindowRegistry::add(this);

    auto *layout = new QVBoxLayout(this);
    ST_subject = new QLabel(this);
    ST_subject->setObjectName(QStringLiteral("ST_subject"));
    ST_beginTime = new QLabel(this);
    ST_beginTime->setObjectName(QStringLiteral("ST_beginTime"));
    layout->addWidget(ST_subject);
    layout->addWidget(ST_beginTime);

    m_model = new RecordTableModel(this);
    m_model->setColumns({GridColumn::text(fields[Id], QStringLiteral(" ")),
                         GridColumn::text(fields[Subject], QStringLiteral("主题")),
                         GridColumn::text(fields[Due], QStringLiteral("到期时间")),
                         GridColumn::text(fields[Kind], QString()), GridColumn::text(fields[Key], QString()),
                         GridColumn::text(fields[Start], QString()), GridColumn::text(fields[Blank], QString())});
    m_model->setKeyField(fields[Id]);
    m_model->setRows(fields, {});
    AdvSG_notice = new GridView(this);
    AdvSG_notice->setObjectName(QStringLiteral("AdvSG_notice"));
    AdvSG_notice->setRecordModel(m_model);
    // Hidden columns stay in the model, where the handlers still read the id, kind, key and start
    // text of a row.
    for (int hidden : {Id, Kind, Key, Start})
        AdvSG_notice->setColumnHidden(hidden, true);
    AdvSG_notice->horizontalHeader()->setSectionResizeMode(Subject, QHeaderView::Stretch);
    AdvSG_notice->setColumnWidth(Due, 170);
    AdvSG_notice->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(AdvSG_notice, 1);

    BB_deal = FormKit::button(this, "BB_deal", QStringLiteral("处理事件(&E)"));
    BB_OpenItem = FormKit::button(this, "BB_OpenItem", QStringLiteral("打开项目(&O)"));
    BB_clear = FormKit::button(this, "BB_clear", QStringLiteral("清除提醒(&D)"));
    BB_clearAll = FormKit::button(this, "BB_clearAll", QStringLiteral("全部清除(&A)"));
    // Stays off until a row with both a kind and a key is selected.
    BB_deal->setEnabled(false);
    auto *actions = new QHBoxLayout;
    for (QPushButton *button : {BB_deal, BB_OpenItem, BB_clear, BB_clearAll})
        actions->addWidget(button);
    layout->addLayout(actions);

    auto *snoozeLabel = new QLabel(QStringLiteral("单击“暂停”按钮在此时间后再次提醒(&C):"), this);
    layout->addWidget(snoozeLabel);
    SnoozeCombo = FormKit::comboBox(this, "SnoozeCombo");
    for (const SnoozeChoice &choice : snoozeChoices())
        SnoozeCombo->addItem(choice.text, choice.minutes);
    // Has to agree with the initial value of m_snoozeMinutes, which is also 15: the change signal
    // is connected further down, so this selection does not reach SnoozeComboChange().
    SnoozeCombo->setCurrentIndex(SnoozeCombo->findData(15));
    snoozeLabel->setBuddy(SnoozeCombo);
    BB_pause = FormKit::button(this, "BB_pause", QStringLiteral("暂停(&S)"));
    auto *snooze = new QHBoxLayout;
    snooze->addWidget(SnoozeCombo, 1);
    snooze->addWidget(BB_pause);
    layout->addLayout(snooze);

    pm1 = new QMenu(this);
    pm1->setObjectName(QStringLiteral("pm1"));
    QAction *N_SendSms = pm1->addAction(QStringLiteral("发短信(&S)"));
    N_SendSms->setObjectName(QStringLiteral("N_SendSms"));
    // Evaluated once, so the composer must be registered in CustomerOpeners before this window is
    // built for the entry to be enabled.
    N_SendSms->setEnabled(bool(CustomerOpeners::instance().composeStagedSms));
    connect(N_SendSms, &QAction::triggered, this, &TFNoticeWin::N_SendSmsClick);
    connect(AdvSG_notice, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { pm1->popup(AdvSG_notice->viewport()->mapToGlobal(at)); });

    // Must come after setRecordModel(): a Qt view gets a new selection model with its model, and a
    // connection to the earlier one would go quiet. When no row is current, row() is -1 and the
    // slot ignores it.
    connect(AdvSG_notice->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { AdvSG_noticeSelectCell(current.row()); });
    connect(AdvSG_notice, &QAbstractItemView::doubleClicked, this, &TFNoticeWin::AdvSG_noticeDblClick);
    connect(BB_deal, &QPushButton::clicked, this, &TFNoticeWin::BB_dealClick);
    connect(BB_OpenItem, &QPushButton::clicked, this, &TFNoticeWin::BB_OpenItemClick);
    connect(BB_clear, &QPushButton::clicked, this, &TFNoticeWin::BB_clearClick);
    connect(BB_clearAll, &QPushButton::clicked, this, &TFNoticeWin::BB_clearAllClick);
    connect(BB_pause, &QPushButton::clicked, this, &TFNoticeWin::BB_pauseClick);
    connect(SnoozeCombo, &QComboBox::currentIndexChanged, this, &TFNoticeWin::SnoozeComboChange);
    updateCaption();
}

TFNoticeWin::~TFNoticeWin()
{
    // Done here and not on closing, so that deletion by the owner also unregisters the window.
    WindowRegistry::remove(this);
}

void TFNoticeWin::fill(const QList<ScheduleEvent> &events, bool rebuilt)
{
    // Read once, so all due texts of one list are measured from the same moment.
    const QDateTime now = Clock::now();
    m_rows.clear();
    for (const ScheduleEvent &e : events) {
        m_rows.append(QVariantList{QString::number(e.recordId), e.description, noticeDueText(e, now, rebuilt), e.kind, e.key,
                       noticeStartText(e), QString()});
    }
    showRows();
}

void TFNoticeWin::showRows()
{
    m_model->setRows(fields, m_rows);
    updateCaption();
}

// Counts rows, not ids, so a last row whose Id was blanked still counts as one.
void TFNoticeWin::updateCaption()
{
    setWindowTitle(QString::number(m_rows.size()) + QStringLiteral("个提醒"));
}

// A row out of range, such as the -1 from currentRow(), gives an empty string. Callers rely on
// this and test for an empty id or key instead of checking the row.
QString TFNoticeWin::cell(int row, Column column) const
{
    if (row < 0 || row >= m_rows.size())
        return {};
    return m_rows.at(row).value(column).toString();
}

// Returns an index into m_rows, or -1 without a current row or a match. The subject is compared as
// well, to tell apart rows that share an id; if both agree, the first one wins.
int TFNoticeWin::currentRow() const
{
    // The grid may be sorted by a title: find the row by its id.
    const int shown = AdvSG_notice->currentRecordRow();
    if (shown < 0)
        return -1;
    const QString id = m_model->value(shown, fields[Id]).toString();
    for (int row = 0; row < m_rows.size(); ++row) {
        if (cell(row, Id) == id && cell(row, Subject) == m_model->value(shown, fields[Subject]).toString())
            return row;
    }
    return -1;
}

// Matches by id alone, so rows sharing a selected id come along, each index once. With nothing
// selected, the current row stands in. The order runs downwards because callers remove rows as
// they go: with rows 1 and 3, removing 3 first leaves index 1 valid, while the reverse would shift
// 3 to 2.
QList<int> TFNoticeWin::selectedRowsDescending() const
{
    QList<int> rows;
    for (int shown : AdvSG_notice->selectedRecordRows()) {
        const QString id = m_model->value(shown, fields[Id]).toString();
        for (int row = 0; row < m_rows.size(); ++row) {
            if (cell(row, Id) == id && !rows.contains(row))
                rows << row;
        }
    }
    if (rows.isEmpty() && currentRow() >= 0)
        rows << currentRow();
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    return rows;
}

// Takes an index into m_rows and finds where the model shows that id, falling back to the same
// number. The labels and buttons are updated by a direct call as well, since Qt sends no
// currentRowChanged when the row was already current.
void TFNoticeWin::selectAdvGridRow(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    const int shown = m_model->rowOfKey(cell(row, Id));
    AdvSG_notice->selectRecordRow(shown >= 0 ? shown : row);
    AdvSG_noticeSelectCell(shown >= 0 ? shown : row);
}

void TFNoticeWin::AdvSG_noticeSelectCell(int shown)
{
    if (shown < 0 || shown >= m_model->rowCount())
        return;
    const QString kind = m_model->value(shown, fields[Kind]).toString();
    const QString key = m_model->value(shown, fields[Key]).toString();
    ST_subject->setText(m_model->value(shown, fields[Subject]).toString());
    ST_beginTime->setText(QStringLiteral("开始时间: ") + m_model->value(shown, fields[Start]).toString());
    // A birthday belongs to a customer, not to an event the dialog could open.
    BB_OpenItem->setEnabled(!(kind == QLatin1String("2") && !key.isEmpty()));
    // A row of kind "2" with key "57" can thus be dealt with but not opened; one with neither kind
    // nor key can be opened but not dealt with.
    BB_deal->setEnabled(!kind.isEmpty() && !key.isEmpty());
}

// Dealing takes precedence when both buttons are enabled. Going through click() keeps the double
// click bound to the same enabled states as the buttons.
void TFNoticeWin::AdvSG_noticeDblClick()
{
    if (BB_deal->isEnabled())
        BB_deal->click();
    else if (BB_OpenItem->isEnabled())
        BB_OpenItem->click();
}

// Chooses a dialog by kind. For "1", "4" and "5" the key names a record whose customer must be
// looked up first; for other kinds the key itself is used as the customer id. Kind "1" opens the
// contact list, the rest the customer editor. The alerts stay paused until the modal dialog
// closes.
void TFNoticeWin::BB_dealClick()
{
    PauseAlerts pause(m_engine);
    const int row = currentRow();
    const QString kind = cell(row, Kind);
    const QString key = cell(row, Key);
    if (key.isEmpty())
        return;
    QString customId = key;
    const bool followUp = kind == QLatin1String("1");
    const bool special = kind == QLatin1String("4") || kind == QLatin1String("5");
    if (followUp || special) {
        const Fetched<int> customer = ContactRecords::customerOf(Database::connection(), key);
        // Only a failed lookup gives a message; a record without a customer ends the method
        // quietly.
        if (customer.isFailed())
            Prompt::error(this, customer.error());
        if (!customer)
            return;
        customId = QString::number(customer.value());
    }
    if (followUp) {
        TFCommList list(nullptr);
        list.setWindowTitle(QStringLiteral("联系记录"));
        // If the name cannot be read, the list still opens, with an empty name.
        list.setCusomInf(customId.toInt(), ContactHistory::customerName(Database::connection(), customId.toInt())
                                               .valueOr(QString()));
        list.exec();
        return;
    }
    TFEditPerson editor(nullptr);
    editor.setWindowTitle(QStringLiteral("客户信息编辑"));
    if (!editor.EditState(customId))
        return;
    if (special)
        editor.selectLowerPage(1); // 特别提醒
    editor.exec();
}

void TFNoticeWin::BB_OpenItemClick()
{
    PauseAlerts pause(m_engine);
    const QString id = cell(currentRow(), Id);
    if (id.isEmpty())
        return;
    // A directly connected slot finishes before this returns, so the alerts stay paused while it
    // runs.
    emit openEventRequested(id);
}

// The selected birthdays' customers go to the group composer; it opens even with none.
void TFNoticeWin::N_SendSmsClick()
{
    const auto &compose = CustomerOpeners::instance().composeStagedSms;
    if (!compose)
        return;
    // These are model rows, read straight from the model, so no translation to m_rows is needed.
    // Sorting them puts the customers in model order, whatever order they were selected in.
    QList<int> rows = AdvSG_notice->selectedRecordRows();
    std::sort(rows.begin(), rows.end());
    QList<int> customIds;
    for (int row : std::as_const(rows)) {
        if (m_model->value(row, fields[Kind]).toString() == QLatin1String("2"))
            customIds << m_model->value(row, fields[Key]).toInt();
    }
    PauseAlerts pause(m_engine);
    const auto recipients = CustomerSearch::smsRecipientsOf(Database::connection(), customIds);
    // A failed recipient query is wrapped in a Staged, so one check below handles both steps, and
    // nothing is staged after such a failure.
    const CustomerSearch::Staged staged =
        recipients.isFailed() ? CustomerSearch::Staged{0, 0, recipients.error()}
                              : CustomerSearch::stageGroupSms(Database::connection(), recipients.value());
    if (!staged.error.isEmpty()) {
        Prompt::error(this, staged.error);
        return;
    }
    compose(this);
}

// Takes an index into m_rows and does nothing when it is out of range or its Id is already empty.
// It does not pause the alerts itself; the button handlers here do that around it.
void TFNoticeWin::clearEvent(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    const QString id = cell(row, Id);
    bool closeAfter = false;
    if (!id.isEmpty()) {
        if (m_rows.size() == 1) {
            // The emptied Id makes a repeated call for this row do nothing while the window is
            // closing. Qt defers the deletion on close, so a caller's loop can still finish.
            m_rows[0][Id] = QString();
            closeAfter = true;
        } else {
            m_rows.removeAt(row);
        }
        m_engine->ToDeleteEvent(id);
    }
    showRows();
    if (closeAfter)
        close();
}

void TFNoticeWin::BB_clearClick()
{
    PauseAlerts pause(m_engine);
    for (int row : selectedRowsDescending())
        clearEvent(row);
}

void TFNoticeWin::BB_clearAllClick()
{
    if (m_rows.isEmpty())
        return;
    // Paused before the question, so the list cannot be refilled while the user is deciding.
    PauseAlerts pause(m_engine);
    if (Prompt::ask(this, QStringLiteral("确定要清除所有提醒吗？")) != Prompt::Yes)
        return;
    // Runs from the end so the remaining indices stay valid. With three rows, 2 and 1 are removed,
    // then row 0 is the only one left and closes the window.
    for (int row = int(m_rows.size()) - 1; row >= 0; --row)
        clearEvent(row);
}

void TFNoticeWin::BB_pauseClick()
{
    if (m_rows.isEmpty())
        return;
    PauseAlerts pause(m_engine);
    // One end time serves all selected reminders. The cast widens the product before multiplying;
    // 15 minutes become 900 seconds.
    const QDateTime until = Clock::now().addSecs(qint64(m_snoozeMinutes) * 60);
    bool hideAfter = false;
    for (int row : selectedRowsDescending()) {
        const QString id = cell(row, Id);
        if (id.isEmpty())
            continue;
        m_engine->calcSnooze(id, until);
        if (m_rows.size() == 1) {
            m_rows[0][Id] = QString();
            hideAfter = true;
        } else {
            m_rows.removeAt(row);
        }
    }
    showRows();
    // With reminders left, the first one is selected so that labels and buttons match a row that
    // still exists. Otherwise the window is only hidden and can be filled again.
    if (!hideAfter && !cell(0, Id).isEmpty())
        selectAdvGridRow(0);
    else
        hide();
}

void TFNoticeWin::SnoozeComboChange(int index)
{
    // The minutes come from the item data, as the text is only for display.
    m_snoozeMinutes = SnoozeCombo->itemData(index).toInt();
}
