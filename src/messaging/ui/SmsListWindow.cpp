/*
 * Builds the widgets and row actions that SMS list dialogs share, while a derived window supplies
 * the filters, the statement and the enabling of commands. A query starts at BB_query, whose
 * handler is left to the derived class, and comes back through openList. Both openList and
 * reloadList end in showLoaded, which loads the model, reports an error, refreshes the count and
 * calls updateCommands. The actions read the number and the text from the grid's rows by the field
 * names given to the constructor.
 */
#include "messaging/ui/SmsListWindow.h"

#include "TFSendOneSms.h"
#include "core/NoticeHook.h"
#include "core/ui/FormKit.h"
#include "core/ui/GridExportFlow.h"
#include "core/ui/GridPrinter.h"
#include "core/ui/GridView.h"
#include "core/ui/MarkedRowModel.h"
#include "core/ui/OptionalDateEdit.h"
#include "core/ui/Prompt.h"
#include "core/ui/WaitCursor.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

SmsListWindow::SmsListWindow(QWidget *owner, const char *objectName, const QString &title, const Fields &fields)
    : QDialog(owner)
    , m_fields(fields)
{
    setObjectName(QLatin1String(objectName));
    setWindowTitle(title);
    resize(900, 600);
    E_num = FormKit::edit(this, "E_num");
    DTPicker_Begin = new OptionalDateEdit(this);
    DTPicker_Begin->setObjectName(QStringLiteral("DTPicker_Begin"));
    DTPicker_end = new OptionalDateEdit(this);
    DTPicker_end->setObjectName(QStringLiteral("DTPicker_end"));
    BB_query = FormKit::button(this, "BB_query", QStringLiteral("查询(&F)"));
    BB_query->setDefault(true);
    m_model = new MarkedRowModel(this);
    // Rows are identified by this field; keysOf later reads the same key back as a number.
    m_model->setKeyField(fields.key);
    DBGEh_Log = new GridView(this);
    DBGEh_Log->setObjectName(QStringLiteral("DBGEh_Log"));
    DBGEh_Log->setRecordModel(m_model);
    DBGEh_Log->setContextMenuPolicy(Qt::CustomContextMenu);
    E_recCount = FormKit::edit(this, "E_recCount");
    E_recCount->setReadOnly(true);
    PM_log = FormKit::menu(this, "PM_log");
    // Runs just before the popup appears, so its entries are enabled for the rows as they stand at
    // that moment.
    connect(PM_log, &QMenu::aboutToShow, this, [this] {
        DBGEh_Log->setFocus();
        updateCommands();
    });
    // A scroll area reports the menu position in viewport coordinates, so the viewport does the
    // mapping; the grid itself would be off by its header and frame.
    connect(DBGEh_Log, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PM_log->popup(DBGEh_Log->viewport()->mapToGlobal(at)); });
    connect(DBGEh_Log, &QAbstractItemView::doubleClicked, this, &SmsListWindow::viewCurrent);
}

void SmsListWindow::addField(QGridLayout *filters, int row, int column, const QString &label, QWidget *field)
{
    // Each logical column takes two grid columns, label then field: column 1 puts its label in
    // grid column 2 and its field in 3.
    filters->addWidget(new QLabel(label, this), row, column * 2);
    filters->addWidget(field, row, column * 2 + 1);
}

QHBoxLayout *SmsListWindow::dateRange()
{
    auto *dates = new QHBoxLayout;
    dates->addWidget(DTPicker_Begin);
    dates->addWidget(new QLabel(QStringLiteral("至"), this));
    dates->addWidget(DTPicker_end);
    return dates;
}

std::optional<QDate> SmsListWindow::beginDate() const
{
    // An empty picker gives nullopt rather than some default date, so a caller can tell an open
    // bound from a chosen day.
    return DTPicker_Begin->isEmpty() ? std::nullopt : std::optional<QDate>(DTPicker_Begin->value());
}

std::optional<QDate> SmsListWindow::endDate() const
{
    return DTPicker_end->isEmpty() ? std::nullopt : std::optional<QDate>(DTPicker_end->value());
}

void SmsListWindow::queryOnEnter(const QList<QLineEdit *> &boxes)
{
    for (QLineEdit *box : boxes)
        connect(box, &QLineEdit::returnPressed, BB_query, &QPushButton::click);
}

