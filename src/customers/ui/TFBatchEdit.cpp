/*
 * Edits many customers in one grid and collects the changes in m_edits until one save writes them.
 * A typed value goes through the delegate to BatchModel::setData, which turns it into its stored
 * form or refuses it; the valueEdited handler then records it under the row's CustomId. deleteRows
 * marks customers in m_edits and takes their rows out of the view. btnBB_SaveClick sends m_edits
 * to the database, while setQuerySql drops it and loads a new list.
 */
#include "customers/ui/TFBatchEdit.h"

#include "common/AppPaths.h"
#include "core/Database.h"
#include "core/RecordTableModel.h"
#include "core/ui/FormKit.h"
#include "core/ui/GridLayoutKeeper.h"
#include "core/ui/GridView.h"
#include "core/ui/Prompt.h"
#include "core/ui/RightsApplier.h"
#include "core/ui/WaitCursor.h"
#include "customers/CustomerDeletion.h"
#include "customers/CustomerList.h"
#include "customers/ui/CustomerGrid.h"

#include <QComboBox>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

// Model and delegate both ask this, and they must agree: the model gives names for this column,
// and the delegate looks those names up in its box.
bool isPriceType(const GridColumn &column)
{
    return column.field.compare(QLatin1String("MyInt1"), Qt::CaseInsensitive) == 0;
}

// Shows the price type by name, greys the columns the program keeps itself, and takes typed
// values in their stored form (a value the column cannot hold is refused with its reason).
class BatchModel : public RecordTableModel
{
public:
    using RecordTableModel::RecordTableModel;
    // May stay unset; a refused value then makes setData return false without a message.
    std::function<void(const QString &)> refused;

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (index.isValid() && role == Qt::BackgroundRole && column(index.column()).readOnly)
            return QColor(224, 224, 224);
        // The edit role gets the name too, because PriceTypeDelegate searches its box for the edit
        // text and would not find the raw stored value there.
        if (index.isValid() && (role == Qt::DisplayRole || role == Qt::EditRole) && isPriceType(column(index.column())))
            return CustomerBatchEdit::priceTypeName(value(index.row(), column(index.column()).field));
        return RecordTableModel::data(index, role);
    }
    bool setData(const QModelIndex &index, const QVariant &typed, int role) override
    {
        // Other roles and cells that are not editable skip the conversion and are left to the base
        // class.
        if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
            return RecordTableModel::setData(index, typed, role);
        // On a refusal the base class never sees the value, so the cell keeps its old one and no
        // edit is recorded for the save.
        const Fetched<QVariant> stored = CustomerBatchEdit::storedValue(column(index.column()).field, typed);
        if (stored.isFailed()) {
            if (refused)
                refused(stored.error());
            return false;
        }
        return RecordTableModel::setData(index, stored.value(), role);
    }
};

// "销售价类型" is chosen from its two names.
class PriceTypeDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The cast holds only while the view works directly on a RecordTableModel; a proxy model
        // between them would break it.
        const auto *model = static_cast<const RecordTableModel *>(index.model());
        if (!isPriceType(model->column(index.column())))
            return QStyledItemDelegate::createEditor(parent, option, index);
        auto *box = new QComboBox(parent);
        box->addItems(CustomerBatchEdit::priceTypeNames());
        return box;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        // The editor's own type decides here, not the column. findText gives -1 for a name not in
        // the box, which leaves nothing chosen.
        if (auto *box = qobject_cast<QComboBox *>(editor))
            box->setCurrentIndex(box->findText(index.data(Qt::EditRole).toString()));
        else
            QStyledItemDelegate::setEditorData(editor, index);
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        // Writes the chosen name; BatchModel::setData turns it into the stored value.
        if (auto *box = qobject_cast<QComboBox *>(editor))
            model->setData(index, box->currentText(), Qt::EditRole);
        else
            QStyledItemDelegate::setModelData(editor, model, index);
    }
};

} // namespace

