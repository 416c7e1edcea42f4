/*
 * Lists customers with a name finder and a category box, and tells its owner by signals which
 * customer is chosen. Every reload goes through load, which fills the grid, moves to the first row
 * and calls choose; choose stores the id in m_chosen and emits customerChosen. While code moves
 * the selection, m_reloading mutes the row-change handler, so one reload announces at most one
 * customer. An m_chosen of -1 means that nobody counts as chosen, although a row may be current.
 */
#include "RecordCustomersPane.h"

#include "core/Database.h"
#include "core/RecordTableModel.h"
#include "core/ui/FormKit.h"
#include "core/ui/GridView.h"
#include "core/ui/Prompt.h"
#include "customers/CategoryTree.h"
#include "customers/HistorySearch.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

RecordCustomersPane::RecordCustomersPane(QWidget *parent, const QList<GridColumn> &columns)
    : QWidget(parent)
{
    edtCustomName = FormKit::edit(this, "edtCustomName");
    btnQuery = FormKit::button(this, "btnQuery", QStringLiteral("查找(&F)"));
    btnQuery->setDefault(true);
    B_allPerson = FormKit::button(this, "B_allPerson", QStringLiteral("所有人员"));
    // Keeps this button from taking over as the dialog's default when it has the focus, so that
    // Enter there does not start the search for a name.
    B_allPerson->setAutoDefault(false);
    DBLTV_cat = new QComboBox(this);
    DBLTV_cat->setObjectName(QStringLiteral("DBLTV_cat"));
    DBLTV_cat->setMinimumWidth(160);
    m_categories = new CategoryTreeModel(this);

    auto *find = new QHBoxLayout;
    find->addWidget(new QLabel(QStringLiteral("客户姓名"), this));
    find->addWidget(edtCustomName);
    find->addWidget(btnQuery);
    find->addWidget(B_allPerson);
    auto *category = new QHBoxLayout;
    category->addWidget(new QLabel(QStringLiteral("目录："), this));
    category->addWidget(DBLTV_cat, 1);

    m_persons = new RecordTableModel(this);
    m_persons->setColumns(columns);
    m_persons->setKeyField(QStringLiteral("CustomId"));
    DBGE_list = new GridView(this);
    DBGE_list->setObjectName(QStringLiteral("DBGE_list"));
    DBGE_list->setRecordModel(m_persons);
    DBGE_list->setSelectionMode(QAbstractItemView::SingleSelection);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(find);
    layout->addLayout(category);
    layout->addWidget(DBGE_list, 1);

    connect(btnQuery, &QPushButton::clicked, this, &RecordCustomersPane::findByName);
    connect(B_allPerson, &QPushButton::clicked, this, [this] {
        showAll();
        // The first customer's records show, but a new record waits for the user's choice.
        m_chosen = -1;
        emit allListed();
    });
    // Whatever way the user chose it: the drop-down, the arrow keys, the wheel or a typed letter.
    connect(DBLTV_cat, &QComboBox::activated, this, [this](int index) {
        const QVariant id = DBLTV_cat->itemData(index);
        if (index >= 0 && id.isValid())
            chooseCategory(id.toInt());
    });
    // Reports moves by keyboard, mouse or findByName; load and locate set the flag and call choose
    // themselves.
    connect(DBGE_list->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        if (!m_reloading)
            choose();
    });
    // A click on the row that is already current changes no row, so it is handled here. After all
    // customers are listed, row 0 is current but m_chosen is -1, and clicking it chooses that
    // customer. A click on another row has already been reported by the row change, which made the
    // ids equal, so it is not announced twice.
    connect(DBGE_list, &QAbstractItemView::clicked, this, [this] {
        if (currentCustomId() != m_chosen)
            choose();
    });

    loadCategories();
}

void RecordCustomersPane::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (DBLTV_cat->currentIndex() < 0)
        DBLTV_cat->setPlaceholderText(QStringLiteral("请选择目录"));
}

