/*
 * Shows the category tree with tick boxes and turns ticks into an encoded belonging list and back.
 * The opener presets ticks through setBelongList, runs the dialog, and reads the result with
 * getBelongList. m_touched ties it together: a press or a data change in the tree sets it, and the
 * OK button closes with ResultChosen only if it is set.
 */
#include "customers/ui/TFSelectBelongTree.h"

#include "core/BelongList.h"
#include "core/Database.h"
#include "core/ui/FormKit.h"
#include "core/ui/Prompt.h"
#include "customers/CategoryTree.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

TFSelectBelongTree::TFSelectBelongTree(QWidget *owner)
    : QDialog(owner)
    , m_model(new CategoryTreeModel(this))
{
    setObjectName(QStringLiteral("TFSelectBelongTree"));
    setWindowTitle(QStringLiteral("选择隶属目录"));
    resize(320, 420);
    auto *layout = new QVBoxLayout(this);
    DBTreeView1 = new QTreeView(this);
    DBTreeView1->setObjectName(QStringLiteral("DBTreeView1"));
    DBTreeView1->header()->hide();
    layout->addWidget(DBTreeView1, 1);
    BB_import = FormKit::button(this, "BB_import", QStringLiteral("确定(&O)"));
    BB_exit = FormKit::button(this, "BB_exit", QStringLiteral("退出(&X)"));
    layout->addLayout(FormKit::buttonRow({BB_import, BB_exit}));

    m_model->setCheckable(true);
    // Loaded before dataChanged is connected below, so filling the tree cannot count as a touch.
    if (!m_model->reload(Database::connection()))
        Prompt::error(this, m_model->lastError());
    DBTreeView1->setModel(m_model);
    DBTreeView1->expandAll();
    // A click, or a box ticked from the keyboard.
    connect(DBTreeView1, &QTreeView::pressed, this, [this] { m_touched = true; });
    connect(m_model, &CategoryTreeModel::dataChanged, this, [this] { m_touched = true; });
    connect(BB_import, &QPushButton::clicked, this, [this] { done(m_touched ? ResultChosen : ResultCancelled); });
    connect(BB_exit, &QPushButton::clicked, this, &TFSelectBelongTree::reject);
}

void TFSelectBelongTree::setBelongList(const QString &list)
{
    // Each tick goes through setData, whose dataChanged would set m_touched; putting the old value
    // back keeps the preset from passing as the user's choice. Ticks already there stay, as this
    // only adds.
    const bool touched = m_touched;
    for (int id : BelongList::decode(list))
        checkNodeById(id);
    m_touched = touched;
}

void TFSelectBelongTree::getBelongList(QString &list) const
{
    list = BelongList::encode(m_model->checkedIds());
}

void TFSelectBelongTree::checkNodeById(int classId)
{
    setNodeChecked(m_model->indexOfId(classId), true);
}

void TFSelectBelongTree::setNodeChecked(const QModelIndex &node, bool on)
{
    if (node.isValid())
        m_model->setData(node, on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
}

bool TFSelectBelongTree::isNodeChecked(const QModelIndex &node) const
{
    return m_model->isChecked(m_model->idOf(node));
}

void TFSelectBelongTree::reject()
{
    // Esc and closing the window also end here; QDialog::reject would return 0, which is neither
    // of the enum's results.
    done(ResultCancelled);
}
