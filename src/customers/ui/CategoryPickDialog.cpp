/*
 * Shows the category tree with the current category's name below it and keeps its id in a hidden
 * box. Each change of the current row runs showCurrent, which fills both boxes, and chosenIdText
 * and chosenName read the choice back from them. The button row holds only a stretch here; derived
 * dialogs reach it through buttonRow.
 */
#include "customers/ui/CategoryPickDialog.h"

#include "core/Database.h"
#include "core/ui/Prompt.h"
#include "customers/CategoryTree.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

CategoryPickDialog::CategoryPickDialog(QWidget *parent)
    : QDialog(parent)
{
    resize(420, 440);
    m_model = new CategoryTreeModel(this);
    DBTreeView1 = new QTreeView(this);
    DBTreeView1->setObjectName(QStringLiteral("DBTreeView1"));
    DBTreeView1->setHeaderHidden(true);
    DBTreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBTreeView1->setModel(m_model);
    DBEdit1 = new QLineEdit(this);
    DBEdit1->setObjectName(QStringLiteral("DBEdit1"));
    DBEdit1->setReadOnly(true);
    DBE_nodeId = new QLineEdit(this);
    DBE_nodeId->setObjectName(QStringLiteral("DBE_nodeId"));
    DBE_nodeId->setReadOnly(true);
    DBE_nodeId->hide();

    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("当前目录："), DBEdit1);
    m_buttons = new QHBoxLayout;
    m_buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(DBTreeView1, 1);
    layout->addLayout(fields);
    layout->addLayout(m_buttons);

    // Must follow setModel, which gives the view the selection model connected here.
    connect(DBTreeView1->selectionModel(), &QItemSelectionModel::currentChanged, this, &CategoryPickDialog::showCurrent);
    if (!m_model->reload(Database::connection()))
        Prompt::error(this, m_model->lastError());
    const QList<int> ids = m_model->idsInTreeOrder();
    // The lowest id is taken, not the top row: with 7, 3, 5 in tree order the dialog starts on 3.
    if (!ids.isEmpty())
        DBTreeView1->setCurrentIndex(m_model->indexOfId(*std::min_element(ids.begin(), ids.end())));
    // An empty tree sends no change of the current row, so the boxes are set once by hand.
    showCurrent();
    setResult(Rejected);
}

void CategoryPickDialog::showCurrent()
{
    const int id = m_model->idOf(DBTreeView1->currentIndex());
    DBEdit1->setText(m_model->nameOf(id));
    DBE_nodeId->setText(id == 0 ? QString() : QString::number(id));
}

QString CategoryPickDialog::chosenIdText() const
{
    return DBE_nodeId->text().trimmed();
}

QString CategoryPickDialog::chosenName() const
{
    return DBEdit1->text();
}