TFBatchEdit::TFBatchEdit(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFBatchEdit"));
    setWindowTitle(QStringLiteral("批量修改客户资料"));
    resize(1000, 600);
    auto *model = new BatchModel(this);
    model->refused = [this](const QString &reason) { Prompt::warn(this, reason); };
    m_model = model;
    QList<GridColumn> columns = CustomerBatchEdit::columns();
    const auto titles = CustomerList::myFieldTitles(Database::connection());
    if (titles.isFailed())
        Prompt::error(this, titles.error());
    // The user's own titles replace the built-in ones, matched without regard to case, so a key
    // "myint1" would retitle "MyInt1". This must come before setColumns, which gets the finished
    // list.
    for (GridColumn &column : columns) {
        for (auto it = titles.value().cbegin(); it != titles.value().cend(); ++it) {
            if (column.field.compare(it.key(), Qt::CaseInsensitive) == 0)
                column.title = it.value();
        }
    }
    m_model->setColumns(columns);
    // deleteRows finds rows again by this key, and m_edits files its changes under the same
    // CustomId.
    m_model->setKeyField(QStringLiteral("CustomId"));
    DBGE_list = new GridView(this);
    DBGE_list->setObjectName(QStringLiteral("DBGE_list"));
    DBGE_list->setRecordModel(m_model);
    DBGE_list->setReadOnly(false);
    DBGE_list->setItemDelegate(new PriceTypeDelegate(DBGE_list));
    DBGE_list->horizontalHeader()->setSectionsMovable(true);
    DBGE_list->installEventFilter(this);

    lblCount = new QLabel(this);
    lblCount->setObjectName(QStringLiteral("lblCount"));
    btnBB_Save = FormKit::button(this, "btnBB_Save", QStringLiteral("保存(&S)"));
    BB_exit = FormKit::button(this, "BB_exit", QStringLiteral("关闭(&X)"));
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(lblCount);
    bottom->addWidget(new QLabel(QStringLiteral("提示：拖动标题可以重新排列位置"), this), 1);
    bottom->addWidget(btnBB_Save);
    bottom->addWidget(BB_exit);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(DBGE_list, 1);
    layout->addLayout(bottom);

    // Edits are filed by CustomId and not by row number, since deleting a row shifts those below
    // it. The value recorded is the stored form, not the typed text.
    connect(m_model, &RecordTableModel::valueEdited, this, [this](int row, const QString &field, const QVariant &stored) {
        m_edits.setValue(m_model->value(row, QStringLiteral("CustomId")).toInt(), field, stored);
    });
    // Connected before the first load at the end of the constructor, so that load already fills
    // the count.
    connect(m_model, &QAbstractItemModel::modelReset, this, &TFBatchEdit::countRows);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &TFBatchEdit::countRows);
    connect(btnBB_Save, &QPushButton::clicked, this, &TFBatchEdit::btnBB_SaveClick);
    connect(BB_exit, &QPushButton::clicked, this, &QDialog::reject);

    // The customer list's layout, read and never written here.
    const QString layoutFile = AppPaths::file(QStringLiteral("GLCustomInfo.ini"));
    // Needs the columns to be in the grid already. Without the file the order from
    // CustomerBatchEdit::columns() stays.
    if (QFile::exists(layoutFile))
        GridLayoutKeeper(DBGE_list, layoutFile, QStringLiteral("Sec_kwq")).restore();
    RightsApplier::apply(this);
    // The dialog opens on all customers; a later call of setQuerySql narrows the list with a
    // second load.
    setQuerySql(CustomerFilter::all());
}

TFBatchEdit::~TFBatchEdit()
{
    FormKit::detachChildren(this);
}

void TFBatchEdit::setQuerySql(const CustomerFilter &filter)
{
    WaitCursor wait;
    // Pending edits belong to the old list and must not be written with the new one. They are
    // dropped before the load, so they are gone even if it fails.
    m_edits.clear();
    const RecordTableModel::LoadResult loaded = m_model->load(filter.batchStatement(), filter.args());
    if (!loaded)
        Prompt::error(this, loaded.error);
}

void TFBatchEdit::countRows()
{
    lblCount->setText(QStringLiteral("记录数：%1").arg(m_model->rowCount()));
}

void TFBatchEdit::deleteRows()
{
    if (CustomerGrid::currentRow(DBGE_list, m_model) < 0)
        return;
    if (Prompt::ask(this, QStringLiteral("删除记录吗？")) != Prompt::Yes)
        return;
    // The ids are collected before the loop because each removal renumbers the rows. With rows 3
    // and 4 chosen, removing 3 moves the other to 3, so rowOfKey looks each one up afresh.
    const QList<int> ids = CustomerGrid::chosenCustomIds(DBGE_list, m_model);
    QSqlDatabase db = Database::connection();
    for (int customId : ids) {
        // Sales keep their customer: refused now, not first at the save.
        const Fetched<bool> sales = CustomerDeletion::hasSales(db, customId);
        // A failed check ends the loop, but customers handled before it stay marked and out of the
        // view. A customer with sales is only skipped, and the rest are still tried.
        if (sales.isFailed()) {
            Prompt::error(this, sales.error());
            return;
        }
        const int row = m_model->rowOfKey(customId);
        if (sales.value()) {
            Prompt::warn(this, CustomerDeletion::hasSalesText(m_model->value(row, QStringLiteral("CustomName")).toString()));
            continue;
        }
        // Nothing is deleted in the database yet; the mark waits in m_edits for the save.
        m_edits.markDeleted(customId);
        m_model->removeShownRow(row);
    }
}

void TFBatchEdit::btnBB_SaveClick()
{
    const CustomerBatchEdit::Outcome outcome = m_edits.save(Database::connection());
    // Refusals, one to a line, take the place of the general error when there are some. m_edits is
    // left alone, so the user can correct the values and save again.
    if (!outcome.ok) {
        const QString reason = outcome.refusals.isEmpty() ? outcome.error : outcome.refusals.join(QLatin1Char('\n'));
        Prompt::error(this, QStringLiteral("无法保存。\n\r\n\r") + Database::errorText(reason));
        return;
    }
    m_edits.clear();
    Prompt::info(this, QStringLiteral("保存完成！"));
    accept();
}

bool TFBatchEdit::eventFilter(QObject *watched, QEvent *event)
{
    // Keys typed into an open cell editor go to the editor, not to the grid.
    if (watched == DBGE_list && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // The modifiers must be exactly Ctrl; Ctrl+Shift+Delete does not delete.
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::ControlModifier) {
            deleteRows();
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Enter moves on to the next cell, as in the other editors.
            const QModelIndex at = DBGE_list->currentIndex();
            // In the last column the cell stays: with 5 columns, 4 + 1 < 5 is false. The key is
            // still consumed there, as an Enter passed up to QDialog could press its default
            // button.
            if (at.isValid() && at.column() + 1 < m_model->columnCount())
                DBGE_list->setCurrentIndex(at.siblingAtColumn(at.column() + 1));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