void SmsListWindow::arrange(QGridLayout *filters, const QList<QPushButton *> &buttons)
{
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("总共记录数："), this));
    row->addWidget(E_recCount);
    row->addStretch();
    for (QPushButton *button : buttons) {
        // Qt makes push buttons in a dialog auto-default; left on, a focused button here would
        // take the default role from BB_query.
        button->setAutoDefault(false);
        row->addWidget(button);
    }
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(DBGEh_Log, 1);
    layout->addLayout(row);
}

void SmsListWindow::queryNumber(const QString &number)
{
    // The box is filled before the click, because the query goes through the same button as one
    // the user starts.
    E_num->setText(number);
    BB_query->click();
}

int SmsListWindow::rowCount() const
{
    return m_model->rowCount();
}

bool SmsListWindow::openList(const QString &sql, const QVariantList &args)
{
    // A new statement starts without the sorting the user put on the previous list; reloadList
    // does not clear it.
    m_model->clearSort();
    return showLoaded([&] { return m_model->load(sql, args); });
}

void SmsListWindow::reloadList()
{
    showLoaded([this] { return m_model->reload(); });
}

// The load comes in as a callable so that it runs under the wait cursor here. It is called before
// this function returns, so the callers' lambdas may capture their arguments by reference.
bool SmsListWindow::showLoaded(const std::function<RecordTableModel::LoadResult()> &load)
{
    RecordTableModel::LoadResult loaded;
    {
        WaitCursor wait;
        loaded = load();
    }
    if (!loaded)
        Prompt::error(this, loaded.error);
    // Set after a failed load too: the count shows the rows the model holds now, not the rows
    // asked for.
    E_recCount->setText(QString::number(m_model->rowCount()));
    // The first row current but not selected: an action takes the selection, else this row.
    if (m_model->rowCount() > 0 && DBGEh_Log->currentRecordRow() < 0)
        DBGEh_Log->selectionModel()->setCurrentIndex(m_model->index(0, 0), QItemSelectionModel::NoUpdate);
    // Comes last, so that the derived window judges its commands with the rows loaded and a
    // current row set.
    updateCommands();
    return bool(loaded);
}

QList<int> SmsListWindow::rowsToActOn() const
{
    QList<int> rows = DBGEh_Log->rowsToActOn();
    return rows;
}

QList<qint64> SmsListWindow::keysOf(const QList<int> &rows) const
{
    QList<qint64> keys;
    // Keeps the order of the rows given. A key that is no number becomes 0.
    for (const int row : rows)
        keys << m_model->keyOf(row).toLongLong();
    return keys;
}

void SmsListWindow::replyToRows()
{
    DBGEh_Log->setFocus();
    if (DBGEh_Log->currentRecordRow() < 0)
        return;
    QStringList numbers;
    // One number per row, joined with semicolons, so two rows give "a;b". Repeated numbers are not
    // merged here.
    for (const int row : rowsToActOn())
        numbers << m_model->value(row, m_fields.number).toString();
    TFSendOneSms composer(this);
    composer.addressTo(numbers.join(QLatin1Char(';')));
    composer.exec();
}

void SmsListWindow::forwardCurrent()
{
    const int row = DBGEh_Log->currentRecordRow();
    if (row < 0)
        return;
    // Takes the text of the current row alone, whatever is selected, and sets no recipient.
    TFSendOneSms composer(this);
    composer.setWindowTitle(QStringLiteral("转发短信"));
    composer.presetText(m_model->value(row, m_fields.text).toString());
    composer.exec();
}

void SmsListWindow::viewCurrent()
{
    const int row = DBGEh_Log->currentRecordRow();
    if (row < 0)
        return;
    TFSendOneSms composer(this);
    composer.setWindowTitle(QStringLiteral("查看短信"));
    // Unlike a reply, this hands over both number and text, then switches the composer to view
    // only before it is shown.
    composer.addressTo(m_model->value(row, m_fields.number).toString(), m_model->value(row, m_fields.text).toString());
    composer.setViewOnly();
    composer.exec();
}

void SmsListWindow::exportList()
{
    GridExportFlow::run(this, *m_model, DBGEh_Log->shownColumns(), {GridExporter::Kind::Text, GridExporter::Kind::Workbook});
}

void SmsListWindow::printList()
{
    GridPrinter::preview(this, *m_model, DBGEh_Log->shownColumns(), windowTitle());
}

void SmsListWindow::showEvent(QShowEvent *event)
{
    // Qt also delivers this event when a minimised window is restored, so the refresh can run more
    // than once for one dialog.
    QDialog::showEvent(event);
    refreshNoticeWin();
}