void RecordCustomersPane::loadCategories()
{
    if (!m_categories->reload(Database::connection())) {
        Prompt::error(window(), m_categories->lastError());
        return;
    }
    // Two spaces of indent for each level below the first: depth 1 gets none, depth 3 gets four.
    // The id goes along as item data, which is how chooseCategory finds the entry.
    for (int id : m_categories->idsInTreeOrder())
        DBLTV_cat->addItem(QString(2 * (m_categories->depthOf(id) - 1), QLatin1Char(' ')) + m_categories->nameOf(id), id);
    // The first item added to an empty box becomes current by itself; -1 undoes that, so no
    // category looks chosen before the user picks one.
    DBLTV_cat->setCurrentIndex(-1);
    DBLTV_cat->setPlaceholderText(QStringLiteral("请选择目录"));
}

void RecordCustomersPane::load(std::optional<int> classId)
{
    const HistorySearch::Statement statement = HistorySearch::customers(classId);
    // Set before the rows are replaced, since both the refill and the move to the first row can
    // change the current row.
    m_reloading = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto loaded = m_persons->load(Database::connection(), statement.sql, statement.args);
    QApplication::restoreOverrideCursor();
    if (!loaded)
        Prompt::error(window(), loaded.error);
    // The first customer becomes current, as a move to it.
    if (m_persons->rowCount() > 0)
        DBGE_list->selectRecordRow(0);
    m_reloading = false;
    // Does nothing without a current row, so after an empty result m_chosen still has its old
    // value; chooseCategory resets it for that case.
    choose();
}

void RecordCustomersPane::showAll()
{
    load(std::nullopt);
}

void RecordCustomersPane::chooseCategory(int classId)
{
    const int index = DBLTV_cat->findData(classId);
    // Brings the box in line when the category is set from code. setCurrentIndex does not emit
    // activated, so this starts no second load.
    if (index >= 0 && DBLTV_cat->currentIndex() != index)
        DBLTV_cat->setCurrentIndex(index);
    load(classId);
    if (m_persons->rowCount() == 0) {
        // load has announced nobody here, so the former customer is dropped before the owner hears
        // that the category is empty.
        m_chosen = -1;
        emit categoryEmpty();
    }
}

// Searches only the rows now loaded and returns false, with the selection unchanged, when the
// customer is not among them. On success customerChosen is emitted even if that row was already
// current.
bool RecordCustomersPane::locate(int customId)
{
    const int row = m_persons->rowOfKey(customId);
    if (row < 0)
        return false;
    m_reloading = true;
    DBGE_list->selectRecordRow(row);
    m_reloading = false;
    choose();
    return true;
}

// Gives -1 without a current row, the same value m_chosen uses for nobody.
int RecordCustomersPane::currentCustomId() const
{
    const int row = DBGE_list->currentRecordRow();
    return row < 0 ? -1 : m_persons->value(row, QStringLiteral("CustomId")).toInt();
}

QString RecordCustomersPane::currentName() const
{
    const int row = DBGE_list->currentRecordRow();
    return row < 0 ? QString() : m_persons->value(row, QStringLiteral("CustomName")).toString();
}

void RecordCustomersPane::choose()
{
    if (DBGE_list->currentRecordRow() < 0)
        return;
    m_chosen = currentCustomId();
    emit customerChosen(m_chosen, currentName());
}

// Looks through the loaded rows only and stops at the first match, so of two customers with the
// same name the upper one is found. An empty or unmatched name changes nothing.
void RecordCustomersPane::findByName()
{
    const QString name = edtCustomName->text();
    if (name.isEmpty())
        return;
    for (int row = 0; row < m_persons->rowCount(); ++row) {
        // Exact and case-sensitive, as typed.
        if (m_persons->value(row, QStringLiteral("CustomName")).toString() == name) {
            DBGE_list->selectRecordRow(row);
            // Moving to another row has already chosen the customer through the row-change
            // handler. This covers a match on the row that was current but not yet chosen, as
            // after listing everybody.
            if (currentCustomId() != m_chosen)
                choose();
            DBGE_list->setFocus();
            return;
        }
    }
}
